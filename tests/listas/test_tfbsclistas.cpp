// The quote, invoice and incident lists on a real database: which records a delete takes and
// which question it asks, a document going with its lines, a refused invoice stopping the run
// after the ones already gone, the incidents' all-or-nothing delete with their agenda
// appointments, the invoice list's first order, and the incident rows' colours.
#include "agenda/lib01_agenda.h"
#include "agenda/tfbscincidencias.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "patients/lib01_clientes.h"
#include "sales/tfbsc_ventas.h"
#include "sales/tfbscpendientes.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Each test opens a fresh database in init and closes it in cleanup, so the rows the helpers
// insert and any refusing trigger never carry into the next test.
class TestTFBscListas : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Database &db() { return m_fx.datos->db(); }
    // Returns the single value of a one-value query as an int, so it serves both for counts and
    // for reading one field of one row, as the IDAGENDA check below does.
    int cuenta(const QString &sql) { return db().scalar(sql).toInt(); }

    // An invoice (or quote) with two lines.
    int documento(const char *tipo, const QString &numdocu, int cobrado = 1)
    {
        // The key from nuevoId is also stored as NUMERO, so every document gets a distinct number
        // without a counter of its own; NUMDOCU is what the list shows and sorts on.
        const int id = m_fx.datos->nuevoId(QStringLiteral("VENTAS"));
        db().exec(QStringLiteral(
                      "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, TOTAL, COBRADO, "
                      "FACTURADO) VALUES (?, ?, 'A', ?, ?, CURRENT_DATE, 0, 10, ?, 0)"),
                  {id, QLatin1String(tipo), id, numdocu, cobrado});
        // Two LIN_VEN rows hang from the document through ORIGEN, with ORDEN 0 and 1; the delete
        // tests expect exactly 2 lines for a kept document and 0 for a deleted one.
        for (int i = 0; i < 2; ++i)
            db().exec(
                QStringLiteral("INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION) VALUES (?, ?, ?, 'x')"),
                {m_fx.datos->nuevoId(QStringLiteral("LIN_VEN")), id, i});
        return id;
    }
    // An incident mirrored by an agenda appointment; returns the incident's ID.
    int incidencia(const QString &desc, bool cerrada = false, QVariant categoria = QVariant())
    {
        // The appointment is inserted first so the incident can carry its key in IDAGENDA; the
        // delete tests count both tables and join them on that key.
        const int ag = m_fx.datos->nuevoId(QStringLiteral("AGENDA"));
        db().exec(QStringLiteral("INSERT INTO AGENDA (ID, F_INICIO, F_FIN, DESCRIPCION) "
                                 "VALUES (?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, ?)"),
                  {ag, desc});
        const int id = m_fx.datos->nuevoId(QStringLiteral("SEGUIMIENTO"));
        // A closed incident gets F_FIN set to now and an open one leaves it NULL; CATEGORIA stays
        // NULL unless a value is passed.
        db().exec(
            QStringLiteral("INSERT INTO SEGUIMIENTO (ID, DESCRIPCION, F_CREACION, F_INICIO, F_FIN, IDAGENDA, "
                           "PASAR_AGENDA, GRUPO_ORIGEN, CATEGORIA) VALUES (?, ?, CURRENT_TIMESTAMP, "
                           "CURRENT_TIMESTAMP, ?, ?, 1, 100, ?)"),
            {id, desc, cerrada ? QVariant(QDateTime::currentDateTime()) : QVariant(), ag, categoria});
        return id;
    }
    // A database refusing to delete one row of a table, as another workstation's lock or a
    // broken row would.
    void rechazaBorrado(const char *tabla, int id)
    {
        // The trigger raises the exception only when OLD.ID matches, so every other row of the
        // table still deletes normally; the names are fixed, so a second call on the same database
        // would try to create them again.
        db().exec(QStringLiteral("CREATE EXCEPTION E_PRUEBA 'refused'"));
        db().exec(QStringLiteral("CREATE TRIGGER T_PRUEBA FOR %1 BEFORE DELETE AS BEGIN "
                                 "IF (OLD.ID = %2) THEN EXCEPTION E_PRUEBA; END")
                      .arg(QLatin1String(tabla))
                      .arg(id));
    }
    template <typename W> void muestra(W &w)
    {
        // A fixed size gives the grid room to lay out every column and row before the tests read
        // cell texts or pixels from it.
        w.resize(1100, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Makes the list row of a key current.
    static int fila(TFBusqueda &w, int id)
    {
        Dataset *l = w.ZBusca();
        const int f = l->fieldIndex(QStringLiteral("ID"));
        // Scans the loaded rows in order and returns the first one whose ID matches, or -1 when
        // none does; it only finds the index and leaves the cursor where it was, so callers hand
        // the result to setRecNo or setSelected.
        for (int r = 0; r < l->recordCount(); ++r)
            if (l->valueAt(r, f).toInt() == id) return r;
        return -1;
    }

private slots:
    void init()
    {
        m_fx.abre();
        // The questions checked below are built from these entries: "Borrar" and "la factura" read
        // as "Borrar la factura?", and the plural entry is used once two or more rows are ticked.
        auto &t = TextTable::instance();
        t.insert(QStringLiteral("30"), QStringLiteral("Borrar"));
        t.insert(QStringLiteral("44"), QStringLiteral("la factura"));
        t.insert(QStringLiteral("40"), QStringLiteral("las facturas"));
        t.insert(QStringLiteral("349"), QStringLiteral("la incidencia"));
        t.insert(QStringLiteral("350"), QStringLiteral("las incidencias"));
        t.insert(QStringLiteral("32"), QStringLiteral("No se pudo grabar"));
    }
    void cleanup() { m_fx.cierra(); }

    // Each row gives the ticked invoices, the answer to the confirmation, the question expected
    // and the invoices that must be gone; a single tick on another row still counts as no
    // selection.
    void invoiceDeleteTakesWhatTheQuestionSays_data()
    {
        QTest::addColumn<QVector<int>>("ticked"); // invoice indexes (0..2) ticked
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QVector<int>>("gone");
        // The current row is invoice 0 in every case.
        QTest::newRow("current row only")
            << QVector<int>{} << true << QStringLiteral("Borrar la factura?") << QVector<int>{0};
        QTest::newRow("one other row ticked: still the current one")
            << QVector<int>{2} << true << QStringLiteral("Borrar la factura?") << QVector<int>{0};
        QTest::newRow("two ticked: both, plural question")
            << QVector<int>{1, 2} << true << QStringLiteral("Borrar las facturas?") << QVector<int>{1, 2};
        QTest::newRow("answered no") << QVector<int>{1, 2} << false << QStringLiteral("Borrar las facturas?")
                                     << QVector<int>{};
    }
    void invoiceDeleteTakesWhatTheQuestionSays()
    {
        QFETCH(QVector<int>, ticked);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(QVector<int>, gone);
        const QVector<int> ids{documento("FV", QStringLiteral("A-00001")),
                               documento("FV", QStringLiteral("A-00002")),
                               documento("FV", QStringLiteral("A-00003"))};
        TFBscFacturasV w;
        muestra(w);
        QCOMPARE(w.ZBusca()->recordCount(), 3);
        // The current row is set before any tick, so the cases with fewer than two ticks fall back
        // to invoice 0.
        w.ZBusca()->setRecNo(fila(w, ids[0]));
        for (int i : ticked)
            w.modelo()->setSelected(fila(w, ids[i]), true);
        QVERIFY(w.alDel->isEnabled());
        // The sink answers the confirmation with this row's answer and records the question text,
        // which is read back right after the trigger.
        m_fx.sink->confirmAnswers = {answer};
        w.alDel->trigger();
        QCOMPARE(m_fx.sink->texts().first(), question);
        // For each of the three invoices the header and both lines must be gone together or kept
        // together.
        for (int i = 0; i < 3; ++i) {
            const bool borrada = gone.contains(i);
            QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(ids[i])),
                     borrada ? 0 : 1);
            // A document goes with its lines.
            QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = %1").arg(ids[i])),
                     borrada ? 0 : 2);
        }
        QCOMPARE(w.ZBusca()->recordCount(), 3 - gone.size());
        // A yes clears every tick; a no leaves the ticks exactly as they were.
        QCOMPARE(w.modelo()->selectedCount(), answer ? 0 : int(ticked.size()));
        // The header and line datasets used for the delete are left with nothing pending, whether
        // the answer was yes or no.
        QVERIFY(!m_fx.datos->ZCab->hasPendingChanges() && !m_fx.datos->ZLin->hasPendingChanges());
    }

    void refusedInvoiceStopsTheRunAfterTheOnesGone()
    {
        const QVector<int> ids{documento("FV", QStringLiteral("A-00001")),
                               documento("FV", QStringLiteral("A-00002")),
                               documento("FV", QStringLiteral("A-00003"))};
        // With all three ticked, invoice 0 is deleted first, invoice 1 is refused and the run
        // stops, so invoice 2 is never tried.
        rechazaBorrado("VENTAS", ids[1]);
        TFBscFacturasV w;
        muestra(w);
        for (int id : ids)
            w.modelo()->setSelected(fila(w, id), true);
        w.alDel->trigger();
        // The error text is looked for among all recorded messages, since the question comes
        // before it.
        QVERIFY(m_fx.sink->texts().join(QLatin1Char('\n')).contains(QStringLiteral("No se pudo grabar")));
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(ids[0])), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(ids[1])), 1);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = %1").arg(ids[1])), 2);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(ids[2])), 1);
        // Nothing of the refused document stays pending for the next one loaded.
        QVERIFY(!m_fx.datos->ZCab->hasPendingChanges() && !m_fx.datos->ZLin->hasPendingChanges());
        // Only the one deleted row leaves the list: 3 - 1 = 2.
        QCOMPARE(w.ZBusca()->recordCount(), 2);
    }

    void quoteListDeletesQuotes()
    {
        // The quote list shows only documents of type PV, so it holds just the quote; deleting the
        // current row takes the quote and its lines and leaves the invoice.
        const int pres = documento("PV", QStringLiteral("P-1"));
        const int fac = documento("FV", QStringLiteral("A-1"));
        TFBscPresupuestoV w;
        muestra(w);
        QCOMPARE(w.ZBusca()->recordCount(), 1);
        QCOMPARE(w.tipoDocumento(), QStringLiteral("PV"));
        w.alDel->trigger();
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(pres)), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = %1").arg(pres)), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = %1").arg(fac)), 1);
    }

    void invoiceListFirstShowAndActions()
    {
        // Inserted out of order so that the first show must sort: ascending on NUMDOCU they read
        // A-00001, A-00003, B-00002.
        for (const char *n : {"A-00003", "A-00001", "B-00002"})
            documento("FV", QLatin1String(n));
        TFBscFacturasV w;
        muestra(w);
        QCOMPARE(w.tipoDocumento(), QStringLiteral("FV"));
        const int c = columnaDeCampo(*w.modelo(), QStringLiteral("NUMDOCU"));
        QVERIFY(c >= 0);
        QCOMPARE(w.modelo()->column(c).marca, SortMark::Ascending);
        QStringList orden;
        for (int r = 0; r < 3; ++r)
            orden << w.modelo()->cellText(r, c);
        QCOMPARE(orden, (QStringList{QStringLiteral("A-00001"), QStringLiteral("A-00003"),
                                     QStringLiteral("B-00002")}));
        // No invoice window registered here: new and edit stay off; the copy needs no window.
        QVERIFY(!w.alNew->isEnabled() && !w.alEdit->isEnabled());
        QVERIFY(w.btDup->isEnabled());
        QVERIFY(w.alDel->isEnabled());

        // The invoice action shows the pending appointments modally.
        QString abierta;
        // With a zero delay the callback runs once the modal loop started by the trigger processes
        // events; it records the dialog's class and closes it so the trigger returns. If no modal
        // widget is up, abierta stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&abierta] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m) return;
            abierta = QString::fromLatin1(m->metaObject()->className());
            m->close();
        });
        w.alFact->trigger();
        QCOMPARE(abierta, QStringLiteral("TFBscPendientes"));
    }

    void patientButtonOpensTheRowsPatientInEdit()
    {
        // The patient is created and posted, then ZCli is closed, so the patient button must load
        // the record by itself.
        nuevoCli();
        m_fx.datos->ZCli->field(QStringLiteral("APE")).setText(QStringLiteral("FICHA"));
        QVERIFY(m_fx.datos->ZCli->post());
        const int paciente = m_fx.datos->ZCli->field(QStringLiteral("ID")).asInteger();
        const int id = documento("FV", QStringLiteral("A-1"));
        // The invoice is tied to the patient through ORIGEN.
        db().exec(QStringLiteral("UPDATE VENTAS SET ORIGEN = ? WHERE ID = ?"), {paciente, id});
        m_fx.datos->ZCli->close();

        TFBscFacturasV w;
        muestra(w);
        QVERIFY(!w.btFicha->isEnabled()); // no patient window registered
        int visto = 0;
        bool enEdicion = false;
        // The factory records the key and state that ZCli has when the window is built; the dialog
        // rejects itself on the next pass of the event loop, so the button's call returns.
        registraVentana(QStringLiteral("TFClientes"), [&](QWidget *parent) -> QWidget * {
            visto = m_fx.datos->ZCli->field(QStringLiteral("ID")).asInteger();
            enEdicion = m_fx.datos->ZCli->state() == DsState::Edit;
            auto *d = new QDialog(parent);
            QTimer::singleShot(0, d, &QDialog::reject);
            return d;
        });
        // Reloading re-evaluates the button now that a factory is registered.
        w.aReloadExecute();
        QVERIFY(w.btFicha->isEnabled());
        w.btFicha->click();
        // The factory is removed before the comparisons, because a failing QCOMPARE returns early
        // and would leave registered a factory that captures this function's locals.
        registraVentana(QStringLiteral("TFClientes"), FabricaVentana());
        QCOMPARE(visto, paciente);
        QVERIFY(enEdicion);
    }

    void incidentDeleteIsAllOrNothing_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("every delete succeeds") << false;
        QTest::newRow("the second is refused") << true;
    }
    void incidentDeleteIsAllOrNothing()
    {
        QFETCH(bool, refused);
        const QVector<int> ids{incidencia(QStringLiteral("uno")), incidencia(QStringLiteral("dos")),
                               incidencia(QStringLiteral("tres"))};
        // The refused incident is the second of the two ticked.
        if (refused) rechazaBorrado("SEGUIMIENTO", ids[1]);
        TFBscIncidencias w;
        muestra(w);
        QCOMPARE(w.ZBusca()->recordCount(), 3);
        // Ticked in list order: whichever comes first is deleted before the refused one.
        w.modelo()->setSelected(fila(w, ids[0]), true);
        w.modelo()->setSelected(fila(w, ids[1]), true);
        w.alDel->trigger();
        QCOMPARE(m_fx.sink->texts().first(), QStringLiteral("Borrar las incidencias?"));
        // When the second delete is refused, the first incident, already deleted before it, is
        // back too, so all 3 stay with their appointments; otherwise 3 - 2 = 1 remains.
        const int quedan = refused ? 3 : 1;
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO")), quedan);
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM AGENDA")), quedan);
        // Nothing half-done: every kept incident still points at its appointment.
        QCOMPARE(
            cuenta(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO S JOIN AGENDA A ON A.ID = S.IDAGENDA")),
            quedan);
        QCOMPARE(m_fx.sink->texts().contains(QStringLiteral("No se pudo grabar")), refused);
        QCOMPARE(w.ZBusca()->recordCount(), quedan);
        // The ticks are cleared whether the delete went through or was undone.
        QCOMPARE(w.modelo()->selectedCount(), 0);
    }

    void borrarAnotacionUnlinksTheAppointment()
    {
        const int id = incidencia(QStringLiteral("uno"));
        QVERIFY(buscaSeg(id));
        // buscaSeg has made the incident current in ZSeg, so its IDAGENDA can be read from there.
        const int ag = m_fx.datos->ZSeg->field(QStringLiteral("IDAGENDA")).asInteger();
        QVERIFY(borrarAnotacion(ag));
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM AGENDA WHERE ID = %1").arg(ag)), 0);
        // The incident row is kept, but its link reads -1 once the appointment is gone.
        QCOMPARE(cuenta(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = %1").arg(id)), -1);
        // Nothing mirrored: nothing to do.
        QVERIFY(borrarAnotacion(-1));
        QCOMPARE(cuenta(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO WHERE ID = %1").arg(id)), 1);
    }

    void incidentRowsAndCategoryColours()
    {
        // Category colours are loaded before the grid first paints.
        m_fx.datos->cargaCategorias();
        const int abierta = incidencia(QStringLiteral("abierta"), false, 3);
        const int cerrada = incidencia(QStringLiteral("cerrada"), true, 42);
        TFBscIncidencias w;
        muestra(w);
        // Neither row current nor ticked while the colours are read.
        w.ZBusca()->setRecNo(-1);
        w.smDBGridUI->view()->selectionModel()->clear();
        // The viewport is grabbed once, and both lambdas sample this single image.
        const QImage img = w.smDBGridUI->view()->viewport()->grab().toImage();
        const int cCat = columnaDeCampo(*w.modelo(), QStringLiteral("CATEGORIA"));
        const int cDesc = columnaDeCampo(*w.modelo(), QStringLiteral("DESCRIPCION"));
        QVERIFY(cCat >= 0 && cDesc >= 0);
        auto pixel = [&](int id, int col) {
            const QRect r = w.smDBGridUI->view()->visualRect(w.modelo()->index(fila(w, id), col));
            return img.pixelColor(r.center());
        };
        // borde samples 3 px inside the top-left corner of the cell, where the row background
        // shows; pixel samples the centre of the cell.
        auto borde = [&](int id, int col) {
            const QRect r = w.smDBGridUI->view()->visualRect(w.modelo()->index(fila(w, id), col));
            return img.pixelColor(r.left() + 3, r.top() + 3);
        };
        QCOMPARE(borde(abierta, cDesc).rgb(), TFBscIncidencias::colorFila(false).rgb());
        QCOMPARE(borde(cerrada, cDesc).rgb(), TFBscIncidencias::colorFila(true).rgb());
        QCOMPARE(pixel(abierta, cCat).rgb(), colorCategoria(3).rgb());
        // The closed incident, with category 42, paints black at the centre of its category cell.
        QCOMPARE(pixel(cerrada, cCat).rgb(), QColor(Qt::black).rgb());
        // Category 3's colour must differ from black, or the two checks above could pass with one
        // and the same colour.
        QVERIFY(colorCategoria(3) != QColor(Qt::black));
    }
};

QTEST_MAIN(TestTFBscListas)
#include "test_tfbsclistas.moc"
