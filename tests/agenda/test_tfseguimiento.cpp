// The follow-up annotation window offscreen on a real database: where it opens its start time,
// what keeps it from storing, the agenda mirror made and removed from it, and the lists that
// open it (incidents, a supplier's follow-up page); and how it looks in both languages.
#include "agenda/lib01_agenda.h"
#include "agenda/seguimiento.h"
#include "agenda/tfbscincidencias.h"
#include "agenda/tfseguimiento.h"
#include "agenda/ui/listaseguimiento.h"
#include "agenda/ui/ventanas_agenda.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfproveedores.h"
#include "shell/dbcheckbox.h"
#include "shell/dbcombobox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace manejo;

// Every slot runs between init and cleanup. Each test therefore starts on a database opened by
// fx.abre(), holding client 77, with the Spanish text table and the categories loaded.
class TestTFSeguimiento : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    // Goes through the global Datos() accessor, not through fx, so the test reads and writes the
    // same connection the windows under test use.
    Database &db() { return Datos()->db(); }
    // TFSeguimiento works on this cursor. Tests place it first, with nuevoSeg for a new row or
    // buscaSeg plus edit() for a stored one, and only then build the window. They read back what
    // the window wrote to it.
    Dataset *seg() { return Datos()->ZSeg; }
    int cuenta(const char *tabla)
    {
        // The table name is pasted into the SQL, so only fixed table literals are passed here.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla)).toInt();
    }
    void anotacion(int id, const QTime &hora)
    {
        // Stores an annotation for client 77, group 100, that is not mirrored (PASAR_AGENDA 0,
        // IDAGENDA -1). It is created 2014-06-01 08:00 and starts on 2014-06-02 at the given time.
        // The edit tests compare against that fixed start date.
        db().exec(QStringLiteral("INSERT INTO SEGUIMIENTO (ID, ORIGEN, GRUPO_ORIGEN, F_CREACION, F_INICIO, "
                                 "DESCRIPCION, CATEGORIA, PASAR_AGENDA, IDAGENDA) VALUES (?, 77, 100, ?, ?, "
                                 "'Revisar', 0, 0, -1)"),
                  {id, QDateTime(QDate(2014, 6, 1), QTime(8, 0)), QDateTime(QDate(2014, 6, 2), hora)});
    }
    void muestra(QWidget &w)
    {
        // The window is shown and exposed before any check, so visibility and size tests see a
        // laid-out window. A failed QVERIFY here returns only from this helper and still marks the
        // test failed.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private slots:
    void init()
    {
        fx.abre();
        // Called in both init and cleanup, so each test begins and ends with it released.
        liberaVpDataStore();
        // The validation test compares the Spanish messages word for word, so it depends on this
        // table being loaded.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        // Client 77 is the ORIGEN that nuevoSeg(77, 100) and anotacion point at.
        db().exec(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (77, 'Vega, Sara', 1, 0)"));
        // The category combo is filled from what this loads. categoryStoredByNumber calls it again
        // after changing CATEGORIAS.
        Datos()->cargaCategorias();
    }
    void cleanup()
    {
        // Cleared so a test that leaves the English table loaded does not change the texts the
        // next test sees.
        TextTable::instance().clear();
        liberaVpDataStore();
        fx.cierra();
    }

    // A new annotation opens today on the quarter hour that has begun.
    void newAnnotationOpensOnTheQuarter()
    {
        QVERIFY(nuevoSeg(77, 100));
        // The quarter is sampled before and after the window is built. If the clock crosses a
        // boundary in between, both values are accepted. For example, 10:14:59 before gives 10:00
        // and 10:15:00 after gives 10:15.
        const QString antes = Quarter(QTime::currentTime()).toString(QStringLiteral("HH:mm"));
        TFSeguimiento w;
        muestra(w);
        const QString despues = Quarter(QTime::currentTime()).toString(QStringLiteral("HH:mm"));
        QVERIFY2(w.ToTime->currentText() == antes || w.ToTime->currentText() == despues,
                 qPrintable(w.ToTime->currentText()));
        QVERIFY(w.ToTime->currentIndex() >= 0);
        QCOMPARE(w.fechaInicio(), QDate::currentDate());
        QCOMPARE(w.ToTime->count(), 97);
        // A new annotation offers only OK. The finish and new buttons stay hidden.
        QVERIFY(!w.btFin->isVisible() && !w.btNuevo->isVisible() && w.btOk->isVisible());
        QVERIFY(w.PageControl1->tabText(0).startsWith(QStringLiteral("Creada el ")));
        // Opened from a record window, the record is not chosen here.
        QVERIFY(!w.DBCliente->isEnabled() && !w.btCliente->isEnabled());
    }

    // An edited annotation shows its own start, stored unchanged it keeps it, on the quarter
    // hours and off them.
    void editedAnnotationKeepsItsStart()
    {
        // One start on a quarter hour and one off it (9:37). The second shows that an unchanged
        // stored time is not rounded to the list's quarter entries.
        for (const QTime &h : {QTime(9, 30), QTime(9, 37)}) {
            // IDs 430 and 437, so both iterations insert distinct rows.
            const int id = 400 + h.minute();
            anotacion(id, h);
            QVERIFY(buscaSeg(id));
            QVERIFY(seg()->edit());
            TFSeguimiento w;
            muestra(w);
            QCOMPARE(w.ToTime->currentText(), h.toString(QStringLiteral("HH:mm")));
            QCOMPARE(w.fechaInicio(), QDate(2014, 6, 2));
            // OK is pressed with nothing changed. The stored F_INICIO must come back exactly as
            // inserted.
            QTest::mouseClick(w.btOk, Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(db().scalar(QStringLiteral("SELECT F_INICIO FROM SEGUIMIENTO WHERE ID = ?"), {id})
                         .toDateTime(),
                     QDateTime(QDate(2014, 6, 2), h));
        }
        // Neither iteration may show a message.
        QVERIFY(fx.sink->shown.empty());
    }

    // The three checks speak in order and store nothing; the window keeps what was typed.
    void validationStoresNothing()
    {
        QVERIFY(nuevoSeg(77, 100));
        TFSeguimiento w;
        muestra(w);
        // First click with an empty subject: only the subject check speaks.
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->last(), QStringLiteral("Debe indicar el asunto."));
        escribe(w.DBDescripcion, QStringLiteral("Llamar por resultados"));
        // An invalid QDate empties the start date, so the second check is reached once the subject
        // is filled.
        w.setFechaInicio(QDate());
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->last(), QStringLiteral("Fecha de inicio es un dato obligatorio"));
        w.setFechaInicio(QDate(2014, 6, 10));
        // Ticking the agenda box copies the start date into F_AGENDA and enables the agenda date
        // editor.
        marca(w.DBPasar);
        QCOMPARE(seg()->field(QStringLiteral("F_AGENDA")).value().toDateTime().date(), QDate(2014, 6, 10));
        QVERIFY(w.JvDBFechaAgenda->isEnabled());
        // F_AGENDA is cleared on the cursor directly, which is the only way to reach the third
        // check with the box ticked.
        seg()->field(QStringLiteral("F_AGENDA")).clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->last(), QStringLiteral("Fecha en la agenda es un dato obligatorio"));
        // Exactly three messages, one per click: no check fires early or twice.
        QCOMPARE(fx.sink->shown.size(), size_t(3));
        QVERIFY(w.isVisible());
        QCOMPARE(w.DBDescripcion->text(), QStringLiteral("Llamar por resultados"));
        QCOMPARE(cuenta("SEGUIMIENTO"), 0);
        QCOMPARE(cuenta("AGENDA"), 0);
    }

    // Mirrored from the window at 16:45 with its own date as agenda date: a half-hour
    // appointment on resource 1; unticked later, the appointment goes.
    void mirrorFromTheWindow()
    {
        QVERIFY(nuevoSeg(77, 100));
        int id = 0;
        {
            TFSeguimiento w;
            muestra(w);
            escribe(w.DBDescripcion, QStringLiteral("Recoger informe"));
            w.setFechaInicio(QDate(2014, 6, 10));
            w.ToTime->setCurrentIndex(w.ToTime->findText(QStringLiteral("16:45")));
            w.Category->setCurrentIndex(w.Category->findData(2));
            marca(w.DBPasar);
            QTest::mouseClick(w.btOk, Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Accepted));
            // The new ID is read from the cursor after OK. The later joins use it.
            id = seg()->field(QStringLiteral("ID")).asInteger();
        }
        // The appointment is found through the annotation's IDAGENDA, which proves the link as
        // well as the row.
        const auto r =
            db().exec(QStringLiteral("SELECT A.ID, A.F_INICIO, A.F_FIN, A.RECURSOID, A.CATEGORIA FROM "
                                     "AGENDA A JOIN SEGUIMIENTO S ON S.IDAGENDA = A.ID WHERE S.ID = ?"),
                      {id});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][1].toDateTime(), QDateTime(QDate(2014, 6, 10), QTime(16, 45)));
        // The end is start plus thirty minutes: 16:45 gives 17:15.
        QCOMPARE(r.rows[0][2].toDateTime(), QDateTime(QDate(2014, 6, 10), QTime(17, 15)));
        QCOMPARE(r.rows[0][3].toInt(), 1);
        // The category chosen in the window (2) is carried into the appointment.
        QCOMPARE(r.rows[0][4].toInt(), 2);

        QVERIFY(buscaSeg(id));
        QVERIFY(seg()->edit());
        TFSeguimiento w;
        muestra(w);
        // Reopened, the combo shows the stored category number.
        QCOMPARE(w.Category->currentData().toInt(), 2);
        marca(w.DBPasar);
        // Unticking disables the agenda date again.
        QVERIFY(!w.JvDBFechaAgenda->isEnabled());
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(cuenta("AGENDA"), 0);
        // Removing the mirror deletes the AGENDA row and sets IDAGENDA back to -1.
        QCOMPARE(db().scalar(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = ?"), {id}).toInt(),
                 -1);
    }

    // A category without a name is not offered, and the one chosen is stored by its number,
    // not by its place in the list.
    void categoryStoredByNumber()
    {
        db().exec(QStringLiteral("UPDATE CATEGORIAS SET DESCRIPCION = '' WHERE ID = 1"));
        // The cursor is refreshed before cargaCategorias, so the list is rebuilt from the changed
        // row and not from the old one.
        Datos()->ZCat->refresh();
        Datos()->cargaCategorias();
        QVERIFY(nuevoSeg(77, 100));
        TFSeguimiento w;
        muestra(w);
        // With category 1 unnamed, the combo holds nine entries and none carries data 1.
        QCOMPARE(w.Category->count(), 9);
        QCOMPARE(w.Category->findData(1), -1);
        escribe(w.DBDescripcion, QStringLiteral("Pedir cita"));
        w.Category->setCurrentIndex(2);
        // Because ID 1 is missing, index 2 holds number 3. A value stored by position would read 2
        // instead.
        QCOMPARE(w.Category->currentData().toInt(), 3);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(db().scalar(QStringLiteral("SELECT CATEGORIA FROM SEGUIMIENTO")).toInt(), 3);
    }

    // The incidents list lets the window choose the record; a supplier's follow-up page keeps
    // its supplier; both show the stored annotation without reading everything again.
    void listsOpenTheWindow()
    {
        // Registers the agenda windows, so the lists' new and edit actions can open TFSeguimiento.
        registraVentanasAgenda();
        {
            TFBscIncidencias l;
            muestra(l);
            QVERIFY(l.alNew->isEnabled());
            // Armed before the trigger, because the window opens inside the trigger call and the
            // callback must act on it there.
            alAbrirse<TFSeguimiento>([](TFSeguimiento *w) {
                // Opened from the incident list, both the client and the origin can be chosen.
                QVERIFY(w->DBCliente->isEnabled() && w->JvDBOrigen->isEnabled());
                QCOMPARE(Datos()->ZSeg->field(QStringLiteral("GRUPO_ORIGEN")).asInteger(), 100);
                // The origin is set on the cursor. The lookup controls then have a record to show.
                Datos()->ZSeg->field(QStringLiteral("ORIGEN")).setValue(77);
                escribe(w->DBDescripcion, QStringLiteral("Queja por la espera"));
                QTest::mouseClick(w->btOk, Qt::LeftButton);
            });
            l.alNew->trigger();
            // The list holds the new row right after the window closes, without a manual reload.
            QCOMPARE(l.ZBusca()->recordCount(), 1);
            QCOMPARE(l.ZBusca()->field(QStringLiteral("DESCRIPCION")).asString(),
                     QStringLiteral("Queja por la espera"));
            // Edit offers the same choice, on the row in edit; the list shows the change.
            alAbrirse<TFSeguimiento>([](TFSeguimiento *w) {
                QVERIFY(w->DBCliente->isEnabled());
                QCOMPARE(Datos()->ZSeg->state(), DsState::Edit);
                escribe(w->DBDescripcion, QStringLiteral("Queja por la espera (resuelta)"));
                QTest::mouseClick(w->btOk, Qt::LeftButton);
            });
            l.alEdit->trigger();
            QCOMPARE(l.ZBusca()->recordCount(), 1);
            QCOMPARE(l.ZBusca()->field(QStringLiteral("DESCRIPCION")).asString(),
                     QStringLiteral("Queja por la espera (resuelta)"));
        }

        db().exec(
            QStringLiteral("INSERT INTO PROVEEDORES (ID, CODIGO, NOMBRE, ACTIVO, PAIS) VALUES (88, '00088', "
                           "'DENTAL NORTE', 1, '724')"));
        // Places the supplier cursor on 88 before TFProveedores is built, as a record window would
        // find it.
        QVERIFY(buscaProve(88));
        TFProveedores p;
        muestra(p);
        QVERIFY(p.PageControl1->isTabVisible(p.PageControl1->indexOf(p.pgSeguimiento)));
        p.PageControl1->setCurrentWidget(p.pgSeguimiento);
        QCOMPARE(p.listaSeg->origen(), 88);
        // With no annotations, new is enabled and edit is disabled.
        QVERIFY(p.listaSeg->btNuevoSeg->isEnabled() && !p.listaSeg->btEditSeg->isEnabled());
        alAbrirse<TFSeguimiento>([](TFSeguimiento *w) {
            QVERIFY(!w->DBCliente->isEnabled());
            // From the supplier page the group is 200 and the origin is the supplier, fixed and
            // not choosable.
            QCOMPARE(Datos()->ZSeg->field(QStringLiteral("GRUPO_ORIGEN")).asInteger(), 200);
            QCOMPARE(Datos()->ZSeg->field(QStringLiteral("ORIGEN")).asInteger(), 88);
            escribe(w->DBDescripcion, QStringLiteral("Pedido incompleto"));
            QTest::mouseClick(w->btOk, Qt::LeftButton);
        });
        QTest::mouseClick(p.listaSeg->btNuevoSeg, Qt::LeftButton);
        // The supplier page's list reads the ZSeguimiento cursor. Its row count is checked instead
        // of querying the table.
        Dataset *lista = Datos()->ZSeguimiento;
        QCOMPARE(lista->recordCount(), 1);
        QCOMPARE(lista->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Pedido incompleto"));
        QVERIFY(p.listaSeg->btEditSeg->isEnabled());
        QDir().mkpath(QStringLiteral("capturas"));
        // Saved for a person to look at. The test never reads it back.
        p.grab().save(QStringLiteral("capturas/proveedor_seguimiento.png"));
        // The delete asks first, and the scripted sink answers.
        QTest::mouseClick(p.listaSeg->btBorraSeg, Qt::LeftButton);
        QCOMPARE(fx.sink->last(), QStringLiteral("¿Borrar Incidencia?"));
        QCOMPARE(lista->recordCount(), 0);
        // One row is left, the incident stored from the incident list. Two annotations were stored
        // and only the supplier's one went.
        QCOMPARE(cuenta("SEGUIMIENTO"), 1);
    }

    // Both languages: every caption and label shows whole; pictures for a person to look at.
    void looksWholeInBothLanguages()
    {
        // One stored annotation is edited in each language, so both screenshots show the same
        // data.
        anotacion(450, QTime(11, 15));
        QDir().mkpath(QStringLiteral("capturas"));
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            QVERIFY(buscaSeg(450));
            QVERIFY(seg()->edit());
            TFSeguimiento w;
            // Shows the origin controls as the incident list does, so their labels are measured
            // too.
            w.setEligeOrigen(true);
            muestra(w);
            // Lets pending layout run before widths are compared with size hints.
            QCoreApplication::processEvents();
            for (QLabel *l : w.findChildren<QLabel *>()) {
                if (!l->isVisible() || l->text().isEmpty()) continue;
                // Each visible label with text must be at least as wide as its size hint, or its
                // text would be cut.
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
            }
            for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
                if (b->isVisible() && !b->text().isEmpty())
                    QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            for (QGroupBox *g : w.findChildren<QGroupBox *>())
                QVERIFY(g->width() > g->fontMetrics().horizontalAdvance(g->title()) + 20);
            w.grab().save(QStringLiteral("capturas/seguimiento_%1.png").arg(QLatin1String(idioma)));
            // Cancelling leaves the stored row unchanged and the cursor out of edit, so the next
            // language can edit it again.
            seg()->cancel();
        }
    }
};

// Builds the application object and runs each private slot in declaration order, with init and
// cleanup around each one.
QTEST_MAIN(TestTFSeguimiento)
#include "test_tfseguimiento.moc"
