// The remittance windows driven as a user drives them: a remittance made in its record window,
// pending invoices ticked in the picker and put in, the invoices taken out again, the file
// written in both layouts in the order of the invoice grid, and a remittance without invoices.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "shell/dbedit.h"
#include "testkit.h"
#include "treasury/lib01_remesas.h"
#include "treasury/tfbscremesa.h"
#include "treasury/tfbuscarfacpend.h"
#include "treasury/tfremesa.h"

#include <QDomDocument>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Ids of the two remittances that carga inserts. Invoices are added only to kRemesa; kVacia never
// gets any, so sinFacturas can use it for the empty case. Account 700 and payment form 700 are
// separate rows that share the number.
constexpr int kRemesa = 700;
constexpr int kVacia = 701;

// Each init runs this on a freshly opened fixture. It writes the company data, account 700 with
// its IBAN, payment form 700, two remittances on that account with suffix '000', and four invoices
// 801 to 804 that all use payment form 700 with COBRADO 0. The picker is expected to list all four
// of them.
void carga(Database &db)
{
    db.exec(QStringLiteral(
        "UPDATE EMPRESA SET NOMBRE = 'Clínica Quelmar', CIF = 'B12345674', "
        "POBLACION = 'Madrid', CDPOSTAL = '28001', DOMICILIO = 'Calle Mayor, 1', PAIS = '724'"));
    db.exec(QStringLiteral("INSERT INTO CUENTAS (ID, CUENTA, IBAN) VALUES (700, '0049-1500-05-1234567892', "
                           "'ES6000491500051234567892')"));
    db.exec(QStringLiteral("INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (700, 'Recibo', 0, 1)"));
    const QString rem = QStringLiteral(
        "INSERT INTO REMESA (ID, FECHA, DESCRIPCION, CUENTA, SUFIJO) VALUES (?, ?, ?, 700, '000')");
    db.exec(rem, {kRemesa, QDate(2014, 3, 3), QStringLiteral("Marzo")});
    db.exec(rem, {kVacia, QDate(2014, 4, 7), QStringLiteral("Abril")});
    const QString fac = QStringLiteral(
        "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, NOMBRE, CIF, CUENTA, PAIS, POBLACION, "
        "TOTAL, FORMAPAGO, COBRADO) VALUES (?, 'FV', 'A', ?, ?, '2014-02-01', ?, ?, ?, '724', 'Madrid', ?, "
        "700, 0)");
    // Both arrays are read at i - 1 because the loop counts from 1.
    const char *nombres[] = {"Carmen Ruiz", "Ana Gil", "Pedro Sanz", "Luis Vidal"};
    const char *cifs[] = {"12345678Z", "87654321X", "11111111H", "22222222J"};
    // For i = 2 the row is ID 802, NUMERO 2, NUMDOCU "A-00002" (padded to five digits), "Ana Gil",
    // total 20.0. Sorting by name later gives the order 802, 801, 803.
    for (int i = 1; i <= 4; ++i)
        db.exec(fac, {800 + i, i, QStringLiteral("A-%1").arg(i, 5, 10, QLatin1Char('0')),
                      QLatin1String(nombres[i - 1]), QLatin1String(cifs[i - 1]),
                      QStringLiteral("ES9121000418450200051332"), 10.0 * i});
}

// Searches the grid model's columns for the one whose campo matches. It returns -1 when none does,
// and the caller passes the result on without checking it.
int columnaDe(MetaGrid *g, const char *campo)
{
    const auto &cols = g->model()->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].campo == QLatin1String(campo)) return c;
    return -1;
}

} // namespace

class TestTFRemesas : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return fx.datos->db(); }

private slots:
    // QtTest calls this before every test function, so each test starts from its own opened
    // fixture with carga's rows.
    void init()
    {
        fx.abre();
        // After the data module, which loads the table its settings name.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        carga(db());
    }
    void cleanup() { fx.cierra(); }

    // A remittance made with the add button starts today with code "000", is stored by OK and
    // becomes the list's current row.
    void nuevaDesdeLaLista()
    {
        TFBscRemesa w;
        w.show();
        // The handler is registered before the add button is clicked, because the record window is
        // expected to open during that click.
        manejo::alAbrirse<TFRemesa>([](TFRemesa *f) {
            QCOMPARE(f->DBSufijo->text(), QStringLiteral("000"));
            manejo::escribe(f->DBDescripcion, QStringLiteral("Mayo"));
            QTest::mouseClick(f->btOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btAdd, Qt::LeftButton);
        // Three rows: the two remittances from carga plus the one just stored.
        QCOMPARE(w.remesas()->recordCount(), 3);
        QCOMPARE(w.remesas()->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Mayo"));
        QCOMPARE(w.remesas()->field(QStringLiteral("FECHA")).value().toDate(), QDate::currentDate());
        QCOMPARE(w.remesas()->field(QStringLiteral("SUFIJO")).asString(), QStringLiteral("000"));
        // The new remittance has no invoices: only adding them is offered.
        QVERIFY(w.btAddFac->isEnabled());
        QVERIFY(!w.btDelFac->isEnabled());
    }

    // Three ticked invoices go in, collected on the remittance's date, and leave the picker; the
    // grid sorted by name gives the file its order, in both layouts; one taken out is pending again.
    void facturasYFichero()
    {
        TFBscRemesa w;
        w.show();
        // Remittance 700 must be current before btAddFac is clicked. idRemesa confirms that the
        // window follows the cursor.
        QVERIFY(w.remesas()->locate(QStringLiteral("ID"), kRemesa));
        QCOMPARE(w.idRemesa(), kRemesa);
        manejo::alAbrirse<TFBuscarFacPend>([](TFBuscarFacPend *p) {
            // QTRY_COMPARE polls until the list reaches four rows, so a list that fills
            // asynchronously does not fail the check.
            QTRY_COMPARE(p->lista()->recordCount(), 4);
            QVERIFY(!p->btSelect->isEnabled());
            DatasetModel *m = p->smDBGridUI->model();
            // Rows are found by their ID value, not by position, so the picker's row order is not
            // assumed. Every invoice except 804 is ticked.
            for (int r = 0; r < p->lista()->recordCount(); ++r)
                if (p->valor(r, QStringLiteral("ID")).toInt() != 804) m->setSelected(r, true);
            QVERIFY(p->btSelect->isEnabled());
            QTest::mouseClick(p->btSelect, Qt::LeftButton);
        });
        QTest::mouseClick(w.btAddFac, Qt::LeftButton);
        QCOMPARE(w.facturas()->recordCount(), 3);
        // Each invoice put in is marked collected on the remittance's date, which carga set to
        // 2014-03-03.
        const Database::Result r =
            db().exec(QStringLiteral("SELECT ID, COBRADO, F_COBRO FROM VENTAS WHERE REMESA = ? ORDER BY ID"),
                      {kRemesa});
        QCOMPARE(r.rows.size(), 3);
        for (const auto &row : r.rows) {
            QCOMPARE(row[1].toInt(), 1);
            QCOMPARE(row[2].toDate(), QDate(2014, 3, 3));
        }
        // Of the four pending invoices only 804 is left, so the count is 1. It goes back to 2 when
        // 801 is taken out at the end.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VFACTURAS_REMESA")).toInt(), 1);

        // Sorted by name: Ana Gil, Carmen Ruiz, Pedro Sanz.
        titleClick(*w.smDBGridFac->model(), columnaDe(w.smDBGridFac, "NOMBRE"));
        QCOMPARE(w.ordenFacturas(), (QList<int>{802, 801, 803}));

        // The path has no extension. The checks below expect the window to add ".txt" here and
        // ".xml" in the second export.
        const QString plano = fx.dir.filePath(QStringLiteral("remesa"));
        // Replacing eligeFichero means no save dialog is shown. The lambda captures plano by
        // reference, which stays valid for the rest of the test.
        w.eligeFichero = [&](QString *) { return plano; };
        QTest::mouseClick(w.btDisk, Qt::LeftButton);
        QFile f(plano + QStringLiteral(".txt"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(fx.sink->texts().join('\n')));
        QStringList deudores, referencias;
        // Only lines starting with "03" are read. The debtor name is at offset 118 (70 characters)
        // and the reference at offset 10 (35 characters), with its last six characters kept.
        for (const QByteArray &linea : f.readAll().split('\n'))
            if (linea.startsWith("03")) {
                deudores << QString::fromLatin1(linea.mid(118, 70)).trimmed();
                referencias << QString::fromLatin1(linea.mid(10, 35)).trimmed().right(6);
            }
        QCOMPARE(deudores, (QStringList{QStringLiteral("Ana Gil"), QStringLiteral("Carmen Ruiz"),
                                        QStringLiteral("Pedro Sanz")}));
        // Ana Gil's invoice is 802 with NUMERO 2, yet it gets 000001. The reference therefore
        // follows the line's position in the file, not the invoice number.
        QCOMPARE(referencias,
                 (QStringList{QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("000003")}));
        // The message is compared through its translation key, so the check holds in whichever
        // text table is loaded.
        QVERIFY(fx.sink->last().startsWith(buscaTraduccion(QStringLiteral("613"))));

        // The XML, chosen by its filter in the save dialog.
        const QString xml = fx.dir.filePath(QStringLiteral("remesa_xml"));
        w.eligeFichero = [&](QString *filtro) {
            *filtro = buscaTraduccion(QStringLiteral("6226"));
            return xml;
        };
        QTest::mouseClick(w.btDisk, Qt::LeftButton);
        QFile fx2(xml + QStringLiteral(".xml"));
        QVERIFY2(fx2.open(QIODevice::ReadOnly), qPrintable(fx.sink->texts().join('\n')));
        QDomDocument doc;
        QVERIFY(doc.setContent(&fx2, true));
        const QDomNodeList tx = doc.elementsByTagName(QStringLiteral("DrctDbtTxInf"));
        QCOMPARE(tx.size(), 3);
        QStringList nombresXml;
        for (int i = 0; i < tx.size(); ++i)
            nombresXml << tx.at(i)
                              .firstChildElement(QStringLiteral("Dbtr"))
                              .firstChildElement(QStringLiteral("Nm"))
                              .text();
        // The XML names must match the flat file's debtors in the same order, so both layouts
        // follow the grid's sorting.
        QCOMPARE(nombresXml, deudores);

        // The one under the cursor, taken out, is pending again.
        QVERIFY(w.facturas()->locate(QStringLiteral("ID"), 801));
        // One affirmative answer is queued for the confirmation that the removal is expected to
        // ask.
        fx.sink->confirmAnswers = {true};
        QTest::mouseClick(w.btDelFac, Qt::LeftButton);
        QCOMPARE(w.facturas()->recordCount(), 2);
        // COALESCE makes a NULL COBRADO compare as 0, like an explicit 0.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT COALESCE(COBRADO, 0) FROM VENTAS WHERE ID = 801")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VFACTURAS_REMESA")).toInt(), 2);
    }

    // A remittance without invoices says so and asks for no file.
    void sinFacturas()
    {
        TFBscRemesa w;
        w.show();
        QVERIFY(w.remesas()->locate(QStringLiteral("ID"), kVacia));
        bool preguntado = false;
        w.eligeFichero = [&](QString *) {
            preguntado = true;
            return QString();
        };
        // btDiskClick is called directly instead of through a mouse click. The lambda only records
        // whether it was reached.
        w.btDiskClick();
        QVERIFY(!preguntado);
        QCOMPARE(fx.sink->last(), buscaTraduccion(QStringLiteral("439")));
    }

    // The windows as a user sees them, in both languages.
    void capturas()
    {
        // The invoices are put in directly, without the picker, so the captures show a filled
        // grid.
        QVERIFY(agregaFacturasRemesa(db(), kRemesa, {801, 802, 803}).ok());
        for (const char *idioma : {"es", "en"}) {
            // Each language's table is loaded before the windows are built, so they take their
            // texts from it.
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFBscRemesa w;
            w.show();
            QVERIFY(w.remesas()->locate(QStringLiteral("ID"), kRemesa));
            // Pending events run before grab, so the capture shows the window after it has been
            // laid out.
            QCoreApplication::processEvents();
            w.grab().save(
                QDir::current().filePath(QStringLiteral("remesas_%1.png").arg(QLatin1String(idioma))));
            // Remittance 700 is made current and put in edit before TFRemesa is built. The check
            // fails if either call returns false.
            QVERIFY(buscaRemesa(kRemesa) && fx.datos->ZRemesa->edit());
            TFRemesa f;
            f.show();
            QCoreApplication::processEvents();
            f.grab().save(
                QDir::current().filePath(QStringLiteral("remesa_%1.png").arg(QLatin1String(idioma))));
            QTest::mouseClick(f.btNo, Qt::LeftButton);
            // exec blocks in its own event loop, so the capture and reject are queued with a zero
            // timer to run inside it. reject then ends exec. p and idioma are captured by value;
            // idioma points to a string literal.
            TFBuscarFacPend *p = TFBuscarFacPend::instancia(&w);
            QTimer::singleShot(0, p, [p, idioma] {
                QCoreApplication::processEvents();
                p->grab().save(
                    QDir::current().filePath(QStringLiteral("facpend_%1.png").arg(QLatin1String(idioma))));
                p->reject();
            });
            p->exec();
        }
        // After the English pass this leaves no text table loaded.
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestTFRemesas)
#include "test_tfremesas.moc"
