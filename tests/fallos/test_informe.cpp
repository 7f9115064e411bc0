// The error-report window and the report of a crash: a program that dies of a fatal signal leaves
// the report with the stack of the place it died; an exception at the event loop opens the
// window with message, class, thread, stack and system lines; no password of the run ever shows;
// copy, mail and the end button.
#include "manejo.h"
#include "shell/frontera.h"
#include "shell/informe_error.h"
#include "shell/texceptiondialogmail.h"
#include "testkit.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <cstdlib>

namespace {

const QString kSecreto = QStringLiteral("Cl4veDelServidor");

[[gnu::noinline]] void escribeEnLaNada(int *p)
{
    *p = 42;
    std::puts("not reached");
}

[[gnu::noinline]] void revienta(const char *como)
{
    if (qstrcmp(como, "abort") == 0) std::abort();
    // The optimiser may not assume the pointer is null.
    static int *volatile nada = nullptr;
    escribeEnLaNada(nada);
}

int modoRevienta(const char *informe, const char *como)
{
    setRutaInformes(QString::fromLocal8Bit(informe));
    registraSecreto([] { return kSecreto; });
    instalaManejadorSenalesFatales();
    revienta(como);
    return 0;
}

struct FalloConClave : std::runtime_error
{
    FalloConClave()
        : std::runtime_error(
              ("no se pudo conectar (isc_password=" + kSecreto.toStdString() + ")\nintente de nuevo").c_str())
    {
    }
};

[[gnu::noinline]] void lanzaConClave()
{
    throw FalloConClave();
}

} // namespace

class TestInforme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registraSecreto([] { return kSecreto; });
        setRutaInformes(m_dir.filePath(QStringLiteral("errores.log")));
    }

    // A crash in a child process: the report on standard error and in the report log, with the
    // name and the source line of the function that crashed, and the signal still ends it.
    void senalFatalDejaInforme_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("senal");
        QTest::addColumn<QString>("funcion");
        QTest::newRow("SIGSEGV") << "segv"
                                 << "(SIGSEGV)"
                                 << "escribeEnLaNada(int*)";
        QTest::newRow("SIGABRT") << "abort"
                                 << "(SIGABRT)"
                                 << "revienta(char const*)";
    }
    void senalFatalDejaInforme()
    {
        QFETCH(QString, como);
        QFETCH(QString, senal);
        QFETCH(QString, funcion);
        const QString ruta = m_dir.filePath(QStringLiteral("crash_%1.log").arg(como));
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--revienta"), ruta, como});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QFile f(ruta);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(err));
        const QString informe = QString::fromUtf8(f.readAll());
        for (const QString &texto : {err, informe}) {
            for (const QString &s : {QStringLiteral("Fatal signal"), senal, QStringLiteral("Thread: main"),
                                     QStringLiteral("Stack list, generated"), funcion,
                                     QStringLiteral("test_informe.cpp:"), QStringLiteral("System: ")})
                QVERIFY2(texto.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + texto));
        }
    }

    // The window filled from an exception: the message ends in "." with CR LF line breaks, the
    // report has its lines, no password shows anywhere, and it went to the report log.
    void ventanaSinSecretos()
    {
        TExceptionDialogMail w;
        try {
            lanzaConClave();
        } catch (...) {
            w.rellena(std::current_exception());
        }
        QCOMPARE(w.mensajeMostrado(),
                 QStringLiteral("no se pudo conectar (isc_password=********)\r\nintente de nuevo."));
        const QString r = w.informe();
        for (const QString &s : {QStringLiteral("Exception class: (anonymous namespace)::FalloConClave"),
                                 QStringLiteral("Exception message: "), QStringLiteral("Thread: main"),
                                 QStringLiteral("Stack list, generated"), QStringLiteral("System: "),
                                 QStringLiteral("Modules:")})
            QVERIFY2(r.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + r));
        // The stack is the one of the place it was thrown, with its source line.
        QVERIFY2(r.contains(QStringLiteral("lanzaConClave() at ")) &&
                     r.contains(QStringLiteral("test_informe.cpp:")),
                 qPrintable(r));
        QVERIFY(w.guardado());
        QFile f(rutaInformes());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(f.readAll());
        QVERIFY(log.contains(QStringLiteral("FalloConClave")));
        for (const QString &t : {w.mensajeMostrado(), r, w.textoCopiado(), log, w.DetailsMemo->toPlainText(),
                                 w.TextLabel->text()})
            QVERIFY2(!t.contains(kSecreto), qPrintable(t));
        // A report log that cannot be written still leaves the report shown.
        setRutaInformes(QStringLiteral("/nonexistent/dir/errores.log"));
        TExceptionDialogMail otra;
        otra.rellena(std::make_exception_ptr(std::runtime_error("otra")));
        QVERIFY(!otra.guardado());
        QVERIFY(otra.DetailsMemo->toPlainText().contains(QStringLiteral("Exception message: otra")));
        setRutaInformes(m_dir.filePath(QStringLiteral("errores.log")));
    }

    // An exception that reaches the event loop opens the window; Ctrl+C copies message and
    // report; the end button asks first and ends only on yes; mail goes through the installed hook.
    void enElBucleDeEventos()
    {
        ScriptedSink sink;
        QList<int> salidas;
        TExceptionDialogMail::salida = [&](int c) { salidas << c; };
        QString asunto, cuerpo;
        TExceptionDialogMail::enviaInforme = [&](const QString &a, const QString &c) {
            asunto = a;
            cuerpo = c;
            return true;
        };
        TExceptionDialogMail::instala();
        bool visto = false;
        manejo::alAbrirse<TExceptionDialogMail>([&](TExceptionDialogMail *w) {
            visto = true;
            QCOMPARE(w->mensajeMostrado(), QStringLiteral("el botón falló."));
            QVERIFY(w->informe().contains(QStringLiteral("Exception class: std::runtime_error")));
            QVERIFY(w->DetailsMemo->isHidden());
            QTest::mouseClick(w->DetailsBtn, Qt::LeftButton);
            QVERIFY(!w->DetailsMemo->isHidden());
            QApplication::clipboard()->clear();
            QTest::keyClick(w->DetailsMemo, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), w->textoCopiado());
            QVERIFY(w->textoCopiado().startsWith(w->mensajeMostrado() + QStringLiteral("\r\n")));
            QVERIFY(w->btMail->isEnabled());
            QTest::mouseClick(w->btMail, Qt::LeftButton);
            sink.confirmAnswers = {false, true};
            QTest::mouseClick(w->btOk, Qt::LeftButton);
            QVERIFY(salidas.isEmpty());
            QVERIFY(w->isVisible());
            QTest::mouseClick(w->btOk, Qt::LeftButton);
            QCOMPARE(salidas, QList<int>{0});
            w->reject();
        });
        QPushButton b;
        QObject::connect(&b, &QPushButton::clicked, [] { throw std::runtime_error("el botón falló"); });
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QTRY_VERIFY(visto);
        QVERIFY(asunto.startsWith(QStringLiteral("Error en")));
        QVERIFY(cuerpo.contains(QStringLiteral("Stack list, generated")));
        setVisorExcepciones({});
        TExceptionDialogMail::enviaInforme = {};
        TExceptionDialogMail w;
        QVERIFY(!w.btMail->isEnabled());
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--revienta") == 0) return modoRevienta(argv[2], argv[3]);
    Aplicacion app(argc, argv);
    TestInforme t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_informe.moc"
