// The patient window and the quick patient window offscreen over a fresh database, driven
// through their controls: typing into the edits and pressing the buttons, as a receptionist
// would.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/tfaux.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "patients/tferpaciente.h"
#include "patients/ui/barraformato.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"
#include "testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

using manejo::enfoca;
using manejo::sal;
using manejo::teclea;

// Each test gets the fixture opened in init and closed in cleanup, and every check reads either
// the shared patient dataset, the database through SQL, or the messages caught by fx.sink.
class TestTFClientes : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    // The patient dataset that both windows edit; each test puts it into insert or edit before
    // building a window, and the checks read its state afterwards.
    Dataset *cli() { return fx.datos->ZCli; }
    QVariant sql(const QString &s, const QVariantList &p = {}) { return fx.datos->db().scalar(s, p); }
    // The history counter lives in the single EMPRESA row; the tests compare it before and after a
    // store to see how far it moved.
    int contador() { return sql(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(); }
    void ponContador(int n)
    {
        // Besides the counter this fixes the code width at five digits and the country, so the
        // expected codes below such as "00042" depend on this line.
        fx.datos->db().exec(QStringLiteral("UPDATE EMPRESA SET HISTORIA = ?, DIGITOS = 5, PAIS = '724'"),
                            {n});
        // The in-memory company row and the settings read from it are refreshed so that the
        // windows see the values just written rather than those loaded when the fixture opened.
        fx.datos->ZEmp->refresh();
        fx.datos->leeAjustes();
    }
    // A stored patient, for the windows that open an existing one.
    int pacienteGuardado(const QString &ape, const QString &historia = QString())
    {
        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(ape);
        if (!historia.isEmpty()) cli()->field(QStringLiteral("HISTORIA")).setText(historia);
        // A refused post returns -1, which callers check with "> 0" or pass straight to buscaCli.
        if (!cli()->post()) return -1;
        return cli()->field(QStringLiteral("ID")).asInteger();
    }
    static bool pestanaVisible(TFClientes &w, QWidget *p)
    {
        // Tabs are looked up by their page widget, so the checks hold however the pages are
        // ordered.
        return w.PageControl1->isTabVisible(w.PageControl1->indexOf(p));
    }

private slots:
    void init()
    {
        fx.abre();
        // The data module loads its own table on opening; these are the texts the checks read.
        auto &t = TextTable::instance();
        // Only the text keys that the checks compare against are seeded; messages whose wording is
        // not checked are counted by fx.sink->shown.size() instead.
        t.insert(QStringLiteral("290"), QStringLiteral("años"));
        t.insert(QStringLiteral("2000"), QStringLiteral("Nº Historia"));
        t.insert(QStringLiteral("296"), QStringLiteral(" ya existe"));
        t.insert(QStringLiteral("255"), QStringLiteral("Apellidos"));
        t.insert(QStringLiteral("273"), QStringLiteral(" es un dato obligatorio"));
        t.insert(QStringLiteral("146"), QStringLiteral("¿Guardar los cambios?"));
    }
    void cleanup() { fx.cierra(); }

    // The worked example: counter at 41, code width 5, no history typed.
    void nuevoPacienteTomaCodigoEHistoriaDelContador()
    {
        // Worked example: with the counter at 41 and width 5 the test expects code "00042",
        // history "0000043" and the counter left at 43, so one store advances the counter twice.
        ponContador(41);
        nuevoCli();
        TFClientes w;
        w.show();
        // A new patient shows only the pages that need no stored row; the notes, agenda and sales
        // pages appear after the first store.
        QVERIFY(!pestanaVisible(w, w.pgDoc) && !pestanaVisible(w, w.pgAgenda) &&
                !pestanaVisible(w, w.pgVentas));
        QVERIFY(!w.DBCod->isReadOnly());
        QVERIFY(w.btOk->isVisible() && !w.btFin->isVisible());
        // The group number is only compared against the expected value; the insurer window expects
        // a different one.
        QCOMPARE(w.grupoOrigen(), 100);

        teclea(w.DBApellidos, QStringLiteral("garcia lopez"));
        // The edit turns the lowercase typing to uppercase at once, before any store.
        QCOMPARE(w.DBApellidos->text(), QStringLiteral("GARCIA LOPEZ"));
        teclea(w.DBNombre, QStringLiteral("ana"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);

        // After OK the dataset is back in browse, meaning the post succeeded; the row is then read
        // back through SQL so that what is checked is the stored data, not the edit buffer.
        QCOMPARE(cli()->state(), DsState::Browse);
        const int id = cli()->field(QStringLiteral("ID")).asInteger();
        const auto r = fx.datos->db().exec(
            QStringLiteral("SELECT CODIGO, HISTORIA, NOMBRE, APE, NOM, SEGURO FROM CLIENTES WHERE ID = ?"),
            {id});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("00042"));
        QCOMPARE(dbText(r.rows[0][1]), QStringLiteral("0000043"));
        // NOMBRE is built from surname and first name as "APE, NOM", both uppercased.
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("GARCIA LOPEZ, ANA"));
        // SEGURO is 0 for a patient; the insurer window stores 1 in the same table.
        QCOMPARE(r.rows[0][5].toInt(), 0);
        QCOMPARE(contador(), 43);
        // The history edit shows the history number the store assigned, not the five-digit code.
        QCOMPARE(w.DBCod->text(), QStringLiteral("0000043"));

        // Stored: the history is fixed, the other pages and close/new appear.
        QVERIFY(w.DBCod->isReadOnly());
        QVERIFY(pestanaVisible(w, w.pgDoc) && pestanaVisible(w, w.pgAgenda) && pestanaVisible(w, w.pgVentas));
        QVERIFY(w.btFin->isVisible() && w.btNuevo->isVisible() && !w.btOk->isVisible());
        QVERIFY(w.btDoc->isVisible());

        // New from the window: an empty row in insert, the notes page hidden again.
        QTest::mouseClick(w.btNuevo, Qt::LeftButton);
        // The new button puts the shared dataset straight into insert and empties the edits,
        // without closing the window.
        QCOMPARE(cli()->state(), DsState::Insert);
        QVERIFY(!pestanaVisible(w, w.pgDoc));
        QVERIFY(w.DBApellidos->text().isEmpty());
        // Cancelling a blank new record closes the window without asking anything.
        QTest::mouseClick(w.btNo, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // Typed history numbers are padded at once, warned about when taken, and a taken one
    // refuses the store while the window keeps everything typed.
    void historiaTecleadaSeRellenaYSeRechazaSiExiste()
    {
        // PRIMERO's history "123" is padded to seven digits on store, so it occupies "0000123".
        ponContador(10);
        QVERIFY(pacienteGuardado(QStringLiteral("PRIMERO"), QStringLiteral("123")) > 0);
        QCOMPARE(cli()->field(QStringLiteral("HISTORIA")).asString(), QStringLiteral("0000123"));

        nuevoCli();
        TFClientes w;
        w.show();
        fx.sink->clear();
        teclea(w.DBCod, QStringLiteral("123"));
        // Leaving the history edit pads it and checks whether it is taken, giving exactly one
        // warning.
        sal(w.DBCod);
        QCOMPARE(w.DBCod->text(), QStringLiteral("0000123"));
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nº Historia ya existe")});

        // Nothing but the history: the surname's message comes first.
        fx.sink->clear();
        // With the surname empty, the required-field rule is reported instead of the taken
        // history, so the surname check runs first.
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Apellidos es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(cli()->state(), DsState::Insert);

        teclea(w.DBApellidos, QStringLiteral("segundo"));
        teclea(w.DBNombre, QStringLiteral("luis"));
        fx.sink->clear();
        // Now only the history is wrong: the store is refused, the dataset stays in insert and
        // everything typed remains, while the table gets no SEGUNDO row.
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nº Historia ya existe")});
        QVERIFY(w.isVisible());
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(w.DBApellidos->text(), QStringLiteral("SEGUNDO"));
        QCOMPARE(w.DBNombre->text(), QStringLiteral("LUIS"));
        QCOMPARE(w.DBCod->text(), QStringLiteral("0000123"));
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = 'SEGUNDO'")).toInt(), 0);

        // A free number then stores, and an eight-character one stays as typed.
        teclea(w.DBCod, QStringLiteral("12345678"));
        sal(w.DBCod);
        QCOMPARE(w.DBCod->text(), QStringLiteral("12345678"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(cli()->state(), DsState::Browse);
        QCOMPARE(sql(QStringLiteral("SELECT HISTORIA FROM CLIENTES WHERE APE = 'SEGUNDO'")).toString(),
                 QStringLiteral("12345678"));
    }

    // Closing with unsaved changes asks; no drops them, and a refused store keeps the window.
    void cerrarPreguntaPorLosCambios()
    {
        const int id = pacienteGuardado(QStringLiteral("CIERRE"));
        QVERIFY(buscaCli(id));
        // An existing patient in edit, so that closing the window has changes to ask about.
        QVERIFY(cli()->edit());
        {
            TFClientes w;
            w.show();
            teclea(w.DBApellidos, QStringLiteral("otro"));
            fx.sink->clear();
            // The sink answers confirmation prompts from this queue in order; false means "no" to
            // saving.
            fx.sink->confirmAnswers = {false};
            w.close();
            // Answering no closes the window, cancels the edit back to browse and leaves the
            // stored surname as it was.
            QVERIFY(!w.isVisible());
            QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("¿Guardar los cambios?")});
            QCOMPARE(cli()->state(), DsState::Browse);
            QCOMPARE(sql(QStringLiteral("SELECT APE FROM CLIENTES WHERE ID = ?"), {id}).toString(),
                     QStringLiteral("CIERRE"));
        }
        nuevoCli();
        TFClientes w;
        w.show();
        teclea(w.DBNombre, QStringLiteral("sin apellidos"));
        fx.sink->clear();
        // Answering yes tries the store; the missing surname refuses it, so both messages appear
        // in order and the window stays open in insert with the typed name.
        fx.sink->confirmAnswers = {true};
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(fx.sink->texts(), QStringList({QStringLiteral("¿Guardar los cambios?"),
                                                QStringLiteral("Apellidos es un dato obligatorio")}));
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(w.DBNombre->text(), QStringLiteral("SIN APELLIDOS"));
        QTest::mouseClick(w.btNo, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    void edadSigueALaFechaDeNacimiento()
    {
        const int id = pacienteGuardado(QStringLiteral("EDAD"));
        QVERIFY(buscaCli(id));
        QVERIFY(cli()->edit());
        TFClientes w;
        w.show();
        QVERIFY(w.LEdad->text().isEmpty());

        // Worked example: thirty years ago plus one day puts the birthday tomorrow, so the label
        // must read 29, not 30.
        const QDate nac = QDate::currentDate().addYears(-30).addDays(1);
        teclea(w.dtFecNac, nac.toString(QStringLiteral("dd/MM/yyyy")));
        sal(w.dtFecNac);
        QCOMPARE(cli()->field(QStringLiteral("FECHANAC")).asDate(), nac);
        QCOMPARE(w.LEdad->text(), QStringLiteral("29 años"));

        // An impossible date is refused at the edit and the age stays.
        fx.sink->clear();
        // 31 February does not exist: the edit rejects it with one message and the field keeps the
        // date set before.
        teclea(w.dtFecNac, QStringLiteral("31/02/2001"));
        sal(w.dtFecNac);
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QCOMPARE(cli()->field(QStringLiteral("FECHANAC")).asDate(), nac);

        // Clearing the field directly, not through the edit, also empties the label, so the age
        // follows the field.
        cli()->field(QStringLiteral("FECHANAC")).clear();
        QVERIFY(w.LEdad->text().isEmpty());
        QTest::mouseClick(w.btNo, Qt::LeftButton);
    }

    // A new patient who may already be on file: storing asks, naming the other record; no keeps
    // the new one in the window, yes stores it. By tax id, and by name and birth date with case
    // and accents ignored; closing the window asks the same.
    void posibleDuplicadoPregunta()
    {
        ponContador(0);
        nuevoCli();
        // The first record is stored directly through the dataset, with an accented first name and
        // a tax id.
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("CANO PASCUAL"));
        cli()->field(QStringLiteral("NOM")).setText(QStringLiteral("INÉS"));
        cli()->field(QStringLiteral("FECHANAC")).setValue(QDate(1980, 5, 17));
        cli()->field(QStringLiteral("CIF")).setText(QStringLiteral("12345678Z"));
        QVERIFY(cli()->post());
        const QString codigo = cli()->field(QStringLiteral("CODIGO")).asString();
        const QString nombre = cli()->field(QStringLiteral("NOMBRE")).asString();
        const auto cuantos = [this] {
            return sql(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = 'CANO PASCUAL'")).toInt();
        };

        nuevoCli();
        {
            TFClientes w;
            w.show();
            // Lowercase and without the accent, so the match has to ignore case and accents to
            // find CANO PASCUAL, INÉS.
            teclea(w.DBApellidos, QStringLiteral("cano pascual"));
            teclea(w.DBNombre, QStringLiteral("ines"));
            teclea(w.dtFecNac, QStringLiteral("17/05/1980"));
            sal(w.dtFecNac);
            fx.sink->clear();
            fx.sink->confirmAnswers = {false};
            QTest::mouseClick(w.btOk, Qt::LeftButton);
            // Exactly one prompt, whose text is message 5644 filled with the other record's name,
            // its code and the birth date.
            QCOMPARE(fx.sink->shown.size(), size_t(1));
            QCOMPARE(fx.sink->last(),
                     buscaTraduccion(5644).arg(nombre, codigo, QStringLiteral("17/05/1980")));
            // Answering no leaves the new patient in insert with only the first row stored.
            QCOMPARE(cli()->state(), DsState::Insert);
            QCOMPARE(cuantos(), 1);
            fx.sink->confirmAnswers = {true};
            // The same OK answered yes stores the second, possible duplicate, row.
            QTest::mouseClick(w.btOk, Qt::LeftButton);
            QCOMPARE(cli()->state(), DsState::Browse);
            QCOMPARE(cuantos(), 2);
        }

        nuevoCli();
        TFClientes w;
        w.show();
        teclea(w.DBApellidos, QStringLiteral("otra persona"));
        // Dots, a dash and a lowercase letter; the expected message shows it as "12345678Z", the
        // same value as the stored tax id.
        teclea(w.DBDni, QStringLiteral("12.345.678-z"));
        sal(w.DBDni);
        fx.sink->clear();
        // Closing first asks whether to save, then, on yes, asks about the duplicate; no to the
        // second keeps the window open in insert.
        fx.sink->confirmAnswers = {true, false}; // store the changes: yes; it may be a duplicate: no
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(fx.sink->shown.size(), size_t(2));
        // The tax id prompt is message 5643, filled with the tax id, then the other record's name
        // and code.
        QCOMPARE(fx.sink->last(), buscaTraduccion(5643).arg(QStringLiteral("12345678Z"), nombre, codigo));
        QCOMPARE(cli()->state(), DsState::Insert);
        QTest::mouseClick(w.btNo, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // Tab goes through every page as the eye reads it: rows from the top, left to right in a
    // row. The order is worked out here from where the controls are, not from the window's code.
    void tabuladorSigueElOrdenVisual()
    {
        nuevoCli();
        TFClientes w;
        // A fixed size keeps the layout, and so the on-screen positions the sort uses, the same
        // from run to run.
        w.resize(900, 650);
        w.show();
        // Positions are only meaningful once the window is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Builds the expected order for a page from geometry alone: every widget that would take
        // Tab focus, sorted by where it sits.
        const auto visual = [&w](QWidget *pagina) {
            QList<QWidget *> ws;
            for (QWidget *x : pagina->findChildren<QWidget *>()) {
                // Widgets that Tab would skip (no tab focus, disabled or hidden) are left out;
                // hidden ones include those on pages not shown.
                if (!(x->focusPolicy() & Qt::TabFocus) || !x->isEnabled() || !x->isVisible()) continue;
                if (qobject_cast<QTabBar *>(x)) continue;
                // A widget nested in another tab-focusable widget, such as a combo box's line
                // edit, is counted as its parent and skipped.
                bool dentro = false; // the line edit of a combo box is the combo's
                for (QWidget *p = x->parentWidget(); p && p != pagina; p = p->parentWidget())
                    if (p->focusPolicy() & Qt::TabFocus) dentro = true;
                if (!dentro) ws << x;
            }
            // The vertical middle of each widget decides its row: middles within 6 pixels, e.g. y
            // 100 and 104, count as one row and are then ordered by x; 100 and 110 are different
            // rows.
            std::sort(ws.begin(), ws.end(), [&w](QWidget *a, QWidget *b) {
                const QPoint pa = a->mapTo(&w, QPoint(0, a->height() / 2));
                const QPoint pb = b->mapTo(&w, QPoint(0, b->height() / 2));
                if (qAbs(pa.y() - pb.y()) > 6) return pa.y() < pb.y();
                return pa.x() < pb.x();
            });
            return ws;
        };
        // Focuses the first widget, then records the focus widget n times, pressing Tab after each
        // record.
        const auto recorrido = [](QWidget *primero, int n) {
            QList<QWidget *> vistos;
            enfoca(primero);
            for (int i = 0; i < n; ++i) {
                QWidget *f = QApplication::focusWidget();
                // Focus inside a combo box lands on its internal line edit; climbing to the combo
                // makes the name comparable with the visual list.
                while (f && qobject_cast<QComboBox *>(f->parentWidget()))
                    f = f->parentWidget();
                vistos << f;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return vistos;
        };
        const auto nombres = [](const QList<QWidget *> &ws) {
            QStringList n;
            for (QWidget *x : ws)
                n << (x ? x->objectName() : QStringLiteral("-"));
            return n;
        };
        // The first checked page is the group holding the tax id edit, which is on screen without
        // switching pages.
        QWidget *grupo = w.DBDni->parentWidget();
        for (QWidget *pagina :
             {grupo, static_cast<QWidget *>(w.pgDomicilio), static_cast<QWidget *>(w.pgMasDatos)}) {
            // The page must be current before building the list, because the visual order drops
            // hidden widgets.
            if (pagina != grupo) w.Pag2->setCurrentWidget(pagina);
            const QList<QWidget *> esperado = visual(pagina);
            // At least four widgets, so that an order is actually being checked.
            QVERIFY(esperado.size() >= 4);
            QCOMPARE(nombres(recorrido(esperado.first(), esperado.size())), nombres(esperado));
        }
        // The address page as the receptionist reads it.
        w.Pag2->setCurrentWidget(w.pgDomicilio);
        // The expected address page order spelled out, so a change in the visual order shows up
        // here by name.
        QCOMPARE(nombres(recorrido(w.DBDomicilio, 9)),
                 (QStringList{"DBDomicilio", "DBCdPostal", "DBPoblacion", "JvDBProvincia", "JvDBPais",
                              "DBTelefonos", "DBMovil", "DBFax", "DBEmail"}));
        QTest::mouseClick(w.btNo, Qt::LeftButton);
    }

    // Enter in a field stores it and moves on; Esc cancels the edit (closing a new record's
    // window), or closes the window when nothing is being edited. A store says so in the window.
    void tecladoDeLaFicha()
    {
        const int id = pacienteGuardado(QStringLiteral("TECLADO"));
        QVERIFY(buscaCli(id));
        QVERIFY(cli()->edit());
        TFClientes w;
        w.show();
        teclea(w.DBApellidos, QStringLiteral("enter"));
        // Return commits the typed surname to the field and moves focus away from the edit.
        QTest::keyClick(w.DBApellidos, Qt::Key_Return);
        QCOMPARE(cli()->field(QStringLiteral("APE")).asString(), QStringLiteral("ENTER"));
        QVERIFY(!w.DBApellidos->hasFocus());
        // The cancel button's tooltip names the Escape key in the platform's own text.
        QVERIFY(w.btNo->toolTip().contains(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));

        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(cli()->state(), DsState::Browse);
        // A store writes a status text in the window; the next edit clears it.
        QVERIFY(!w.lbEstado->text().isEmpty());

        teclea(w.DBApellidos, QStringLiteral("escape"));
        QVERIFY(cli()->isEditing());
        QVERIFY(w.lbEstado->text().isEmpty());
        // Esc while editing cancels the edit back to the stored ENTER and keeps the window open.
        QTest::keyClick(w.DBApellidos, Qt::Key_Escape);
        QCOMPARE(cli()->state(), DsState::Browse);
        QCOMPARE(cli()->field(QStringLiteral("APE")).asString(), QStringLiteral("ENTER"));
        QVERIFY(w.isVisible());
        // With nothing being edited, a second Esc closes the window; it is sent to whatever has
        // focus, or to the window if nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());

        // On a new record Esc drops it and closes.
        nuevoCli();
        TFClientes n;
        n.show();
        teclea(n.DBApellidos, QStringLiteral("nuevo"));
        // On a new record Esc drops the insert and closes, leaving no NUEVO row.
        QTest::keyClick(n.DBApellidos, Qt::Key_Escape);
        QVERIFY(!n.isVisible());
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = 'NUEVO'")).toInt(), 0);
    }

    void codigoPostalRellenaPoblacionYProvincia()
    {
        ponContador(0);
        nuevoCli();
        TFClientes w;
        w.show();
        // Leaving the postal code fills the town and the province in the fields and in their
        // controls.
        teclea(w.DBCdPostal, QStringLiteral("28001"));
        sal(w.DBCdPostal);
        QCOMPARE(cli()->field(QStringLiteral("POBLACION")).asString(), QStringLiteral("Madrid"));
        QCOMPARE(cli()->field(QStringLiteral("PROVINCIA")).asInteger(), 28);
        QCOMPARE(w.DBPoblacion->text(), QStringLiteral("Madrid"));
        QCOMPARE(w.JvDBProvincia->currentText(), QStringLiteral("Madrid"));

        // Not a Spanish code: no province, no error.
        fx.sink->clear();
        // A code with letters and a dash fills no province and raises no message; the province
        // combo falls back to its first entry.
        teclea(w.DBCdPostal, QStringLiteral("AB-12"));
        sal(w.DBCdPostal);
        QVERIFY(fx.sink->shown.empty());
        QVERIFY(cli()->field(QStringLiteral("PROVINCIA")).isNull());
        QCOMPARE(w.JvDBProvincia->currentIndex(), 0);

        // Letters in a number field are refused at the edit with a message.
        w.Pag2->setCurrentWidget(w.pgMasDatos);
        teclea(w.DBDescuento, QStringLiteral("abc"));
        sal(w.DBDescuento);
        // Letters in a number field give one message and leave the field null.
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QVERIFY(cli()->field(QStringLiteral("DESCUENTO")).isNull());
        QTest::mouseClick(w.btNo, Qt::LeftButton);
    }

    // Switching notes with an edit in the editor asks first; no drops the edit, yes stores it.
    void cambiarDeNotaPreguntaAntesDePerderLoEscrito()
    {
        const int id = pacienteGuardado(QStringLiteral("NOTAS"));
        QVERIFY(buscaCli(id));
        QVERIFY(cli()->edit());
        TFClientes w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgDoc);
        // The notes page opens on OBSERVACIONES.
        QCOMPARE(w.notaActual(), QStringLiteral("OBSERVACIONES"));

        enfoca(w.Editor);
        // Typing in the editor is the edit that switching notes has to ask about.
        QTest::keyClicks(w.Editor, QStringLiteral("alergia"));
        fx.sink->clear();
        fx.sink->confirmAnswers = {false};
        QTest::mouseClick(w.btAnte, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("¿Guardar los cambios?")});
        QCOMPARE(w.notaActual(), QStringLiteral("ANTECEDENTES"));
        QVERIFY(w.btAnte->isChecked());
        // Answering no switches to ANTECEDENTES, returns the dataset to browse and leaves
        // OBSERVACIONES null in the table.
        QCOMPARE(cli()->state(), DsState::Browse);
        QVERIFY(sql(QStringLiteral("SELECT OBSERVACIONES FROM CLIENTES WHERE ID = ?"), {id}).isNull());

        enfoca(w.Editor);
        QTest::keyClicks(w.Editor, QStringLiteral("asma"));
        fx.sink->clear();
        fx.sink->confirmAnswers = {true};
        QTest::mouseClick(w.btEvo, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("¿Guardar los cambios?")});
        QCOMPARE(w.notaActual(), QStringLiteral("EVOLUCION"));
        const QString ante =
            dbText(sql(QStringLiteral("SELECT ANTECEDENTES FROM CLIENTES WHERE ID = ?"), {id}));
        QVERIFY2(ante.contains(QStringLiteral("asma")), qPrintable(ante));

        // Without an edit there is no question.
        fx.sink->clear();
        // With no pending edit the switch happens with no prompt.
        QTest::mouseClick(w.btObs, Qt::LeftButton);
        QVERIFY(fx.sink->shown.empty());
        QCOMPARE(w.notaActual(), QStringLiteral("OBSERVACIONES"));
    }

    // The bar shows the selection's format and writes nothing back while doing so.
    void barraDeFormatoSigueLaSeleccionSinEscribir()
    {
        const int id = pacienteGuardado(QStringLiteral("FORMATO"));
        // The note is written as HTML straight into the table before the patient is looked up, so
        // the window loads it as stored.
        fx.datos->db().exec(QStringLiteral("UPDATE CLIENTES SET OBSERVACIONES = ? WHERE ID = ?"),
                            {QStringLiteral("<html><body><p>normal <b>negrita</b></p>"
                                            "<p align=\"center\">centrado</p></body></html>"),
                             id});
        QVERIFY(buscaCli(id));
        TFClientes w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgDoc);
        QTextCursor c = w.Editor->textCursor();
        // "normal " takes positions 0 to 6, so 10 falls inside "negrita".
        c.setPosition(10); // inside "negrita"
        w.Editor->setTextCursor(c);
        QVERIFY(w.barraFormato->btNegrita->isChecked());
        QVERIFY(w.barraFormato->btIzquierda->isChecked());
        // The first paragraph is 14 characters plus one for the paragraph break, so the second
        // starts at 15 and 17 falls inside "centrado".
        c.setPosition(17); // inside "centrado"
        w.Editor->setTextCursor(c);
        QVERIFY(!w.barraFormato->btNegrita->isChecked());
        QVERIFY(w.barraFormato->btCentro->isChecked());
        // Following the cursor only updates the bar; the editor stays unmodified and the dataset
        // stays in browse.
        QVERIFY(!w.Editor->isModified());
        QCOMPARE(cli()->state(), DsState::Browse);

        // Pressing a toggle does format the selection.
        c.select(QTextCursor::WordUnderCursor);
        w.Editor->setTextCursor(c);
        QTest::mouseClick(w.barraFormato->btNegrita, Qt::LeftButton);
        QVERIFY(w.Editor->textCursor().charFormat().font().bold());
        QCOMPARE(cli()->state(), DsState::Edit);
        w.btNo->click();
    }

    // A note opens in the window's normal font: the bar names that font, and what is typed is
    // written in it, not in whatever font the font list happens to start with.
    void notasEnLaFuenteNormal()
    {
        const int id = pacienteGuardado(QStringLiteral("FUENTE"));
        QVERIFY(buscaCli(id));
        QVERIFY(cli()->edit());
        TFClientes w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgDoc);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // QFontInfo gives the family actually resolved for the editor font, which is what the font
        // combo and the typed text are compared against.
        const QString normal = QFontInfo(w.Editor->font()).family();
        QCOMPARE(w.barraFormato->cbFuente->currentFont().family(), normal);
        QTest::keyClicks(w.Editor, QStringLiteral("nota"));
        QTextCursor c = w.Editor->textCursor();
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        QCOMPARE(QFontInfo(c.charFormat().font()).family(), normal);
        // The point size of the typed text must match the editor font too, not just the family.
        QCOMPARE(c.charFormat().font().pointSize(), w.Editor->font().pointSize());
        w.btNo->click();
    }

    // Each reference button opens its table's window; the row chosen there lands in the field
    // and a patient in browse goes into edit for it. Cancelling changes nothing.
    void botonesDeReferencia_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("id");
        // Each row names a button, the field it fills and the id of the reference row to pick in
        // the opened window.
        QTest::newRow("profesion") << QStringLiteral("btSector") << QStringLiteral("SECTOR") << 3;
        QTest::newRow("enviado") << QStringLiteral("btEnviado") << QStringLiteral("ENVIADO_POR") << 2;
        QTest::newRow("forma de pago") << QStringLiteral("btFPago") << QStringLiteral("FORMAPAGO") << 4;
        QTest::newRow("agente") << QStringLiteral("btAgente") << QStringLiteral("AGENTE") << 2;
    }
    void botonesDeReferencia()
    {
        QFETCH(QString, boton);
        QFETCH(QString, campo);
        QFETCH(int, id);
        const int paciente = pacienteGuardado(QStringLiteral("REFERENCIAS"));
        QVERIFY(buscaCli(paciente));
        TFClientes w;
        w.show();
        // The button is found by object name, so a renamed button fails here rather than being
        // skipped.
        auto *b = w.findChild<QToolButton *>(boton);
        QVERIFY(b && b->isEnabled());

        // The handler runs on the next TFAux that opens; rejecting it is the cancel case.
        manejo::alAbrirse<TFAux>([](TFAux *aux) { aux->reject(); });
        QTest::mouseClick(b, Qt::LeftButton);
        // A cancelled pick leaves the patient in browse and the field null.
        QCOMPARE(cli()->state(), DsState::Browse);
        QVERIFY(cli()->field(campo).isNull());

        // On the second open the handler moves to the wanted row and selects it, as a click on
        // select would.
        manejo::alAbrirse<TFAux>([id](TFAux *aux) {
            QVERIFY(aux->dataset()->locate(QStringLiteral("ID"), id));
            aux->btSelectClick();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        // Picking a value puts a patient in browse into edit; OK then stores it, as the SQL check
        // shows.
        QCOMPARE(cli()->state(), DsState::Edit);
        QCOMPARE(cli()->field(campo).asInteger(), id);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(sql(QStringLiteral("SELECT %1 FROM CLIENTES WHERE ID = ?").arg(campo), {paciente}).toInt(),
                 id);
    }

    void contadorDeHistorias_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<int>("esperado");
        QTest::addColumn<bool>("aviso");
        // Columns: the text typed in the input dialog, the counter expected after it, and whether
        // a message should appear.
        QTest::newRow("cero") << QStringLiteral("0") << 0 << false;
        QTest::newRow("valor") << QStringLiteral("250") << 250 << false;
        // A negative number leaves the counter at 77 without a message, while letters leave it and
        // do give one.
        QTest::newRow("negativo") << QStringLiteral("-5") << 77 << false;
        QTest::newRow("letras") << QStringLiteral("12a") << 77 << true;
    }
    void contadorDeHistorias()
    {
        QFETCH(QString, tecleado);
        QFETCH(int, esperado);
        QFETCH(bool, aviso);
        ponContador(77);
        const int id = pacienteGuardado(QStringLiteral("CONTADOR"));
        QVERIFY(buscaCli(id));
        // Storing the patient above advances the counter, so it is set back to 77 before the
        // dialog reads it.
        ponContador(77);
        TFClientes w;
        w.show();
        fx.sink->clear();
        QString prefijado;
        // The handler records the text the dialog opens with, replaces it with the row's value and
        // accepts.
        manejo::alAbrirse<QInputDialog>([&](QInputDialog *d) {
            prefijado = d->textValue();
            d->setTextValue(tecleado);
            d->accept();
        });
        QTest::mouseClick(w.btCfg, Qt::LeftButton);
        // The dialog opens prefilled with the current counter.
        QCOMPARE(prefijado, QStringLiteral("77"));
        QCOMPARE(contador(), esperado);
        QCOMPARE(fx.sink->shown.size(), size_t(aviso ? 1 : 0));
        // Whatever the outcome, the company row is left in browse, not in edit.
        QCOMPARE(fx.datos->ZEmp->state(), DsState::Browse);
        // Worked example: with the counter set to 0, the next stored patient gets code "00001".
        if (esperado == 0) {
            // The next patient starts again at one.
            nuevoCli();
            cli()->field(QStringLiteral("APE")).setText(QStringLiteral("OTRO"));
            QVERIFY(cli()->post());
            QCOMPARE(cli()->field(QStringLiteral("CODIGO")).asString(), QStringLiteral("00001"));
        }
    }

    void ventasCambianEntreFacturasYPresupuestos()
    {
        const int id = pacienteGuardado(QStringLiteral("VENTAS"));
        // Each sales document is tied to the patient through ORIGEN; TOTAL and BASEDES get the
        // same amount.
        auto doc = [&](int n, const char *tipo, int cobrado, double total) {
            fx.datos->db().exec(
                QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, "
                               "TOTAL, BASEDES, COBRADO) VALUES (?, ?, 'A', ?, ?, CURRENT_DATE, ?, ?, ?, ?)"),
                {fx.datos->nuevoId(QStringLiteral("VENTAS")), QLatin1String(tipo), n,
                 QStringLiteral("A-%1").arg(n), id, total, total, cobrado});
        };
        // Two invoices of 100 and 50.5, the second marked as paid, and one quote of 20.
        doc(1, "FV", 0, 100);
        doc(2, "FV", 1, 50.5);
        doc(3, "PV", 0, 20);
        QVERIFY(buscaCli(id));
        TFClientes w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgVentas);
        // The first type shows the two invoices, and the total column's footer adds them as
        // 150.50, shown with a decimal comma.
        QCOMPARE(w.cbTipo->currentIndex(), 0);
        QCOMPARE(w.smDBGridVentas->model()->rowCount(), 2);
        const int cTot = columnaDeCampo(*w.smDBGridVentas->model(), QStringLiteral("TOTAL"));
        QCOMPARE(w.smDBGridVentas->model()->footerText(cTot), QStringLiteral("150,50"));
        // The second type shows only the quote, and the sales dataset's current row is that PV.
        w.cbTipo->setCurrentIndex(1);
        QCOMPARE(w.smDBGridVentas->model()->rowCount(), 1);
        QCOMPARE(fx.datos->ZVentas->field(QStringLiteral("TIPO")).asString(), QStringLiteral("PV"));
        w.PageControl1->setCurrentWidget(w.pgAgenda);
        // The patient has no appointments, so the agenda grid is empty.
        QCOMPARE(w.smDBGridAgenda->model()->rowCount(), 0);
    }

    void pacienteRapidoGuardaOCancela()
    {
        ponContador(5);
        const int antes = sql(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt();

        // Cancel, and closing the window, drop the row.
        for (int modo = 0; modo < 2; ++modo) {
            nuevoCli();
            TFERPaciente w;
            w.show();
            teclea(w.DBApe, QStringLiteral("ruiz"));
            if (modo == 0)
                QTest::mouseClick(w.btNo, Qt::LeftButton);
            else
                w.close();
            QVERIFY(!w.isVisible());
            QVERIFY(!cli()->isEditing());
        }
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), antes);

        nuevoCli();
        TFERPaciente w;
        w.show();
        // The quick window's title is compared against the expected text "42".
        QCOMPARE(w.windowTitle(), QStringLiteral("42"));
        teclea(w.DBTelefonos, QStringLiteral("910000000"));
        // Without a surname the rule's message shows and the window stays with what was typed.
        fx.sink->clear();
        // The quick window applies the same surname rule and keeps the phone number typed.
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Apellidos es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(w.DBTelefonos->text(), QStringLiteral("910000000"));

        teclea(w.DBApe, QStringLiteral("ruiz"));
        teclea(w.DBNom, QStringLiteral("eva"));
        teclea(w.DBMovil, QStringLiteral("600000000"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // On a successful store the dialog closes as accepted.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const auto r = fx.datos->db().exec(
            QStringLiteral("SELECT NOMBRE, TELEFONOS, MOVIL, CODIGO FROM CLIENTES WHERE APE = 'RUIZ'"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("RUIZ, EVA"));
        QCOMPARE(dbText(r.rows[0][1]), QStringLiteral("910000000"));
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("600000000"));
        // With the counter at 5 and width 5 the stored code is "00006".
        QCOMPARE(dbText(r.rows[0][3]), QStringLiteral("00006"));
    }
};

QTEST_MAIN(TestTFClientes)
#include "test_tfclientes.moc"
