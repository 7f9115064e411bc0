#pragma once
// The two configuration files and the process-wide values taken from them at start-up.
// config.ini lives beside the program; gestion.ini in the data folder it names. Both are
// Windows-style INI files that clinics copy between machines, so they are read leniently:
// sections and keys without regard to case, anything unreadable gives the default.
#include "data/tdatos.h"

#include <QHash>
#include <QLocale>
#include <QString>

/// The values of one INI file: section -> key -> value, names lower-cased.
class IniFile
{
public:
    /// Reads the file; false when it does not exist or cannot be read (then it is empty).
    bool load(const QString &path);
    /// The value of a key, or def when the section or key is missing.
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QHash<QString, QHash<QString, QString>> m_values;
};

/// Values decided at start-up and read by the rest of the program (written once).
struct Configuracion
{
    QString carpetaPrograma; ///< folder of the executable, with a trailing '/'
    QString nombrePrograma;  ///< file name of the executable up to its first '.'
    bool hayConfigIni = false;
    QString carpetaDatos;     ///< key Datos of config.ini; the program folder without it
    bool log = false;         ///< key Log is exactly "S"
    QString servidor;         ///< ServerIP of gestion.ini; empty: embedded database
    QString carpetaBaseDatos; ///< ServerDatos of gestion.ini: folder of the database file
    QString usuario;          ///< Usuario of gestion.ini (written by quelmar-admin); empty: SYSDBA
    QString password;         ///< Password of gestion.ini; empty: the server's factory default
    QString depurar;          ///< Depurar of gestion.ini; kept, nothing depends on it
    QString formatoMoneda;    ///< currency edit format, "0.00" for two decimals

    /// The log file of the run.
    QString rutaLog() const { return carpetaPrograma + QStringLiteral("Log.txt"); }
    /// How the data module connects; text tables are looked up in the program folder.
    ConexionConfig conexion() const;
};

/// Reads config.ini from the program folder and, when it exists, gestion.ini from the data
/// folder it names; without config.ini the embedded database of the program folder is used.
Configuracion leeConfiguracion(const QString &carpetaPrograma);

/// The program name of an executable path: its file name up to the first '.'.
QString appName(const QString &rutaEjecutable);

/// Currency edit format for a number of currency decimals: "0." and that many zeros, or "0".
QString formatoEdicionMoneda(int decimales);
/// The currency decimal count of a locale (2 for the euro, 0 for the yen).
int decimalesMoneda(const QLocale &locale);

/// The values of this run (set once by the start-up sequence).
const Configuracion &configuracion();
void setConfiguracion(const Configuracion &c);
