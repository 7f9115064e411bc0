/*
 * Helpers for the document store, built around the data module's shared ZDoc dataset and database.
 * They create, reload or delete the current document row, build program-folder and year-folder
 * paths, open a stored file through a replaceable opener, render sales documents to PDF and link
 * them in VENTAS, and map a file extension to an icon name. The program folder is a file-level
 * value set by ponCarpetaPrograma and read by every path function. nuevoDoc and buscaDoc both
 * reopen ZDoc, replacing whatever row another caller had open there.
 */
#include "lib01_docs.h"

#include "almacen_docs.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "reports/informes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace {
QString g_carpetaPrograma;
}

std::function<bool(const QString &)> abridorDocumentos = [](const QString &ruta) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
};

void nuevoDoc()
{
    Dataset *z = Datos()->ZDoc;
    // ID = -1 selects no rows, which gives an empty dataset that still has its columns to append
    // to.
    z->reopen(QStringLiteral("SELECT * FROM DOCUMENTOS WHERE ID = -1"));
    z->append();
    // FECHA is a date column: its year picks the folder the file goes to.
    z->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    z->field(QStringLiteral("CARPETA")).setValue(1);
    for (const char *c : {"ORIGEN", "ID_FICHA", "REMESA", "SEGUIMIENTO"})
        z->field(QString::fromLatin1(c)).setValue(0);
}

bool buscaDoc(int id)
{
    Dataset *z = Datos()->ZDoc;
    // id is an int, so only digits go into the SQL text.
    z->reopen(QStringLiteral("SELECT * FROM DOCUMENTOS WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}

bool borraDocConfirmado()
{
    Dataset *z = Datos()->ZDoc;
    // A closed dataset or one with no row deletes nothing.
    if (!z->isOpen() || z->isEmpty()) return false;
    // Only the question is left out: the rest of the delete (and its error handling) is the
    // data module's as ever. The hook comes back however the delete ends.
    struct Restaura
    {
        Dataset *ds;
        std::function<void(Dataset &)> hook;
        ~Restaura() { ds->beforeDelete = std::move(hook); }
    } restaura{z, std::exchange(z->beforeDelete, nullptr)};
    return z->remove();
}

void ponCarpetaPrograma(const QString &carpeta)
{
    g_carpetaPrograma = carpeta;
    // A trailing '/' is added only when missing: "/opt/app" becomes "/opt/app/". An empty value
    // stays empty, so carpetaPrograma falls back to the executable's folder.
    if (!g_carpetaPrograma.isEmpty() && !g_carpetaPrograma.endsWith(QLatin1Char('/')))
        g_carpetaPrograma += QLatin1Char('/');
}

QString carpetaPrograma()
{
    if (g_carpetaPrograma.isEmpty()) return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return g_carpetaPrograma;
}

QString nombreCarpetaDoc(const QDate &fecha)
{
    return carpetaAnioDoc(carpetaPrograma(), fecha);
}

QString buscaNombreDoc(int id)
{
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT FECHA, NOMBRE FROM DOCUMENTOS WHERE ID = ?"), {id});
    // No row gives empty text. The row's date picks the year folder.
    if (r.rows.isEmpty()) return QString();
    return nombreCarpetaDoc(r.rows[0][0].toDate()) + QLatin1Char('/') + dbText(r.rows[0][1]);
}

QString buscaNombreCarpeta(int carpeta)
{
    return rutaCarpeta(Datos()->db(), carpeta);
}

bool abreDoc(const QString &anio, const QString &nombre)
{
    const QString ruta = carpetaPrograma() + QStringLiteral("Data/Doc/") + anio + QLatin1Char('/') + nombre;
    // The name comes from a row anyone with the database can edit: it must stay a plain file
    // name inside its year folder.
    bool anioValido = anio.size() == 4;
    // The year must be exactly four digits: "2024" passes, "24" and "../x" fail.
    for (QChar c : anio)
        anioValido = anioValido && c.isDigit();
    // The name must be one path component, with no separator of either kind and not "." or "..",
    // so the path cannot leave its year folder.
    const bool nombreValido = !nombre.isEmpty() && !nombre.contains(QLatin1Char('/')) &&
                              !nombre.contains(QLatin1Char('\\')) && nombre != QLatin1String("..") &&
                              nombre != QLatin1String(".");
    const QFileInfo fi(ruta);
    // A bad year, a bad name and a missing file all give the same message with the full path.
    if (!anioValido || !nombreValido || !fi.isFile()) {
        mensaje(buscaTraduccion(6600) + QLatin1Char(' ') + ruta);
        return false;
    }
    if (!fi.isReadable()) {
        mensaje(buscaTraduccion(6602) + QLatin1Char(' ') + ruta);
        return false;
    }
    // An empty opener counts as a failure, just as the opener returning false does.
    if (!abridorDocumentos || !abridorDocumentos(ruta)) {
        mensaje(buscaTraduccion(6601) + QLatin1Char(' ') + ruta);
        return false;
    }
    return true;
}

int generaDoc(const QString &ids, const QString &tipo)
{
    TInformes *inf = TInformes::instance();
    if (!inf) return 0;
    QString lista;
    // A list that sqlIntegerList rejects by throwing std::invalid_argument renders nothing and
    // returns 0.
    try {
        lista = sqlIntegerList(ids);
    } catch (const std::invalid_argument &) {
        return 0;
    }
    if (lista.isEmpty()) return 0;
    Database &db = Datos()->db();
    BusyBegin(buscaTraduccion(547));
    int hechos = 0;
    try {
        // Only ids of the given type are rendered, in ascending ID order; ids of another type or
        // with no row are skipped without notice.
        const auto filas = db.exec(QStringLiteral("SELECT ID FROM VENTAS WHERE ID IN (") + lista +
                                       QStringLiteral(") AND TIPO = ? ORDER BY ID"),
                                   {tipo});
        for (const auto &f : filas.rows) {
            const int id = f[0].toInt();
            const int doc = inf->generaPDF(id, tipo);
            // A document that fails to render is skipped and the rest go on.
            if (doc <= 0) continue;
            // Each link commits in its own transaction, so links already made are kept when a
            // later one fails.
            Transaccion t(db);
            db.exec(QStringLiteral("UPDATE VENTAS SET PDF = ? WHERE ID = ?"), {doc, id});
            t.commit();
            ++hechos;
        }
    } catch (const DbError &e) {
        BusyEnd();
        MostrarError(buscaTraduccion(6604), e.message());
        return hechos;
    }
    BusyEnd();
    return hechos;
}

QString iconoExtensionDoc(const QString &ext)
{
    // The extension is trimmed and upper-cased, so " .docx " becomes ".DOCX".
    const QString e = ext.trimmed().toUpper();
    if (e == QLatin1String(".DOC") || e == QLatin1String(".DOCX") || e == QLatin1String(".RTF"))
        return QStringLiteral("imgWord");
    if (e == QLatin1String(".XLS") || e == QLatin1String(".XLSX")) return QStringLiteral("imgExcel");
    if (e == QLatin1String(".PDF")) return QStringLiteral("imgPdf");
    if (e == QLatin1String(".TXT")) return QStringLiteral("imgTxt");
    return QString();
}
