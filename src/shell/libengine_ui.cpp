/*
 * Desktop helpers. abrepagina turns free text into a URL and hands it to the desktop. CopyShell
 * copies through QSaveFile, so the destination changes only at commit. ponFechas adapts the
 * range-returning ponFechas to two reference arguments.
 */
#include "libengine_ui.h"

#include "grids/libengine_grids.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

bool abrepagina(const QString &direccion)
{
    const QString s = direccion.trimmed();
    if (s.isEmpty()) return false;
    QUrl url;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    static const QRegularExpression mail(QStringLiteral("^[^@\\s/:]+@[^@\\s/]+\\.[^@\\s/]+$"));
    // Paths are tested first; "~/docs/a.pdf" becomes the home folder plus "/docs/a.pdf", since
    // mid(1) keeps the slash.
    if (QFileInfo::exists(s) || s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1String("~/"))) {
        const QString path = s.startsWith(QLatin1String("~/")) ? QDir::homePath() + s.mid(1) : s;
        url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    } else if (scheme.match(s).hasMatch()) {
        url = QUrl(s, QUrl::TolerantMode);
    } else if (mail.match(s).hasMatch()) {
        url = QUrl(QStringLiteral("mailto:") + s);
    } else {
        // "www.clinica.es" as people type it in a record.
        url = QUrl(QStringLiteral("http://") + s, QUrl::TolerantMode);
    }
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

bool CopyShell(const QString &origen, const QString &destino)
{
    const QFileInfo src(origen);
    if (!src.isFile() || destino.isEmpty()) return false;
    QFileInfo dst(destino);
    if (dst.isDir()) dst = QFileInfo(QDir(destino).filePath(src.fileName()));
    if (dst.exists()) {
        // Copying a file onto itself counts as done and nothing is written.
        if (dst.canonicalFilePath() == src.canonicalFilePath()) return true;
        if (!dst.isFile() || !dst.isWritable()) return false;
    }
    QFile in(src.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(dst.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buf[64 * 1024];
    while (!in.atEnd()) {
        const qint64 n = in.read(buf, sizeof buf);
        // A failed read or short write cancels, leaving any existing destination untouched.
        if (n < 0 || out.write(buf, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // Only here does the copy replace the destination; a failed rename returns false.
    return out.commit();
}

void ponFechas(int tipo, QDate &desde, QDate &hasta, const QDate &hoy)
{
    // The argument types select the RangoFechas overload, not this function.
    const RangoFechas r = ::ponFechas(tipo, RangoFechas{desde, hasta}, hoy);
    desde = r.desde;
    hasta = r.hasta;
}
