// The shell's windows and controls offscreen: translation, message boxes and the error window,
// the busy indicator, the record window's buttons, close question and placement, the date
// dialog, and data-bound controls over the patient dataset of a real database.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/lib01_clientes.h"
#include "shell/busy.h"
#include "shell/dbcheckbox.h"
#include "shell/dbcombobox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"
#include "shell/dbrichedit.h"
#include "shell/libengine_ui.h"
#include "shell/mensajesqt.h"
#include "shell/tferror.h"
#include "shell/tffechas.h"
#include "shell/tmyform.h"
#include "shell/traduce.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Runs f on the first modal window that comes up while the caller is blocked in it.
void onModal(std::function<void(QWidget *)> f)
{
    // Polls every 10 ms for a modal window, so it must be called before the blocking call. The
    // modal's own event loop is what keeps firing this timer. The timer has no parent and removes
    // itself once it has handed a visible modal to f.
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, f] {
        QWidget *w = QApplication::activeModalWidget();
        // Ticks that find no modal window, or one that is not shown yet, are skipped, because
        // clicks and keys sent to a hidden window would be lost.
        if (!w || !w->isVisible()) return;
        // The timer is stopped before f runs, so a tick during f's clicks cannot hand the same
        // window over a second time. deleteLater is used because this code runs inside the timer's
        // own timeout slot.
        t->stop();
        t->deleteLater();
        // f runs inside the modal's event loop. Once f closes the window, the blocked caller gets
        // its result back.
        f(w);
    });
    t->start();
}

// Fails the test if the modal window is not a QMessageBox. A QVERIFY failure here returns only
// from this helper, but the failure is still recorded for the running test.
void clickButton(QWidget *box, QMessageBox::StandardButton which)
{
    auto *mb = qobject_cast<QMessageBox *>(box);
    QVERIFY(mb);
    QTest::mouseClick(mb->button(which), Qt::LeftButton);
}

// Records what the desktop was asked to open, instead of opening it.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to open, in the order the calls arrived.
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" string passed to QDesktopServices::setUrlHandler, which
    // calls this slot by name with the QUrl.
    void open(const QUrl &u) { urls << u; }
};

// A descendant whose cancel also drops the row, as the record windows of the program do.
class FichaPrueba : public TMyForm
{
public:
    using TMyForm::TMyForm;
    // Counts how often the cancel button's handler ran. closingAsksAboutPendingChanges expects
    // exactly one run.
    int cancelados = 0;

protected:
    // Runs the base cancel handling first, then counts the call, then cancels the bound dataset.
    void btNoClick() override
    {
        TMyForm::btNoClick();
        ++cancelados;
        ActiveSource()->cancel();
    }
};

} // namespace

// Offscreen tests of the shell. All tests share one temporary folder. Each test that needs data
// calls abreDatos, and cleanup drops the database and the scripted sink again.
class TestShell : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Scripted message sink. The tests read the messages it recorded from shown and last, and
    // preload its answers to questions through confirmAnswers.
    std::unique_ptr<ScriptedSink> m_sink;
    // The open database. Its ZCli dataset is the patient table that most tests bind controls to.
    std::unique_ptr<TDatos> m_datos;

    // Shorthand for the patient dataset. It is valid only after abreDatos.
    Dataset *cli() { return m_datos->ZCli; }
    // Makes a test database named s.fdb in the shared folder, creates the scripted sink, then
    // builds TDatos with instalaReglasSubsistemas and opens it on that file.
    void abreDatos()
    {
        const QString path = makeTestDatabase(m_dir, QStringLiteral("s.fdb"));
        m_sink = std::make_unique<ScriptedSink>();
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.database = path;
        m_datos->abrir(cfg);
    }
    // Puts the focus into a control of a shown window, as a click would.
    static void enfoca(QWidget *w)
    {
        // A control only takes focus in a shown and active window. Showing and activating the
        // window come first for that reason.
        w->window()->show();
        w->window()->activateWindow();
        QApplication::setActiveWindow(w->window());
        w->setFocus(Qt::MouseFocusReason);
        // Under the offscreen platform activation can arrive late, so this waits (QTRY_VERIFY's
        // default timeout) until the focus really is in w.
        QTRY_VERIFY(w->hasFocus());
    }
    // Focuses w, selects all with Ctrl+A and deletes it, then types text. Any earlier value is
    // replaced. An empty text leaves the control cleared.
    static void teclea(QWidget *w, const QString &text)
    {
        enfoca(w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    }

private slots:
    // Every test starts with an empty translation table, so keys it does not insert stay
    // untranslated.
    void init() { TextTable::instance().clear(); }
    void cleanup()
    {
        TextTable::instance().clear();
        // The database is dropped before the sink, the reverse of the order abreDatos creates
        // them.
        m_datos.reset();
        m_sink.reset();
    }

    // ---------------------------------------------------------------- translation

    void traduceTranslatesKeysAndLeavesOtherTexts()
    {
        // Keys for the translation test. "60" maps to an empty text, to show that such a key is
        // left as it is.
        auto &tt = TextTable::instance();
        tt.insert(QStringLiteral("51"), QStringLiteral("Nombre"));
        tt.insert(QStringLiteral("ABC"), QStringLiteral("Texto ABC"));
        tt.insert(QStringLiteral("60"), QString()); // empty text: the key stays
        tt.insert(QStringLiteral("61"), QStringLiteral("Correo"));
        tt.insert(QStringLiteral("70"), QStringLiteral("Descripción"));
        tt.insert(QStringLiteral("76"), QStringLiteral("(ninguno)"));
        tt.insert(QStringLiteral("25"), QStringLiteral("Todas"));
        tt.insert(QStringLiteral("26"), QStringLiteral("Pendientes"));

        // One widget of each kind the translation walks: titles, labels, buttons with tooltips,
        // group boxes and their children, tabs, combo items, table and tree headers, toolbar and
        // menu actions, bound combos, and a separate dialog.
        QWidget win;
        win.setWindowTitle(QStringLiteral("51"));
        auto *lay = new QVBoxLayout(&win);
        auto *key = new QLabel(QStringLiteral("51"), &win);
        auto *lower = new QLabel(QStringLiteral("abc"), &win);
        auto *plain = new QLabel(QStringLiteral("Conectando ...."), &win);
        auto *unknown = new QLabel(QStringLiteral("999"), &win);
        auto *empty = new QLabel(QStringLiteral("60"), &win);
        auto *button = new QPushButton(QStringLiteral("61"), &win);
        button->setToolTip(QStringLiteral("70"));
        auto *group = new QGroupBox(QStringLiteral("51"), &win);
        auto *check = new QCheckBox(QStringLiteral("70"), group);
        auto *tabs = new QTabWidget(&win);
        tabs->addTab(new QWidget, QStringLiteral("61"));
        tabs->addTab(new QWidget, QStringLiteral("Otros"));
        auto *combo = new QComboBox(&win);
        combo->addItems({QStringLiteral("25"), QStringLiteral("26"), QStringLiteral("libre")});
        combo->setCurrentIndex(2);
        auto *table = new QTableWidget(1, 2, &win);
        table->setHorizontalHeaderLabels({QStringLiteral("51"), QStringLiteral("Importe")});
        auto *tree = new QTreeView(&win);
        auto *model = new QStandardItemModel(0, 2, tree);
        model->setHorizontalHeaderLabels({QStringLiteral("70"), QStringLiteral("61")});
        tree->setModel(model);
        auto *bar = new QToolBar(QStringLiteral("61"), &win);
        auto *act = new QAction(QStringLiteral("51"), &win);
        act->setToolTip(QStringLiteral("70"));
        act->setStatusTip(QStringLiteral("abc"));
        bar->addAction(act);
        auto *menu = new QMenu(QStringLiteral("70"), &win);
        QAction *inMenu = menu->addAction(QStringLiteral("61"));
        auto *dbc = new DBComboBox(&win);
        dbc->setItems({QStringLiteral("25"), QStringLiteral("26")},
                      {QStringLiteral("T"), QStringLiteral("P")});
        auto *lk = new DBLookupCombo(&win);
        lk->setEmptyText(QStringLiteral("76"));
        auto *child = new QDialog(&win);
        child->setWindowTitle(QStringLiteral("51"));
        auto *childLabel = new QLabel(QStringLiteral("51"), child);
        // The check box, the menu and the dialog are not in the layout. They are reached only as
        // children of win or of the group box.
        for (QWidget *w : std::initializer_list<QWidget *>{key, lower, plain, unknown, empty, button, group,
                                                           tabs, combo, table, tree, bar, dbc, lk})
            lay->addWidget(w);

        // One call translates the whole tree under win.
        traduce(&win);

        QCOMPARE(win.windowTitle(), QStringLiteral("Nombre"));
        QCOMPARE(key->text(), QStringLiteral("Nombre"));
        // "abc" has no entry of its own and picks up the "ABC" text.
        QCOMPARE(lower->text(), QStringLiteral("Texto ABC")); // keys ignore letter case
        QCOMPARE(plain->text(), QStringLiteral("Conectando ...."));
        // "999" is shaped like a key but has no entry, so the text is left alone.
        QCOMPARE(unknown->text(), QStringLiteral("999"));
        // Key "60" has an empty translation, so the key text is kept rather than blanked.
        QCOMPARE(empty->text(), QStringLiteral("60"));
        QCOMPARE(button->text(), QStringLiteral("Correo"));
        QCOMPARE(button->toolTip(), QStringLiteral("Descripción"));
        QCOMPARE(group->title(), QStringLiteral("Nombre"));
        QCOMPARE(check->text(), QStringLiteral("Descripción"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Correo"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Otros"));
        QCOMPARE(combo->itemText(0), QStringLiteral("Todas"));
        QCOMPARE(combo->itemText(2), QStringLiteral("libre"));
        // The current index was 2 before traduce and is 0 afterwards.
        QCOMPARE(combo->currentIndex(), 0); // the first item is selected afterwards
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Nombre"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Importe"));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Correo"));
        QCOMPARE(bar->windowTitle(), QStringLiteral("Correo"));
        QCOMPARE(act->text(), QStringLiteral("Nombre"));
        QCOMPARE(act->toolTip(), QStringLiteral("Descripción"));
        QCOMPARE(act->statusTip(), QStringLiteral("Texto ABC"));
        QCOMPARE(menu->title(), QStringLiteral("Descripción"));
        QCOMPARE(inMenu->text(), QStringLiteral("Correo"));
        // Bound combos: texts translated, stored values not, no selection forced.
        QCOMPARE(dbc->itemText(1), QStringLiteral("Pendientes"));
        QCOMPARE(dbc->itemValue(1), QStringLiteral("P"));
        // Unlike the plain combo above, the bound combo keeps index -1, so translating cannot
        // write a value into a record.
        QCOMPARE(dbc->currentIndex(), -1);
        QCOMPARE(lk->emptyText(), QStringLiteral("(ninguno)"));
        // The lookup's first item shows the translated empty text.
        QCOMPARE(lk->itemText(0), QStringLiteral("(ninguno)"));
        // A window of its own: only its title.
        QCOMPARE(child->windowTitle(), QStringLiteral("Nombre"));
        // The dialog has its own window. Its title is translated but its label is not, so the walk
        // does not descend into separate windows.
        QCOMPARE(childLabel->text(), QStringLiteral("51"));
    }

    // ---------------------------------------------------------------- message boxes

    void messageBoxesAnswerAsPressed()
    {
        TextTable::instance().insert(QStringLiteral("906"), QStringLiteral("Confirmar"));
        TextTable::instance().insert(QStringLiteral("907"), QStringLiteral("Pregunta"));
        TextTable::instance().insert(QStringLiteral("909"), QStringLiteral("Error"));
        // Installs the Qt sink globally, so Confirm, Question and mensaje show real message boxes.
        // It is removed again at the end of the test.
        MensajesQt sink;
        setMessageSink(&sink);

        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The handler is queued before Confirm, because Confirm blocks until the box is answered.
        onModal([&](QWidget *w) {
            caption = w->windowTitle();
            icon = qobject_cast<QMessageBox *>(w)->icon();
            clickButton(w, QMessageBox::No);
        });
        // No answers false. The caption comes from key 906 and the icon is a question.
        QCOMPARE(Confirm(QStringLiteral("¿Borrar?")), false);
        QCOMPARE(caption, QStringLiteral("Confirmar"));
        QCOMPARE(icon, QMessageBox::Question);

        onModal([](QWidget *w) { clickButton(w, QMessageBox::Yes); });
        QCOMPARE(Confirm(QStringLiteral("¿Borrar?")), true);

        onModal([&](QWidget *w) {
            caption = w->windowTitle();
            // Escape on the question box counts as Cancel.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(Question(QStringLiteral("¿Guardar?")), Answer::Cancel);
        QCOMPARE(caption, QStringLiteral("Pregunta"));
        onModal([](QWidget *w) { clickButton(w, QMessageBox::No); });
        // Question has three answers. This No is told apart from the Cancel above.
        QCOMPARE(Question(QStringLiteral("¿Guardar?")), Answer::No);

        QString text;
        // mensaje shows key 909 as the caption with a critical icon, and the text appears exactly
        // as given.
        onModal([&](QWidget *w) {
            caption = w->windowTitle();
            text = qobject_cast<QMessageBox *>(w)->text();
            icon = qobject_cast<QMessageBox *>(w)->icon();
            clickButton(w, QMessageBox::Ok);
        });
        mensaje(QStringLiteral("<b>no</b> es HTML"));
        QCOMPARE(caption, QStringLiteral("Error"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(text, QStringLiteral("<b>no</b> es HTML"));

        // Progress goes wherever the main window said.
        QList<QPair<int, int>> seen;
        // Progress reaches the handler the sink was given, as (position, maximum) pairs.
        sink.setProgressHandler([&](int p, int m) { seen << qMakePair(p, m); });
        messageSink()->progress(3, 10);
        QCOMPARE(seen, (QList<QPair<int, int>>{{3, 10}}));
        setMessageSink(nullptr);
    }

    void errorWindowIsKeptWithItsDetailsChoice()
    {
        TextTable::instance().insert(QStringLiteral("94"), QStringLiteral("Detalles"));
        TextTable::instance().insert(QStringLiteral("95"), QStringLiteral("Error de base de datos"));
        MensajesQt sink;
        setMessageSink(&sink);

        QPointer<QWidget> first;
        QString caption, button;
        int height = 0;
        bool memo = true;
        // First showing of the error window. The handler reads its folded state, unfolds the
        // details and closes with OK.
        onModal([&](QWidget *w) {
            first = w;
            auto *e = qobject_cast<TFError *>(w);
            caption = e->windowTitle();
            button = e->btDetalles->text();
            height = e->height();
            memo = e->detallesVisibles();
            QTest::mouseClick(e->btDetalles, Qt::LeftButton); // unfold
            QTest::mouseClick(e->btOk, Qt::LeftButton);
        });
        // The details contain a carriage return. The memo is expected to show each part on its own
        // line: "-803" then "violation".
        MostrarError(QStringLiteral("No se pudo guardar"), QStringLiteral("-803\rviolation"));
        QCOMPARE(caption, QStringLiteral("Error de base de datos"));
        QCOMPARE(button, QStringLiteral("Detalles >>"));
        // Folded, the window is 152 pixels high with the details hidden and the button reading
        // "Detalles >>".
        QCOMPARE(height, 152);
        QVERIFY(!memo);
        // The sink still holds the error window after it closed, which is why its memo can be read
        // here.
        QCOMPARE(sink.errorWindow()->Memo->toPlainText(), QStringLiteral("-803\nviolation")); // one line each

        QPointer<QWidget> second;
        // Second showing. The handler checks the new message, folds again and expects the folded
        // height and button text back.
        onModal([&](QWidget *w) {
            second = w;
            auto *e = qobject_cast<TFError *>(w);
            button = e->btDetalles->text();
            height = e->height();
            memo = e->detallesVisibles();
            QCOMPARE(e->lbMensaje->text(), QStringLiteral("Otra"));
            QTest::mouseClick(e->btDetalles, Qt::LeftButton); // fold again
            QCOMPARE(e->height(), 152);
            QCOMPARE(e->btDetalles->text(), QStringLiteral("Detalles >>"));
            QTest::mouseClick(e->btOk, Qt::LeftButton);
        });
        MostrarError(QStringLiteral("Otra"), QStringLiteral("detalle"));
        QVERIFY(first);
        // Both showings used the same widget instance.
        QCOMPARE(second.data(), first.data()); // one window for the run
        QVERIFY(memo);                         // opened as the user left it
        // The second showing opens unfolded, 300 high with "<< Detalles", because the first one
        // was left unfolded.
        QCOMPARE(height, 300);
        QCOMPARE(button, QStringLiteral("<< Detalles"));
        setMessageSink(nullptr);
    }

    // ---------------------------------------------------------------- busy indicator

    void busyIndicatorRunsOnceAndIsDestroyed()
    {
        QWidget owner;
        owner.setGeometry(100, 100, 400, 300);
        owner.show();
        // The busy window is sized, made to stay on top, made partly transparent and centred over
        // owner.
        BusyBegin(QStringLiteral("Calculando"), &owner);
        QPointer<QWidget> w = busyWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Calculando"));
        QCOMPARE(w->size(), QSize(255, 16));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // An opacity of 224/255 allows for the small rounding of a stored window opacity.
        QVERIFY(qAbs(w->windowOpacity() - 224 / 255.0) < 0.01);
        // Centred over the owner.
        QCOMPARE(w->geometry().center().x() / 2, owner.frameGeometry().center().x() / 2);

        // While one busy window runs, a second BusyBegin keeps the same window and its title.
        BusyBegin(QStringLiteral("Otro"), nullptr); // ignored while one runs
        QCOMPARE(busyWindow(), w.data());
        QCOMPARE(w->windowTitle(), QStringLiteral("Calculando"));
        BusyStep();

        // BusyEnd reports whether a busy window was running: true here, false on the call after
        // it.
        QVERIFY(BusyEnd(true));
        QVERIFY(!busyWindow());
        QVERIFY(!BusyEnd(false)); // none runs any more
        // The window is destroyed later rather than at once. The test waits up to 3 seconds for
        // the QPointer to clear.
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 3000);

        // Begin and end at once, through the message interface.
        MensajesQt sink;
        setMessageSink(&sink);
        ::BusyBegin(QStringLiteral("Enviando"));
        QPointer<QWidget> w2 = busyWindow();
        QVERIFY(w2);
        QVERIFY(::BusyEnd());
        QTRY_VERIFY_WITH_TIMEOUT(w2.isNull(), 3000);
        setMessageSink(nullptr);
    }

    // ---------------------------------------------------------------- record window

    void recordWindowButtonsFollowTheState()
    {
        abreDatos();
        // Starts a new patient row, so the dataset is inserting when it is bound.
        nuevoCli();
        TMyForm f;
        // Binding makes the button bar follow the dataset's state. Store and cancel show while
        // editing or inserting, close and new show while browsing.
        f.setActiveSource(cli());
        // A row being inserted: store and cancel.
        QVERIFY(!f.btOk->isHidden());
        QVERIFY(!f.btNo->isHidden());
        QVERIFY(f.btFin->isHidden());
        QVERIFY(f.btNuevo->isHidden());

        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("RUIZ"));
        // Clicking store with a surname set stores the row and turns the bar to its browse
        // buttons.
        QTest::mouseClick(f.btOk, Qt::LeftButton); // the base store
        QCOMPARE(cli()->state(), DsState::Browse);
        QVERIFY(f.btOk->isHidden());
        QVERIFY(f.btNo->isHidden());
        QVERIFY(!f.btFin->isHidden());
        QVERIFY(!f.btNuevo->isHidden());

        f.setMostrarNuevo(false);
        QVERIFY(f.btNuevo->isHidden());
        // Without close, store and cancel remain visible even while browsing.
        f.setMostrarFin(false); // without close, store and cancel stay
        QVERIFY(!f.btOk->isHidden());
        QVERIFY(f.btFin->isHidden());
        f.setMostrarFin(true);
        // Editing hides close even though close is allowed again. Cancelling the edit brings it
        // back.
        QVERIFY(cli()->edit());
        QVERIFY(f.btFin->isHidden());
        QVERIFY(!f.btOk->isHidden());
        cli()->cancel();
        QVERIFY(!f.btFin->isHidden());
    }

    // The record-navigation keys the main window lists work in a record window: Ctrl+I and
    // Ctrl+A move the window's dataset to its first and prior record, storing a pending edit
    // first; in an edit the same keys keep their editing meaning (select all).
    void recordWindowNavigationKeys()
    {
        abreDatos();
        // Stores three patients, UNO, DOS and TRES, then reopens ordered by ID and goes to the
        // last row.
        for (const char *ape : {"UNO", "DOS", "TRES"}) {
            nuevoCli();
            cli()->field(QStringLiteral("APE")).setText(QLatin1String(ape));
            QVERIFY(cli()->post());
        }
        cli()->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE SEGURO = 0 ORDER BY ID"));
        cli()->last();
        TMyForm f;
        auto *page = new QWidget;
        auto *ape = new DBEdit(cli(), QStringLiteral("APE"), page);
        auto *boton = new QPushButton(QStringLiteral("x"), page);
        auto *lay = new QVBoxLayout(page);
        lay->addWidget(ape);
        lay->addWidget(boton);
        // Controls go on a page of the window's tab control, so the window's keys reach them.
        f.PageControl1->addTab(page, QStringLiteral("163"));
        f.setActiveSource(cli());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        // Typing into the bound edit changes TRES to "tres bis" and leaves the edit pending.
        teclea(ape, QStringLiteral("tres bis"));
        // Inside the edit, Ctrl+A selects all and does not move to the prior record.
        QTest::keyClick(ape, Qt::Key_A, Qt::ControlModifier); // select all, not the prior record
        QCOMPARE(ape->selectedText(), QStringLiteral("tres bis"));
        enfoca(boton);
        // From the button, Ctrl+A moves to the prior record, from row 2 to row 1. The preloaded
        // yes answers any question asked on the way.
        m_sink->confirmAnswers = {true};
        QTest::keyClick(boton, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(cli()->recNo(), 1);
        // Exactly one row in the database holds the pending text, so the move stored the edit
        // first.
        QCOMPARE(m_datos->db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = 'tres bis'"))
                     .toInt(),
                 1);
        QTest::keyClick(boton, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(cli()->recNo(), 0);
        QCOMPARE(ape->text(), QStringLiteral("UNO"));
    }

    void requiredMarksFollowTheMetadata()
    {
        abreDatos();
        nuevoCli();
        // Only APE is made required in the field definitions, and only for this dataset.
        cli()->fieldDef(cli()->fieldIndex(QStringLiteral("APE"))).required = true;
        TMyForm f;
        auto *page = new QWidget;
        f.PageControl1->addTab(page, QStringLiteral("163"));
        // Makes a label named after a field. A tag of 1 marks it as a label that should show the
        // field's required mark.
        auto mk = [page](const char *name, int tag, const char *text) {
            auto *l = new QLabel(QLatin1String(text), page);
            l->setObjectName(QLatin1String(name));
            if (tag) l->setProperty("tag", tag);
            return l;
        };
        QLabel *ape = mk("APE", 1, "?"), *nom = mk("NOM", 1, "?"), *free = mk("APE2", 0, "51");
        f.setActiveSource(cli());
        f.show();
        // Once shown, the required APE gets "*", the tagged but optional NOM is blanked, and the
        // untagged label keeps its text.
        QCOMPARE(ape->text(), QStringLiteral("*"));
        QCOMPARE(nom->text(), QString());
        QCOMPARE(free->text(), QStringLiteral("51"));
        cli()->cancel();
    }

    void closingAsksAboutPendingChanges()
    {
        abreDatos();
        nuevoCli();
        {
            TMyForm f;
            f.setObjectName(QStringLiteral("FClientes"));
            f.setActiveSource(cli());
            f.show();
            // Yes, but the store is refused (no surname): the window stays open.
            m_sink->confirmAnswers = {true};
            f.reject();
            QVERIFY(f.isVisible());
            QCOMPARE(m_sink->shown.front().kind, QStringLiteral("confirm"));
            // The first message was the confirm question with the text of key 146.
            QCOMPARE(m_sink->shown.front().text, buscaTraduccion(QStringLiteral("146")));
            // No: the row is dropped and the window closes.
            m_sink->confirmAnswers = {false};
            // Answering no drops the new row and closes with the Rejected result, leaving the
            // dataset browsing.
            f.reject();
            QVERIFY(!f.isVisible());
            QCOMPARE(f.result(), int(QDialog::Rejected));
            QCOMPARE(cli()->state(), DsState::Browse);
        }
        // Cancel on a new row closes with the refuse result after the window's own cancel,
        // without a question.
        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("GIL"));
        FichaPrueba f;
        f.setActiveSource(cli());
        // The edit has no parent. Adding it as a tab makes the tab control its parent.
        auto *dto = new DBEdit(cli(), QStringLiteral("DESCUENTO"));
        f.PageControl1->addTab(dto, QStringLiteral("163"));
        f.show();
        // Letters typed in a number field do not hold the cancel back.
        teclea(dto, QStringLiteral("mucho"));
        m_sink->clear();
        // Cancel on a new row closes at once without a question. It runs FichaPrueba's override
        // exactly once, and the sink records no message.
        QTest::mouseClick(f.btNo, Qt::LeftButton);
        QCOMPARE(f.cancelados, 1);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(m_sink->shown.empty());
    }

    void placementIsKeptPerUser()
    {
        abreDatos();
        {
            TMyForm f;
            f.setObjectName(QStringLiteral("FPrueba"));
            f.show();
            // Size and position are set after show, and close records them under the window's
            // object name and the current user.
            f.resize(500, 380);
            f.move(30, 40);
            f.close();
        }
        // At least four placement rows for this window and user must exist in FORMS after the
        // close.
        QVERIFY(m_datos->db()
                    .scalar(QStringLiteral(
                                "SELECT COUNT(*) FROM FORMS WHERE SECCION = 'FPrueba' AND USUARIO = ?"),
                            {m_datos->usuarioActual()})
                    .toInt() >= 4);
        // A new window with the same object name takes the stored size and position when shown.
        TMyForm g;
        g.setObjectName(QStringLiteral("FPrueba"));
        g.show();
        QCOMPARE(g.size(), QSize(500, 380));
        QCOMPARE(g.pos(), QPoint(30, 40));
        g.close();
    }

    // ---------------------------------------------------------------- date dialog

    void dateRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // 13 March 2024 is a Wednesday. keep is the value from and to hold before ponFechas runs,
        // so it shows where a kind leaves them untouched.
        const QDate wed(2024, 3, 13), keep(2000, 1, 1);
        QTest::newRow("today") << 1 << wed << wed << wed;
        // Weeks run from Monday to Sunday. The Wednesday gives 11 to 17 March, and Sunday 17 stays
        // in that same week.
        QTest::newRow("week") << 2 << wed << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("week on sunday")
            << 2 << QDate(2024, 3, 17) << QDate(2024, 3, 11) << QDate(2024, 3, 17);
        QTest::newRow("month") << 3 << wed << QDate(2024, 3, 1) << QDate(2024, 3, 31);
        // The month before March 2024 ends on 29 February, since 2024 is a leap year.
        QTest::newRow("previous month, leap") << 4 << wed << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // In January the previous month is December of the year before.
        QTest::newRow("previous month in january")
            << 4 << QDate(2024, 1, 5) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
        QTest::newRow("year") << 5 << wed << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // Kind 6 (as typed) and kind 0 (none) both leave the dates as they were.
        QTest::newRow("as typed") << 6 << wed << keep << keep;
        QTest::newRow("none") << 0 << wed << keep << keep;
    }
    void dateRanges()
    {
        QFETCH(int, kind);
        QFETCH(QDate, today);
        QDate from(2000, 1, 1), to(2000, 1, 1);
        // ponFechas writes the range for kind into from and to by reference, working from the
        // given today.
        ponFechas(kind, from, to, today);
        QTEST(from, "from");
        QTEST(to, "to");
    }

    void dateDialogPresets()
    {
        TextTable::instance().insert(QStringLiteral("218"), QStringLiteral("Hoy"));
        TextTable::instance().insert(QStringLiteral("387"), QStringLiteral("Fechas"));
        TFFechas f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Fechas"));
        // A new dialog starts on preset 1, today's date on both ends, and the first of three
        // entries in cbActivos.
        QCOMPARE(f.preset(), 1);
        QCOMPARE(f.cbFechas->currentText(), QStringLiteral("Hoy"));
        QCOMPARE(f.desde(), QDate::currentDate());
        QCOMPARE(f.hasta(), QDate::currentDate());
        QCOMPARE(f.cbActivos->count(), 3);
        QCOMPARE(f.activos(), 0);
        f.show();
        QCOMPARE(f.preset(), 1); // showing does not reset the preset
        // Entry 0 disables both date edits.
        f.cbFechas->setCurrentIndex(0);
        QVERIFY(!f.FDesdeV->isEnabled());
        QVERIFY(!f.FHastaV->isEnabled());
        // Entry 5 gives the same year range as kind 5 in dateRanges, starting on 1 January of the
        // current year.
        f.cbFechas->setCurrentIndex(5);
        QCOMPARE(f.desde(), QDate(QDate::currentDate().year(), 1, 1));
        f.FDesdeV->setDate(QDate(2020, 2, 2));
        f.FHastaV->setDate(QDate(2020, 3, 3));
        // Entry 6 re-enables the date edits and keeps the dates typed while entry 5 was chosen.
        f.cbFechas->setCurrentIndex(6);
        QVERIFY(f.FDesdeV->isEnabled());
        QCOMPARE(f.desde(), QDate(2020, 2, 2));
        QCOMPARE(f.hasta(), QDate(2020, 3, 3));
        f.reject();
    }

    // ---------------------------------------------------------------- data-bound controls

    void editStoresThroughTheSetTextRule()
    {
        abreDatos();
        nuevoCli();
        QWidget win;
        auto *lay = new QVBoxLayout(&win);
        auto *hist = new DBEdit(cli(), QStringLiteral("HISTORIA"), &win);
        auto *dto = new DBEdit(cli(), QStringLiteral("DESCUENTO"), &win);
        auto *cp = new DBEdit(cli(), QStringLiteral("CDPOSTAL"), &win);
        lay->addWidget(hist);
        lay->addWidget(dto);
        lay->addWidget(cp);
        win.show();
        // The postal code edit is limited to 10 characters.
        QCOMPARE(cp->maxLength(), 10);

        // Return stores the text through the field's set-text rule, which turns "123" into
        // "0000123". The edit then shows the stored form.
        teclea(hist, QStringLiteral("123"));
        QTest::keyClick(hist, Qt::Key_Return);
        QCOMPARE(cli()->field(QStringLiteral("HISTORIA")).asString(), QStringLiteral("0000123"));
        QCOMPARE(hist->text(), QStringLiteral("0000123"));

        // Letters in a number: a message naming the text, the text stays, the value does not change.
        TextTable::instance().insert(QStringLiteral("5601"),
                                     QStringLiteral("'%1' no es un número válido para %2"));
        m_sink->clear();
        teclea(dto, QStringLiteral("doce"));
        QTest::keyClick(dto, Qt::Key_Return);
        // One message is shown. The typed text stays in the edit, the field stays null and the
        // link stays modified, so the text is not lost.
        QCOMPARE(m_sink->shown.size(), size_t(1));
        QCOMPARE(m_sink->shown.front().kind, QStringLiteral("mensaje"));
        QVERIFY(m_sink->last().contains(QStringLiteral("doce")));
        QCOMPARE(dto->text(), QStringLiteral("doce"));
        QVERIFY(cli()->field(QStringLiteral("DESCUENTO")).isNull());
        QVERIFY(dto->dataLink()->isModified());

        // A percentage: edited as "12,5", shown with its mask once the control is left.
        teclea(dto, QStringLiteral("12,5"));
        enfoca(cp); // leaving the control stores it
        QCOMPARE(cli()->field(QStringLiteral("DESCUENTO")).asFloat(), 12.5);
        QCOMPARE(dto->text(), QStringLiteral("12,5 %"));
        enfoca(dto);
        QCOMPARE(dto->text(), QStringLiteral("12,5"));

        // Text typed and not left yet reaches the record before a store from elsewhere.
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("SANZ"));
        // Typed but not left, the postal code has not reached the field yet. DBLink::updateRecord
        // pushes the pending text of the controls bound to cli, so the following post stores it.
        teclea(cp, QStringLiteral("28001"));
        QVERIFY(cli()->field(QStringLiteral("CDPOSTAL")).isEmpty());
        QVERIFY(DBLink::updateRecord(cli()));
        QCOMPARE(cli()->field(QStringLiteral("CDPOSTAL")).asString(), QStringLiteral("28001"));
        QVERIFY(cli()->post());
        const int id = cli()->field(QStringLiteral("ID")).asInteger();

        // Typing into a stored row puts the dataset into edit; a cancel shows the stored value.
        teclea(hist, QStringLiteral("77"));
        QCOMPARE(cli()->state(), DsState::Edit);
        cli()->cancel();
        QCOMPARE(hist->text(), QStringLiteral("0000123"));
        QVERIFY(!hist->dataLink()->isModified());

        // Another record shows at once.
        nuevoCli();
        QCOMPARE(hist->text(), QString());
        cli()->cancel();
        QVERIFY(buscaCli(id));
        QCOMPARE(hist->text(), QStringLiteral("0000123"));
    }

    void dateEditAllowsEmptyAndRefusesImpossibleDates()
    {
        abreDatos();
        nuevoCli();
        QWidget win;
        auto *lay = new QVBoxLayout(&win);
        auto *alta = new DBDateEdit(cli(), QStringLiteral("FECHAALTA"), &win);
        auto *nac = new DBDateEdit(cli(), QStringLiteral("FECHANAC"), &win);
        auto *other = new DBEdit(cli(), QStringLiteral("NOM"), &win);
        lay->addWidget(alta);
        lay->addWidget(nac);
        lay->addWidget(other);
        win.show();
        // The metadata masks both as dd/mm/yyyy; FECHAALTA starts as today.
        QCOMPARE(alta->format(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(alta->displayText(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(nac->displayText(), QStringLiteral("__/__/____"));

        // Digits fill the mask without separators: "05031980" becomes 05/03/1980, which is 5 March
        // 1980.
        teclea(nac, QStringLiteral("05031980"));
        QTest::keyClick(nac, Qt::Key_Return);
        QCOMPARE(cli()->field(QStringLiteral("FECHANAC")).asDate(), QDate(1980, 3, 5));

        m_sink->clear();
        // 31/02/1980 does not exist. One message is shown, the typed text stays, and the field
        // keeps 5 March 1980.
        teclea(nac, QStringLiteral("31021980"));
        QTest::keyClick(nac, Qt::Key_Return);
        QCOMPARE(m_sink->shown.size(), size_t(1));
        QCOMPARE(nac->displayText(), QStringLiteral("31/02/1980"));
        QCOMPARE(cli()->field(QStringLiteral("FECHANAC")).asDate(), QDate(1980, 3, 5));

        // A cleared date edit stores null.
        teclea(nac, QString()); // cleared: an empty date
        QTest::keyClick(nac, Qt::Key_Return);
        QVERIFY(cli()->field(QStringLiteral("FECHANAC")).isNull());

        // Where an empty date is not allowed, clearing is refused with the required message.
        alta->setAllowEmpty(false);
        m_sink->clear();
        teclea(alta, QString());
        QTest::keyClick(alta, Qt::Key_Return);
        QCOMPARE(m_sink->shown.size(), size_t(1));
        QCOMPARE(cli()->field(QStringLiteral("FECHAALTA")).asDate(), QDate::currentDate());
        nac->setFocus(Qt::MouseFocusReason); // leaving is refused too: the focus comes back
        QCOMPARE(m_sink->shown.size(), size_t(2));
        QTRY_VERIFY(alta->hasFocus());
        // The focus is already back in alta and it is cleared, so plain key clicks type 2 January
        // 2024.
        QTest::keyClicks(alta, QStringLiteral("02012024"));
        QTest::keyClick(alta, Qt::Key_Return);
        QCOMPARE(cli()->field(QStringLiteral("FECHAALTA")).asDate(), QDate(2024, 1, 2));

        // Without a mask a date shows with its time.
        cli()->fieldDef(cli()->fieldIndex(QStringLiteral("FECHANAC"))).displayFormat.clear();
        cli()->field(QStringLiteral("FECHANAC")).setValue(QDate(2001, 7, 9));
        QCOMPARE(nac->displayText(), QStringLiteral("09/07/2001 00:00"));
        teclea(nac, QStringLiteral("100720011530"));
        QTest::keyClick(nac, Qt::Key_Return);
        QCOMPARE(cli()->field(QStringLiteral("FECHANAC")).asDate(), QDate(2001, 7, 10));
        cli()->cancel();
    }

    void choiceControlsStoreTheirValues()
    {
        abreDatos();
        nuevoCli();
        // The lookup list needs an open sector dataset with at least one row for the index checks
        // below.
        Dataset *sector = m_datos->ZSector;
        QVERIFY(sector->isOpen());
        QVERIFY(sector->recordCount() > 0);

        QWidget win;
        auto *lay = new QVBoxLayout(&win);
        auto *activo = new DBCheckBox(cli(), QStringLiteral("ACTIVO"), &win);
        auto *sexo = new DBComboBox(&win);
        sexo->setItems({QStringLiteral("Hombre"), QStringLiteral("Mujer")},
                       {QStringLiteral("H"), QStringLiteral("M")});
        sexo->setDataSource(cli(), QStringLiteral("SEXO"));
        auto *prof = new DBLookupCombo(&win);
        prof->setListSource(sector, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
        prof->setEmptyText(QStringLiteral("76"));
        prof->setDataSource(cli(), QStringLiteral("SECTOR"));
        for (QWidget *w : std::initializer_list<QWidget *>{activo, sexo, prof})
            lay->addWidget(w);
        win.show();

        // A new patient starts active. A click stores 0 in ACTIVO.
        QVERIFY(activo->isChecked()); // new patients are active
        activo->click();
        QCOMPARE(cli()->field(QStringLiteral("ACTIVO")).asInteger(), 0);
        // setValueChecked picks which stored value counts as checked. With "0" the box, now
        // holding 0, shows checked. "1" is then set back.
        activo->setValueChecked(QStringLiteral("0"));
        QVERIFY(activo->isChecked());
        activo->setValueChecked(QStringLiteral("1"));

        // With no value the value combo selects nothing. Emitting activated stands in for a user's
        // choice and stores the matching code, "M".
        QCOMPARE(sexo->currentIndex(), -1);
        emit sexo->activated(1);
        QCOMPARE(cli()->field(QStringLiteral("SEXO")).asString(), QStringLiteral("M"));
        // Setting the field from code selects the item whose code matches, so "H" shows "Hombre".
        cli()->field(QStringLiteral("SEXO")).setText(QStringLiteral("H"));
        QCOMPARE(sexo->currentText(), QStringLiteral("Hombre"));

        // The lookup lists one entry per sector row plus the empty entry at index 0. Entry 2 is
        // therefore sector row 1.
        QCOMPARE(prof->count(), sector->recordCount() + 1);
        QCOMPARE(prof->currentIndex(), 0); // nothing chosen: the empty entry
        prof->setCurrentIndex(2);
        emit prof->activated(2);
        const QVariant key = sector->valueAt(1, sector->fieldIndex(QStringLiteral("ID")));
        QCOMPARE(cli()->field(QStringLiteral("SECTOR")).asInteger(), key.toInt());
        QCOMPARE(prof->currentText(),
                 sector->valueAt(1, sector->fieldIndex(QStringLiteral("DESCRIPCION"))).toString());
        // Choosing the empty entry stores null.
        emit prof->activated(0);
        QVERIFY(cli()->field(QStringLiteral("SECTOR")).isNull());
        cli()->cancel();
    }

    void memoAndRichTextRoundTrip()
    {
        abreDatos();
        nuevoCli();
        QWidget win;
        auto *lay = new QVBoxLayout(&win);
        auto *dom = new DBMemo(cli(), QStringLiteral("DOMICILIO"), &win);
        auto *obs = new DBRichEdit(cli(), QStringLiteral("OBSERVACIONES"), &win);
        auto *other = new DBEdit(cli(), QStringLiteral("NOM"), &win);
        lay->addWidget(dom);
        lay->addWidget(obs);
        lay->addWidget(other);
        win.show();

        enfoca(dom);
        QTest::keyClicks(dom, QStringLiteral("C/ Mayor 1"));
        // The ten typed characters plus 120 more stop at 100 in all, so only 90 of the x's fit.
        QTest::keyClicks(dom, QString(120, QLatin1Char('x'))); // beyond the column's 100
        QCOMPARE(dom->toPlainText().size(), 100);
        // Moving the focus to the rich edit stores the memo into DOMICILIO.
        enfoca(obs);
        QCOMPARE(cli()->field(QStringLiteral("DOMICILIO")).asString().left(10), QStringLiteral("C/ Mayor 1"));

        QTextCursor c = obs->textCursor();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Inserting bold text marks the rich edit modified. Leaving it stores the text and clears
        // the flag.
        c.insertText(QStringLiteral("Alergia"), bold);
        QVERIFY(obs->isModified());
        enfoca(other);
        QVERIFY(!obs->isModified());
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("PAZ"));
        QVERIFY(cli()->post());
        const int id = cli()->field(QStringLiteral("ID")).asInteger();

        // A new row empties the rich edit. Going back to the stored row reloads it.
        nuevoCli();
        QCOMPARE(obs->toPlainText(), QString());
        cli()->cancel();
        QVERIFY(buscaCli(id));
        // The stored value is rich text, and it reloads with the same plain text.
        QVERIFY(Qt::mightBeRichText(cli()->field(QStringLiteral("OBSERVACIONES")).asString()));
        QCOMPARE(obs->toPlainText(), QStringLiteral("Alergia"));
        QTextCursor r(obs->document());
        // charFormat gives the format of the character before the cursor, so the cursor moves past
        // the first letter to read its weight.
        r.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(r.charFormat().fontWeight(), int(QFont::Bold));
    }

    void readOnlyDatasetKeepsControlsReadOnly()
    {
        abreDatos();
        // ZBscServicio is used here as a read-only list, even though the variable is named sector.
        Dataset *sector = m_datos->ZBscServicio; // a read-only list
        QVERIFY(sector->isOpen());
        DBEdit e(sector, QStringLiteral("DESCRIPCION"));
        e.show();
        // A control bound to a read-only dataset becomes read-only.
        QVERIFY(e.isReadOnly());
        DBCheckBox b(sector, QStringLiteral("ACTIVO"));
        const bool before = b.isChecked();
        b.show();
        // A click on the bound check box is refused. The box shows the stored value again and the
        // dataset stays browsing.
        b.click(); // refused: shows the stored value again
        QCOMPARE(b.isChecked(), before);
        QCOMPARE(sector->state(), DsState::Browse);
    }

    // ---------------------------------------------------------------- desktop routines

    void copyShellReplacesWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("a.pdf")),
                      dst = dir.filePath(QStringLiteral("b.pdf"));
        // A QVERIFY inside this lambda returns from the lambda only, but a failed open still fails
        // the test.
        auto write = [](const QString &p, const QByteArray &b) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        auto read = [](const QString &p) {
            QFile f(p);
            // A file that cannot be read gives an empty array, so a missing file compares as
            // empty.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // A 200000-byte file is copied whole.
        write(src, QByteArray(200000, 'x'));
        QVERIFY(CopyShell(src, dst));
        QCOMPARE(read(dst), QByteArray(200000, 'x'));
        write(src, "nuevo");
        QVERIFY(CopyShell(src, dst)); // an existing file is replaced without asking
        QCOMPARE(read(dst), QByteArray("nuevo"));
        // Copying a file onto itself succeeds and leaves its contents as they were.
        QVERIFY(CopyShell(src, src)); // onto itself: nothing to do
        QCOMPARE(read(src), QByteArray("nuevo"));

        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("docs")));
        // A folder as the target gets the source's own file name inside it, here docs/a.pdf.
        QVERIFY(CopyShell(src, dir.filePath(QStringLiteral("docs")))); // into a folder
        QCOMPARE(read(dir.filePath(QStringLiteral("docs/a.pdf"))), QByteArray("nuevo"));

        // A folder in the way cannot become the file.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("d/a.pdf/sub")));
        QVERIFY(!CopyShell(src, dir.filePath(QStringLiteral("d"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("d/a.pdf/sub"))).isDir());
        // A missing source fails and leaves the earlier target unchanged. A target inside folders
        // that do not exist fails too.
        QVERIFY(!CopyShell(dir.filePath(QStringLiteral("nada.pdf")), dst)); // no source
        QCOMPARE(read(dst), QByteArray("nuevo"));
        QVERIFY(!CopyShell(src, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }

    void abrepaginaOpensWithTheDesktop()
    {
        UrlCatcher catcher;
        // Registering handlers for these four schemes sends every open request to catcher instead
        // of the desktop.
        for (const char *s : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(s), &catcher, "open");
        QTemporaryDir dir;
        // An empty text is refused and records nothing.
        QVERIFY(!abrepagina(QString()));
        QVERIFY(abrepagina(QStringLiteral("www.clinica.es")));
        QVERIFY(abrepagina(QStringLiteral("https://example.org/a b")));
        // Text shaped like a mail address becomes a mailto: URL.
        QVERIFY(abrepagina(QStringLiteral("recepcion@clinica.es")));
        // A local folder path becomes a file URL.
        QVERIFY(abrepagina(dir.path()));
        for (const char *s : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(s));
        // Only the four non-empty calls reached the catcher, in call order.
        QCOMPARE(catcher.urls.size(), 4);
        QCOMPARE(catcher.urls[0], QUrl(QStringLiteral("http://www.clinica.es")));
        QCOMPARE(catcher.urls[1].host(), QStringLiteral("example.org"));
        QCOMPARE(catcher.urls[2], QUrl(QStringLiteral("mailto:recepcion@clinica.es")));
        QCOMPARE(catcher.urls[3], QUrl::fromLocalFile(dir.path()));
    }

    // ---------------------------------------------------------------- a look at a record window

    void sampleRecordWindowScreenshot()
    {
        abreDatos();
        auto &tt = TextTable::instance();
        // Inserts every key the sample windows use, so their texts show translated.
        for (auto [k, v] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"2", "Aceptar"},     {"4", "Cancelar"},
                 {"6", "Cerrar"},      {"10", "Nuevo"},
                 {"163", "General"},   {"69", "Observaciones"},
                 {"255", "Apellidos"}, {"51", "Nombre"},
                 {"2000", "Historia"}, {"5066", "Fecha nac."},
                 {"2003", "Activo"},   {"62", "Profesión"},
                 {"76", "(ninguna)"},  {"167", "Descuento"},
                 {"5145", "Sexo"},     {"133", "Datos personales"},
                 {"267", "Paciente"},  {"343", "Sin límite de fechas"},
                 {"218", "Hoy"},       {"387", "Fechas"},
                 {"25", "Todas"},      {"26", "Pendientes"},
                 {"27", "Realizadas"}, {"94", "Detalles"},
                 {"95", "Error"}})
            tt.insert(QLatin1String(k), QString::fromUtf8(v));
        nuevoCli();
        // APE is made required so the sample shows its red mark.
        cli()->fieldDef(cli()->fieldIndex(QStringLiteral("APE"))).required = true;
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("GARCÍA LÓPEZ"));
        cli()->field(QStringLiteral("NOM")).setText(QStringLiteral("ANA"));
        cli()->field(QStringLiteral("DESCUENTO")).setValue(7.5);
        cli()->field(QStringLiteral("FECHANAC")).setValue(QDate(1984, 5, 21));
        cli()
            ->field(QStringLiteral("OBSERVACIONES"))
            .setText(QStringLiteral("<p>Alergia a la <b>penicilina</b>.</p>"));

        TMyForm f;
        f.setObjectName(QStringLiteral("FMuestra"));
        f.setWindowTitle(QStringLiteral("267"));
        auto *page = new QWidget;
        f.PageControl1->addTab(page, QStringLiteral("163"));
        f.PageControl1->addTab(new DBRichEdit(cli(), QStringLiteral("OBSERVACIONES")), QStringLiteral("69"));
        auto *group = new QGroupBox(QStringLiteral("133"), page);
        auto *form = new QFormLayout(group);
        // Adds a form row whose label cell holds the keyed caption and a red mark label. The mark
        // label is named after the field and tagged 1, so the window fills it with "*" when the
        // field is required.
        auto row = [&](const char *key, const char *field, QWidget *w) {
            auto *l = new QLabel(QLatin1String(key));
            auto *mark = new QLabel;
            mark->setObjectName(QLatin1String(field));
            mark->setProperty("tag", 1);
            mark->setStyleSheet(QStringLiteral("color: red"));
            auto *cell = new QWidget;
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(l);
            h->addWidget(mark);
            h->addStretch();
            form->addRow(cell, w);
        };
        row("255", "APE", new DBEdit(cli(), QStringLiteral("APE")));
        row("51", "NOM", new DBEdit(cli(), QStringLiteral("NOM")));
        row("2000", "HISTORIA", new DBEdit(cli(), QStringLiteral("HISTORIA")));
        row("5066", "FECHANAC", new DBDateEdit(cli(), QStringLiteral("FECHANAC")));
        auto *sexo = new DBComboBox;
        sexo->setItems({QStringLiteral("Hombre"), QStringLiteral("Mujer")},
                       {QStringLiteral("H"), QStringLiteral("M")});
        sexo->setDataSource(cli(), QStringLiteral("SEXO"));
        row("5145", "SEXO", sexo);
        auto *prof = new DBLookupCombo;
        prof->setListSource(m_datos->ZSector, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
        prof->setEmptyText(QStringLiteral("76"));
        prof->setDataSource(cli(), QStringLiteral("SECTOR"));
        row("62", "SECTOR", prof);
        row("167", "DESCUENTO", new DBEdit(cli(), QStringLiteral("DESCUENTO")));
        auto *activo = new DBCheckBox(cli(), QStringLiteral("ACTIVO"));
        activo->setText(QStringLiteral("2003"));
        // The check box carries its own text, so its row has no label.
        form->addRow(QString(), activo);
        auto *pl = new QVBoxLayout(page);
        pl->addWidget(group);
        pl->addStretch();
        f.setActiveSource(cli());
        f.resize(520, 420);
        f.show();
        // By the time the window is shown, its title key has been translated.
        QCOMPARE(f.windowTitle(), QStringLiteral("Paciente"));
        QCOMPARE(f.findChild<QLabel *>(QStringLiteral("APE"))->text(), QStringLiteral("*"));
        // The pictures are saved in the current working folder, and the test fails if a save
        // fails.
        QVERIFY(f.grab().save(QDir::current().filePath(QStringLiteral("shell_tmyform.png"))));
        QVERIFY(cli()->post());
        // After the store, the button bar changes its buttons. Processing events lets it lay
        // itself out before the second picture.
        QCoreApplication::processEvents(); // the button bar lays itself out again
        QVERIFY(f.grab().save(QDir::current().filePath(QStringLiteral("shell_tmyform_browse.png"))));

        TFFechas fechas;
        fechas.show();
        QVERIFY(fechas.grab().save(QDir::current().filePath(QStringLiteral("shell_tffechas.png"))));
        // The error window is built directly and unfolded before it is shown, so its picture
        // includes the details.
        TFError error;
        error.lbMensaje->setText(
            QStringLiteral("No se pudo guardar el registro: otro usuario lo ha cambiado."));
        error.Memo->setPlainText(QStringLiteral("10259\nupdate conflicts with concurrent update"));
        error.btDetalles->click();
        error.show();
        QVERIFY(error.grab().save(QDir::current().filePath(QStringLiteral("shell_tferror.png"))));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this file declares Q_OBJECT classes.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
