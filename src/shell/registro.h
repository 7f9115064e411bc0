#pragma once
// The log of one run (Log.txt in the program folder). It exists only when config.ini exists;
// when switched on it keeps its entries in memory and rewrites the whole file after each new
// entry, so the file always holds exactly the entries of the current run.
#include <QLocale>
#include <QString>
#include <QStringList>

enum class Gravedad { Ninguna, Error, Aviso, Informacion };

class Registro
{
public:
    Registro(const QString &ruta, bool activo);
    /// Adds an entry; a log that is off ignores it, an unwritable file loses only the file.
    void add(const QString &titulo, const QString &descripcion = QString(), Gravedad g = Gravedad::Ninguna);
    bool activo() const { return m_activo; }
    QString ruta() const { return m_ruta; }
    /// The lines of the run, each ending in CR LF.
    QStringList lineas() const { return m_lineas; }
    /// Whether the last rewrite of the file succeeded.
    bool escrito() const { return m_escrito; }

    /// One line: "[date time]severity>title with '>' doubled>description" and CR LF.
    static QString linea(const QDateTime &cuando, Gravedad g, const QString &titulo,
                         const QString &descripcion, const QLocale &locale = QLocale::system());
    /// The locale's short date and long time formats, without a time-zone name.
    static QString formatoFechaHora(const QLocale &locale);

private:
    void graba();

    QString m_ruta;
    bool m_activo;
    bool m_escrito = false;
    QStringList m_lineas;
};

/// Creates the log of the run (replacing an earlier one) and writes its "Inicio Log" entry.
Registro *iniciaLog(const QString &ruta, bool activo);
/// The log of the run, or null when there is none (no config.ini).
Registro *registroLog();
/// Releases the log (when the main window closes).
void liberaLog();
