#pragma once
// The schema version of a clinic database and the steps that bring an older one up to date.
//
// The scripts install/sql/NN_name.sql are the schema of the first release (version 1) and are
// never edited to change it. Every later change is a step install/sql/upgrade/NNN_name.sql that
// brings a database to version NNN. A new database runs the base scripts and then every step; an
// existing one runs the steps above its version (quelmar-admin upgrade). The version is kept in
// VERS of the one row of table VERSION: the first release wrote '1.0', a step writes its number.
#include "database.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <climits>
#include <stdexcept>

/// The schema version this program works on: the number of the newest upgrade step.
inline constexpr int kVersionEsquema = 10;

/// One upgrade step: the file brings a database to version `version`.
struct PasoEsquema
{
    int version = 0;
    QString nombre;  ///< file name without ".sql", e.g. "002_claves_y_contadores"
    QString fichero; ///< full path
};

/// The folder of the upgrade steps of an installation's sql folder.
QString carpetaPasos(const QString &sqlDir);

/// The steps of a folder in version order (none when the folder does not exist). Throws DbError
/// for a .sql file not named NNN_name.sql, a number below 2 or two steps with one number, so a
/// misnamed step is never skipped silently.
QVector<PasoEsquema> pasosEsquema(const QString &carpeta);

/// The schema version of an open database: the number VERS of table VERSION begins with
/// (the highest when several rows say one); 1 when no row says one.
int versionEsquema(Database &db);

/// The start-up check: empty when the database's version is the program's; otherwise the
/// message that tells the user what to do (upgrade an older database with quelmar-admin, or
/// install the newer program for a newer one). baseDatos is the path the user would type.
QString avisoVersionEsquema(int version, const QString &baseDatos);

/// The rows already in the database that break a unique key or primary key the statements add
/// (ALTER TABLE ... ADD [CONSTRAINT x] UNIQUE|PRIMARY KEY (...), CREATE UNIQUE INDEX ... (...) or
/// ... COMPUTED BY (...)), one line per key value: "VENTAS FV A 5: 2 rows". Keys on several
/// columns follow the engine's rule: rows whose key columns are all empty never clash.
QStringList filasQueRompenClaves(Database &db, const QStringList &sentencias);

/// Existing rows break keys of the pending steps; nothing was changed.
class ConflictoEsquema : public std::runtime_error
{
public:
    explicit ConflictoEsquema(const QStringList &filas);
    QStringList filas;
};

/// What an upgrade did.
struct Actualizacion
{
    int desde = 0;
    int hasta = 0;
    QStringList pasos; ///< names of the steps applied
};

/// Brings an open database up to version `hasta` (default: the newest step of the folder).
/// First checks every pending step's new keys against the rows already there and throws
/// ConflictoEsquema, changing nothing, when any breaks one. Then applies each step in one
/// transaction together with its version number: a step that fails (DbError, naming the step)
/// leaves the database at the version before it.
Actualizacion actualizaEsquema(Database &db, const QString &sqlDir, int hasta = INT_MAX);

/// Other connections to the database than this one (workstations still working on it).
int otrasConexiones(Database &db);
