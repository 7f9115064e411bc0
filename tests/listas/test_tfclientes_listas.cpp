// The patient window's appointments and sales lists on the metadata grid: the sub-grids'
// columns and display masks from their metadata, the order they open in and the sales totals.
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "testkit.h"

#include <QComboBox>
#include <QTableView>
#include <QtTest>

class TestTFClientesListas : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    Database &db() { return m_fx.datos->db(); }

private slots:
    void init() { m_fx.abre(); }
    void cleanup() { m_fx.cierra(); }

    void listsFollowTheirMetadata()
    {
        nuevoCli();
        m_fx.datos->ZCli->field(QStringLiteral("APE")).setText(QStringLiteral("LISTAS"));
        QVERIFY(m_fx.datos->ZCli->post());
        const int id = m_fx.datos->ZCli->field(QStringLiteral("ID")).asInteger();
        // Two appointments stored out of order, the later one first.
        for (const char *inicio : {"2026-03-02 16:45:00", "2026-03-02 09:30:00"})
            db().exec(
                QStringLiteral("INSERT INTO AGENDA (ID, FICHA, F_INICIO, F_FIN, DESCRIPCION, CATEGORIA) "
                               "VALUES (?, ?, ?, ?, 'cita', 2)"),
                {m_fx.datos->nuevoId(QStringLiteral("AGENDA")), id, QLatin1String(inicio),
                 QLatin1String(inicio)});
        int numero = 0;
        for (double total : {100.25, 50.5}) {
            ++numero; // a number is unique per kind and series
            db().exec(
                QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, TOTAL, "
                               "BASEDES, COBRADO) VALUES (?, 'FV', 'A', ?, ?, CURRENT_DATE, ?, ?, ?, 0)"),
                {m_fx.datos->nuevoId(QStringLiteral("VENTAS")), numero, QStringLiteral("A-%1").arg(numero),
                 id, total, total});
        }
        QVERIFY(buscaCli(id));

        TFClientes w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PageControl1->setCurrentWidget(w.pgAgenda);
        DatasetModel *a = w.smDBGridAgenda->model();
        QCOMPARE(w.smDBGridAgenda->idTabla(), 64);
        QCOMPARE(a->rowCount(), 2);
        const int cIni = columnaDeCampo(*a, QStringLiteral("INICIO"));
        QVERIFY(cIni >= 0 && columnaDeCampo(*a, QStringLiteral("NUM_FACTURA")) >= 0);
        // The masks of the grid's metadata, in the day's order.
        QCOMPARE(a->cellText(0, cIni), QStringLiteral("09:30"));
        QCOMPARE(a->cellText(1, cIni), QStringLiteral("16:45"));
        QCOMPARE(a->column(cIni).marca, SortMark::Ascending);

        w.PageControl1->setCurrentWidget(w.pgVentas);
        DatasetModel *v = w.smDBGridVentas->model();
        QCOMPARE(w.smDBGridVentas->idTabla(), 51);
        QCOMPARE(v->rowCount(), 2);
        const int cTot = columnaDeCampo(*v, QStringLiteral("TOTAL"));
        QVERIFY(cTot >= 0);
        QCOMPARE(v->column(cTot).pie, FooterKind::Sum);
        QCOMPARE(v->footerText(cTot), QStringLiteral("150,75"));
        // An empty list on the other kind leaves the footers empty, not the old totals.
        w.cbTipo->setCurrentIndex(1);
        QCOMPARE(v->rowCount(), 0);
        QCOMPARE(v->footerText(cTot), QStringLiteral("0,00"));
    }
};

QTEST_MAIN(TestTFClientesListas)
#include "test_tfclientes_listas.moc"
