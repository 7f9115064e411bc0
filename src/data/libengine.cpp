#include "libengine.h"

#include <QFileInfo>
#include <QIODevice>
#include <cfenv>
#include <cmath>

QString m_replicate(int count, QChar c) { return count <= 0 ? QString() : QString(count, c); }

QDateTime GetFileDateTime(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

QString StreamToString(QIODevice *stream)
{
    if (!stream)
        return QString();
    if (!stream->isSequential())
        stream->seek(0);
    return QString::fromUtf8(stream->readAll());
}

QString padCeros(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

double redondea(double value, double factor)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
    return std::nearbyint(value * factor) / factor;
}
