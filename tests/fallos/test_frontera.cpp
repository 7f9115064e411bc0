// The failure boundary: whatever a rule, a button or an event handler lets out is shown in the
// error window and the program goes on with the window open and what was typed still there; the
// silent abort shows nothing; an error while another is shown does not stack windows; a failure
// nothing catches leaves a report with its stack in the log and on standard error.
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfbsc_clientes.h"
#include "patients/tfclientes.h"
#include "patients/tferpaciente.h"
#include "shell/dbedit.h"
#include "shell/frontera.h"
#include "shell/informe_error.h"
#include "shell/mensajesqt.h"
#include "shell/registro.h"
#include "shell/tferror.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <thread>

namespace {

[[noreturn]] void lanza(const QString &tipo)
{
    if (tipo == QLatin1String("abort")) abortSilently();
    if (tipo == QLatin1String("clave"))
        throw DbError(-803, QStringLiteral("violation of PRIMARY or UNIQUE KEY"));
    if (tipo == QLatin1String("db")) throw DbError(-104, QStringLiteral("Token unknown - line 1, column 8"));
    if (tipo == QLatin1String("std")) throw std::runtime_error("la regla se ha roto");
    throw 42;
}

/// Shows its errors slowly: while one is on screen the event loop runs on.
struct SinkLento : ScriptedSink
{
    void mostrarError(const QString &h, const QString &d) override
    {
        ScriptedSink::mostrarError(h, d);
        QTest::qWait(60);
    }
};

// The end that nothing catches, run in a child process: a failure two calls deep.
[[gnu::noinline]] void calculaAlgoQueFalla()
{
    throw std::runtime_error("fallo de prueba");
}
[[gnu::noinline]] void preparaElCalculo()
{
    calculaAlgoQueFalla();
    std::puts("not reached");
}

int terminaSinCaptura(const char *log, bool enHilo)
{
    iniciaLog(QString::fromLocal8Bit(log), true);
    instalaManejadorTerminate();
    if (enHilo) {
        std::thread t(&preparaElCalculo);
        t.join();
    } else {
        preparaElCalculo();
    }
    return 0;
}

} // namespace

class TestFrontera : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Dataset *cli() { return fx.datos->ZCli; }
    int cuenta(const QString &ape)
    {
        return fx.datos->db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = ?"), {ape})
            .toInt();
    }
    const ScriptedSink::Shown *error() const
    {
        for (const auto &s : fx.sink->shown)
            if (s.kind == QLatin1String("error")) return &s;
        return nullptr;
    }

private slots:
    void init() { fx.abre(); }
    void cleanup() { fx.cierra(); }

    void excepcionEnElBucle_data();
    void excepcionEnElBucle();
    void errorMientrasSeMuestraOtro();
    void segundoErrorSobreLaVentanaDeError();
    void reglaQueFallaNoSaleDelDataset_data();
    void reglaQueFallaNoSaleDelDataset();
    void reglaQueFallaTrasCadaBoton_data();
    void reglaQueFallaTrasCadaBoton();
    void finSinCapturaDejaInforme_data();
    void finSinCapturaDejaInforme();
};

void TestFrontera::excepcionEnElBucle_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("titular"); // text id of the headline; empty: nothing shown
    QTest::addColumn<QString>("detalle");
    QTest::newRow("abort silencioso") << "abort"
                                      << ""
                                      << "";
    QTest::newRow("clave duplicada") << "clave"
                                     << "97"
                                     << "violation of PRIMARY or UNIQUE KEY";
    QTest::newRow("otro error de la base") << "db"
                                           << "96"
                                           << "Token unknown";
    QTest::newRow("excepcion estandar") << "std"
                                        << "96"
                                        << "la regla se ha roto";
    QTest::newRow("ni siquiera estandar") << "int"
                                          << "96"
                                          << "exception of type";
}

// Thrown from a timer: nothing of ours between the handler and the event loop.
void TestFrontera::excepcionEnElBucle()
{
    QFETCH(QString, tipo);
    QFETCH(QString, titular);
    QFETCH(QString, detalle);
    bool despues = false;
    QTimer::singleShot(0, [tipo] { lanza(tipo); });
    QTimer::singleShot(5, [&despues] { despues = true; });
    QTRY_VERIFY(despues); // the loop went on
    if (titular.isEmpty()) {
        QVERIFY(fx.sink->shown.empty());
        return;
    }
    QCOMPARE(fx.sink->shown.size(), size_t(1));
    QCOMPARE(fx.sink->shown[0].kind, QStringLiteral("error"));
    QCOMPARE(fx.sink->shown[0].text, buscaTraduccion(titular));
    QVERIFY2(fx.sink->shown[0].detail.contains(detalle), qPrintable(fx.sink->shown[0].detail));
}

void TestFrontera::errorMientrasSeMuestraOtro()
{
    SinkLento lento;
    QTimer::singleShot(0, [] { lanza(QStringLiteral("std")); });
    // A failure that comes back while the first is on screen, as a broken repaint would.
    for (int ms : {10, 20, 30})
        QTimer::singleShot(ms, [] { lanza(QStringLiteral("db")); });
    QTest::qWait(150);
    QCOMPARE(lento.shown.size(), size_t(1));
    QCOMPARE(lento.shown[0].detail, QStringLiteral("la regla se ha roto"));
    // Once that window is gone the next error shows again.
    QTimer::singleShot(0, [] { lanza(QStringLiteral("clave")); });
    QTRY_COMPARE(lento.shown.size(), size_t(2));
    QCOMPARE(lento.shown[1].text, buscaTraduccion(97));
    setMessageSink(fx.sink.get());
}

// The real windows: the kept error window is up when a store error of a timer comes.
void TestFrontera::segundoErrorSobreLaVentanaDeError()
{
    MensajesQt *qt = instalaMensajesQt();
    QString segundo;
    QTimer::singleShot(
        50, [] { MostrarError(QStringLiteral("segundo"), QStringLiteral("detalle del segundo")); });
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *caja = qobject_cast<QMessageBox *>(m)) {
            segundo = caja->text();
            caja->accept();
        } else if (m == qt->errorWindow() && !segundo.isEmpty()) {
            qt->errorWindow()->accept();
        }
    });
    vigia.start(10);
    MostrarError(QStringLiteral("primero"), QStringLiteral("detalle del primero"));
    setMessageSink(fx.sink.get());
    QCOMPARE(qt->errorWindow()->lbMensaje->text(), QStringLiteral("primero"));
    QVERIFY2(segundo.contains(QStringLiteral("segundo")) &&
                 segundo.contains(QStringLiteral("detalle del segundo")),
             qPrintable(segundo));
}

void TestFrontera::reglaQueFallaNoSaleDelDataset_data()
{
    QTest::addColumn<QString>("regla");
    QTest::addColumn<QString>("tipo");
    for (const char *regla : {"beforePost", "beforeEdit", "beforeDelete", "beforeInsert", "onNewRecord"})
        for (const char *tipo : {"db", "std", "abort"})
            QTest::addRow("%s, %s", regla, tipo) << regla << tipo;
}

// Any rule that fails (a NEW_ID, a counter, a look-up) ends the operation like a failed store:
// false, the error handler's window (nothing for the silent abort), the record as it was.
void TestFrontera::reglaQueFallaNoSaleDelDataset()
{
    QFETCH(QString, regla);
    QFETCH(QString, tipo);
    nuevoCli();
    cli()->field(QStringLiteral("APE")).setText(QStringLiteral("GUARDADO"));
    QVERIFY(cli()->post());
    const int id = cli()->field(QStringLiteral("ID")).asInteger();
    fx.sink->clear();
    auto falla = [tipo](Dataset &) { lanza(tipo); };
    const bool queda = regla == QLatin1String("onNewRecord") && tipo == QLatin1String("abort");

    bool hecho = true;
    if (regla == QLatin1String("beforePost")) {
        QVERIFY(cli()->edit());
        cli()->field(QStringLiteral("NOM")).setText(QStringLiteral("TECLEADO"));
        cli()->beforePost = falla;
        hecho = cli()->post();
        QCOMPARE(cli()->state(), DsState::Edit);
        QCOMPARE(cli()->field(QStringLiteral("NOM")).asString(), QStringLiteral("TECLEADO"));
    } else if (regla == QLatin1String("beforeEdit")) {
        cli()->beforeEdit = falla;
        hecho = cli()->edit();
        QCOMPARE(cli()->state(), DsState::Browse);
    } else if (regla == QLatin1String("beforeDelete")) {
        cli()->beforeDelete = falla;
        hecho = cli()->remove();
        QCOMPARE(cli()->recordCount(), 1);
    } else {
        (regla == QLatin1String("beforeInsert") ? cli()->beforeInsert : cli()->onNewRecord) = falla;
        hecho = cli()->append();
        // A new record without the values its rule gives it could never be stored: it goes.
        // (A new-record rule that refuses has nothing to refuse: the row stays.)
        QCOMPARE(cli()->state(), queda ? DsState::Insert : DsState::Browse);
        QCOMPARE(cli()->recordCount(), queda ? 2 : 1);
        if (queda) cli()->cancel();
    }
    QCOMPARE(hecho, queda);
    if (tipo == QLatin1String("abort")) {
        QVERIFY(fx.sink->shown.empty());
    } else {
        QVERIFY(error());
        QCOMPARE(error()->text, buscaTraduccion(96));
    }
    QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT NOM FROM CLIENTES WHERE ID = ?"), {id}).isNull(),
             true);
}

void TestFrontera::reglaQueFallaTrasCadaBoton_data()
{
    QTest::addColumn<QString>("ventana");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("ficha: OK, error de la base en la regla") << "ficha"
                                                             << "db";
    QTest::newRow("ficha: OK, otro error en la regla") << "ficha"
                                                       << "std";
    QTest::newRow("lista: modificar, error al leer la ficha") << "lista-modificar"
                                                              << "db";
    QTest::newRow("lista: borrar, error en la regla") << "lista-borrar"
                                                      << "db";
    QTest::newRow("dialogo: aceptar, error de la base en la regla") << "dialogo"
                                                                    << "db";
}

void TestFrontera::reglaQueFallaTrasCadaBoton()
{
    QFETCH(QString, ventana);
    QFETCH(QString, tipo);
    const QString titular = buscaTraduccion(96);
    auto falla = [tipo](Dataset &) { lanza(tipo); };

    if (ventana == QLatin1String("ficha")) {
        nuevoCli();
        TFClientes w;
        w.show();
        manejo::teclea(w.DBApellidos, QStringLiteral("prueba"));
        const auto regla = cli()->beforePost;
        cli()->beforePost = falla;
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QVERIFY(error());
        QCOMPARE(error()->text, titular);
        QVERIFY(w.isVisible());
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(w.DBApellidos->text(), QStringLiteral("PRUEBA"));
        QCOMPARE(cli()->field(QStringLiteral("APE")).asString(), QStringLiteral("PRUEBA"));
        QCOMPARE(cuenta(QStringLiteral("PRUEBA")), 0);
        // The rule mended, the same record stores.
        cli()->beforePost = regla;
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(cli()->state(), DsState::Browse);
        QCOMPARE(cuenta(QStringLiteral("PRUEBA")), 1);
        return;
    }

    if (ventana == QLatin1String("dialogo")) {
        nuevoCli();
        TFERPaciente w;
        w.show();
        manejo::teclea(w.DBApe, QStringLiteral("ruiz"));
        cli()->beforePost = falla;
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QVERIFY(error());
        QCOMPARE(error()->text, titular);
        QVERIFY(w.isVisible());
        QVERIFY(cli()->isEditing());
        QCOMPARE(w.DBApe->text(), QStringLiteral("RUIZ"));
        QCOMPARE(cuenta(QStringLiteral("RUIZ")), 0);
        return;
    }

    // A list window over one stored patient, with a search typed. Its record window is never
    // reached: the record is not read.
    registraVentana(QStringLiteral("TFClientes"), [](QWidget *p) -> QWidget * { return new QDialog(p); });
    nuevoCli();
    cli()->field(QStringLiteral("APE")).setText(QStringLiteral("LISTADO"));
    QVERIFY(cli()->post());
    TFBscClientes w;
    w.resize(1100, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.ZBusca()->recordCount(), 1);
    manejo::teclea(w.Search, QStringLiteral("list"));
    if (ventana == QLatin1String("lista-modificar")) {
        cli()->beforeOpen = falla;
        w.alEdit->trigger();
    } else {
        cli()->beforeDelete = falla;
        w.alDel->trigger();
    }
    QVERIFY(error());
    QCOMPARE(error()->text, titular);
    QVERIFY(w.isVisible());
    QCOMPARE(w.Search->text(), QStringLiteral("list"));
    QCOMPARE(cuenta(QStringLiteral("LISTADO")), 1);
    QCOMPARE(w.ZBusca()->recordCount(), 1);
}

void TestFrontera::finSinCapturaDejaInforme_data()
{
    QTest::addColumn<bool>("enHilo");
    QTest::newRow("hilo principal") << false;
    QTest::newRow("otro hilo") << true;
}

void TestFrontera::finSinCapturaDejaInforme()
{
    QFETCH(bool, enHilo);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Log.txt"));
    QProcess p;
    p.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--termina"), log, enHilo ? QStringLiteral("hilo") : QStringLiteral("principal")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    for (const QString &s : {QStringLiteral("Unexpected end of the program"),
                             QStringLiteral("Exception class: std::runtime_error"),
                             QStringLiteral("Exception message: fallo de prueba"),
                             QStringLiteral("Stack list, generated"), QStringLiteral("System: ")})
        QVERIFY2(err.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + err));
    // The stack reaches the place of the throw, with the function's name and source line.
    QVERIFY2(err.contains(QStringLiteral("calculaAlgoQueFalla() at ")) &&
                 err.contains(QStringLiteral("test_frontera.cpp:")),
             qPrintable(err));
    QVERIFY2(err.contains(enHilo ? QStringLiteral("Thread: ") : QStringLiteral("Thread: main")),
             qPrintable(err));
    if (enHilo) QVERIFY(!err.contains(QStringLiteral("Thread: main")));

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    QVERIFY2(texto.contains(QStringLiteral("Inicio Log")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Error>Unexpected end of the program>")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("calculaAlgoQueFalla")));
}

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--termina") == 0)
        return terminaSinCaptura(argv[2], qstrcmp(argv[3], "hilo") == 0);
    // The program's own application object, so the event loop is the one under test.
    Aplicacion app(argc, argv);
    TestFrontera t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_frontera.moc"
