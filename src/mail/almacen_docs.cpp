/*
 * Stores document files under a per-year folder and keeps each one paired with its DOCUMENTOS row.
 * New content is first written to a hidden temporary file in the target folder. The row is then
 * inserted or updated, and the file is renamed to "<ID><ext>" before the transaction commits, so a
 * failure at any step undoes both sides. The second half manages the CARPETAS folder tree that
 * documents point into through their CARPETA column.
 */
#include "almacen_docs.h"

#include "data/database.h"
#include "data/traduccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString conBarra(const QString &carpeta)
{
    // "/p" and "/p/" both become "/p/".
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/');
}

void ponError(QString *error, const QString &texto)
{
    // Every error path goes through here, so callers may pass a null error pointer.
    if (error) *error = texto;
}

// rename(2) replaces an existing target in one step; QFile::rename refuses to.
bool renombra(const QString &de, const QString &a)
{
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(a).constData()) == 0;
}

// Writes the content under a temporary name inside the year folder (same file system, so the
// final rename is atomic). Returns the temporary path, or empty with *error.
QString escribeTemporal(const QString &carpeta, const std::function<bool(QFile &, QString *)> &escribe,
                        QString *error)
{
    // mkpath also succeeds when the year folder already exists.
    if (!QDir().mkpath(carpeta)) {
        ponError(error, buscaTraduccion(6603) + carpeta);
        return QString();
    }
    // QTemporaryFile replaces the XXXXXX with a unique suffix. The leading dot keeps the
    // half-written file apart from the ID-named files.
    QTemporaryFile tmp(carpeta + QStringLiteral("/.nuevo-XXXXXX"));
    // Without this, the file would be deleted when tmp goes out of scope, before the caller can
    // rename it.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        ponError(error, buscaTraduccion(6603) + carpeta);
        return QString();
    }
    const QString ruta = tmp.fileName();
    // The writer reports its own error text; flush is checked here so that buffered data that
    // fails to reach the disk also counts as a failure.
    if (!escribe(tmp, error) || !tmp.flush()) {
        tmp.close();
        QFile::remove(ruta);
        return QString();
    }
    tmp.close();
    // A temporary file is private to its maker; a document is read by every workstation.
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                    QFile::ReadOther);
    return ruta;
}

std::function<bool(QFile &, QString *)> copiaDe(const QString &origen, const QString &destino)
{
    // origen and destino are captured by value because the returned function is called later,
    // inside escribeTemporal. destino is used only in the error text.
    return [origen, destino](QFile &out, QString *error) {
        QFile in(origen);
        const auto falla = [&] {
            ponError(error, buscaTraduccion(446) + origen + buscaTraduccion(6606) + destino);
            return false;
        };
        if (!QFileInfo(origen).isFile() || !in.open(QIODevice::ReadOnly)) return falla();
        char buf[65536];
        for (;;) {
            // read returns -1 on error and 0 at the end of the file; a short write also fails the
            // copy.
            const qint64 n = in.read(buf, sizeof buf);
            if (n < 0) return falla();
            if (n == 0) break;
            if (out.write(buf, n) != n) return falla();
        }
        return true;
    };
}

// The common road of a new document: temporary file, row and rename in one transaction.
int archiva(Database &db, const QString &carpetaPrograma, const QString &nombreOriginal,
            const std::function<bool(QFile &, QString *)> &escribe, const DatosDocumento &d, QString *error)
{
    // The date is settled once, so the folder's year and the row's FECHA always agree.
    const QDate fecha = d.fecha.isValid() ? d.fecha : QDate::currentDate();
    const QString carpeta = carpetaAnioDoc(carpetaPrograma, fecha);
    const QString ext = extensionSegura(nombreOriginal);
    // The content is written before any ID is taken, so a failed write never reaches the database.
    const QString tmp = escribeTemporal(carpeta, escribe, error);
    if (tmp.isEmpty()) return -1;
    QString final;
    try {
        // NEW_ID runs in an autonomous transaction: two workstations never get the same ID,
        // hence never the same file name.
        const int id = db.newId(QStringLiteral("DOCUMENTOS"));
        // For example, ID 1234 with ext ".pdf" gives "1234.pdf"; with no usable extension, the
        // name is just "1234".
        const QString nombre = QString::number(id) + ext;
        final = carpeta + QLatin1Char('/') + nombre;
        Transaccion t(db);
        // REMESA and SEGUIMIENTO start at 0. A folder of 0 or below is filed under the root, 1.
        // NOMBRE_ORIGINAL keeps only the last path component, cut to 255 characters.
        db.exec(
            QStringLiteral("INSERT INTO DOCUMENTOS (ID, ID_FICHA, TIPO, ORIGEN, FECHA, NOMBRE, DESCRIPCION, "
                           "EXT, NOMBRE_ORIGINAL, CARPETA, REMESA, SEGUIMIENTO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
            {id, d.idFicha, d.tipo, d.origen, fecha, nombre, d.descripcion, ext,
             QFileInfo(nombreOriginal).fileName().left(255), d.carpeta > 0 ? d.carpeta : 1});
        // The rename happens inside the transaction and before commit, so the row is only
        // committed once the file is really at its final name.
        if (!renombra(tmp, final)) {
            QFile::remove(tmp);
            ponError(error, buscaTraduccion(446) + nombreOriginal + buscaTraduccion(6606) + final);
            return -1; // the guard undoes the row
        }
        t.commit();
        return id;
    } catch (const DbError &e) {
        // final can already exist if the rename succeeded and the commit then threw, so both names
        // are removed.
        QFile::remove(tmp);
        if (!final.isEmpty()) QFile::remove(final);
        ponError(error, buscaTraduccion(6604) + e.message());
        return -1;
    }
}

} // namespace

QString extensionSegura(const QString &nombreArchivo)
{
    QString base = nombreArchivo;
    // Both separators are honoured, so Windows and Unix paths both lose their folders.
    const int barra = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (barra >= 0) base = base.mid(barra + 1);
    const int punto = base.lastIndexOf(QLatin1Char('.'));
    if (punto < 0) return QString();
    const QString ext = base.mid(punto + 1);
    // Examples: "informe.v2.PDF" gives ".PDF" (case kept), "a.tar.gz" gives ".gz", "archivo."
    // gives nothing, and an extension of ten or more characters gives nothing.
    if (ext.isEmpty() || ext.size() > 9) return QString();
    for (QChar c : ext)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return QString();
    return QLatin1Char('.') + ext;
}

QString carpetaAnioDoc(const QString &carpetaPrograma, const QDate &fecha)
{
    const QDate f = fecha.isValid() ? fecha : QDate::currentDate();
    // The year is zero-padded to four digits, so a year below 1000 still sorts with the others.
    return conBarra(carpetaPrograma) + QStringLiteral("Data/Doc/") +
           QStringLiteral("%1").arg(f.year(), 4, 10, QLatin1Char('0'));
}

int archivaArchivo(Database &db, const QString &carpetaPrograma, const QString &origen,
                   const DatosDocumento &d, QString *error)
{
    const QString destino = carpetaAnioDoc(carpetaPrograma, d.fecha);
    // Checked up front so the error names the source; copiaDe checks again when it actually
    // copies.
    if (!QFileInfo(origen).isFile()) {
        ponError(error, buscaTraduccion(446) + origen + buscaTraduccion(6606) + destino);
        return -1;
    }
    return archiva(db, carpetaPrograma, origen, copiaDe(origen, destino), d, error);
}

int archivaDatos(Database &db, const QString &carpetaPrograma, const QByteArray &datos,
                 const QString &nombreOriginal, const DatosDocumento &d, QString *error)
{
    // The lambda captures by reference, which is enough because archiva calls it before this
    // function returns.
    const auto escribe = [&datos, &nombreOriginal](QFile &out, QString *err) {
        if (out.write(datos) == datos.size()) return true;
        ponError(err, buscaTraduccion(6604) + nombreOriginal + QStringLiteral(": ") + out.errorString());
        return false;
    };
    return archiva(db, carpetaPrograma, nombreOriginal, escribe, d, error);
}

namespace {

// Gives an existing row a new file written by escribe, named from nombreOriginal's extension.
bool ponArchivo(Database &db, const QString &carpetaPrograma, int id, const QString &nombreOriginal,
                const std::function<bool(QFile &, QString *)> &escribe, QString *error)
{
    try {
        // The row's own FECHA picks the folder, so the replacement lands in the same year folder
        // as the original. A null date becomes today through carpetaAnioDoc.
        const auto fila = db.exec(QStringLiteral("SELECT FECHA FROM DOCUMENTOS WHERE ID = ?"), {id});
        if (fila.rows.isEmpty()) {
            ponError(error, buscaTraduccion(6605));
            return false;
        }
        const QString carpeta = carpetaAnioDoc(carpetaPrograma, fila.rows[0][0].toDate());
        const QString ext = extensionSegura(nombreOriginal);
        // The new name follows the new file's extension, so it matches the old file only when the
        // extension is the same.
        const QString nombre = QString::number(id) + ext;
        const QString final = carpeta + QLatin1Char('/') + nombre;
        const QString tmp = escribeTemporal(carpeta, escribe, error);
        if (tmp.isEmpty()) return false;
        // The file it replaces is kept aside until the row says the new one is in place.
        QString aparte;
        if (QFileInfo::exists(final)) {
            // The aside name starts from the temporary one, so it is unique and hidden in the same
            // folder.
            aparte = tmp + QStringLiteral(".anterior");
            if (!renombra(final, aparte)) {
                QFile::remove(tmp);
                ponError(error, buscaTraduccion(446) + nombreOriginal + buscaTraduccion(6606) + final);
                return false;
            }
        }
        // Undoes the disk side: drops the temporary file and either puts the old file back under
        // final or removes anything at final.
        const auto deshaz = [&] {
            QFile::remove(tmp);
            if (!aparte.isEmpty())
                renombra(aparte, final);
            else
                QFile::remove(final);
        };
        try {
            // The update comes before the rename. If the rename fails, the guard undoes the row,
            // and deshaz restores the old file.
            Transaccion t(db);
            const auto r = db.exec(
                QStringLiteral("UPDATE DOCUMENTOS SET NOMBRE = ?, EXT = ?, NOMBRE_ORIGINAL = ? WHERE ID = ?"),
                {nombre, ext, QFileInfo(nombreOriginal).fileName().left(255), id});
            // No row affected means the document was deleted after the SELECT above.
            if (r.affected == 0) {
                deshaz();
                ponError(error, buscaTraduccion(6605));
                return false;
            }
            if (!renombra(tmp, final)) {
                deshaz();
                ponError(error, buscaTraduccion(446) + nombreOriginal + buscaTraduccion(6606) + final);
                return false;
            }
            t.commit();
        } catch (const DbError &) {
            deshaz();
            // Rethrown so the outer handler builds the message; the disk has already been put
            // back.
            throw;
        }
        // The old file is dropped only after commit, so until then it can always be restored.
        if (!aparte.isEmpty()) QFile::remove(aparte);
        return true;
    } catch (const DbError &e) {
        ponError(error, buscaTraduccion(6604) + e.message());
        return false;
    }
}

} // namespace

bool ponArchivoDoc(Database &db, const QString &carpetaPrograma, int id, const QString &origen,
                   QString *error)
{
    if (!QFileInfo(origen).isFile()) {
        ponError(error, buscaTraduccion(446) + origen);
        return false;
    }
    return ponArchivo(db, carpetaPrograma, id, origen,
                      copiaDe(origen, QString::number(id) + extensionSegura(origen)), error);
}

bool ponDatosDoc(Database &db, const QString &carpetaPrograma, int id, const QByteArray &datos,
                 const QString &nombreOriginal, QString *error)
{
    const auto escribe = [&datos, &nombreOriginal](QFile &out, QString *err) {
        if (out.write(datos) == datos.size()) return true;
        ponError(err, buscaTraduccion(6604) + nombreOriginal + QStringLiteral(": ") + out.errorString());
        return false;
    };
    return ponArchivo(db, carpetaPrograma, id, nombreOriginal, escribe, error);
}

QList<int> documentosDeFicha(Database &db, int idFicha)
{
    QList<int> out;
    for (const auto &r :
         db.exec(QStringLiteral("SELECT ID FROM DOCUMENTOS WHERE ID_FICHA = ? ORDER BY ID"), {idFicha}).rows)
        out << r[0].toInt();
    return out;
}

QList<Carpeta> leeCarpetas(Database &db)
{
    QList<Carpeta> out;
    for (const auto &r :
         db.exec(QStringLiteral("SELECT ID, DESCRIPCION, PADRE FROM CARPETAS ORDER BY ID")).rows)
        out.append({r[0].toInt(), dbText(r[1]), r[2].toInt()});
    return out;
}

int creaCarpeta(Database &db, int padre, const QString &nombre)
{
    const QString n = sinControles(nombre, false).trimmed().left(100);
    // An empty name returns before any ID is taken.
    if (n.isEmpty()) return -1;
    const int id = db.newId(QStringLiteral("CARPETAS"));
    db.exec(QStringLiteral("INSERT INTO CARPETAS (ID, DESCRIPCION, PADRE) VALUES (?, ?, ?)"),
            {id, n, padre < 0 ? 0 : padre});
    return id;
}

bool renombraCarpeta(Database &db, int id, const QString &nombre)
{
    const QString n = sinControles(nombre, false).trimmed().left(100);
    // IDs 1 and below are the fixed root; a missing folder gives false through affected being 0.
    if (id <= 1 || n.isEmpty()) return false;
    return db.exec(QStringLiteral("UPDATE CARPETAS SET DESCRIPCION = ? WHERE ID = ?"), {n, id}).affected > 0;
}

bool borraCarpeta(Database &db, int id)
{
    if (id <= 1) return false;
    Transaccion t(db);
    const QVariant padre = db.scalar(QStringLiteral("SELECT PADRE FROM CARPETAS WHERE ID = ?"), {id});
    // An invalid result means there is no such folder; returning without commit leaves the
    // transaction to the guard.
    if (!padre.isValid()) return false;
    // Documents keep a folder that exists: the parent, or the root for a top folder.
    const int destinoDocs = padre.toInt() > 0 ? padre.toInt() : 1;
    db.exec(QStringLiteral("UPDATE DOCUMENTOS SET CARPETA = ? WHERE CARPETA = ?"), {destinoDocs, id});
    // Subfolders take the deleted folder's PADRE as it stands, 0 included. Example: deleting 7
    // under 3 moves its documents and subfolders to 3; deleting a top folder moves its documents
    // to 1 and gives its subfolders PADRE 0.
    db.exec(QStringLiteral("UPDATE CARPETAS SET PADRE = ? WHERE PADRE = ?"), {padre.toInt(), id});
    db.exec(QStringLiteral("DELETE FROM CARPETAS WHERE ID = ?"), {id});
    t.commit();
    return true;
}

QString rutaCarpeta(Database &db, int id)
{
    QString ruta;
    QSet<int> vistas;
    // The walk climbs from the folder towards the root, prepending names. For B (5, parent 4)
    // under A (4, parent 1), it builds "/B", then "/A/B", and stops at 1. It also stops at a
    // missing row or a folder already seen.
    while (id > 1 && !vistas.contains(id)) {
        vistas.insert(id);
        const auto r = db.exec(QStringLiteral("SELECT DESCRIPCION, PADRE FROM CARPETAS WHERE ID = ?"), {id});
        if (r.rows.isEmpty()) break;
        ruta.prepend(QLatin1Char('/') + dbText(r.rows[0][0]));
        id = r.rows[0][1].toInt();
    }
    return ruta;
}
