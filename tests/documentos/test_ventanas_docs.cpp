// The document windows driven offscreen: a document added from a record's list, stored, given
// a file and opened; folders chosen in the folder window; a scan of two pages from SANE's test
// device filed as a two-page PDF; a message of a Maildir filed from the desktop-mail window.
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/escaner.h"
#include "mail/lib01_docs.h"
#include "mail/tfbuscar_docs.h"
#include "mail/tfcarpetas.h"
#include "mail/tfcorreo.h"
#include "mail/tfdoc.h"
#include "mail/tfscan.h"
#include "mail/ui/ventanas_docs.h"
#include "manejo.h"
#include "shell/dbedit.h"
#include "testkit.h"
#include "treasury/tfbscremesa.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Runs pdfinfo on the file and waits up to 30 seconds for it. It reads the page count from a line
// such as "Pages:   2" in its output. It returns -1 when no such line appears, for example when
// the tool is absent, times out or cannot read the file, so a comparison against a real count then
// fails.
int paginasPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Creates the parent folders first because QFile does not create them, so callers can write
// straight into nested paths such as Maildir/cur. A failed open is recorded by QVERIFY as a test
// failure, but it returns only from this helper and the caller carries on.
void escribe(const QString &ruta, const QByteArray &datos)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

} // namespace

// The fixture fx is opened before each test and closed after it. programa is a temporary folder
// used as the program folder: it holds the SANE configuration, the source files and the document
// store. abiertos collects every path the document opener is asked to open, so no viewer is ever
// launched.
class TestVentanasDocs : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    QTemporaryDir programa;
    // Cleared in init, so each test compares only the opens it caused itself.
    QStringList abiertos;

    // Saves a PNG of the widget in the working directory, named after the window. Every caller
    // ignores the returned path.
    QString captura(QWidget *w, const QString &nombre)
    {
        const QString ruta = QDir::currentPath() + QLatin1Char('/') + nombre + QStringLiteral(".png");
        w->grab().save(ruta);
        return ruta;
    }

private slots:
    // Runs once, before any test. The SANE configuration folder has to be in place before the
    // first scanner lookup. Replacing abridorDocumentos makes every open record its path and
    // report success.
    void initTestCase()
    {
        // SANE reads its configuration from here: only the test backend.
        const QString sane = programa.filePath(QStringLiteral("sane"));
        QDir().mkpath(sane);
        escribe(sane + QStringLiteral("/dll.conf"), "test\n");
        qputenv("SANE_CONFIG_DIR", sane.toLocal8Bit());
        registraVentanasDocs();
        abridorDocumentos = [this](const QString &r) {
            abiertos << r;
            return true;
        };
    }
    // Runs before each test: a fresh database, the Spanish text table, the temporary program
    // folder and an empty list of opens.
    void init()
    {
        fx.abre();
        // Windows in Spanish (the data module leaves no table loaded); English in the last case.
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml")));
        // Document paths built by nombreCarpetaDoc land under this folder, as the Data/Doc/2026
        // path in the mail test shows.
        ponCarpetaPrograma(programa.path());
        abiertos.clear();
    }
    void cleanup() { fx.cierra(); }

    // A record's document list, starting empty: a new document is described, stored, given a file,
    // listed and opened, then opened again after its file is gone. Finally another record is shown
    // with its name in the title.
    void documentoDeUnaFichaDesdeSuLista()
    {
        // One picker instance is reused, so it is closed before being prepared for another record.
        TFBuscarDocFic *p = TFBuscarDocFic::instancia();
        p->preparaFicha(4711);
        p->show();
        QVERIFY(p->lista()->isEmpty());
        QVERIFY(!p->btVer->isEnabled());

        const QString origen = programa.filePath(QStringLiteral("analitica.pdf"));
        escribe(origen, "%PDF-1.4 analitica");
        bool visto = false;
        // The handler runs when the picker opens a TFDoc; it drives the dialog and closes it with
        // btFin. visto proves the handler actually ran.
        manejo::alAbrirse<TFDoc>([&](TFDoc *d) {
            // A new document has no ID yet: the file buttons wait until it is stored.
            QVERIFY(!d->pnArchivo->isVisible());
            manejo::escribe(d->DBDescripcion, QStringLiteral("Analitica de marzo"));
            // Storing the record gives it an ID, and only then does the file panel appear.
            d->btOk->click();
            QVERIFY(d->pnArchivo->isVisible());
            QVERIFY(d->adjuntaArchivo(origen));
            QVERIFY(d->btVer->isEnabled());
            captura(d, QStringLiteral("tfdoc"));
            visto = true;
            d->btFin->click();
        });
        p->btAddClick();
        QVERIFY(visto);
        QCOMPARE(p->lista()->recordCount(), 1);
        QCOMPARE(p->lista()->field(QStringLiteral("DESCRIPCION")).asString(),
                 QStringLiteral("Analitica de marzo"));
        const int id = p->lista()->field(QStringLiteral("ID")).asInteger();
        // The expected path is the dated document folder, the new ID and the source's extension,
        // for example ID 17 gives <folder>/17.pdf.
        const QString archivo = nombreCarpetaDoc(QDate::currentDate()) + '/' + QString::number(id) + ".pdf";
        QVERIFY(QFileInfo::exists(archivo));
        QVERIFY(p->btVer->isEnabled());
        p->btVerClick();
        QCOMPARE(abiertos, QStringList{archivo});
        captura(p, QStringLiteral("tfbuscardocfic"));

        // The file vanished from the disk: the view says which file, nothing opens.
        QFile::remove(archivo);
        p->btVerClick();
        QCOMPARE(abiertos.size(), 1);
        // The message is translation 6600, a space, then the missing path.
        QCOMPARE(fx.sink->last(), buscaTraduccion(6600) + ' ' + archivo);

        // Documents of another record are not listed.
        p->close();
        // The zero arguments are passed as shown; the name appears after " - " at the end of the
        // window title.
        p->preparaFicha(4712, 0, 0, QStringLiteral("Ana Pérez"));
        p->show();
        QVERIFY(p->lista()->isEmpty());
        QVERIFY(p->windowTitle().endsWith(QStringLiteral(" - Ana Pérez")));
        p->close();
    }

    // Documents filed against a remittance from its list: listed for that remittance only,
    // edited, opened and deleted there; the remittance list's documents button leads to it.
    void documentosDeUnaRemesa()
    {
        // Two remittances are inserted; 32 is left without documents so its list must stay empty.
        Database &db = fx.datos->db();
        for (int r : {31, 32})
            db.exec(
                QStringLiteral("INSERT INTO REMESA (ID, FECHA, DESCRIPCION, SUFIJO) VALUES (?, ?, ?, '000')"),
                {r, QDate(2026, 5, 4), QStringLiteral("Remesa %1").arg(r)});
        // Another source's document with the same number stays out of the list.
        db.exec(QStringLiteral("INSERT INTO DOCUMENTOS (ID, ID_FICHA, TIPO, ORIGEN, FECHA, CARPETA, REMESA, "
                               "SEGUIMIENTO, DESCRIPCION) VALUES (9001, 0, 4, 31, ?, 1, 0, 0, 'Factura')"),
                {QDate(2026, 5, 4)});

        TFBuscarDocRem *p = TFBuscarDocRem::instancia();
        p->preparaRemesa(31);
        p->show();
        QVERIFY(p->lista()->isEmpty());
        const QString origen = programa.filePath(QStringLiteral("recibo.xlsx"));
        escribe(origen, "PK recibo");
        manejo::alAbrirse<TFDoc>([&](TFDoc *d) {
            manejo::escribe(d->DBDescripcion, QStringLiteral("Justificante del banco"));
            d->btOk->click();
            d->adjuntaArchivo(origen);
            d->btFin->click();
        });
        p->btAddClick();
        QCOMPARE(p->lista()->recordCount(), 1);
        const int id = p->lista()->field(QStringLiteral("ID")).asInteger();
        // A remittance document is stored with TIPO 8, REMESA and ORIGEN both 31, and no record.
        // The type 4 row inserted above also has ORIGEN 31 but differs in TIPO and REMESA, and it
        // is not listed.
        const auto r = db.exec(
            QStringLiteral("SELECT REMESA, TIPO, ORIGEN, ID_FICHA, EXT FROM DOCUMENTOS WHERE ID = ?"), {id});
        QCOMPARE(r.rows[0][0].toInt(), 31);
        QCOMPARE(r.rows[0][1].toInt(), 8);
        QCOMPARE(r.rows[0][2].toInt(), 31);
        QCOMPARE(r.rows[0][3].toInt(), 0);
        // The EXT stored from recibo.xlsx maps to the Excel icon.
        QCOMPARE(iconoExtensionDoc(dbText(r.rows[0][4])), QStringLiteral("imgExcel"));
        p->btVerClick();
        QCOMPARE(abiertos,
                 QStringList{nombreCarpetaDoc(QDate::currentDate()) + '/' + QString::number(id) + ".xlsx"});
        captura(p, QStringLiteral("tfbuscardocrem"));

        manejo::alAbrirse<TFDoc>([](TFDoc *d) {
            // The field is cleared first so the new description replaces the old one instead of
            // being added to it.
            d->DBDescripcion->clear();
            manejo::escribe(d->DBDescripcion, QStringLiteral("Justificante firmado"));
            d->btOk->click();
            d->btFin->click();
        });
        p->btEditClick();
        QCOMPARE(p->lista()->field(QStringLiteral("DESCRIPCION")).asString(),
                 QStringLiteral("Justificante firmado"));
        p->close();

        p->preparaRemesa(32);
        p->show();
        QVERIFY(p->lista()->isEmpty());
        p->close();

        // From the remittance list: the documents of the remittance chosen there.
        TFBscRemesa w;
        w.show();
        QVERIFY(w.remesas()->locate(QStringLiteral("ID"), 31));
        QVERIFY(w.ToolButton2->isEnabled());
        int listados = -1;
        manejo::alAbrirse<TFBuscarDocRem>([&](TFBuscarDocRem *d) {
            listados = d->lista()->recordCount();
            d->close();
        });
        w.ToolButton2->click();
        QCOMPARE(listados, 1);
        w.close();

        p->preparaRemesa(31);
        p->show();
        // Deleting asks once, the picker's question: a no keeps the document, a yes deletes it.
        const QString pregunta = buscaTraduccion(QStringLiteral("30")) + QLatin1Char(' ') +
                                 buscaTraduccion(QStringLiteral("428")) + QLatin1Char('?');
        // Each pass queues the answer under test and then an extra yes. The texts check shows only
        // one question is ever asked, so the extra answer goes unused. The document survives the
        // no and is gone after the yes.
        for (const bool si : {false, true}) {
            fx.sink->clear();
            fx.sink->confirmAnswers = {si, true};
            p->btDelClick();
            QCOMPARE(fx.sink->texts(), QStringList{pregunta});
            QCOMPARE(p->lista()->isEmpty(), si);
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ID = ?"), {id}).toInt(),
                     si ? 0 : 1);
        }
        // The data module still asks where nobody asked before.
        QVERIFY(Datos()->ZDoc->beforeDelete);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE ID = ?"), {id}).toInt(), 0);
        p->close();

        // The cases show extension matching ignores case (.DOCX, .Txt) and counts .rtf as Word. An
        // unknown or empty extension gives an empty icon name.
        const struct
        {
            const char *ext, *icono;
        } casos[] = {{".doc", "imgWord"}, {".DOCX", "imgWord"}, {".rtf", "imgWord"}, {".xls", "imgExcel"},
                     {".pdf", "imgPdf"},  {".Txt", "imgTxt"},   {".png", ""},        {"", ""}};
        for (const auto &c : casos)
            QCOMPARE(iconoExtensionDoc(QLatin1String(c.ext)), QLatin1String(c.icono));
    }

    // btNuevaClick creates a folder under the one currently chosen and selects it. So the second
    // call builds /Radiología/2026, and rx is above 1, the root's ID.
    void carpetaElegidaParaUnDocumento()
    {
        TFCarpetas c;
        c.show();
        c.btNuevaClick(QStringLiteral("Radiología"));
        const int rx = c.carpetaElegida();
        QVERIFY(rx > 1);
        c.btNuevaClick(QStringLiteral("2026"));
        const int sub = c.carpetaElegida();
        QCOMPARE(buscaNombreCarpeta(sub), QStringLiteral("/Radiología/2026"));
        captura(&c, QStringLiteral("tfcarpetas"));
        // The root cannot be deleted; a folder can, after the question.
        c.seleccionaCarpeta(1);
        QVERIFY(!c.btBorrar->isEnabled());
        c.seleccionaCarpeta(sub);
        // The first delete is refused and the folder stays. The second question finds no queued
        // answer and goes ahead, as the zero count shows.
        fx.sink->confirmAnswers = {false};
        c.btBorrarClick();
        QCOMPARE(buscaNombreCarpeta(sub), QStringLiteral("/Radiología/2026"));
        c.btBorrarClick();
        QCOMPARE(fx.datos->db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM CARPETAS WHERE ID = ?"), {sub})
                     .toInt(),
                 0);
        c.close();

        // The document is stored and then put back into edit, so the TFDoc below edits an existing
        // row.
        nuevoDoc();
        QVERIFY(fx.datos->ZDoc->post());
        QVERIFY(fx.datos->ZDoc->edit());
        TFDoc d;
        d.show();
        // The folder window picks rx and confirms. The document then shows the folder's full path
        // and stores rx in CARPETA.
        manejo::alAbrirse<TFCarpetas>([rx](TFCarpetas *w) {
            w->seleccionaCarpeta(rx);
            w->btOk->click();
        });
        d.btCarpetaClick();
        QCOMPARE(d.edCarpeta->text(), QStringLiteral("/Radiología"));
        d.btOk->click();
        QCOMPARE(fx.datos->db()
                     .scalar(QStringLiteral("SELECT CARPETA FROM DOCUMENTOS WHERE ID = ?"),
                             {fx.datos->ZDoc->field(QStringLiteral("ID")).asInteger()})
                     .toInt(),
                 rx);
        d.close();
    }

    // Only the test backend is configured, so the first device listed is test:0.
    void escaneoDeDosPaginasEnUnPdf()
    {
        QString error;
        const QList<DispositivoEscaner> lista = dispositivosEscaner(&error);
        QVERIFY2(!lista.isEmpty(), qPrintable(error));
        QCOMPARE(lista.first().nombre, QStringLiteral("test:0"));

        nuevoDoc();
        QVERIFY(fx.datos->ZDoc->post());
        const int id = fx.datos->ZDoc->field(QStringLiteral("ID")).asInteger();
        TFScan s(id);
        s.show();
        // The spy is attached before the call because the search ends later with the buscado
        // signal. The wait allows 30 seconds.
        QSignalSpy buscado(&s, &TFScan::buscado);
        s.buscaDispositivos();
        QVERIFY(buscado.wait(30000));
        QVERIFY(s.ListSources->count() >= 1);
        s.sbPaginas->setValue(2);
        QSignalSpy escaneado(&s, &TFScan::escaneado);
        // The click returns while the scan is still running, ocupado reports that, and escaneado
        // marks the end. The wait allows 60 seconds for two pages.
        s.btScanClick();
        QVERIFY(s.ocupado());
        QVERIFY(escaneado.wait(60000));
        // An empty status label means no error; otherwise its text becomes the failure message.
        QVERIFY2(s.lbEstado->text().isEmpty(), qPrintable(s.lbEstado->text()));
        QCOMPARE(s.paginas().size(), 2);
        QCOMPARE(s.lvPaginas->count(), 2);
        captura(&s, QStringLiteral("tfscan"));
        QVERIFY(s.btOk->isEnabled());
        // The PDF is filed as <ID>.pdf in the dated folder and opened. buscaDoc then re-reads the
        // row to check that NOMBRE and EXT were updated.
        QVERIFY(s.btPdfClick());
        const QString pdf = nombreCarpetaDoc(QDate::currentDate()) + '/' + QString::number(id) + ".pdf";
        QCOMPARE(paginasPdf(pdf), 2);
        QCOMPARE(abiertos, QStringList{pdf}); // the PDF opens after it is filed
        QVERIFY(buscaDoc(id));
        QCOMPARE(fx.datos->ZDoc->field(QStringLiteral("NOMBRE")).asString(), QString::number(id) + ".pdf");
        QCOMPARE(fx.datos->ZDoc->field(QStringLiteral("EXT")).asString(), QStringLiteral(".pdf"));
    }

    // A single row is tested: a device name that does not exist, with no read option.
    void escanerQueFallaAMitad_data()
    {
        QTest::addColumn<QString>("dispositivo");
        QTest::addColumn<QString>("lectura");
        // SANE's test backend can also fail a read on purpose (read-return-value), but its
        // sane_cancel then waits on its reader thread and, on a loaded machine, never returns:
        // a backend fault that would hang the suite, so only the missing device is tried here.
        QTest::newRow("no such device") << "nada:0"
                                        << "";
    }
    void escanerQueFallaAMitad()
    {
        QFETCH(QString, dispositivo);
        QFETCH(QString, lectura);
        QHash<QString, QString> o;
        // The backend option is set only when the row supplies a value.
        if (!lectura.isEmpty()) o.insert(QStringLiteral("read-return-value"), lectura);
        // A missing device gives no pages and an error text.
        const ResultadoEscaneo r = escaneaPaginas(dispositivo, 2, o);
        QVERIFY(r.paginas.isEmpty());
        QVERIFY(!r.error.isEmpty());
        // Nothing to save: no PDF is made of no pages.
        QString error;
        QVERIFY(pdfDePaginas(r.paginas, &error).isEmpty());
        QCOMPARE(error, buscaTraduccion(6614));
    }

    // A Maildir with a Pacientes subfolder holds two messages. One is multipart with a JPEG
    // attachment, the other is plain text. The test lists, sorts, reads, saves and files them,
    // then tries a broken mbox.
    void mensajeDelCorreoLocalArchivado()
    {
        const QString raiz = programa.filePath(QStringLiteral("Maildir"));
        // The subfolder uses the leading-dot naming, and it is listed as the child "Pacientes" of
        // the single top-level item.
        for (const char *sub : {"cur", "new", "tmp", ".Pacientes/cur", ".Pacientes/new", ".Pacientes/tmp"})
            QDir().mkpath(raiz + '/' + sub);
        // The attachment's filename climbs two folders up. Its body is base64 of JPEGDATA, which
        // must come back decoded.
        escribe(raiz + "/cur/1700000001.M1.h:2,S",
                "From: Ana <ana@x.es>\nSubject: Informe\nDate: Tue, 3 Mar 2026 10:15:00 +0100\n"
                "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nVer "
                "adjunto.\n--b\n"
                "Content-Type: image/jpeg\nContent-Disposition: attachment; filename=\"../../rx.jpg\"\n"
                "Content-Transfer-Encoding: base64\n\n" +
                    QByteArray("JPEGDATA").toBase64() + "\n--b--\n");
        escribe(raiz + "/cur/1700000002.M1.h:2,S", "From: Luis <luis@x.es>\nSubject: Cita\n\nMañana.\n");
        nuevoDoc();
        // The date 2026-03-05 decides the storage folder: files go to Data/Doc/2026/<ID> with
        // their extension.
        fx.datos->ZDoc->field(QStringLiteral("FECHA")).setValue(QDate(2026, 3, 5));
        QVERIFY(fx.datos->ZDoc->post());
        const int id = fx.datos->ZDoc->field(QStringLiteral("ID")).asInteger();

        TFCorreo w;
        w.abreRaiz(raiz);
        w.show();
        QCOMPARE(w.tvFolders->topLevelItemCount(), 1);
        QCOMPARE(w.tvFolders->topLevelItem(0)->child(0)->text(0), QStringLiteral("Pacientes"));
        w.tvFolders->setCurrentItem(w.tvFolders->topLevelItem(0));
        QCOMPARE(w.lvItems->model()->rowCount(), 2);
        // Nothing can be filed until a message is selected.
        QVERIFY(!w.btOk->isEnabled());
        // Sorting by subject, then the same column again reverses it.
        w.lvItems->horizontalHeader()->sectionClicked(1);
        QCOMPARE(w.lvItems->model()->index(0, 1).data().toString(), QStringLiteral("Cita"));
        w.lvItems->horizontalHeader()->sectionClicked(1);
        QCOMPARE(w.lvItems->model()->index(0, 1).data().toString(), QStringLiteral("Informe"));
        // Row 0 is now Ana's message: its plain part shows, it has one attachment and filing
        // becomes possible.
        w.lvItems->setCurrentIndex(w.lvItems->model()->index(0, 0));
        QCOMPARE(w.memoItem->toPlainText().trimmed(), QStringLiteral("Ver adjunto."));
        QCOMPARE(w.lvAttachments->count(), 1);
        QVERIFY(w.btOk->isEnabled());
        captura(&w, QStringLiteral("tfcorreo"));

        // Saved to disk where the user says; filed under the document's own name, never the
        // attachment's path.
        QVERIFY(w.guardaAdjunto(0, programa.filePath(QStringLiteral("rx-guardada.jpg"))));
        // The attachment is filed as <ID>.jpg with the decoded bytes. No rx.jpg appears in the
        // program folder from the climbing filename.
        QVERIFY(w.archivaAdjunto(0));
        const QString carpeta = programa.path() + QStringLiteral("/Data/Doc/2026/");
        QFile adj(carpeta + QString::number(id) + ".jpg");
        QVERIFY(adj.open(QIODevice::ReadOnly));
        QCOMPARE(adj.readAll(), QByteArray("JPEGDATA"));
        QVERIFY(!QFileInfo::exists(programa.filePath(QStringLiteral("rx.jpg"))));

        // Filing the message itself writes its raw text as <ID>.eml next to the JPEG. It also
        // leaves the document's EXT as .eml.
        QVERIFY(w.btOkClick());
        QFile eml(carpeta + QString::number(id) + ".eml");
        QVERIFY(eml.open(QIODevice::ReadOnly));
        QVERIFY(eml.readAll().startsWith("From: Ana <ana@x.es>"));
        QVERIFY(buscaDoc(id));
        QCOMPARE(fx.datos->ZDoc->field(QStringLiteral("EXT")).asString(), QStringLiteral(".eml"));

        // A file that is not a mailbox, chosen as the store: said, nothing listed.
        escribe(programa.filePath(QStringLiteral("roto.mbox")), "garbage");
        // An mbox store pointing at a file of garbage: opening fails, the list is emptied and a
        // message starting with translation 6624 is shown.
        CarpetaCorreo c;
        c.tipo = CarpetaCorreo::Mbox;
        c.ruta = programa.filePath(QStringLiteral("roto.mbox"));
        QVERIFY(!w.abreCarpeta(c));
        QCOMPARE(w.lvItems->model()->rowCount(), 0);
        QVERIFY(fx.sink->last().startsWith(buscaTraduccion(6624)));
    }

    // The English text table is loaded. Button texts are compared with buscaTraduccion afterwards,
    // so windows created now take their text from the loaded table.
    void ventanasEnIngles()
    {
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_en.xml")));
        nuevoDoc();
        fx.datos->ZDoc->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Blood test"));
        QVERIFY(fx.datos->ZDoc->post());
        TFDoc d;
        d.show();
        QCOMPARE(d.btFile->text(), buscaTraduccion(6607));
        captura(&d, QStringLiteral("tfdoc_en"));
        TFCarpetas c;
        c.show();
        captura(&c, QStringLiteral("tfcarpetas_en"));
        TFScan s(fx.datos->ZDoc->field(QStringLiteral("ID")).asInteger());
        s.show();
        QCOMPARE(s.btScan->text(), buscaTraduccion(590));
        captura(&s, QStringLiteral("tfscan_en"));
        TFCorreo w;
        w.show();
        captura(&w, QStringLiteral("tfcorreo_en"));
        // A type 8 document for remittance 31 is inserted so the English picker has a row to show.
        fx.datos->db().exec(
            QStringLiteral("INSERT INTO DOCUMENTOS (ID, ID_FICHA, TIPO, ORIGEN, FECHA, NOMBRE, EXT, "
                           "CARPETA, REMESA, SEGUIMIENTO, DESCRIPCION) VALUES (9100, 0, 8, 31, "
                           "CURRENT_DATE, '9100.pdf', '.pdf', 1, 31, 0, 'Bank receipt')"));
        // A picker of its own: the kept one was translated when first shown, in Spanish.
        TFBuscarDocRem p;
        p.preparaRemesa(31);
        p.show();
        captura(&p, QStringLiteral("tfbuscardocrem_en"));
        p.close();
    }
};

QTEST_MAIN(TestVentanasDocs)
#include "test_ventanas_docs.moc"
