// The reference windows on a real database: the sizing rule, storing a new row with its
// identity, the record rules refusing through the grid (required description, fixed groups,
// delete confirmation) and the categories' colours kept as Windows values.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/tfaux_ventanas.h"
#include "grids/ui/metagrid.h"
#include "testkit.h"
#include "treasury/bancos.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Each slot opens the fixture in init and closes it in cleanup, so every test starts from a
// freshly opened database and the rows one test changes or adds do not carry over to the next.
// Dialogs are shown and closed with done(QDialog::Rejected) so the event loop is never left
// waiting on a modal window. Messages and confirmations go to m_fx.sink, which records what would
// have been shown and hands out the prepared answers in confirmAnswers.
class TestTFAux : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Database &db() { return m_fx.datos->db(); }
    // Model column index of the grid column bound to the given field name, found by exact
    // comparison; -1 when no column shows that field. On a window that also has a leading column,
    // the field columns come after it, so callers must not assume the field is at 0.
    int columna(TFAux &w, const char *campo)
    {
        const auto &cols = w.smDBGridUI->model()->columns();
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].campo == QLatin1String(campo)) return c;
        return -1;
    }

private slots:
    void init() { m_fx.abre(); }
    void cleanup() { m_fx.cierra(); }

    void sizing_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QVector<int>>("tags");
        QTest::addColumn<QVector<int>>("widths");
        // The rule these rows pin down: the usable width W is the grid width minus 42; each column
        // gets tag * W / 100 with integer division, and the last column gets what remains. For
        // 543: W = 501, 501 * 70 / 100 = 350, 501 * 15 / 100 = 75, last = 501 - 350 - 75 = 76. A
        // single column takes all of W whatever its tag, and no tags give no widths.
        QTest::newRow("one column fills W") << 542 << QVector<int>{100} << QVector<int>{500};
        QTest::newRow("one column whatever its tag") << 342 << QVector<int>{7} << QVector<int>{300};
        QTest::newRow("70/15/15, remainder to the last")
            << 543 << QVector<int>{70, 15, 15} << QVector<int>{350, 75, 76};
        QTest::newRow("85/15") << 442 << QVector<int>{85, 15} << QVector<int>{340, 60};
        // W = 145 - 42 = 103; 103 * 33 / 100 = 33 twice, and the last column takes 103 - 66 = 37
        // rather than 103 * 34 / 100 = 35, so rounding losses always land on the last column.
        QTest::newRow("integer division") << 145 << QVector<int>{33, 33, 34} << QVector<int>{33, 33, 37};
        QTest::newRow("no columns") << 500 << QVector<int>{} << QVector<int>{};
    }
    void sizing()
    {
        QFETCH(int, grid);
        QFETCH(QVector<int>, tags);
        QFETCH(QVector<int>, widths);
        QCOMPARE(TFAux::anchosColumnas(grid, tags), widths);
    }

    void paymentMethodsSplitTheirWidth()
    {
        TFFormaPago w;
        w.resize(600, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QHeaderView *h = w.smDBGridUI->view()->horizontalHeader();
        // The same width as the sizing rule, measured on screen: the viewport plus the row header
        // minus 42. For a total of 600 this gives 558, and the sections become 390, 83 and 85.
        const int ancho =
            w.smDBGridUI->view()->viewport()->width() + w.smDBGridUI->view()->verticalHeader()->width() - 42;
        QCOMPARE(h->sectionSize(0), ancho * 70 / 100);
        QCOMPARE(h->sectionSize(1), ancho * 15 / 100);
        QCOMPARE(h->sectionSize(2), ancho - ancho * 70 / 100 - ancho * 15 / 100);
        w.done(QDialog::Rejected);
    }

    void newSectorIsStoredWithItsCounter()
    {
        // With the counter at 41, the stored row must take 42. This shows the identity comes from
        // incrementing the counter and not from the grid or from the highest existing ID.
        db().exec(QStringLiteral("UPDATE CONTADORES SET VALOR = 41 WHERE NOMBRE = 'SECTOR'"));
        TFSector w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.nbInsert->trigger();
        Dataset *ds = w.dataset();
        QCOMPARE(ds->state(), DsState::Insert);
        const int c = columna(w, "DESCRIPCION");
        QVERIFY(c >= 0);
        // escribeCelda writes through the same path as a cell edit and returns false when the
        // value is refused. The row is still pending at this point: nothing has been written to
        // SECTOR yet.
        QVERIFY(w.escribeCelda(ds->recNo(), c, QStringLiteral("Hostelería")));
        // Select stores the pending row before closing with OK.
        w.btSelect->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(ds->state(), DsState::Browse);
        // The caller reads the chosen row's ID after the window closed.
        QCOMPARE(ds->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Hostelería"));
        // After the window closes, the dataset is still positioned on the stored row and back in
        // Browse state. That is what lets the caller read the new row's ID.
        QCOMPARE(ds->field(QStringLiteral("ID")).asInteger(), 42);
        QCOMPARE(db().scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = 42")).toString(),
                 QStringLiteral("Hostelería"));
    }

    void typingInACellEditsTheRow()
    {
        TFSector w;
        w.resize(500, 360);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Dataset *ds = w.dataset();
        QTableView *v = w.smDBGridUI->view();
        const int c = columna(w, "DESCRIPCION");
        // Row 1's text before editing. The editor must open with exactly this text, and Escape
        // must leave it unchanged.
        const QString antes = ds->valueAt(1, ds->fieldIndex(QStringLiteral("DESCRIPCION"))).toString();
        auto escribe = [&](const QString &texto, Qt::Key fin) {
            const QModelIndex idx = v->model()->index(1, c);
            // A double click on the cell's centre opens the delegate's line editor. indexWidget
            // then returns it as a QLineEdit, and the QVERIFY stops the test if no editor
            // appeared.
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
            auto *e = qobject_cast<QLineEdit *>(v->indexWidget(idx));
            QVERIFY(e);
            QCOMPARE(e->text(), antes);
            QTest::keyClicks(e, texto);
            QTest::keyClick(e, fin);
            QCoreApplication::processEvents(); // the delegate commits on Enter through a queued call
        };
        // Escape leaves the cell as it was.
        escribe(QStringLiteral("Nada"), Qt::Key_Escape);
        QCOMPARE(ds->field(QStringLiteral("DESCRIPCION")).asString(), antes);
        // Enter keeps the text; moving to another row stores it.
        escribe(QStringLiteral("Comercio"), Qt::Key_Return);
        QCOMPARE(ds->state(), DsState::Edit);
        QCOMPARE(ds->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Comercio"));
        const int id = ds->field(QStringLiteral("ID")).asInteger();
        // Moving the current index to another row posts the pending edit. The later read from
        // SECTOR by the same ID proves it reached the database, not only the dataset.
        v->setCurrentIndex(v->model()->index(0, c));
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(db().scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("Comercio"));
        w.done(QDialog::Rejected);
    }

    // A bank account is typed through its mask (four, four, two and ten digits, the hyphens put
    // by the edit) and gives the account's IBAN.
    void bankAccountIsTypedThroughItsMask()
    {
        TFCuentas w;
        w.resize(600, 360);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Dataset *ds = w.dataset();
        QVERIFY(ds->locate(QStringLiteral("ID"), 1));
        QTableView *v = w.smDBGridUI->view();
        // Row 1 is located first, so the cell edited is the one on the dataset's current record,
        // and recNo gives its model row.
        const QModelIndex idx = v->model()->index(ds->recNo(), columna(w, "CUENTA"));
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
        auto *e = qobject_cast<QLineEdit *>(v->indexWidget(idx));
        QVERIFY(e);
        QCOMPARE(e->inputMask(), QStringLiteral("9999-9999-99-9999999999;_"));
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClick(e, Qt::Key_Home);
        // The mask accepts only digits at positions marked 9, so the letters A and x are dropped
        // and the separators are inserted by the edit. Nineteen digits fill all but the last
        // place; text() leaves out the blank character.
        QTest::keyClicks(e, QStringLiteral("0049A1500x05123456789"));
        QCOMPARE(e->text(), QStringLiteral("0049-1500-05-123456789"));
        // The twentieth digit completes the mask, and Enter commits through a queued call, hence
        // processEvents. The IBAN field is then derived from the whole 20-digit account and must
        // pass ibanValido.
        QTest::keyClicks(e, QStringLiteral("0"));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(ds->field(QStringLiteral("CUENTA")).asString(), QStringLiteral("0049-1500-05-1234567890"));
        QVERIFY(
            ds->field(QStringLiteral("IBAN")).asString().endsWith(QStringLiteral("00491500051234567890")));
        QVERIFY(ibanValido(ds->field(QStringLiteral("IBAN")).asString()));
        // Drops the pending edit before the window closes, so closing does not store the changed
        // account.
        ds->cancel();
        w.done(QDialog::Rejected);
    }

    void missingDescriptionIsRefusedAndTheRowKept()
    {
        const int antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM FPAGO")).toInt();
        TFFormaPago w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.nbInsert->trigger();
        Dataset *ds = w.dataset();
        // Only DIAS is filled on the new row; DESCRIPCION stays empty so that Select hits the
        // required-description rule. The sink is cleared next so only the refusal message is
        // counted.
        QVERIFY(w.escribeCelda(ds->recNo(), columna(w, "DIAS"), QStringLiteral("30")));
        m_fx.sink->clear();
        w.btSelect->click();
        QVERIFY(w.isVisible()); // stays open
        // A refused store keeps the row in Insert state with the typed value, so the user can fix
        // it without retyping. No row is added to FPAGO.
        QCOMPARE(ds->state(), DsState::Insert);
        QCOMPARE(ds->field(QStringLiteral("DIAS")).asInteger(), 30);
        QVERIFY(!m_fx.sink->shown.empty());
        QVERIFY2(m_fx.sink->last().contains(buscaTraduccion(QStringLiteral("51"))),
                 qPrintable(m_fx.sink->last()));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FPAGO")).toInt(), antes);
        // Letters in a number cell are refused at the cell, the row keeps its value.
        QVERIFY(!w.escribeCelda(ds->recNo(), columna(w, "DIAS"), QStringLiteral("treinta")));
        QCOMPARE(ds->field(QStringLiteral("DIAS")).asInteger(), 30);
        // Typed into the cell, the refusal is said once.
        QTableView *v = w.smDBGridUI->view();
        const QModelIndex idx = v->model()->index(ds->recNo(), columna(w, "DIAS"));
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
        auto *e = qobject_cast<QLineEdit *>(v->indexWidget(idx));
        QVERIFY(e);
        m_fx.sink->clear();
        QTest::keyClicks(e, QStringLiteral("treinta"));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        // One message exactly. A refusal typed through the editor must not be reported both by the
        // editor and again by the dataset.
        QCOMPARE(m_fx.sink->shown.size(), size_t(1));
        QCOMPARE(ds->field(QStringLiteral("DIAS")).asInteger(), 30);
        // Cancels the pending insert before closing, so nothing remains to be stored on close.
        w.nbCancel->trigger();
        w.done(QDialog::Rejected);
        QVERIFY(!w.isVisible());
    }

    void fixedGroupsCannotBeEditedOrDeleted()
    {
        TFGrupo w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Dataset *ds = w.dataset();
        // Row 3 is one of the groups the window treats as fixed. The write is refused at the cell
        // without entering Edit state, and the delete command leaves the row in GRUPO.
        QVERIFY(ds->locate(QStringLiteral("ID"), 3));
        const QString antes = ds->field(QStringLiteral("DESCRIPCION")).asString();
        const int c = columna(w, "DESCRIPCION");
        QVERIFY(c >= 0);
        QVERIFY(!w.escribeCelda(ds->recNo(), c, QStringLiteral("Otro")));
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(ds->field(QStringLiteral("DESCRIPCION")).asString(), antes);
        w.nbDelete->trigger();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM GRUPO WHERE ID = 3")).toInt(), 1);
        w.done(QDialog::Rejected);
    }

    void deletingAPaymentMethodAsksFirst()
    {
        // A row of its own with ID 77, so the delete removes nothing the other tests rely on. The
        // count is taken after the insert so it includes it.
        db().exec(
            QStringLiteral("INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (77, 'Pagaré', 0, 0)"));
        const int antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM FPAGO")).toInt();
        TFFormaPago w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.dataset()->locate(QStringLiteral("ID"), 77));
        m_fx.sink->clear();
        // Answers are consumed in order: the first delete is answered no and must delete nothing,
        // and the second is answered yes. Only the first prompt is checked for kind and text.
        m_fx.sink->confirmAnswers = {false, true};
        w.nbDelete->trigger();
        QCOMPARE(m_fx.sink->shown.size(), size_t(1));
        QCOMPARE(m_fx.sink->shown[0].kind, QStringLiteral("confirm"));
        QCOMPARE(m_fx.sink->shown[0].text, buscaTraduccion(QStringLiteral("31")));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FPAGO")).toInt(), antes);
        w.nbDelete->trigger();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FPAGO WHERE ID = 77")).toInt(), 0);
        w.done(QDialog::Rejected);
    }

    void categoryColourRoundTripsAsWindowsValue()
    {
        // Windows values are 0x00BBGGRR.
        QCOMPARE(TFCat::bgrAColor(0x0000FF), QColor(255, 0, 0));
        // Byte order is swapped between the two forms: 0x123456 holds blue 0x12, green 0x34 and
        // red 0x56. colorABgr packs them back the same way.
        QCOMPARE(TFCat::bgrAColor(0x123456), QColor(0x56, 0x34, 0x12));
        QCOMPARE(TFCat::colorABgr(QColor(0x56, 0x34, 0x12)), 0x123456);

        // COLOR 255 is pure red in the Windows form, a known starting value before the colour is
        // changed.
        db().exec(QStringLiteral("UPDATE CATEGORIAS SET COLOR = 255 WHERE ID = 2"));
        TFCat w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.btSelect->isEnabled()); // the categories window never selects
        QVERIFY(!w.nbInsert->isVisible());
        QVERIFY(!w.nbDelete->isVisible());
        Dataset *ds = w.dataset();
        QVERIFY(ds->locate(QStringLiteral("ID"), 2));
        // ponColor puts the row in Edit state with red 0x10, green 0x80 and blue 0xF0. These pack
        // as 0xF08010, the value that must reach CATEGORIAS once closing stores the edit.
        QVERIFY(w.ponColor(QColor(0x10, 0x80, 0xF0)));
        QCOMPARE(ds->state(), DsState::Edit);
        w.done(QDialog::Rejected); // closing stores the edit
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COLOR FROM CATEGORIAS WHERE ID = 2")).toInt(), 0xF08010);
        QCOMPARE(m_fx.datos->categoriaColor[2], 0xF08010); // the agenda's colours were reloaded

        // Incident types keep a colour the same way.
        TFTipoIncidencia t;
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QVERIFY(!t.dataset()->isEmpty());
        const int id = t.dataset()->field(QStringLiteral("ID")).asInteger();
        // QColor(1, 2, 3) packs as 0x030201. Here Select stores the edit instead of closing with
        // Rejected.
        QVERIFY(t.ponColor(QColor(1, 2, 3)));
        t.btSelect->click();
        QCOMPARE(t.result(), int(QDialog::Accepted));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COLOR FROM TIPO_INCIDENCIA WHERE ID = ?"), {id}).toInt(),
                 0x030201);
    }

    void withoutGridRowTheDesignedColumnsStay()
    {
        // Without its GRIDS row the window has no metadata. ZGrid is refreshed so its cached rows
        // no longer hold the deleted one, and the lookup really misses.
        db().exec(QStringLiteral("DELETE FROM GRIDS WHERE FORMULARIO = 'FAgente'"));
        m_fx.datos->ZGrid->refresh();
        TFAgente w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), buscaTraduccion(5013));
        const auto &cols = w.smDBGridUI->model()->columns();
        // Only the column built into the window, showing DESCRIPCION, together with the window's
        // own title text.
        QCOMPARE(cols.size(), 1);
        QCOMPARE(cols[0].campo, QStringLiteral("DESCRIPCION"));
        w.done(QDialog::Rejected);
    }

    void everyMemberIsCreatedByName()
    {
        // Each name goes through the factory. The unique_ptr owns and deletes each window made,
        // and every window made must come with a dataset.
        for (const char *n :
             {"TFFamilia", "FSector", "TFFormaPago", "TFProvincias", "TFGrupo", "TFCuentas", "TFTipoGasto",
              "TFTipoIncidencia", "TFCat", "TFRecursos", "TFAgente", "TFEnviado"}) {
            std::unique_ptr<TFAux> w(creaVentanaAux(QString::fromLatin1(n)));
            QVERIFY2(w, n);
            QVERIFY2(w->dataset(), n);
        }
        // An unknown name yields a null pointer rather than a default window.
        QVERIFY(!creaVentanaAux(QStringLiteral("TFNada")));
    }
};

QTEST_MAIN(TestTFAux)
#include "test_tfaux.moc"
