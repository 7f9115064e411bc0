// The real program, started offscreen in a program folder of its own on the demo clinic:
// its ribbon speaks the text table, a picture of the main window is kept under the build
// folder, a second start brings the first one forward, a socket left by a crash does not block
// the next start, config.ini with Log=S leads to gestion.ini and a one-line Log.txt, and
// SIGTERM or SIGINT end the program cleanly.
#include "data/traduccion.h"
#include "shell/instancia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {
/// One run of the program with its standard output gathered line by line.
class Ejecucion
{
public:
    // The working directory is the executable's own folder, so the program runs inside the test's
    // program folder. Separate channels keep standard error out of the standard output lines that
    // lee splits. The process is started here, without waiting for it to come up.
    Ejecucion(const QString &exe, const QProcessEnvironment &env)
    {
        m_p.setProcessEnvironment(env);
        m_p.setWorkingDirectory(QFileInfo(exe).absolutePath());
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        m_p.start(exe, {});
    }
    ~Ejecucion()
    {
        // Only a process that is still running gets killed. A failed QVERIFY returns early from
        // the test function, and this keeps a leftover program from running into the next test.
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }
    /// Waits until a line starting with prefix has been printed.
    bool espera(const QString &prefix, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        // Output is polled in 200 ms slices. When time runs out or the process has exited, one
        // last tiene drains the remaining output, so a line printed just before exit still counts.
        while (!tiene(prefix)) {
            if (t.elapsed() > ms || m_p.state() == QProcess::NotRunning) return tiene(prefix);
            m_p.waitForReadyRead(200);
            lee();
        }
        return true;
    }
    bool termina(int ms = 60000)
    {
        // Waits for exit and then drains standard output. On timeout it returns false and the
        // process is left for the destructor to kill.
        const bool ok = m_p.waitForFinished(ms);
        lee();
        return ok;
    }
    bool tiene(const QString &prefix)
    {
        // Reads first so the search also covers output that arrived since the last call. The match
        // is by prefix: "ventana_principal_visible " with its trailing blank needs more text after
        // the word.
        lee();
        for (const QString &l : qAsConst(m_lineas))
            if (l.startsWith(prefix)) return true;
        return false;
    }
    QStringList lineas()
    {
        lee();
        return m_lineas;
    }
    // Nothing else reads standard error, so each call returns whatever has piled up since the
    // previous call.
    QString errores() { return QString::fromLocal8Bit(m_p.readAllStandardError()); }
    QProcess &proceso() { return m_p; }

private:
    void lee()
    {
        // Only complete lines are moved into m_lineas. A trailing partial line waits in m_buf for
        // its newline. For example, a buffer holding "a\nbc" yields the line "a" and keeps "bc".
        m_buf += m_p.readAllStandardOutput();
        int nl;
        while ((nl = m_buf.indexOf('\n')) >= 0) {
            m_lineas << QString::fromUtf8(m_buf.left(nl));
            m_buf.remove(0, nl + 1);
        }
    }
    QProcess m_p;
    QByteArray m_buf;
    // Every complete standard output line of the run, in order, and never cleared.
    QStringList m_lineas;
};
} // namespace

// QtTest runs these slots in declared order, and all of them share one program folder. Files that
// one slot leaves in that folder are seen by the slots after it.
class TestArranque : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arrancaConLaBaseDemo();
    void segundaInstanciaTraeLaPrimera();
    void configIniYLog();
    void senalCierraLimpio_data();
    void senalCierraLimpio();

private:
    QProcessEnvironment entorno(const QString &captura = QString()) const;
    QString exe() const { return m_prog.filePath(QStringLiteral("quelmar")); }

    // Holds the copied executable, Data/Datos25.fdb and the text tables. A Log.txt, config.ini or
    // datos folder written here stays for later slots unless a slot removes it.
    QTemporaryDir m_prog;
    // Holds the screen description and the screenshots that are not kept under the build folder.
    QTemporaryDir m_aux;
    QString m_capturas;
};

void TestArranque::initTestCase()
{
    QVERIFY(m_prog.isValid());
    // The program folder is the executable's, so the executable moves into the test's folder.
    QVERIFY(QFile::copy(QStringLiteral(QUELMAR_EXE), exe()));
    // Owner read, write and execute permissions are set explicitly so the copy can be started.
    QFile::setPermissions(exe(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QDir(m_prog.path()).mkpath(QStringLiteral("Data")));

    // The admin tool writes the demo database at Data/Datos25.fdb inside the program folder. That
    // is where a run without config.ini finds it, as sinConfigIni checks in the configuration
    // tests.
    QProcess admin;
    admin.start(QStringLiteral(QUELMAR_ADMIN),
                {QStringLiteral("create-db"), m_prog.filePath(QStringLiteral("Data/Datos25.fdb")),
                 QStringLiteral("--demo")});
    QVERIFY(admin.waitForFinished(120000));
    QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

    // The installation's text tables when they exist; otherwise a few texts of our own.
    const QDir textos(QStringLiteral(QUELMAR_TEXTS));
    const QStringList xml = textos.entryList({QStringLiteral("*.xml")}, QDir::Files);
    for (const QString &f : xml)
        QVERIFY(QFile::copy(textos.filePath(f), m_prog.filePath(f)));
    // In the fallback table, each key that the ribbon and title checks use gets the text "Texto
    // <key>". Every lookup then differs from its key, which is what the check before each
    // comparison requires.
    if (!xml.contains(QStringLiteral("textos_es.xml"))) {
        QFile f(m_prog.filePath(QStringLiteral("textos_es.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textos>\n");
        for (const char *k : {"1",   "310", "252",  "2024", "568", "286", "553", "248", "309", "136", "100",
                              "289", "182", "2002", "41",   "40",  "437", "143", "552", "267", "14"})
            f.write(
                QStringLiteral("<texto recurso=\"%1\">Texto %1</texto>\n").arg(QLatin1String(k)).toUtf8());
        f.write("</textos>\n");
    }
    // The test loads the same file as the program, so the expected texts come from the table the
    // program reads.
    QVERIFY(TextTable::instance().load(m_prog.filePath(QStringLiteral("textos_es.xml"))));

    // A screen wide enough for the whole ribbon.
    QFile pantalla(m_aux.filePath(QStringLiteral("pantalla.json")));
    QVERIFY(pantalla.open(QIODevice::WriteOnly));
    // Describes one 1280x800 screen at 96 dpi with a device pixel ratio of 1. This is why the
    // screenshot must measure exactly 1280x800.
    pantalla.write(
        R"({"windowFrameMargins": false, "screens": [{"name": "prueba", "x": 0, "y": 0, "width": 1280, "height": 800,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    pantalla.close();

    // The build folder outlives the temporary folders, so the main window picture stays after the
    // run.
    m_capturas = QStringLiteral(QUELMAR_SHOTS);
    QDir().mkpath(m_capturas);
}

QProcessEnvironment TestArranque::entorno(const QString &captura) const
{
    // Starts from the system environment so the child inherits everything not overridden here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + m_aux.filePath(QStringLiteral("pantalla.json")));
    env.insert(QStringLiteral("QUELMAR_NO_SPLASH"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUELMAR_TRACE"), QStringLiteral("1"));
    // Slots that pass a screenshot path wait for the program to exit by itself. The others wait
    // for a line and then end the program.
    if (!captura.isEmpty()) env.insert(QStringLiteral("QUELMAR_SCREENSHOT"), captura);
    return env;
}

void TestArranque::arrancaConLaBaseDemo()
{
    const QString captura = m_capturas + QStringLiteral("/principal.png");
    // Removing the old picture keeps an image from an earlier run from passing the checks below.
    QFile::remove(captura);
    Ejecucion e(exe(), entorno(captura));
    QVERIFY(e.termina());
    QVERIFY2(e.proceso().exitStatus() == QProcess::NormalExit && e.proceso().exitCode() == 0,
             qPrintable(e.errores()));
    QVERIFY(e.tiene(QStringLiteral("ventana_principal_visible ")));

    QHash<QString, QString> cinta;
    // A ribbon line has the form "cinta <name>\t<text>", and mid(6) skips "cinta ". For example,
    // "cinta btalAgenda\tTexto 182" maps btalAgenda to "Texto 182".
    for (const QString &l : e.lineas()) {
        if (!l.startsWith(QStringLiteral("cinta "))) continue;
        const int tab = l.indexOf(QLatin1Char('\t'));
        cinta.insert(l.mid(6, tab - 6), l.mid(tab + 1));
    }
    // Pairs each control name with a text table key. btalGastos and lbtbCompras share a key, so
    // they must show the same text.
    const QList<QPair<const char *, int>> esperado = {
        {"pagina", 310},        {"lbtbConfiguracion", 252}, {"lbtbPacientes", 2024}, {"lbtbVentas", 568},
        {"lbtbCompras", 286},   {"lbtbTesoreria", 553},     {"lbtbContactos", 248},  {"lbtbAyuda", 309},
        {"btalCfg", 136},       {"btalClientes", 100},      {"btalProductos", 289},  {"btalAgenda", 182},
        {"btalSeguro", 2002},   {"btalPresupuesto", 41},    {"btalFactura", 40},     {"btalRemesa", 437},
        {"btalProveedor", 143}, {"btalGastos", 286},        {"btalTesoreria", 552},  {"btalOtros", 267},
        {"btalAcercaDe", 14},
    };
    for (const auto &[nombre, clave] : esperado) {
        const QString texto = TextTable::instance().lookup(QString::number(clave));
        // A lookup that returns the key itself is treated as a missing entry.
        QVERIFY2(texto != QString::number(clave),
                 qPrintable(QStringLiteral("the text table lacks %1").arg(clave)));
        QCOMPARE(cinta.value(QLatin1String(nombre)), texto);
    }
    // This control must be absent altogether, not merely blank.
    QVERIFY(!cinta.contains(QStringLiteral("btalSeguimiento")));
    // The title must begin with the text of key 1 followed by " - ".
    QVERIFY(cinta.value(QStringLiteral("titulo"))
                .startsWith(TextTable::instance().lookup(QStringLiteral("1")) + QStringLiteral(" - ")));

    const QImage img(captura);
    QVERIFY2(!img.isNull(), qPrintable(captura));
    QCOMPARE(img.size(), QSize(1280, 800));
    // Without config.ini there is no log.
    QVERIFY(!QFileInfo::exists(m_prog.filePath(QStringLiteral("Log.txt"))));
}

void TestArranque::segundaInstanciaTraeLaPrimera()
{
    Ejecucion primera(exe(), entorno());
    // The first copy is given no screenshot, so it stays up until it is killed.
    QVERIFY2(primera.espera(QStringLiteral("ventana_principal_visible ")), qPrintable(primera.errores()));

    // Same folder and same environment, so this copy finds the first one.
    Ejecucion segunda(exe(), entorno());
    // The second copy must exit by itself with code 0 without ever showing its window. The first
    // copy must then log the request and bring its window forward.
    QVERIFY(segunda.termina(20000));
    QCOMPARE(segunda.proceso().exitStatus(), QProcess::NormalExit);
    QCOMPARE(segunda.proceso().exitCode(), 0);
    QVERIFY(!segunda.tiene(QStringLiteral("ventana_principal_visible")));
    QVERIFY(primera.espera(QStringLiteral("peticion_activar"), 10000));
    QVERIFY(primera.espera(QStringLiteral("ventana_traida"), 10000));

    // The first copy dies without cleaning up: its socket stays behind.
    const QString socket =
        QDir::temp().filePath(InstanciaUnica::nombreServidor(QFileInfo(m_prog.path()).canonicalFilePath()));
    QVERIFY(QFileInfo::exists(socket));
    // kill gives the first copy no chance to remove its socket. The following check confirms the
    // stale socket really remains before the third start.
    primera.proceso().kill();
    QVERIFY(primera.proceso().waitForFinished(10000));
    QVERIFY(QFileInfo::exists(socket));

    // A normal start and exit here shows that the leftover socket did not stop the third copy.
    Ejecucion tercera(exe(), entorno(m_aux.filePath(QStringLiteral("tras_caida.png"))));
    QVERIFY(tercera.termina());
    QVERIFY2(tercera.proceso().exitCode() == 0, qPrintable(tercera.errores()));
    QVERIFY(tercera.tiene(QStringLiteral("ventana_principal_visible ")));
}

void TestArranque::configIniYLog()
{
    // config.ini names a data folder whose gestion.ini points at the embedded database.
    QVERIFY(QDir(m_prog.path()).mkpath(QStringLiteral("datos")));
    QFile config(m_prog.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Uses CRLF line endings, Datos set to the absolute datos folder, and Log=S.
    config.write("[GESTION]\r\nDatos=" + m_prog.filePath(QStringLiteral("datos")).toUtf8() + "\r\nLog=S\r\n");
    config.close();
    QFile gestion(m_prog.filePath(QStringLiteral("datos/gestion.ini")));
    QVERIFY(gestion.open(QIODevice::WriteOnly));
    // ServerIP is left empty, and ServerDatos points at the Data folder that holds the demo
    // database.
    gestion.write(
        "[GENERAL]\r\nServerIP=\r\nServerDatos=" + m_prog.filePath(QStringLiteral("Data")).toUtf8() + "\r\n");
    gestion.close();
    QFile log(m_prog.filePath(QStringLiteral("Log.txt")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    // The old line must disappear: the pattern below is anchored at both ends, so Log.txt must
    // hold exactly one start line.
    log.write("a line of an earlier run\r\n");
    log.close();

    Ejecucion e(exe(), entorno(m_aux.filePath(QStringLiteral("con_config.png"))));
    QVERIFY(e.termina());
    QVERIFY2(e.proceso().exitCode() == 0, qPrintable(e.errores()));
    QVERIFY(e.tiene(QStringLiteral("ventana_principal_visible ")));

    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString contenido = QString::fromUtf8(log.readAll());
    // Matches "[<time stamp>]Error>Inicio Log>" followed by CRLF, and nothing else.
    static const QRegularExpression una(QStringLiteral("^\\[[^\\]]+\\]Error>Inicio Log>\\r\\n$"));
    QVERIFY2(una.match(contenido).hasMatch(), qPrintable(contenido));
    // Removes config.ini so the later slots start without it. The datos folder and Log.txt stay.
    QFile::remove(config.fileName());
}

void TestArranque::senalCierraLimpio_data()
{
    QTest::addColumn<int>("senal");
    // Each signal is a separate data row, so each one gets a fresh run.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The Firebird client library handles these signals itself once connected and would leave the
// window up on a dead connection; the program closes its windows and the database instead.
void TestArranque::senalCierraLimpio()
{
    QFETCH(int, senal);
    Ejecucion e(exe(), entorno());
    QVERIFY2(e.espera(QStringLiteral("ventana_principal_visible ")), qPrintable(e.errores()));
    // The signal is sent straight to the child's pid with the POSIX kill call.
    QVERIFY(::kill(pid_t(e.proceso().processId()), senal) == 0);
    QVERIFY2(e.termina(10000), "still running 10 s after the signal");
    // NormalExit with code 0 means the program handled the signal and returned, rather than being
    // ended by it.
    QCOMPARE(e.proceso().exitStatus(), QProcess::NormalExit);
    QVERIFY2(e.proceso().exitCode() == 0, qPrintable(e.errores()));
    // The program must report the signal number it received and that it closed the data.
    QVERIFY(e.tiene(QStringLiteral("senal %1").arg(senal)));
    QVERIFY(e.tiene(QStringLiteral("datos_cerrados")));
}

QTEST_GUILESS_MAIN(TestArranque)
#include "test_arranque.moc"
