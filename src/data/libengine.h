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
