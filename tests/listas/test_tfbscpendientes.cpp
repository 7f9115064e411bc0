// The pending-appointments window on the demo data: what each page lists, the reload when the
// page or the left row changes, the keys handed to the invoicing and the width rule.
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/ui/metagrid.h"
#include "sales/tfbscpendientes.h"
#include "testkit.h"
#include "tools/demodata.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The demo data is loaded once in initTestCase and shared by every test, which only read it and
// move cursors and ticks.
class TestTFBscPendientes : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Dataset *agen() { return m_fx.datos->ZAgen_Pend; }
    Dataset *cli() { return m_fx.datos->ZCli_Seg; }
    QVariant campo(Dataset *ds, int row, const char *f)
    {
        return ds->valueAt(row, ds->fieldIndex(QLatin1String(f)));
    }

    // Every right row belongs to the left row (by the page's link) and has no invoice yet.
    void verificaDerecha(TFBscPendientes &w, const char *enlace)
    {
        // idFicha must be positive, so a left row is current, and the right list must be
        // non-empty, so the loop checks at least one row.
        QVERIFY(w.idFicha() > 0);
        QVERIFY(agen()->recordCount() > 0);
        for (int r = 0; r < agen()->recordCount(); ++r) {
            QCOMPARE(campo(agen(), r, enlace).toInt(), w.idFicha());
            QCOMPARE(campo(agen(), r, "ID_FACTURA").toInt(), 0);
        }
    }

private slots:
    void initTestCase()
    {
        m_fx.abre();
        loadDemo(m_fx.datos->db());
        m_fx.datos->cargaCategorias();
    }
    void cleanupTestCase() { m_fx.cierra(); }

    void listsBothPagesOnDemoData()
    {
        TFBscPendientes w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.paginaSeguros());
        QVERIFY(cli()->recordCount() > 0);
        for (int r = 0; r < cli()->recordCount(); ++r)
            QCOMPARE(campo(cli(), r, "SEGURO").toInt(), 0);
        verificaDerecha(w, "FICHA");
        // On the patients page column 7 shows and column 8 is hidden; the insurers page swaps
        // them.
        QVERIFY(!w.smDBGridUI->view()->isColumnHidden(7));
        QVERIFY(w.smDBGridUI->view()->isColumnHidden(8));
        double suma = 0;
        for (int r = 0; r < agen()->recordCount(); ++r)
            suma += campo(agen(), r, "TOTAL").toDouble();
        // The footer of column 7 holds the sum of TOTAL over the right rows.
        QCOMPARE(w.smDBGridUI->model()->column(7).pieValor.toDouble(), suma);

        // Another patient on the left reloads the right list for them.
        QVERIFY(cli()->recordCount() > 1);
        const int primero = w.idFicha();
        // Moving the left cursor alone reloads the right list; no explicit call is made.
        cli()->setRecNo(1);
        QVERIFY(w.idFicha() != primero);
        verificaDerecha(w, "FICHA");

        // A patient with invoiced appointments too: only the others are offered.
        bool visto = false;
        // Stops at the first patient whose AGENDA count is larger than the pending rows, so some
        // of that patient's appointments were left out; verificaDerecha then checks that every row
        // shown has no invoice.
        for (int r = 0; r < cli()->recordCount() && !visto; ++r) {
            cli()->setRecNo(r);
            const int todas =
                m_fx.datos->db()
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA WHERE FICHA = ?"), {w.idFicha()})
                    .toInt();
            visto = todas > agen()->recordCount();
        }
        QVERIFY(visto);
        verificaDerecha(w, "FICHA");

        w.PageControl1->setCurrentWidget(w.pgSeguros);
        QVERIFY(w.paginaSeguros());
        QVERIFY(cli()->recordCount() > 0);
        for (int r = 0; r < cli()->recordCount(); ++r)
            QCOMPARE(campo(cli(), r, "SEGURO").toInt(), 1);
        // Changing the page puts the left cursor back on the first row.
        QCOMPARE(cli()->recNo(), 0);
        verificaDerecha(w, "ID_SEGURO");
        QVERIFY(w.smDBGridUI->view()->isColumnHidden(7));
        QVERIFY(!w.smDBGridUI->view()->isColumnHidden(8));
        // The screenshot is saved to the temporary directory and is not compared with anything.
        w.grab().save(QDir::temp().filePath(QStringLiteral("pendientes.png")));
    }

    void pageChangeClearsTheTicks()
    {
        TFBscPendientes w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Checking btCheck ticks every right row.
        w.btCheck->setChecked(true);
        QCOMPARE(w.smDBGridUI->model()->selectedCount(), agen()->recordCount());
        w.PageControl1->setCurrentWidget(w.pgSeguros);
        // A page change drops every tick and unchecks btCheck, in either direction.
        QCOMPARE(w.smDBGridUI->model()->selectedCount(), 0);
        QVERIFY(!w.btCheck->isChecked());
        w.smDBGridUI->model()->setSelected(0, true);
        w.PageControl1->setCurrentWidget(w.pgPacientes);
        QCOMPARE(w.smDBGridUI->model()->selectedCount(), 0);
        QCOMPARE(cli()->recNo(), 0);
    }

    void invoiceGetsTheTickedKeys()
    {
        TFBscPendientes w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Without the invoicing routine the button is there but never enabled.
        w.btCheck->setChecked(true);
        // With facturaServicios unset, the button stays disabled even with every row ticked.
        QVERIFY(!w.btFact->isEnabled());
        w.btCheck->setChecked(false);

        int pagador = -1;
        QString claves = QStringLiteral("(not called)");
        w.facturaServicios = [&](int id, const QString &k) {
            pagador = id;
            claves = k;
        };
        // Find a patient with two or more pending appointments.
        for (int r = 0; r < cli()->recordCount() && agen()->recordCount() < 2; ++r)
            cli()->setRecNo(r);
        // The loop above has moved the left cursor to the first patient with at least two pending
        // appointments.
        QVERIFY(agen()->recordCount() >= 2);
        DatasetModel *m = w.smDBGridUI->model();
        QVERIFY(!w.btFact->isEnabled());
        const int n = agen()->recordCount();
        // The last row is ticked before the first, yet selecGrid lists the keys in row order: with
        // n = 3 it gives "id0,id2". With n = 2 both rows are ticked, which is every row and reads
        // as an empty list.
        m->setSelected(n - 1, true);
        m->setSelected(0, true);
        QVERIFY(w.btFact->isEnabled());
        const QString esperado =
            campo(agen(), 0, "ID").toString() + QLatin1Char(',') + campo(agen(), n - 1, "ID").toString();
        QCOMPARE(w.selecGrid(), n == 2 ? QString() : esperado);

        w.btCheck->setChecked(true);
        QCOMPARE(w.selecGrid(), QString());
        // Answered no, the first click leaves the routine uncalled and records a message.
        m_fx.sink->confirmAnswers = {false};
        w.btFact->click();
        QCOMPARE(pagador, -1);
        QVERIFY(m_fx.sink->last().size() > 0);
        w.btFact->click();
        // The second click reaches the routine, which gets the left row's key as the payer.
        QCOMPARE(pagador, w.idFicha());
        // Every row ticked reads as no selection in a key list; the invoicing gets every key.
        QStringList todas;
        for (int r = 0; r < agen()->recordCount(); ++r)
            todas << campo(agen(), r, "ID").toString();
        // The invoicing gets every pending key, in row order and joined by commas.
        QCOMPARE(claves, todas.join(QLatin1Char(',')));
    }

    void widthRule_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QVector<int>>("anchos");
        QTest::newRow("500 to share") << 547 << QVector<int>{65, 30, 30, 105, 105, 105, 50, 50};
        // A grid narrower than the fixed part gives zero to all eight columns.
        QTest::newRow("narrower than the fixed part") << 30 << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0};
    }
    void widthRule()
    {
        QFETCH(int, grid);
        QFETCH(QVector<int>, anchos);
        // The rule is static, so it is checked without a window, with 20 as the second argument in
        // both rows.
        QCOMPARE(TFBscPendientes::anchosColumnas(grid, 20), anchos);
    }
};

QTEST_MAIN(TestTFBscPendientes)
#include "test_tfbscpendientes.moc"
