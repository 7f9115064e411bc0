/*
 * Small helpers that need no window: padding, rounding, file times, stream reads, the case- and
 * accent-folding that searches compare with, and plausibility checks of typed e-mail and phone
 * fields. pliegaCaracter and both pliegaTexto overloads fold in the same three tiers: ASCII by
 * arithmetic, characters below kPliegaTabla through one table built on first use, the rest through
 * QChar's upper-casing. Both checks split on separators, skip blank pieces and refuse at the first
 * bad one.
 */
#include "libengine.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
#include <cfenv>
#include <cmath>

QString m_replicate(int count, QChar c)
{
    return count <= 0 ? QString() : QString(count, c);
}

QDateTime GetFileDateTime(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

QString StreamToString(QIODevice *stream)
{
    if (!stream) return QString();
    // A random-access device is rewound so the whole content is read whatever earlier reads left;
    // a sequential one cannot seek and gives only what is unread.
    if (!stream->isSequential()) stream->seek(0);
    return QString::fromUtf8(stream->readAll());
}

QString padCeros(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

// Example: redondea(0.125, 100) scales to exactly 12.5, which rounds to the even 12, giving 0.12.
double redondea(double value, double factor)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
    return std::nearbyint(value * factor) / factor;
}

namespace {

// Latin letters with their diacritics, mapped once to their bare upper-case letter; the rest of
// the characters go through QChar's case mapping only.
constexpr int kPliegaTabla = 0x250;

const char16_t *tablaPliegue()
{
    // Filled once, by the initialiser of this local static; the array is itself static so the
    // returned pointer stays valid.
    static const auto tabla = [] {
        static char16_t t[kPliegaTabla];
        for (int u = 0; u < kPliegaTabla; ++u) {
            QChar c{char16_t(u)};
            // Strip every canonical decomposition down to its base letter (Ǖ -> Ü -> U).
            for (int i = 0; i < 4 && c.decompositionTag() == QChar::Canonical; ++i) {
                const QString d = c.decomposition();
                if (d.isEmpty()) break;
                c = d.at(0);
            }
            t[u] = c.toUpper().unicode();
        }
        // Letters with a stroke have no decomposition but are typed without it all the same.
        t[0x0141] = t[0x0142] = u'L';
        t[0x00D8] = t[0x00F8] = u'O';
        t[0x0110] = t[0x0111] = u'D';
        t[0x0131] = u'I';
        return t;
    }();
    return tabla;
}

} // namespace

QChar pliegaCaracter(QChar c)
{
    const char16_t u = c.unicode();
    // Only a-z move, by 32 to A-Z; digits and punctuation come back unchanged.
    if (u < 0x80) return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 32)) : c;
    if (u < kPliegaTabla) return QChar(tablaPliegue()[u]);
    return c.toUpper();
}

// Repeats pliegaCaracter's three tiers inline with the table fetched once per text; o must have
// room for text.size() characters.
void pliegaTexto(QStringView text, QChar *o)
{
    const char16_t *tabla = tablaPliegue();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80)
            o[i] = QChar(char16_t((u >= 'a' && u <= 'z') ? u - 32 : u));
        else if (u < kPliegaTabla)
            o[i] = QChar(tabla[u]);
        else
            o[i] = text.at(i).toUpper();
    }
}

void pliegaTexto(QStringView text, QString &out)
{
    out.resize(text.size());
    pliegaTexto(text, out.data());
}

bool emailPlausible(const QString &texto)
{
    static const QRegularExpression direccion(
        QStringLiteral("^[^@\\s;,<>()\\[\\]\"]+@[^@\\s;,<>()\\[\\]\"]+\\.[^@\\s;,<>()\\[\\]\".]{2,}$"));
    const QStringList partes = texto.split(QRegularExpression(QStringLiteral("[;,]")));
    bool alguna = false;
    for (const QString &p : partes) {
        const QString d = p.trimmed();
        if (d.isEmpty()) continue;
        if (!direccion.match(d).hasMatch() || d.contains(QLatin1String(".."))) return false;
        alguna = true;
    }
    // Text of only separators and blanks, such as " ; ", has no address yet is not blank, so it is
    // refused.
    return alguna || texto.trimmed().isEmpty();
}

bool telefonoPlausible(const QString &texto)
{
    const QStringList numeros = texto.split(QRegularExpression(QStringLiteral("[/;,]")));
    bool alguno = false;
    for (const QString &n : numeros) {
        const QString t = n.trimmed();
        if (t.isEmpty()) continue;
        int digitos = 0;
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c.isDigit() && c.unicode() < 0x80)
                ++digitos;
            else if (c == QLatin1Char('+') && i == 0)
                continue;
            else if (!(c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                       c == QLatin1Char('(') || c == QLatin1Char(')')))
                return false;
        }
        // Example: "+34 912 345 678" has 11 digits and passes; "12-34" has 4 and is refused.
        if (digitos < 6 || digitos > 15) return false;
        alguno = true;
    }
    return alguno || texto.trimmed().isEmpty();
}
