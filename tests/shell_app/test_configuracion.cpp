// The two configuration files and the log of a run, as the start-up reads and writes them.
#include "core/subsistemas.h"
#include "shell/config.h"
#include "shell/registro.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Truncates any existing file. A failed open records the failure and returns only from this
// helper, so the calling test goes on.
void escribe(const QString &path, const QByteArray &contenido)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(contenido);
}
QByteArray lee(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which then fails the comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestConfiguracion : public QObject
{
    Q_OBJECT
private slots:
    void sinConfigIni();
    void configYGestion();
    void valorLog_data();
    void valorLog();
    void iniMalformado_data();
    void iniMalformado();
    void logReescritoConCadaEntrada();
    void logEnMinusculaNoTocaElFichero();
    void logNoEscribible();
    void lineaDelLog();
    void formatoMoneda();
    void nombrePrograma();
};

void TestConfiguracion::sinConfigIni()
{
    // The embedded database of the program folder, found and opened with no file to say so.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data")));
    const QString db = makeTestDatabase(dir, QStringLiteral("Data/Datos25.fdb"));
    const Configuracion c = leeConfiguracion(dir.path());
    QVERIFY(!c.hayConfigIni);
    QVERIFY(!c.log);
    // The program folder ends with a slash, while carpetaBaseDatos below does not.
    QCOMPARE(c.carpetaPrograma, dir.path() + QLatin1Char('/'));
    QCOMPARE(c.carpetaDatos, c.carpetaPrograma);
    QVERIFY(c.servidor.isEmpty());
    QCOMPARE(c.carpetaBaseDatos, dir.path() + QStringLiteral("/Data"));
    QVERIFY(c.password.isEmpty());
    QCOMPARE(c.conexion().textFolder, c.carpetaPrograma);

    TDatos datos(instalaReglasSubsistemas);
    datos.abrir(c.conexion());
    QVERIFY(datos.conectado());
    // The database opened is the absolute path of the file just made, and the host is empty.
    QCOMPARE(datos.db().location().path, QFileInfo(db).absoluteFilePath());
    QVERIFY(datos.db().location().host.isEmpty());
}

void TestConfiguracion::configYGestion()
{
    QTemporaryDir prog, datos;
    // A folder written the Windows way still leads to gestion.ini.
    escribe(prog.filePath(QStringLiteral("config.ini")),
            "; clinic workstation\r\n[GESTION]\r\nDatos=" +
                datos.path().replace(QLatin1Char('/'), QLatin1Char('\\')).toUtf8() + "\r\nLog=N\r\n");
    escribe(datos.filePath(QStringLiteral("gestion.ini")),
            "[GENERAL]\nServerIP=servidor.clinica\nServerDatos=/srv/firebird\nPassword=s3creta\nDepurar=S\n");
    // config.ini uses CRLF and starts with a comment line, while gestion.ini uses LF. Both are
    // read.
    Configuracion c = leeConfiguracion(prog.path());
    QVERIFY(c.hayConfigIni);
    QCOMPARE(c.carpetaDatos, datos.path());
    QCOMPARE(c.servidor, QStringLiteral("servidor.clinica"));
    QCOMPARE(c.carpetaBaseDatos, QStringLiteral("/srv/firebird"));
    QCOMPARE(c.password, QStringLiteral("s3creta"));
    // Depurar comes through as the raw string from gestion.ini.
    QCOMPARE(c.depurar, QStringLiteral("S"));
    const ConexionConfig cx = c.conexion();
    QCOMPARE(cx.host, QStringLiteral("servidor.clinica"));
    QCOMPARE(cx.dataFolder, QStringLiteral("/srv/firebird"));
    QCOMPARE(cx.password, QStringLiteral("s3creta"));

    // Without gestion.ini every key takes its default: a server on this machine, the
    // database in the data folder, the server's own default password.
    QFile::remove(datos.filePath(QStringLiteral("gestion.ini")));
    c = leeConfiguracion(prog.path());
    QCOMPARE(c.servidor, QStringLiteral("127.0.0.1"));
    QCOMPARE(c.carpetaBaseDatos, datos.path());
    QVERIFY(c.password.isEmpty());
    QCOMPARE(c.depurar, QStringLiteral("N"));

    // Without Datos the data folder is the program folder followed by "Datos".
    escribe(prog.filePath(QStringLiteral("config.ini")), "[GESTION]\nLog=S\n");
    // The default has no trailing slash, unlike carpetaPrograma.
    c = leeConfiguracion(prog.path());
    QCOMPARE(c.carpetaDatos, prog.path() + QStringLiteral("/Datos"));
}

void TestConfiguracion::valorLog_data()
{
    // Only S switches the log on. It may be surrounded by blanks or one pair of quotes, and the
    // key matches in any case. A lowercase s or SI leaves it off.
    QTest::addColumn<QByteArray>("linea");
    QTest::addColumn<bool>("activo");
    QTest::newRow("S") << QByteArray("Log=S") << true;
    QTest::newRow("s") << QByteArray("Log=s") << false;
    QTest::newRow("N") << QByteArray("Log=N") << false;
    QTest::newRow("SI") << QByteArray("Log=SI") << false;
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("blanks around") << QByteArray("  Log =  S  ") << true;
    QTest::newRow("quoted") << QByteArray("Log=\"S\"") << true;
    QTest::newRow("key case") << QByteArray("LOG=S") << true;
}

void TestConfiguracion::valorLog()
{
    QFETCH(QByteArray, linea);
    QFETCH(bool, activo);
    QTemporaryDir prog;
    // For the missing row the line between the section and the end is empty.
    escribe(prog.filePath(QStringLiteral("config.ini")), "[GESTION]\n" + linea + "\n");
    QCOMPARE(leeConfiguracion(prog.path()).log, activo);
}

void TestConfiguracion::iniMalformado_data()
{
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("datosPorDefecto");
    // The length is passed explicitly because the bytes start with a NUL, which would end a
    // C-string constructor at once.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01=\x02\n\xc3\x28", 10) << false << true;
    QTest::newRow("key outside a section") << QByteArray("Log=S\nDatos=/tmp/x\n") << false << true;
    QTest::newRow("unclosed header") << QByteArray("[GESTION\nLog=S\nDatos=/tmp/x\n") << false << true;
    QTest::newRow("no equals sign") << QByteArray("[GESTION]\nLog S\nDatos\n") << false << true;
    QTest::newRow("empty key") << QByteArray("[GESTION]\n=S\n") << false << true;
    // Bad lines are skipped without losing the good ones in the same section. An empty Datos falls
    // back to the default folder.
    QTest::newRow("empty folder") << QByteArray("[GESTION]\nDatos=\nLog=S\n") << true << true;
    QTest::newRow("broken line among good ones") << QByteArray("[GESTION]\n###\nLog=S\n}{\n") << true << true;
    QTest::newRow("other section") << QByteArray("[GENERAL]\nLog=S\n") << false << true;
}

void TestConfiguracion::iniMalformado()
{
    QFETCH(QByteArray, contenido);
    QFETCH(bool, log);
    QFETCH(bool, datosPorDefecto);
    QTemporaryDir prog;
    escribe(prog.filePath(QStringLiteral("config.ini")), contenido);
    const Configuracion c = leeConfiguracion(prog.path());
    // Every row still counts as a config.ini being present.
    QVERIFY(c.hayConfigIni);
    QCOMPARE(c.log, log);
    if (datosPorDefecto) QCOMPARE(c.carpetaDatos, prog.path() + QStringLiteral("/Datos"));
    // No row has a gestion.ini, so the server always takes its default.
    QCOMPARE(c.servidor, QStringLiteral("127.0.0.1"));
}

void TestConfiguracion::logReescritoConCadaEntrada()
{
    QTemporaryDir prog;
    const QString ruta = prog.filePath(QStringLiteral("Log.txt"));
    escribe(ruta, "an older run\r\nwith two lines\r\n");
    // With true, the existing file is cut down to the single start line at once.
    Registro *r = iniciaLog(ruta, true);
    QVERIFY(r->escrito());
    static const QRegularExpression inicio(QStringLiteral("^\\[[^\\]]+\\]Error>Inicio Log>\\r\\n$"));
    QVERIFY2(inicio.match(QString::fromUtf8(lee(ruta))).hasMatch(), lee(ruta).constData());

    // A '>' in the text is doubled because '>' separates the fields, so "a>b" is written as
    // "a>>b". Each add is appended to the file immediately.
    r->add(QStringLiteral("a>b"), QStringLiteral("detalle"), Gravedad::Aviso);
    r->add(QStringLiteral("fin"), QString(), Gravedad::Informacion);
    const QStringList lineas = QString::fromUtf8(lee(ruta)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lineas.size(), 3);
    QVERIFY(lineas[0].endsWith(QStringLiteral("]Error>Inicio Log>")));
    QVERIFY(lineas[1].endsWith(QStringLiteral("]Warning>a>>b>detalle")));
    QVERIFY(lineas[2].endsWith(QStringLiteral("]Information>fin>")));
    // Afterwards registroLog() returns null.
    liberaLog();
    QVERIFY(!registroLog());
}

void TestConfiguracion::logEnMinusculaNoTocaElFichero()
{
    QTemporaryDir prog;
    escribe(prog.filePath(QStringLiteral("config.ini")), "[GESTION]\nLog=s\n");
    const QString ruta = prog.filePath(QStringLiteral("Log.txt"));
    escribe(ruta, "kept from before\r\n");
    const QDateTime antes = QFileInfo(ruta).lastModified();
    const Configuracion c = leeConfiguracion(prog.path());
    QVERIFY(c.hayConfigIni && !c.log);
    // With the log off, the file keeps its bytes and modification time, and no lines are kept in
    // memory either.
    Registro *r = iniciaLog(c.rutaLog(), c.log);
    r->add(QStringLiteral("otra"));
    QCOMPARE(lee(ruta), QByteArray("kept from before\r\n"));
    QCOMPARE(QFileInfo(ruta).lastModified(), antes);
    QVERIFY(r->lineas().isEmpty());
    liberaLog();
}

void TestConfiguracion::logNoEscribible()
{
    // A folder where the file should be: nothing can be written, and nothing may stop.
    QTemporaryDir prog;
    const QString ruta = prog.filePath(QStringLiteral("Log.txt"));
    QVERIFY(QDir(prog.path()).mkdir(QStringLiteral("Log.txt")));
    Registro *r = iniciaLog(ruta, true);
    r->add(QStringLiteral("segunda"));
    QVERIFY(!r->escrito());
    // Both the start line and "segunda" are kept in memory even though nothing reached the file.
    QCOMPARE(r->lineas().size(), 2);
    QVERIFY(QFileInfo(ruta).isDir());
    liberaLog();

    // Nor a log in a folder that does not exist.
    Registro *r2 = iniciaLog(prog.filePath(QStringLiteral("no/such/folder/Log.txt")), true);
    QVERIFY(!r2->escrito());
    liberaLog();
}

void TestConfiguracion::lineaDelLog()
{
    const QDateTime t(QDate(2025, 3, 7), QTime(9, 5, 3));
    // The text is escaped and the detail is not: "a>b>" becomes "a>>b>>", then comes the
    // separator, then "x>y" as is. Ninguna is written as Error.
    QCOMPARE(Registro::linea(t, Gravedad::Ninguna, QStringLiteral("a>b>"), QStringLiteral("x>y"),
                             QLocale(QLocale::Spanish, QLocale::Spain)),
             QStringLiteral("[7/3/25 9:05:03]Error>a>>b>>>x>y\r\n"));
    // The time stamp follows the locale's short format: day first for Spain, month first and AM
    // for the United States. An empty detail leaves a trailing '>'.
    QCOMPARE(Registro::linea(t, Gravedad::Aviso, QStringLiteral("t"), QString(),
                             QLocale(QLocale::English, QLocale::UnitedStates)),
             QStringLiteral("[3/7/25 9:05:03 AM]Warning>t>\r\n"));
}

void TestConfiguracion::formatoMoneda()
{
    // Gives "0." followed by the given number of zeros. Zero or a negative count gives "0".
    QCOMPARE(formatoEdicionMoneda(2), QStringLiteral("0.00"));
    QCOMPARE(formatoEdicionMoneda(3), QStringLiteral("0.000"));
    QCOMPARE(formatoEdicionMoneda(0), QStringLiteral("0"));
    QCOMPARE(formatoEdicionMoneda(-1), QStringLiteral("0"));
    QCOMPARE(decimalesMoneda(QLocale(QLocale::Spanish, QLocale::Spain)), 2);
    QCOMPARE(decimalesMoneda(QLocale(QLocale::English, QLocale::UnitedStates)), 2);
    QCOMPARE(decimalesMoneda(QLocale(QLocale::Japanese, QLocale::Japan)), 0);
    QTemporaryDir prog;
    // Even with no config.ini, the currency format follows the decimals of the system locale.
    QCOMPARE(leeConfiguracion(prog.path()).formatoMoneda,
             formatoEdicionMoneda(decimalesMoneda(QLocale::system())));
}

void TestConfiguracion::nombrePrograma()
{
    QCOMPARE(appName(QStringLiteral("/opt/quelmar/quelmar")), QStringLiteral("quelmar"));
    QCOMPARE(appName(QStringLiteral("/opt/q/Quelmar25.exe")), QStringLiteral("Quelmar25"));
    // The name runs up to the first dot of the file name. The dot in the folder "q.d" is ignored,
    // and "a.b.c" gives "a".
    QCOMPARE(appName(QStringLiteral("/opt/q.d/a.b.c")), QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(TestConfiguracion)
#include "test_configuracion.moc"
