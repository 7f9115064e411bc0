#pragma once
// What the settings row (EMPRESA) accepts beyond its column types: document counters that never
// go back below a number already issued, the working days as seven flags, the mail presets of
// the settings window and the text-table file the program loads at its next start.
#include <QList>
#include <QString>

class Database;
class TDatos;

/// The counters of the settings row the user may set: column, document kind and series.
struct DefContador
{
    const char *columna;
    const char *tipo;  ///< TIPO of VENTAS
    const char *serie; ///< SERIE, empty for every series of the kind
};
const QList<DefContador> &contadoresEditables();

/// Why `texto` cannot be stored in counter `columna` (empty when it can): it must be a whole
/// number of at least zero, and not below the highest number already issued for that kind and
/// series (the next document would take a number in use). `columna` must be one of
/// contadoresEditables(). Throws DbError when the issued numbers cannot be read.
QString compruebaContador(Database &db, const QString &columna, const QString &texto);

/// DIAS as stored: seven characters, Monday first, "1" for a working day and "0" otherwise; a
/// shorter value is padded with "0", a longer one cut, anything but "1" becomes "0".
QString normalizaDias(const QString &dias);
/// The seven flags of DIAS, Monday first.
QList<bool> diasMarcados(const QString &dias);
/// DIAS from seven flags (missing flags are "0").
QString diasDeMarcas(const QList<bool> &marcas);

/// The SMTP server and port a mail route of the settings presets (OUTLOOK 3 and 4: a public
/// web-mail provider's submission server); false for the routes without a preset.
bool presetCorreo(int outlook, QString &servidor, QString &puerto);

/// Why the file cannot be the program's text table (empty when it can): it must be readable and
/// hold a text table with at least one text.
QString compruebaTablaTextos(const QString &fichero);

/// The rules of the settings row: the counters are checked when typed (a refused text leaves
/// the field as it was, after its message).
void instalaReglasAjustes(TDatos &datos);
