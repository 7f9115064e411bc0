#include "config.h"

#include "data/libengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

bool IniFile::load(const QString &path)
{
    m_values.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A file far larger than any configuration is not one; reading it whole would only hurt.
    const QByteArray raw = f.read(1 << 20);

    // Files written by hand on Windows are in the ANSI code page; UTF-8 when they decode as such.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    if (utf8.hasError()) text = QString::fromLatin1(raw);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    QString section;
    bool sectionOk = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A broken header must not lend its keys to the section above it.
            sectionOk = line.endsWith(QLatin1Char(']')) && line.size() > 2;
            section = sectionOk ? line.mid(1, line.size() - 2).trimmed().toLower() : QString();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!sectionOk || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString val = line.mid(eq + 1).trimmed();
        if (val.size() >= 2 && (val.front() == QLatin1Char('"') || val.front() == QLatin1Char('\'')) &&
            val.back() == val.front())
            val = val.mid(1, val.size() - 2);
        if (key.isEmpty()) continue;
        auto &keys = m_values[section];
        if (!keys.contains(key)) // the first occurrence wins, as with the Windows reader
            keys.insert(key, val);
    }
    return true;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const auto s = m_values.constFind(section.toLower());
    if (s == m_values.constEnd()) return def;
    const auto k = s->constFind(key.toLower());
    return k == s->constEnd() ? def : *k;
}

namespace {
QString conBarra(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}
// Folders copied from a Windows configuration use backslashes.
QString carpetaLocal(const QString &s)
{
    return QString(s).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
} // namespace

ConexionConfig Configuracion::conexion() const
{
    ConexionConfig c;
    c.host = servidor;
    c.dataFolder = carpetaBaseDatos;
    c.user = usuario;
    c.password = password;
    c.textFolder = carpetaPrograma;
    return c;
}

Configuracion leeConfiguracion(const QString &carpetaPrograma)
{
    Configuracion c;
    c.carpetaPrograma = conBarra(QDir::cleanPath(QFileInfo(carpetaPrograma).absoluteFilePath()));
    c.formatoMoneda = formatoEdicionMoneda(decimalesMoneda(QLocale::system()));

    IniFile config;
    c.hayConfigIni = config.load(c.carpetaPrograma + QStringLiteral("config.ini"));
    if (!c.hayConfigIni) {
        c.carpetaDatos = c.carpetaPrograma;
        c.servidor.clear();
        c.carpetaBaseDatos = c.carpetaPrograma + QStringLiteral("Data");
        return c;
    }

    const QString defDatos = c.carpetaPrograma + QStringLiteral("Datos");
    c.carpetaDatos = carpetaLocal(config.value(QStringLiteral("GESTION"), QStringLiteral("Datos"), defDatos));
    // An empty value would put gestion.ini at the root of the file system.
    if (c.carpetaDatos.isEmpty()) c.carpetaDatos = defDatos;
    c.log = config.value(QStringLiteral("GESTION"), QStringLiteral("Log"), QStringLiteral("N")) ==
            QLatin1String("S");

    IniFile gestion;
    gestion.load(QDir(c.carpetaDatos).filePath(QStringLiteral("gestion.ini")));
    const QString g = QStringLiteral("GENERAL");
    c.servidor = gestion.value(g, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    c.carpetaBaseDatos = gestion.value(g, QStringLiteral("ServerDatos"), c.carpetaDatos);
    // The factory default is supplied by the connection when the password is empty.
    c.usuario = gestion.value(g, QStringLiteral("Usuario"), QString());
    c.password = gestion.value(g, QStringLiteral("Password"), QString());
    c.depurar = gestion.value(g, QStringLiteral("Depurar"), QStringLiteral("N"));
    return c;
}

QString appName(const QString &rutaEjecutable)
{
    const QString name = QFileInfo(rutaEjecutable).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString formatoEdicionMoneda(int decimales)
{
    if (decimales <= 0) return QStringLiteral("0");
    return QStringLiteral("0.") + m_replicate(decimales, QLatin1Char('0'));
}

int decimalesMoneda(const QLocale &locale)
{
    // Qt keeps each currency's digit count but exposes it only through formatting.
    const QString s = locale.toCurrencyString(1.0, QStringLiteral("X"));
    const int dp = s.lastIndexOf(locale.decimalPoint());
    if (dp < 0) return 0;
    int n = 0;
    for (int i = dp + locale.decimalPoint().size(); i < s.size() && s.at(i).isDigit(); ++i)
        ++n;
    return n;
}

namespace {
Configuracion &global()
{
    static Configuracion c;
    return c;
}
} // namespace

const Configuracion &configuracion()
{
    return global();
}
void setConfiguracion(const Configuracion &c)
{
    global() = c;
}
