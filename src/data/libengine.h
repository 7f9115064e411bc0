#pragma once
// General utilities that need no window.
#include <QDateTime>
#include <QString>

class QIODevice;

/// count copies of the character; empty when count <= 0.
QString m_replicate(int count, QChar c);
/// Last modification time of a file; an invalid date-time when it does not exist.
QDateTime GetFileDateTime(const QString &fileName);
/// The bytes of a stream from its start, as UTF-8 text; empty for no stream.
QString StreamToString(QIODevice *stream);
/// MD5 of the text's Windows-1252 bytes as 32 upper-case hexadecimal digits (defined with the
/// direct-debit writer, which owns the code-page conversion).
QString EnDeCrypt(const QString &text);
/// Left-pads with '0' to width; a longer text is kept whole.
QString padCeros(const QString &text, int width);
/// Round half to even at a factor (100 = cents).
double redondea(double value, double factor);

/// The character people mean when they type a text without accents or case: upper case and
/// without diacritics ("á" and "Á" give "A", "ñ" gives "N", "ç" gives "C"). One character in,
/// one out, so positions in a folded text are positions in the original.
QChar pliegaCaracter(QChar c);
/// Writes the folded form of text into out, which holds text.size() characters: what find runs
/// per cell, so it takes no locale, no normalisation and no allocation.
void pliegaTexto(QStringView text, QChar *out);
/// The same into a string, reusing its storage.
void pliegaTexto(QStringView text, QString &out);
inline QString pliegaTexto(QStringView text)
{
    QString s;
    pliegaTexto(text, s);
    return s;
}

/// Whether a typed e-mail field looks like addresses: one or more, separated by ";" or ",",
/// each a local part, "@" and a domain with a dot, without blanks. Empty text is plausible.
bool emailPlausible(const QString &texto);
/// Whether a typed phone field looks like phone numbers: one or more, separated by "/", ";"
/// or ",", each of 6 to 15 digits with at most a leading "+" and blanks, dots, hyphens or
/// brackets between them. Empty text is plausible.
bool telefonoPlausible(const QString &texto);
