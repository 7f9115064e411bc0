// The main window on a real database: settings read at creation, the ribbon, open-or-raise of
// child windows, the modal windows, the status line, the access log and life without a
// connection.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "shell/arranque.h"
#include "shell/cinta.h"
#include "shell/config.h"
#include "shell/tfacerca.h"
#include "shell/tfprincipal.h"
#include "shell/tfsplash.h"
#include "testkit.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "agenda/ui/recordatorios.h"
#include <QListWidget>

namespace {
// Returns the picture folder named by QUELMAR_SHOTS, creating it if needed.
QString carpetaCapturas()
{
    const QString d = QStringLiteral(QUELMAR_SHOTS);
    QDir().mkpath(d);
    return d;
}

/// A child window that counts the record-navigation requests sent to it.
class Hija : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE void primerRegistro() { ++primero; }
    // teclado expects one call here per Ctrl+A sent to the main window.
    Q_INVOKABLE void registroAnterior() { ++anterior; }
    int primero = 0, anterior = 0;
};
} // namespace

// One data module serves every test and is opened in initTestCase. After each test, cleanup takes
// back the window factories the tests register and cancels any edit left on ZEmp.
class TestPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ajustesDeEmpresa_data();
    void ajustesDeEmpresa();
    void cinta();
    void mostrarYCerrar();
    void abrirOTraer();
    void ventanasModales();
    void barraDeProgreso();
    void teclado();
    void acercaDe();
    void sinConexion();
    void splash();
    void fallosAlConectar();
    void recordatoriosSinAgenda();

private:
    // Replaces the loaded text table with fixed test texts; fallosAlConectar calls it again after
    // wiping them.
    static void textosDePrueba();
    // Counts the current user's access-log rows for one operation and description.
    int filasLopd(const QString &operacion, const QString &descripcion);

    QTemporaryDir m_dir;
    std::unique_ptr<TDatos> m_datos;
};

// setConfiguracion makes this the configuration that mostrarYCerrar and fallosAlConectar later
// read through configuracion(). textosDePrueba then replaces whatever table the module loaded.
void TestPrincipal::initTestCase()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Data")));
    makeTestDatabase(m_dir, QStringLiteral("Data/Datos25.fdb"));
    Configuracion c = leeConfiguracion(m_dir.path());
    setConfiguracion(c);
    m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
    m_datos->abrir(c.conexion());
    QVERIFY(m_datos->conectado());
    textosDePrueba();
}

void TestPrincipal::textosDePrueba()
{
    // A few texts of our own, so a translated caption is told apart from its key.
    TextTable &t = TextTable::instance();
    // Cleared first, so only the keys below translate; each key k maps to "T" + k, e.g. "310"
    // gives "T310". A caption still reading "310" has not been translated, which is what cinta
    // expects before the window is shown.
    t.clear();
    for (const char *k : {"1",   "310", "252",  "2024", "568", "286", "553", "248", "309", "136", "100",
                          "289", "182", "2002", "41",   "40",  "437", "435", "143", "552", "267", "268",
                          "14",  "2",   "300",  "312",  "241", "607", "609", "608", "633"})
        t.insert(QLatin1String(k), QStringLiteral("T%1").arg(QLatin1String(k)));
}

// An empty factory is registered for each class a test gives a window, so the next test starts
// with those actions disabled, as cinta and sinConexion expect. The settings test leaves ZEmp in
// edit, hence the cancel.
void TestPrincipal::cleanup()
{
    for (const char *c : {"TFBscClientes", "TFTesoreria", "TFCfg", "TFEdicionGlobal"})
        registraVentana(QLatin1String(c), FabricaVentana());
    if (m_datos->ZEmp->isEditing()) m_datos->ZEmp->cancel();
}

int TestPrincipal::filasLopd(const QString &operacion, const QString &descripcion)
{
    // Rows are matched on ID 0 and destination text 1. Tests compare counts before and after, so
    // rows left by earlier tests do not matter.
    return m_datos->db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM LOPD WHERE ID = 0 AND OPERACION = ? AND DESTINO = ? "
                               "AND DESCRIPCION = ? AND USR = ?"),
                {operacion, buscaTraduccion(1), descripcion, m_datos->usuarioActual()})
        .toInt();
}

// The code width follows DIGITOS, with 0 or no value giving 5. The price factor is ten to the
// power DECIMALES_B: 2 gives 100 and 4 gives 10000, while 0 or no value gives 1000 and 7 gives
// 100000.
void TestPrincipal::ajustesDeEmpresa_data()
{
    QTest::addColumn<QVariant>("digitos");
    QTest::addColumn<QVariant>("decimales");
    QTest::addColumn<int>("anchoCodigo");
    QTest::addColumn<int>("factor");
    QTest::newRow("0 digits, 2 decimals") << QVariant(0) << QVariant(2) << 5 << 100;
    QTest::newRow("empty") << QVariant() << QVariant() << 5 << 1000;
    QTest::newRow("7 and 7") << QVariant(7) << QVariant(7) << 7 << 100000;
    QTest::newRow("3 and 0") << QVariant(3) << QVariant(0) << 3 << 1000;
    QTest::newRow("6 and 1") << QVariant(6) << QVariant(1) << 6 << 10;
    QTest::newRow("4 and 4") << QVariant(4) << QVariant(4) << 4 << 10000;
}

// The row is changed directly and ZEmp refreshed, and the settings are read only after a main
// window is built. The last row's values stay in EMPRESA for the tests that follow.
void TestPrincipal::ajustesDeEmpresa()
{
    QFETCH(QVariant, digitos);
    QFETCH(QVariant, decimales);
    QFETCH(int, anchoCodigo);
    QFETCH(int, factor);
    // Changed behind the program's back: only the main window's creation picks it up.
    m_datos->db().exec(QStringLiteral("UPDATE EMPRESA SET DIGITOS = ?, DECIMALES_B = ?"),
                       {digitos, decimales});
    m_datos->ZEmp->refresh();
    TFPrincipal w;
    QCOMPARE(m_datos->digitos(), anchoCodigo);
    QCOMPARE(m_datos->factorPrecio(), factor);
}

// Checks the ribbon on a window never shown, so captions are still raw keys such as "310" and
// "100".
void TestPrincipal::cinta()
{
    TFPrincipal w;
    // Groups in the order of their index, each with its buttons.
    const QList<QPair<QString, QStringList>> esperado = {
        {QStringLiteral("252"), {QStringLiteral("alCfg")}},
        {QStringLiteral("2024"),
         {QStringLiteral("alClientes"), QStringLiteral("alProductos"), QStringLiteral("alAgenda"),
          QStringLiteral("alSeguro")}},
        {QStringLiteral("568"),
         {QStringLiteral("alPresupuesto"), QStringLiteral("alFactura"), QStringLiteral("alRemesa")}},
        {QStringLiteral("286"), {QStringLiteral("alProveedor"), QStringLiteral("alGastos")}},
        {QStringLiteral("553"), {QStringLiteral("alTesoreria")}},
        {QStringLiteral("248"), {QStringLiteral("alOtros"), QStringLiteral("alSeguimiento")}},
        {QStringLiteral("309"), {QStringLiteral("alAcercaDe")}},
    };
    QWidget *pagina = w.Cinta->widget(0);
    QList<QWidget *> grupos;
    // Groups are the page's layout widgets flagged grupoCinta, taken in layout order.
    for (int i = 0; i < pagina->layout()->count(); ++i)
        if (QWidget *g = pagina->layout()->itemAt(i)->widget(); g && g->property("grupoCinta").toBool())
            grupos << g;
    QCOMPARE(grupos.size(), esperado.size());
    for (int i = 0; i < grupos.size(); ++i) {
        // A group's title label is named "lb" plus the group's name, and each button "bt" plus its
        // action's name, so mid(2) turns "btalCfg" into "alCfg".
        const QLabel *titulo = grupos[i]->findChild<QLabel *>(QStringLiteral("lb") + grupos[i]->objectName());
        QVERIFY(titulo);
        QCOMPARE(titulo->text(), esperado[i].first);
        QStringList acciones;
        for (QToolButton *b : grupos[i]->findChildren<QToolButton *>())
            acciones << b->objectName().mid(2);
        QCOMPARE(acciones, esperado[i].second);
    }
    QCOMPARE(w.Cinta->tabText(0), QStringLiteral("310"));
    QCOMPARE(w.alRemesa->toolTip(), QStringLiteral("435"));
    QCOMPARE(w.alClientes->text(), QStringLiteral("100"));
    // The follow-up button exists but is hidden.
    QVERIFY(!w.Cinta->findChild<QToolButton *>(QStringLiteral("btalSeguimiento"))->isVisibleTo(&w));
    QCOMPARE(w.Cinta->findChild<QToolButton *>(QStringLiteral("btalAcercaDe"))->text(), QStringLiteral("14"));

    // No window of a later subsystem exists yet: only the about window can be opened.
    for (QAction *a : w.accionesCinta())
        QCOMPARE(a->isEnabled(), a == w.alAcercaDe);
    // Registering a factory enables the matching action at once, on the window already built.
    registraVentana(QStringLiteral("TFBscClientes"), [](QWidget *) { return new QWidget; });
    QVERIFY(w.alClientes->isEnabled());
    QVERIFY(!w.alProductos->isEnabled());

    // Too narrow for the captions, the ribbon keeps only the pictures; wide enough, both.
    w.resize(700, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.Cinta->compacta());
    w.resize(1500, 800);
    QTRY_VERIFY(!w.Cinta->compacta());
    QCOMPARE(w.Cinta->findChild<QToolButton *>(QStringLiteral("btalCfg"))->toolButtonStyle(),
             Qt::ToolButtonTextUnderIcon);

    // The round application button closes the window.
    w.Cinta->botonAplicacion()->click();
    QVERIFY(!w.isVisible());
}

void TestPrincipal::mostrarYCerrar()
{
    // Counts are taken before the window opens: open entries use texts 241 and 607, close entries
    // 609 and 608. Each is then checked as a rise of exactly one.
    const int abiertas = filasLopd(buscaTraduccion(241), buscaTraduccion(607));
    const int cerradas = filasLopd(buscaTraduccion(609), buscaTraduccion(608));
    {
        TFPrincipal w;
        QSignalSpy mostrada(&w, &TFPrincipal::mostrada);
        w.resize(1280, 800);
        w.show();
        // Waits up to five seconds for mostrada before the log and captions are checked.
        QVERIFY(mostrada.wait(5000));
        QCOMPARE(filasLopd(buscaTraduccion(241), buscaTraduccion(607)), abiertas + 1);
        const QString empresa = m_datos->ZEmp->field(QStringLiteral("NOMBRE")).asString();
        QVERIFY(!empresa.isEmpty());
        // The title is text 1, " - ", then the clinic name from EMPRESA, and the ribbon title
        // repeats it.
        QCOMPARE(w.windowTitle(), QStringLiteral("T1 - ") + empresa);
        QCOMPARE(w.Cinta->titulo(), w.windowTitle());
        QCOMPARE(w.panel1->text(), m_datos->db().location().display());
        // The report folder is the data folder plus "Data/Reports/".
        QCOMPARE(w.panel4->text(), configuracion().carpetaDatos + QStringLiteral("Data/Reports/"));
        QCOMPARE(w.panel1->width(), 350);
        QCOMPARE(w.panel2->width(), 100);
        QCOMPARE(w.panel3->width(), 130);
        QVERIFY(w.grab().save(carpetaCapturas() + QStringLiteral("/principal_en_proceso.png")));
        // Translated on show: every caption comes from the text table.
        QCOMPARE(w.Cinta->tabText(0), QStringLiteral("T310"));
        QCOMPARE(w.alClientes->text(), QStringLiteral("T100"));
        QCOMPARE(w.alRemesa->toolTip(), QStringLiteral("T435"));
        QCOMPARE(w.Cinta->findChild<QLabel *>(QStringLiteral("lbtbPacientes"))->text(),
                 QStringLiteral("T2024"));
        QCOMPARE(w.Cinta->findChild<QToolButton *>(QStringLiteral("btalAcercaDe"))->text(),
                 QStringLiteral("T14"));
        QCOMPARE(w.Cinta->findChild<QToolButton *>(QStringLiteral("btalClientes"))->text(),
                 QStringLiteral("T100"));
        w.close();
        QCOMPARE(filasLopd(buscaTraduccion(609), buscaTraduccion(608)), cerradas + 1);
    }
    // A window never shown leaves no access-log entries.
    {
        // Built and closed without being shown, so both counts must stay where the first window
        // left them.
        TFPrincipal w;
        w.close();
    }
    QCOMPARE(filasLopd(buscaTraduccion(241), buscaTraduccion(607)), abiertas + 1);
    QCOMPARE(filasLopd(buscaTraduccion(609), buscaTraduccion(608)), cerradas + 1);
}

void TestPrincipal::abrirOTraer()
{
    // Counts factory calls, so two triggers must create only once.
    int creadas = 0;
    registraVentana(QStringLiteral("TFBscClientes"), [&creadas](QWidget *) {
        ++creadas;
        return new Hija;
    });
    TFPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.alClientes->trigger();
    w.alClientes->trigger();
    QCOMPARE(creadas, 1);
    QCOMPARE(w.MDI->subWindowList().size(), 1);
    QMdiSubWindow *s = w.MDI->subWindowList().first();
    // The child's object name is the class without its leading T, e.g. "FBscClientes".
    QCOMPARE(s->widget()->objectName(), QStringLiteral("FBscClientes"));
    QVERIFY(s->isMaximized());
    QCOMPARE(w.hija(QStringLiteral("TFBscClientes")), s->widget());

    // A second child, then the first one minimised: the action restores and activates it.
    QWidget *otra = w.abreHija(QStringLiteral("TFBscOtros"), [](QWidget *) { return new QWidget; });
    QVERIFY(otra);
    QCOMPARE(w.MDI->subWindowList().size(), 2);
    // The first child is made active, then minimised; triggering its action must restore and
    // reactivate it without a new factory call.
    w.MDI->setActiveSubWindow(s);
    s->showMinimized();
    QVERIFY(s->isMinimized());
    w.alClientes->trigger();
    QCOMPARE(creadas, 1);
    QVERIFY(!s->isMinimized());
    QCOMPARE(w.MDI->activeSubWindow(), s);

    // A class without a window opens nothing.
    QVERIFY(!w.abreHija(QStringLiteral("TFBscProductos")));

    // Closing the main window closes its children first.
    QPointer<QWidget> hija = s->widget();
    w.close();
    // Retried, since the child need not be deleted at once.
    QTRY_VERIFY(hija.isNull());
    QVERIFY(w.MDI->subWindowList().isEmpty());
}

void TestPrincipal::ventanasModales()
{
    TFPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Treasury: created for each use and destroyed on return.
    QList<QPointer<QDialog>> tesorerias;
    // Each dialog accepts itself through a zero-delay timer once its exec() loop runs. Two uses
    // give two dialogs, and both QPointers are null after return.
    registraVentana(QStringLiteral("TFTesoreria"), [&tesorerias](QWidget *padre) {
        auto *d = new QDialog(padre);
        QTimer::singleShot(0, d, &QDialog::accept);
        tesorerias << d;
        return d;
    });
    w.alTesoreria->trigger();
    w.alTesoreria->trigger();
    QCOMPARE(tesorerias.size(), 2);
    QVERIFY(tesorerias[0].isNull() && tesorerias[1].isNull());

    // Settings: the settings row is in edit while the window shows; the window is kept.
    int creadas = 0;
    QList<bool> enEdicion;
    registraVentana(QStringLiteral("TFCfg"), [&](QWidget *padre) {
        ++creadas;
        return new QDialog(padre);
    });
    // Scheduled before the trigger so it runs inside the dialog's exec(): it records whether ZEmp
    // is in edit, then accepts the dialog.
    const auto acepta = [&] {
        QTimer::singleShot(0, &w, [&] {
            enEdicion << m_datos->ZEmp->isEditing();
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->accept();
        });
    };
    acepta();
    w.alCfg->trigger();
    // The edit is cancelled between uses. The second true therefore shows the row is put in edit
    // again on each use, while the single factory call shows the window is kept.
    m_datos->ZEmp->cancel();
    acepta();
    w.alCfg->trigger();
    QCOMPARE(creadas, 1);
    QCOMPARE(enEdicion, (QList<bool>{true, true}));
}

// (3, 10) switches panel2 to the bar at 3 of 10, a value of 12 against a maximum of 10 is held at
// 10, and (0, 0) switches the bar away.
void TestPrincipal::barraDeProgreso()
{
    TFPrincipal w;
    w.show();
    barraProgreso(3, 10);
    QCOMPARE(w.panel2->currentWidget(), w.Barra);
    QCOMPARE(w.Barra->maximum(), 10);
    QCOMPARE(w.Barra->value(), 3);
    barraProgreso(12, 10);
    QCOMPARE(w.Barra->value(), 10);
    barraProgreso(0, 0);
    QVERIFY(w.panel2->currentWidget() != w.Barra);
}

// Shortcuts are checked before the window is shown; undo starts disabled.
void TestPrincipal::teclado()
{
    TFPrincipal w;
    QCOMPARE(w.DataSetFirst->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    QCOMPARE(w.DataSetPrior->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(w.EditCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(w.EditCut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(w.EditPaste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QCOMPARE(w.EditUndo->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    QVERIFY(!w.EditUndo->isEnabled());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *h =
        qobject_cast<Hija *>(w.abreHija(QStringLiteral("TFBscClientes"), [](QWidget *) { return new Hija; }));
    QVERIFY(h);
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(h->primero, 1);
    QCOMPARE(h->anterior, 2);
    w.close();
}

// The version must be four dotted numbers starting with QUELMAR_VERSION. The version text is text
// 300, then the number, then the executable's modification date as dd/MM/yyyy.
void TestPrincipal::acercaDe()
{
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                .match(TFAcerca::numeroVersion())
                .hasMatch());
    QVERIFY(TFAcerca::numeroVersion().startsWith(QStringLiteral(QUELMAR_VERSION)));
    const QString fecha = QFileInfo(QCoreApplication::applicationFilePath())
                              .lastModified()
                              .toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(TFAcerca::textoVersion(),
             QStringLiteral("T300 ") + TFAcerca::numeroVersion() + QLatin1Char(' ') + fecha);

    TFPrincipal w;
    w.show();
    // The about window is kept between uses; the global-edit button waits for its window.
    TFAcerca *primera = nullptr;
    // Each check is scheduled before the trigger so it runs inside the about window's exec(). Both
    // turns must see the same instance, and btOk closes it. No test here registers a
    // TFEdicionGlobal window, so the global-edit button stays disabled.
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, &w, [&] {
            auto *a = qobject_cast<TFAcerca *>(QApplication::activeModalWidget());
            QVERIFY(a);
            if (!primera) primera = a;
            QCOMPARE(a, primera);
            QCOMPARE(a->Label1->text(), TFAcerca::textoVersion());
            QCOMPARE(a->btOk->text(), QStringLiteral("T2"));
            QVERIFY(!a->btEdicion->isEnabled());
            a->grab().save(carpetaCapturas() + QStringLiteral("/acerca.png"));
            a->btOk->click();
        });
        w.alAcercaDe->trigger();
    }
    QVERIFY(primera);
}

void TestPrincipal::sinConexion()
{
    // A data module that never connected: the window still opens, says why, and offers
    // nothing that needs data.
    TDatos sinDatos(instalaReglasSubsistemas);
    // Datos() now answers with a module that is not connected, unlike m_datos.
    QVERIFY(!Datos()->conectado());
    registraVentana(QStringLiteral("TFBscClientes"), [](QWidget *) { return new QWidget; });
    TFPrincipal w;
    const QString motivo = QStringLiteral("Cannot open database /nowhere/Data/Datos25.fdb");
    // The reason is set before the window is shown and appears in panel1. Even with a factory for
    // TFBscClientes, only the about action is enabled, and the title is text 1 alone.
    w.setMotivoSinDatos(motivo);
    w.resize(1280, 800);
    QSignalSpy mostrada(&w, &TFPrincipal::mostrada);
    w.show();
    QVERIFY(mostrada.wait(5000));
    QCOMPARE(w.panel1->text(), motivo);
    for (QAction *a : w.accionesCinta())
        QCOMPARE(a->isEnabled(), a == w.alAcercaDe);
    QCOMPARE(w.windowTitle(), QStringLiteral("T1"));
    QVERIFY(w.grab().save(carpetaCapturas() + QStringLiteral("/principal_sin_conexion.png")));
    w.close();
}

void TestPrincipal::splash()
{
    // The splash is expected at 317 by 243 and frameless, starting fully transparent and ending at
    // alpha 255 once terminado fires; up to six seconds are allowed.
    TFSplash s;
    QCOMPARE(s.size(), QSize(317, 243));
    QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(s.alpha(), 0);
    QSignalSpy fin(&s, &TFSplash::terminado);
    QElapsedTimer t;
    t.start();
    s.show();
    QCOMPARE(s.Label1->text(), QStringLiteral("T633"));
    QVERIFY(fin.wait(6000));
    // 51 steps of 5, 50 ms apart: well over two seconds.
    QVERIFY2(t.elapsed() >= 2000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(s.alpha(), 255);
    QVERIFY(!s.fading());
    s.grab().save(carpetaCapturas() + QStringLiteral("/splash.png"));
}

// Both cases report through this sink, whose record is cleared between them.
void TestPrincipal::fallosAlConectar()
{
    ScriptedSink sink;
    // No database where the configuration points: the error names it, the reason comes back.
    {
        QTemporaryDir vacia;
        const Configuracion c = leeConfiguracion(vacia.path());
        TDatos d(instalaReglasSubsistemas);
        // An empty folder's configuration points at a missing Data/Datos25.fdb. Connecting fails,
        // and both the returned reason and the one error shown hold that path.
        const QString motivo = conectaDatos(d, c);
        QVERIFY(!d.conectado());
        const QString ruta = vacia.path() + QStringLiteral("/Data/Datos25.fdb");
        QVERIFY2(motivo.contains(ruta), qPrintable(motivo));
        QCOMPARE(int(sink.shown.size()), 1);
        QCOMPARE(sink.shown[0].kind, QStringLiteral("error"));
        QVERIFY(sink.shown[0].text.contains(ruta));
    }
    // A text table that cannot be read: connected, said once, and every text shows its key.
    sink.clear();
    {
        TDatos d(instalaReglasSubsistemas);
        // With the test database's configuration the connection succeeds, but textos_es.xml cannot
        // be read. One message names it, and buscaTraduccion falls back to the key, so 310 gives
        // "310".
        const QString motivo = conectaDatos(d, configuracion());
        QVERIFY(motivo.isEmpty());
        QVERIFY(d.conectado());
        QCOMPARE(int(sink.shown.size()), 1);
        QVERIFY(sink.shown[0].text.contains(QStringLiteral("textos_es.xml")));
        QCOMPARE(buscaTraduccion(310), QStringLiteral("310"));
    }
    // Connecting replaced the test texts, so they are put back for later tests.
    textosDePrueba();
}

void TestPrincipal::recordatoriosSinAgenda()
{
    // A reminder falls due while the program runs with no agenda open: the reminder window comes
    // up over the main window, and dismissing it clears the reminder.
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(10 * 60);
    m_datos->db().exec(
        QStringLiteral("INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, DESCRIPCION, AVISO, "
                       "AVISAR_CON, AVISAR_UNIDADES, FICHA, FACTURA) VALUES (990001, 1, ?, ?, "
                       "'Revision de la protesis', 1, 15, 0, 0, 0)"),
        {inicio, inicio.addSecs(1800)});
    {
        TFPrincipal w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Started after the window is exposed. The reminder window is then looked for among the
        // main window's children for up to ten seconds.
        vigilaRecordatorios();
        TFRecordatorios *r = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((r = w.findChild<TFRecordatorios *>()) && r->isVisible(), 10000);
        QCOMPARE(r->lista->count(), 1);
        QVERIFY(r->lista->item(0)->text().contains(QStringLiteral("Revision de la protesis")));
        r->btDescartar->click();
        QVERIFY(!r->isVisible());
    }
    // Checked after the main window is gone: dismissing set AVISO to 0. The row is then deleted so
    // the fixed ID 990001 is free for another run.
    QCOMPARE(m_datos->db().scalar(QStringLiteral("SELECT AVISO FROM AGENDA WHERE ID = 990001")).toInt(), 0);
    m_datos->db().exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = 990001"));
}

QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
