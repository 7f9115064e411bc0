#pragma once
// Who the program connects as on a database server. quelmar-admin gives each clinic database a
// user of its own with a random password, so workstations never need the server administrator's
// password; the program warns when it still runs on the administrator's factory password.
#include "database.h"

#include <QString>

/// The user quelmar-admin creates for the program unless told another name.
QString usuarioProgramaPorDefecto();

/// A user name quelmar-admin accepts: a letter, then letters, digits or '_', at most 31 in all.
bool nombreUsuarioValido(const QString &usuario);

/// A new password: 24 letters and digits from the system's random source.
QString generaClave();

/// Whether the server knows the user (needs an administrator connection).
bool existeUsuario(Database &db, const QString &usuario);
/// Creates the user, or gives an existing one a new password (administrator connection).
/// Throws DbError; the password never appears in its message.
void creaUsuario(Database &db, const QString &usuario, const QString &clave);
void cambiaClave(Database &db, const QString &usuario, const QString &clave);

/// Grants the user what the program does and nothing more: reading and writing every table,
/// reading every view, running every procedure and function, using every sequence and exception
/// of the database. No DDL and no right to pass privileges on; run again after every upgrade so
/// new objects are covered. Throws DbError.
void concedePermisos(Database &db, const QString &usuario);

/// Writes the connection of a server database into a gestion.ini (section GENERAL: ServerIP,
/// ServerDatos, Usuario, Password), keeping the file's other lines. The file is readable and
/// writable by its owner only (mode 0600) from the moment it exists. Throws std::runtime_error.
void escribeConexion(const QString &ruta, const DbLocation &loc, const QString &usuario,
                     const QString &clave);

/// True when a connection goes to a server (host given) as the administrator SYSDBA with the
/// factory-default password (an empty password means that one): the program then warns.
bool usaClaveDeFabrica(const QString &host, const QString &usuario, const QString &clave);
