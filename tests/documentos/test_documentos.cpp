// The document store: files land under their year folder named after their row and are found
// again; a failed store leaves neither row nor file; names from outside never leave the store;
// folders; opening a document; PDFs of invoices; two workstations filing at the same time.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"
#include "mail/lib01_docs.h"
#include "reports/informes.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QtTest>
#include <set>

namespace {

// Returns the path so a call can be used inline as a filing source. It returns an empty string
// when the file cannot be opened.
QString escribe(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(datos);
    return ruta;
}

// A missing file reads as empty bytes, so a content comparison fails instead of the read aborting
// the test.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Every file below a folder, hidden ones too (a temporary file left behind is a fault).
QStringList archivosBajo(const QString &carpeta)
{
    QStringList out;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The row count of DOCUMENTOS, compared before and after to show that a failed filing added no
// row.
int filas(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt();
}

} // namespace

class TestDocumentos : public QObject
{
    Q_OBJECT
    DatosFixture f;
    QTemporaryDir programa;
    // The fixture is reopened before each test and closed after it, so this reference is only
    // valid inside a test.
    Database &db() { return f.datos->db(); }

private slots:
    void init()
    {
        f.abre();
        // The program folder is deleted and made again at the same path before each test. Every
        // test starts with an empty Data/Doc, and archivosBajo sees only what that test wrote.
        programa.remove();
        QDir().mkpath(programa.path());
        ponCarpetaPrograma(programa.path());
    }
    void cleanup() { f.cierra(); }

    void archivadoBajoSuAnioYEncontrado()
    {
        const QString origen =
            escribe(programa.filePath(QStringLiteral("informe alta.pdf")), "%PDF-1.4 alta");
        DatosDocumento d;
        d.idFicha = 4711;
        d.fecha = QDate(2013, 5, 2);
        d.descripcion = QStringLiteral("Informe de alta");
        QString error;
        // The file lands at Data/Doc/<year of fecha>/<new ID><extension>. Example: ID 7 filed with
        // a 2013 date becomes Data/Doc/2013/7.pdf.
        const int id = archivaArchivo(db(), programa.path(), origen, d, &error);
        QVERIFY2(id > 0, qPrintable(error));
        const QString esperado =
            programa.path() + QStringLiteral("/Data/Doc/2013/") + QString::number(id) + ".pdf";
        QCOMPARE(lee(esperado), QByteArray("%PDF-1.4 alta"));
        QCOMPARE(buscaNombreDoc(id), esperado);
        QCOMPARE(documentosDeFicha(db(), 4711), QList<int>{id});
        const auto r = db().exec(QStringLiteral(
            "SELECT NOMBRE, EXT, NOMBRE_ORIGINAL, CARPETA, ANIO FROM VDOC WHERE ID_FICHA = 4711"));
        QCOMPARE(r.rows.size(), 1);
        // NOMBRE is the stored file name, while NOMBRE_ORIGINAL keeps the source name with its
        // blank. CARPETA defaults to 1, the root folder, and ANIO comes from fecha.
        QCOMPARE(r.rows[0][0].toString(), QString::number(id) + ".pdf");
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral(".pdf"));
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("informe alta.pdf"));
        QCOMPARE(r.rows[0][3].toInt(), 1);
        QCOMPARE(r.rows[0][4].toInt(), 2013);
        // The original is copied, not moved.
        QVERIFY(QFileInfo::exists(origen));
        // Found again through the data module's routines as the list's view button does.
        QVERIFY(buscaDoc(id));
        // buscaDoc leaves the ZDoc dataset on the found row, which is what the list's view button
        // reads.
        QCOMPARE(f.datos->ZDoc->field(QStringLiteral("NOMBRE")).asString(), QString::number(id) + ".pdf");
        // An ID with no row gives an empty name, not a guessed path.
        QCOMPARE(buscaNombreDoc(id + 1000), QString());
    }

    // The expected extensions: case is kept and the last dot wins. Any separator, blank, non-ASCII
    // letter, very long suffix or trailing dot yields no extension at all.
    void nombresDeFueraNoSalenDelAlmacen_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "informe.pdf"
                               << ".pdf";
        QTest::newRow("upper case kept") << "RX.JPG"
                                         << ".JPG";
        QTest::newRow("two dots") << "copia.tar.gz"
                                  << ".gz";
        QTest::newRow("climbing path") << "../../etc/passwd"
                                       << "";
        QTest::newRow("climbing in ext") << "x./../../y"
                                         << "";
        QTest::newRow("absolute") << "/etc/cron.d/job"
                                  << "";
        QTest::newRow("windows path") << "C:\\temp\\..\\evil.exe"
                                      << ".exe";
        QTest::newRow("no extension") << "LEEME"
                                      << "";
        QTest::newRow("blank in ext") << "a.p df"
                                      << "";
        QTest::newRow("non ascii") << "nota.año"
                                   << "";
        QTest::newRow("too long") << "x.abcdefghij"
                                  << "";
        QTest::newRow("trailing dot") << "carta."
                                      << "";
    }
    void nombresDeFueraNoSalenDelAlmacen()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, ext);
        QCOMPARE(extensionSegura(nombre), ext);
        // Filed from memory under that name: the file is the ID plus that extension, in the year
        // folder, whatever the name said.
        QString error;
        // A default DatosDocumento carries no date, and the file is expected in the current year's
        // folder.
        const int id = archivaDatos(db(), programa.path(), "datos", nombre, DatosDocumento(), &error);
        QVERIFY2(id > 0, qPrintable(error));
        const QString carpeta = nombreCarpetaDoc(QDate::currentDate());
        // The only file under the whole program folder is the ID plus the safe extension, so no
        // name can place a file anywhere else.
        QCOMPARE(archivosBajo(programa.path()), QStringList{carpeta + '/' + QString::number(id) + ext});
    }

    void unFalloNoDejaFilaNiArchivo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("source missing") << "missing";
        QTest::newRow("source is a folder") << "folder";
        QTest::newRow("row refused") << "row";
        QTest::newRow("year folder blocked") << "blocked";
    }
    void unFalloNoDejaFilaNiArchivo()
    {
        QFETCH(QString, caso);
        QString origen = escribe(programa.filePath(QStringLiteral("a.pdf")), "x");
        DatosDocumento d;
        d.fecha = QDate(2020, 1, 1);
        if (caso == "missing") origen = programa.filePath(QStringLiteral("no-esta.pdf"));
        if (caso == "folder") origen = programa.path();
        // 300 characters exceed the description column, so inserting the row fails after the
        // source file was found.
        if (caso == "row") d.descripcion = QString(300, QLatin1Char('x')); // longer than the column
        if (caso == "blocked") {
            QDir().mkpath(programa.path() + QStringLiteral("/Data/Doc"));
            // A plain file named 2020 stands where the year folder has to be created.
            escribe(programa.path() + QStringLiteral("/Data/Doc/2020"), "not a folder");
        }
        const int antes = filas(db());
        const QStringList archivosAntes = archivosBajo(programa.path());
        QString error;
        QCOMPARE(archivaArchivo(db(), programa.path(), origen, d, &error), -1);
        QVERIFY(!error.isEmpty());
        // For a missing source, the error begins with text 446 followed directly by the source
        // path.
        if (caso == "missing") QVERIFY(error.startsWith(buscaTraduccion(446) + origen));
        QCOMPARE(filas(db()), antes);
        QCOMPARE(archivosBajo(programa.path()), archivosAntes);
        // No transaction may be left open after a failure, or the next statement on this
        // connection would run inside it.
        QVERIFY(!db().inTransaction());
    }

    void reemplazarElArchivoDeUnDocumento()
    {
        DatosDocumento d;
        d.fecha = QDate(2024, 3, 3);
        QString error;
        const int id = archivaDatos(db(), programa.path(), "primera", QStringLiteral("a.txt"), d, &error);
        QVERIFY(id > 0);
        const QString nuevo = escribe(programa.filePath(QStringLiteral("b.txt")), "segunda");
        // The replaced content goes into the same file, named by the ID and the original ".txt",
        // and no second file appears in the year folder.
        QVERIFY2(ponArchivoDoc(db(), programa.path(), id, nuevo, &error), qPrintable(error));
        const QString ruta = nombreCarpetaDoc(d.fecha) + '/' + QString::number(id) + ".txt";
        QCOMPARE(lee(ruta), QByteArray("segunda"));
        QCOMPARE(archivosBajo(nombreCarpetaDoc(d.fecha)), QStringList{ruta});

        // A missing source keeps the file there is.
        QVERIFY(
            !ponArchivoDoc(db(), programa.path(), id, programa.filePath(QStringLiteral("nada.txt")), &error));
        QCOMPARE(lee(ruta), QByteArray("segunda"));

        // Another workstation deleted the row: no file is written for it.
        db().exec(QStringLiteral("DELETE FROM DOCUMENTOS WHERE ID = ?"), {id});
        // The row was deleted by another connection, so the call fails with exactly text 6605 and
        // the old file is neither overwritten nor joined by a new one.
        QVERIFY(!ponArchivoDoc(db(), programa.path(), id, nuevo, &error));
        QCOMPARE(error, buscaTraduccion(6605));
        QCOMPARE(archivosBajo(nombreCarpetaDoc(d.fecha)), QStringList{ruta});
    }

    void carpetas()
    {
        const int a = creaCarpeta(db(), 1, QStringLiteral("A"));
        const int b = creaCarpeta(db(), a, QStringLiteral("B"));
        // Folder 1 is the root, and every new folder gets a higher ID than the ones before it.
        QVERIFY(a > 1 && b > a);
        QCOMPARE(buscaNombreCarpeta(b), QStringLiteral("/A/B"));
        // Paths are built from the root down with a slash before each name, and the root alone
        // gives an empty string.
        QCOMPARE(buscaNombreCarpeta(1), QString());
        QCOMPARE(creaCarpeta(db(), 1, QStringLiteral("  ")), -1);
        QVERIFY(!renombraCarpeta(db(), 1, QStringLiteral("Raíz")));
        QVERIFY(renombraCarpeta(db(), a, QStringLiteral("Análisis")));
        QCOMPARE(buscaNombreCarpeta(b), QStringLiteral("/Análisis/B"));

        // A loop of parents made by hand ends instead of hanging.
        db().exec(QStringLiteral("UPDATE CARPETAS SET PADRE = ? WHERE ID = ?"), {b, a});
        QCOMPARE(buscaNombreCarpeta(b), QStringLiteral("/Análisis/B"));
        db().exec(QStringLiteral("UPDATE CARPETAS SET PADRE = 1 WHERE ID = ?"), {a});

        // Deleting A: its document and its subfolder move up, nothing points at A any more.
        DatosDocumento d;
        d.carpeta = a;
        QString error;
        const int doc = archivaDatos(db(), programa.path(), "x", QStringLiteral("x.txt"), d, &error);
        // The root folder cannot be deleted.
        QVERIFY(!borraCarpeta(db(), 1));
        QVERIFY(borraCarpeta(db(), a));
        QCOMPARE(db().scalar(QStringLiteral("SELECT CARPETA FROM DOCUMENTOS WHERE ID = ?"), {doc}).toInt(),
                 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT PADRE FROM CARPETAS WHERE ID = ?"), {b}).toInt(), 1);
        QCOMPARE(buscaNombreCarpeta(b), QStringLiteral("/B"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CARPETAS WHERE ID = ?"), {a}).toInt(), 0);
    }

    void abrirUnDocumento()
    {
        QStringList abiertos;
        bool acepta = true;
        // The global opener is replaced so nothing is launched. It records each path and returns
        // acepta as the desktop's answer.
        abridorDocumentos = [&](const QString &ruta) {
            abiertos << ruta;
            return acepta;
        };
        QString error;
        const int id = archivaDatos(db(), programa.path(), "hola", QStringLiteral("nota.txt"),
                                    DatosDocumento{0, 0, 0, QDate(2019, 1, 1), {}, 1}, &error);
        const QString nombre = QString::number(id) + ".txt";
        const QString ruta = programa.path() + QStringLiteral("/Data/Doc/2019/") + nombre;
        QVERIFY(abreDoc(QStringLiteral("2019"), nombre));
        QCOMPARE(abiertos, QStringList{ruta});

        struct Caso
        {
            QString anio, nombre, texto;
        };
        const QString p = programa.path() + QStringLiteral("/Data/Doc/");
        QFile::remove(programa.path() + QStringLiteral("/Data/Doc/2019/missing.txt"));
        // Each bad case is reported as text 6600, a space, then the path built exactly as given,
        // ".." parts included. The opener is never called for them.
        const QList<Caso> casos = {
            {"2019", "missing.txt", buscaTraduccion(6600) + ' ' + p + "2019/missing.txt"},
            {"2019", "../../../etc/passwd", buscaTraduccion(6600) + ' ' + p + "2019/../../../etc/passwd"},
            {"..", "2019/" + nombre, buscaTraduccion(6600) + ' ' + p + "../2019/" + nombre},
            {"2019", "", buscaTraduccion(6600) + ' ' + p + "2019/"},
        };
        for (const Caso &c : casos) {
            f.sink->clear();
            QVERIFY2(!abreDoc(c.anio, c.nombre), qPrintable(c.nombre));
            QCOMPARE(f.sink->last(), c.texto);
        }
        QCOMPARE(abiertos.size(), 1);

        // The desktop has no program for it.
        acepta = false;
        f.sink->clear();
        QVERIFY(!abreDoc(QStringLiteral("2019"), nombre));
        // When the opener refuses, the message is text 6601, a space and the full path.
        QCOMPARE(f.sink->last(), buscaTraduccion(6601) + ' ' + ruta);
        // The global hook is reset so later tests do not write into this test's dead locals.
        abridorDocumentos = nullptr;
    }

    void pdfDeFacturasEnElAlmacen()
    {
        // The invoice report templates are copied from the install folder into this program
        // folder's Data/Reports.
        QDir().mkpath(programa.path() + QStringLiteral("/Data/Reports"));
        const QDir plantillas(installDir() + QStringLiteral("/reports"));
        for (const QString &x : plantillas.entryList({QStringLiteral("*.xml")}))
            QFile::copy(plantillas.filePath(x), programa.path() + QStringLiteral("/Data/Reports/") + x);
        TInformes informes(f.datos.get(), programa.path());
        QList<int> ids;
        for (int i = 0; i < 2; ++i) {
            nuevaFac();
            Dataset *cab = f.datos->ZCab;
            cab->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Paciente %1").arg(i));
            QVERIFY(f.datos->ZLin->append());
            f.datos->ZLin->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Consulta"));
            // One line of 1 unit at 40, and calculo fills in the totals before the header and line
            // are saved together.
            f.datos->ZLin->field(QStringLiteral("PVP")).setText(QStringLiteral("40"));
            f.datos->ZLin->field(QStringLiteral("UNIDADES")).setText(QStringLiteral("1"));
            calculo();
            QVERIFY(grabaDatosCache({cab, f.datos->ZLin}));
            ids << cab->field(QStringLiteral("ID")).asInteger();
        }
        refrescoFactura = nullptr;
        // The year folder cannot be made: no PDF, no row, the invoice keeps no link, and it is said.
        const QString anio = nombreCarpetaDoc(QDate::currentDate());
        QDir().mkpath(programa.path() + QStringLiteral("/Data/Doc"));
        // nombreCarpetaDoc gives the full folder path, so a file now stands where the year folder
        // must go.
        escribe(anio, "a file where the folder goes");
        f.sink->clear();
        // generaDoc returns how many PDFs it stored: none here. No DOCUMENTOS row is added,
        // VENTAS.PDF stays 0, and a message is shown.
        QCOMPARE(generaDoc(QString::number(ids[0]), QStringLiteral("FV")), 0);
        QCOMPARE(filas(db()), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {ids[0]}).toInt(), 0);
        QVERIFY(!f.sink->shown.empty());
        QFile::remove(anio);
        // The IDs come as a comma-separated list. Each invoice gets a PDF row linked from
        // VENTAS.PDF, and ORIGEN points back at the invoice.
        QCOMPARE(generaDoc(QStringLiteral("%1,%2").arg(ids[0]).arg(ids[1]), QStringLiteral("FV")), 2);
        for (int id : ids) {
            const int pdf = db().scalar(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {id}).toInt();
            QVERIFY(pdf > 0);
            QVERIFY(lee(buscaNombreDoc(pdf)).startsWith("%PDF"));
            QCOMPARE(db().scalar(QStringLiteral("SELECT ORIGEN FROM DOCUMENTOS WHERE ID = ?"), {pdf}).toInt(),
                     id);
        }
        // A list that is not a list of numbers does nothing.
        QCOMPARE(generaDoc(QStringLiteral("1) OR (1=1"), QStringLiteral("FV")), 0);
    }

    void dosPuestosArchivanALaVez()
    {
        DbLocation loc;
        try {
            // Both workstations need a shared server database; if it cannot be made, the test
            // fails with the reason.
            loc = makeServerTestDatabase(QStringLiteral("qdocs"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const int porPuesto = 20;
        QVector<QList<int>> ids(2);
        QStringList errores;
        QMutex m;
        // Each thread opens its own named connection to the same database. The mutex guards the
        // shared ids and errores lists, and only those lists.
        auto trabajo = [&](int puesto) {
            Database con(QStringLiteral("puesto%1").arg(puesto));
            try {
                con.open(loc);
            } catch (const DbError &e) {
                QMutexLocker l(&m);
                errores << e.message();
                return;
            }
            for (int i = 0; i < porPuesto; ++i) {
                QString error;
                const QByteArray datos = QStringLiteral("puesto %1 documento %2").arg(puesto).arg(i).toUtf8();
                const int id =
                    archivaDatos(con, programa.path(), datos, QStringLiteral("d.txt"),
                                 DatosDocumento{puesto + 1, 0, 0, QDate(2026, 1, 1), {}, 1}, &error);
                QMutexLocker l(&m);
                if (id < 0)
                    errores << error;
                else
                    ids[puesto] << id;
            }
        };
        QVERIFY(enDosPuestos(trabajo));
        QVERIFY2(errores.isEmpty(), qPrintable(errores.join('\n')));
        std::set<int> todos(ids[0].begin(), ids[0].end());
        todos.insert(ids[1].begin(), ids[1].end());
        // 40 distinct IDs prove that no two filings got the same ID.
        QCOMPARE(int(todos.size()), 2 * porPuesto);
        // Every file holds what its workstation filed under that ID, and nothing else is there.
        Database check(QStringLiteral("check"));
        check.open(loc);
        for (int puesto = 0; puesto < 2; ++puesto) {
            QCOMPARE(documentosDeFicha(check, puesto + 1).size(), porPuesto);
            for (int i = 0; i < porPuesto; ++i)
                QCOMPARE(lee(programa.path() + "/Data/Doc/2026/" + QString::number(ids[puesto][i]) + ".txt"),
                         QStringLiteral("puesto %1 documento %2").arg(puesto).arg(i).toUtf8());
        }
        // Exactly 40 files prove that neither workstation left a temporary or overwritten file
        // behind.
        QCOMPARE(archivosBajo(programa.path() + "/Data/Doc").size(), 2 * porPuesto);
        check.close();
        QFile::remove(loc.path);
    }
};

QTEST_MAIN(TestDocumentos)
#include "test_documentos.moc"
