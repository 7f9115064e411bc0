// The insurer window offscreen over a fresh database, driven through its controls: the record,
// its covered services with their prices, and the invoices billed to it.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfseguro.h"
#include "patients/ui/delegadopendiente.h"
#include "purchasing/tfbuscar_compras.h"
#include "shell/dbedit.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace manejo;

// Each test runs over the fixture opened in init with the company country set; insurers live in
// the same CLIENTES table as patients.
class TestTFSeguro : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    Dataset *cli() { return fx.datos->ZCli; }
    // The covered-services dataset for the current insurer, the one the services grid edits.
    Dataset *serv() { return fx.datos->ZServ_Cia; }
    void sql(const QString &s, const QVariantList &p = {}) { fx.datos->db().exec(s, p); }
    static bool visible(TFSeguro &w, QWidget *p)
    {
        return w.PageControl1->isTabVisible(w.PageControl1->indexOf(p));
    }
    int seguro(const QString &nombre)
    {
        // The insurer is stored directly through the dataset with just a name; -1 means the post
        // was refused.
        nuevoSeg();
        cli()->field(QStringLiteral("NOMBRE")).setValue(nombre);
        if (!cli()->post()) return -1;
        return cli()->field(QStringLiteral("ID")).asInteger();
    }
    // The cell editor open on the current service's price.
    QLineEdit *editorPrecio(TFSeguro &w)
    {
        DatasetModel *m = w.smDBGridServicios->model();
        const int c = columnaDeCampo(*m, QStringLiteral("TOTAL"));
        return qobject_cast<QLineEdit *>(
            w.smDBGridServicios->view()->indexWidget(m->index(serv()->recNo(), c)));
    }
    // Prices of the insurer's covered services by product code, as stored.
    QMap<QString, double> precios(int id)
    {
        QMap<QString, double> m;
        const auto r = fx.datos->db().exec(
            QStringLiteral("SELECT ARTICULO, TOTAL FROM SERV_CIA WHERE ID_FICHA = ?"), {id});
        for (const auto &row : r.rows)
            m.insert(dbText(row[0]), row[1].toDouble());
        return m;
    }

private slots:
    void init()
    {
        fx.abre();
        // The company country is set, and the company row refreshed, because a new insurer takes
        // its country from it.
        sql(QStringLiteral("UPDATE EMPRESA SET PAIS = '724'"));
        fx.datos->ZEmp->refresh();
        auto &t = TextTable::instance();
        t.insert(QStringLiteral("51"), QStringLiteral("Nombre"));
        t.insert(QStringLiteral("273"), QStringLiteral(" es un dato obligatorio"));
    }
    void cleanup() { fx.cierra(); }

    // The new button makes an insurer that stores with only a name and the company's country;
    // without the name it is refused and stays as typed. Services and invoices wait for the store.
    void nuevaAseguradoraConNombreYPais()
    {
        // The window is built without looking up a stored insurer, and the new button then starts
        // one.
        buscaCli(-1);
        TFSeguro w;
        w.show();
        QTest::mouseClick(w.btNuevo, Qt::LeftButton);
        QCOMPARE(cli()->state(), DsState::Insert);
        // Services and invoices pages stay hidden until the insurer is stored.
        QVERIFY(!visible(w, w.pgServicios) && !visible(w, w.pgVentas));
        QVERIFY(!w.btDoc->isVisible());

        escribe(w.DBContacto, QStringLiteral("Marta"));
        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        // Without a name the store is refused, the window stays and the contact already typed
        // stays in the field.
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nombre es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(cli()->field(QStringLiteral("CONTACTO")).asString(), QStringLiteral("Marta"));

        teclea(w.DBNombre, QStringLiteral("salud total"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(cli()->state(), DsState::Browse);
        QVERIFY(visible(w, w.pgServicios) && visible(w, w.pgVentas));
        QCOMPARE(w.grupoOrigen(), 101);
        const auto r =
            fx.datos->db().exec(QStringLiteral("SELECT NOMBRE, SEGURO, PAIS, CODIGO FROM CLIENTES"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("SALUD TOTAL"));
        // SEGURO is 1 for an insurer, the row PAIS comes from the company, and a code is assigned
        // on store.
        QCOMPARE(r.rows[0][1].toInt(), 1);
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("724"));
        QVERIFY(!dbText(r.rows[0][3]).isEmpty());
    }

    // Three services added at their sale prices; one price typed in the grid (letters refused
    // and left for correcting, cancel drops them); a row without description refused; delete
    // removes the current covered service only.
    void serviciosCubiertos()
    {
        const int id = seguro(QStringLiteral("ASEGURADORA UNO"));
        const int otro = seguro(QStringLiteral("ASEGURADORA DOS"));
        QVERIFY(id > 0 && otro > 0);
        // A covered service of another insurer, so that the checks can show that adding and
        // deleting touch only this insurer's rows.
        sql(QStringLiteral("INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, DESCRIPCION, TOTAL) VALUES (900, "
                           "?, 'X1', 'OTRA', 5)"),
            {otro});
        const struct
        {
            const char *art, *des;
            double total;
        } arts[] = {{"S1", "CONSULTA", 40}, {"S2", "REVISION", 25.5}, {"S3", "", 30}, {"S4", "CURA", 12}};
        for (const auto &a : arts)
            sql(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL, SERVICIO, ACTIVO) "
                               "VALUES (?, ?, ?, 1, 1)"),
                {QString::fromLatin1(a.art), QString::fromLatin1(a.des), a.total});
        Dataset *lista = fx.datos->ZArticulos;
        // Ordered by ARTICULO so rows 0 to 3 are S1 to S4; {0, 1, 3} therefore adds S1, S2 and S4
        // at their sale prices.
        lista->reopen(QStringLiteral("SELECT * FROM ARTICULOS ORDER BY ARTICULO"));

        QVERIFY(buscaCli(id));
        cli()->edit();
        TFSeguro w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgServicios);
        QVERIFY(serv()->isOpen() && serv()->isEmpty());
        // Edit and delete are disabled while the insurer has no covered services.
        QVERIFY(!w.btEditSer->isEnabled() && !w.btDelSer->isEnabled());

        QCOMPARE(w.anadeServicios(lista, {0, 1, 3}), 3);
        QCOMPARE(precios(id), (QMap<QString, double>{{"S1", 40}, {"S2", 25.5}, {"S4", 12}}));
        QCOMPARE(serv()->recordCount(), 3);
        QCOMPARE(precios(otro), (QMap<QString, double>{{"X1", 5}}));

        // A service without a description is refused with the rule's message.
        fx.sink->clear();
        // Row 2 is S3 without a description: nothing is added, the rule's message shows and no
        // edit is left pending.
        QCOMPARE(w.anadeServicios(lista, {2}), 0);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nombre es un dato obligatorio")});
        QCOMPARE(precios(id).size(), 3);
        QVERIFY(!serv()->isEditing());

        // Price of S2 typed in the grid.
        QVERIFY(serv()->locate(QStringLiteral("ARTICULO"), QStringLiteral("S2")));
        QVERIFY(!w.btOkLin->isVisible());
        QTest::mouseClick(w.btEditSer, Qt::LeftButton);
        QCOMPARE(serv()->state(), DsState::Edit);
        QVERIFY(w.btOkLin->isVisible() && w.btNoLin->isVisible());
        auto *editor = editorPrecio(w);
        QVERIFY(editor);
        fx.sink->clear();
        // Ctrl+A selects the current price so that the typing replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("3x"));
        QTest::mouseClick(w.btOkLin, Qt::LeftButton);
        // "3x" is refused with one message, the stored price stays 25.5 and the row stays in edit
        // with the editor still open.
        QCOMPARE(fx.sink->shown.size(), size_t(1)); // letters refused with a message
        QCOMPARE(precios(id).value(QStringLiteral("S2")), 25.5);
        QCOMPARE(serv()->state(), DsState::Edit); // left for correcting, not stored as it was
        QVERIFY(editorPrecio(w));
        QTest::mouseClick(w.btNoLin, Qt::LeftButton);
        QVERIFY(!serv()->isEditing());

        QVERIFY(serv()->locate(QStringLiteral("ARTICULO"), QStringLiteral("S2")));
        QTest::mouseClick(w.btEditSer, Qt::LeftButton);
        editor = editorPrecio(w);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // With a valid number the line stores and the dataset returns to browse.
        QTest::keyClicks(editor, QStringLiteral("31.75"));
        QTest::mouseClick(w.btOkLin, Qt::LeftButton);
        QCOMPARE(serv()->state(), DsState::Browse);
        QCOMPARE(precios(id), (QMap<QString, double>{{"S1", 40}, {"S2", 31.75}, {"S4", 12}}));

        // Delete asks first; no keeps the row.
        QVERIFY(serv()->locate(QStringLiteral("ARTICULO"), QStringLiteral("S1")));
        // The sink holds a single "no": the first delete keeps S1, and the second delete removes
        // it.
        fx.sink->confirmAnswers = {false};
        QTest::mouseClick(w.btDelSer, Qt::LeftButton);
        QCOMPARE(precios(id).size(), 3);
        QVERIFY(serv()->locate(QStringLiteral("ARTICULO"), QStringLiteral("S1")));
        QTest::mouseClick(w.btDelSer, Qt::LeftButton);
        QCOMPARE(precios(id), (QMap<QString, double>{{"S2", 31.75}, {"S4", 12}}));
        QCOMPARE(precios(otro).size(), 1);
    }

    // The add button offers through the services picker only what no insurer covers yet; every
    // service ticked becomes a covered service at its sale price.
    void serviciosDesdeElSelector()
    {
        // The services picker is registered by name so that the add button can open it.
        registraVentana(QStringLiteral("TFBuscarServicio"),
                        [](QWidget *p) -> QWidget * { return TFBuscarServicio::instancia(p); });
        const int id = seguro(QStringLiteral("ASEGURADORA UNO"));
        const int otro = seguro(QStringLiteral("ASEGURADORA DOS"));
        const struct
        {
            const char *art;
            double total;
        } arts[] = {{"S1", 40}, {"S2", 25.5}, {"S3", 30}, {"S4", 12}};
        for (const auto &a : arts)
            sql(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL, SERVICIO, ACTIVO) "
                               "VALUES (?, 'SERVICIO ' || ?, ?, 1, 1)"),
                {QString::fromLatin1(a.art), QString::fromLatin1(a.art), a.total});
        // S3 is already covered by the other insurer, so the picker must leave it out.
        sql(QStringLiteral("INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, DESCRIPCION, TOTAL) VALUES (900, "
                           "?, 'S3', 'OTRA', 5)"),
            {otro});

        QVERIFY(buscaCli(id));
        TFSeguro w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgServicios);
        QVERIFY(w.btAddSer->isEnabled());
        QStringList ofrecidos;
        // The handler records every offered product, ticks all but S2 and presses select.
        alAbrirse<TFBuscar>([&ofrecidos](TFBuscar *p) {
            Dataset *l = p->lista();
            for (int r = 0; r < l->recordCount(); ++r) {
                const QString art = p->valor(r, QStringLiteral("ARTICULO")).toString();
                ofrecidos << art;
                if (art != QLatin1String("S2")) p->smDBGridUI->model()->setSelected(r, true);
            }
            QTest::mouseClick(p->btSelect, Qt::LeftButton);
        });
        QTest::mouseClick(w.btAddSer, Qt::LeftButton);
        ofrecidos.sort();
        // S3 is not offered; S1 and S4 are added at 40 and 12, and the other insurer keeps its S3
        // at 5.
        QCOMPARE(ofrecidos, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S4")}));
        QCOMPARE(precios(id), (QMap<QString, double>{{"S1", 40}, {"S4", 12}}));
        QCOMPARE(serv()->recordCount(), 2);
        QCOMPARE(precios(otro), (QMap<QString, double>{{"S3", 5}}));
    }

    // The invoices page lists the insurer's invoices only, unpaid ones marked; open is enabled
    // only while there are rows.
    void facturasDelSeguro()
    {
        // A plain dialog stands behind the invoice window's name so that opening an invoice shows
        // something without the real window.
        registraVentana(QStringLiteral("TFFacturaVenta"), [](QWidget *p) { return new QDialog(p); });
        const int id = seguro(QStringLiteral("ASEGURADORA UNO"));
        const int otro = seguro(QStringLiteral("ASEGURADORA DOS"));
        const struct
        {
            int id, origen, cobrado;
            const char *tipo, *numdocu;
        } docs[] = {{1, id, 1, "FV", "A-00001"},
                    {2, id, 0, "FV", "A-00002"},
                    {3, id, 0, "PV", "P-1"},
                    {4, otro, 0, "FV", "A-00003"}};
        for (const auto &d : docs)
            sql(QStringLiteral(
                    "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, COBRADO, TOTAL) "
                    "VALUES (?, ?, 'A', ?, ?, CURRENT_DATE, ?, ?, 100)"),
                {d.id, QString::fromLatin1(d.tipo), d.id, QString::fromLatin1(d.numdocu), d.origen,
                 d.cobrado});

        QVERIFY(buscaCli(id));
        TFSeguro w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgVentas);
        Dataset *z = fx.datos->ZFactura_Seguro;
        QStringList nums;
        for (int r = 0; r < z->recordCount(); ++r)
            nums << dbText(z->valueAt(r, z->fieldIndex(QStringLiteral("NUMDOCU"))));
        // Only this insurer's two invoices are listed, in this order; the quote and the other
        // insurer's invoice are not.
        QCOMPARE(nums, (QStringList{QStringLiteral("A-00001"), QStringLiteral("A-00002")}));
        auto *marcas = dynamic_cast<DelegadoPendiente *>(w.smDBGridVentas->view()->itemDelegateForColumn(0));
        QVERIFY(marcas);
        // The delegate on column 0 marks the unpaid invoice (row 1) as pending and not the paid
        // one (row 0).
        QVERIFY(!marcas->pendiente(0) && marcas->pendiente(1));
        QVERIFY(w.btOpenVenta->isEnabled());
        w.close();

        const int sinFacturas = seguro(QStringLiteral("ASEGURADORA TRES"));
        QVERIFY(buscaCli(sinFacturas));
        TFSeguro w2;
        w2.show();
        w2.PageControl1->setCurrentWidget(w2.pgVentas);
        // An insurer with no invoices leaves the invoices dataset empty and the open button
        // disabled.
        QVERIFY(z->isEmpty());
        QVERIFY(!w2.btOpenVenta->isEnabled());
    }
};

QTEST_MAIN(TestTFSeguro)
#include "test_tfseguro.moc"
