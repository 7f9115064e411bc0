#include "registro.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

Registro::Registro(const QString &ruta, bool activo) : m_ruta(ruta), m_activo(activo) {}

void Registro::add(const QString &titulo, const QString &descripcion, Gravedad g)
{
    if (!m_activo) return;
    m_lineas << linea(QDateTime::currentDateTime(), g, titulo, descripcion);
    graba();
}

void Registro::graba()
{
    // Written aside and renamed, so a reader never sees half a log and a full disk never
    // leaves a truncated one; a file that cannot be written costs the log, not the program.
    QSaveFile f(m_ruta);
    m_escrito = false;
    if (!f.open(QIODevice::WriteOnly)) return;
    for (const QString &l : qAsConst(m_lineas))
        f.write(l.toUtf8());
    m_escrito = f.commit();
}

QString Registro::formatoFechaHora(const QLocale &locale)
{
    QString hora = locale.timeFormat(QLocale::LongFormat);
    // Qt's long time names the time zone; the log's time never did.
    static const QRegularExpression zona(QStringLiteral("\\s*\\(t+\\)|\\s*\\bt+\\b"));
    hora.remove(zona);
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + hora.trimmed();
}

QString Registro::linea(const QDateTime &cuando, Gravedad g, const QString &titulo,
                        const QString &descripcion, const QLocale &locale)
{
    QString palabra;
    switch (g) {
    case Gravedad::Ninguna:
    case Gravedad::Error:
        palabra = QStringLiteral("Error");
        break;
    case Gravedad::Aviso:
        palabra = QStringLiteral("Warning");
        break;
    case Gravedad::Informacion:
        palabra = QStringLiteral("Information");
        break;
    }
    return QLatin1Char('[') + locale.toString(cuando, formatoFechaHora(locale)) + QLatin1Char(']') + palabra +
           QLatin1Char('>') + QString(titulo).replace(QLatin1Char('>'), QStringLiteral(">>")) +
           QLatin1Char('>') + descripcion + QStringLiteral("\r\n");
}

namespace {
std::unique_ptr<Registro> &actual()
{
    static std::unique_ptr<Registro> r;
    return r;
}
} // namespace

Registro *iniciaLog(const QString &ruta, bool activo)
{
    actual() = std::make_unique<Registro>(ruta, activo);
    actual()->add(QStringLiteral("Inicio Log"));
    return actual().get();
}

Registro *registroLog()
{
    return actual().get();
}

void liberaLog()
{
    actual().reset();
}
