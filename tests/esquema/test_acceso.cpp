// The program's own database user on a server: quelmar-admin creates it with a random password
// that only the settings file (mode 0600) holds, the program connects with it and can do its work
// but no DDL, and the program warns when it still runs as SYSDBA on the factory password.
#include "core/subsistemas.h"
#include "data/acceso.h"
#include "data/database.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "shell/arranque.h"
#include "shell/config.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Result of one run of the admin executable: its exit code and both output streams decoded as
// UTF-8. The code stays -1 when the process crashed or timed out.
struct Salida
{
    int codigo = -1;
    QString out, err;
};

// Runs ADMIN_EXE with args, in carpeta when one is given. It waits up to 300000 ms (five minutes).
// On timeout it kills the process and waits for it to end, then returns codigo -1 with err set to
// "timed out" and no output read.
Salida admin(const QStringList &args, const QString &carpeta = QString())
{
    QProcess p;
    if (!carpeta.isEmpty()) p.setWorkingDirectory(carpeta);
    p.start(QStringLiteral(ADMIN_EXE), args);
    Salida s;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        s.err = QStringLiteral("timed out");
        return s;
    }
    // A crashed process reports -1 instead of its exit code, so checks for 0 or 1 fail on a crash.
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Permission bits of the file, masked with 07777 so setuid, setgid and sticky bits count too, for
// comparison with octal literals such as 0600. Returns -1 when stat fails, for example on a
// missing file.
int modo(const QString &ruta)
{
    struct stat st;
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Whole contents of the file, or an empty array when it cannot be opened, so a missing file reads
// as an empty one.
QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any existing file. A failed QVERIFY here only returns from this helper; the calling
// test records the failure but goes on.
void escribe(const QString &ruta, const QByteArray &texto)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
}

/// A program folder whose config.ini names dataFolder as the data folder (where gestion.ini is).
QString carpetaPrograma(const QTemporaryDir &dir, const QString &datos)
{
    const QString prog = dir.filePath(QStringLiteral("programa"));
    QDir().mkpath(prog);
    // The only setting written is Datos under [GESTION], holding the data folder path as UTF-8.
    // Any existing config.ini is replaced.
    escribe(prog + QStringLiteral("/config.ini"), "[GESTION]\nDatos=" + datos.toUtf8() + "\n");
    return prog;
}

} // namespace

// Each slot stands alone. claveDeFabrica only calls a function, and conexionEscritaConservaElResto
// only touches temporary files. usuarioPropioEnElServidor needs a local Firebird 3.0 server and
// the admin executable, and its scope guard removes what it creates.
class TestAcceso : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect a warning only when a host is set and the user is SYSDBA, in any case, or
    // empty, with the password masterkey or empty. A changed password, another user, or no host
    // gives no warning.
    void claveDeFabrica_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("servidor, nada dicho") << "localhost"
                                              << ""
                                              << "" << true;
        QTest::newRow("servidor, fabrica escrita") << "10.0.0.2"
                                                   << "sysdba"
                                                   << "masterkey" << true;
        QTest::newRow("servidor, clave cambiada") << "10.0.0.2"
                                                  << "SYSDBA"
                                                  << "otra" << false;
        QTest::newRow("servidor, usuario propio") << "localhost"
                                                  << "QUELMAR"
                                                  << "" << false;
        QTest::newRow("sin servidor") << ""
                                      << "SYSDBA"
                                      << "masterkey" << false;
    }
    void claveDeFabrica()
    {
        QFETCH(QString, host);
        QFETCH(QString, usuario);
        QFETCH(QString, clave);
        QFETCH(bool, avisa);
        QCOMPARE(usaClaveDeFabrica(host, usuario, clave), avisa);
    }

    // The starting file uses CRLF endings and has a leading comment, a [General] section with a
    // lowercase password key, and an [OTRA] section whose Password must not change.
    void conexionEscritaConservaElResto()
    {
        QTemporaryDir dir;
        const QString datos = dir.filePath(QStringLiteral("datos"));
        QDir().mkpath(datos);
        const QString ini = datos + QStringLiteral("/gestion.ini");
        escribe(ini,
                "; ajustes de la clinica\r\n[General]\r\nServerIP=10.0.0.9\r\nDepurar=S\r\npassword=vieja\r\n"
                "\r\n[OTRA]\r\nPassword=no-tocar\r\n");
        // The file starts as 0644, so the later check for 0600 proves escribeConexion tightens an
        // existing file rather than keeping its mode.
        QFile::setPermissions(ini,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        DbLocation loc;
        loc.host = QStringLiteral("servidor");
        // A full database file path is given; the loader later reports only its folder,
        // /srv/firebird.
        loc.path = QStringLiteral("/srv/firebird/Datos25.fdb");
        escribeConexion(ini, loc, QStringLiteral("QUELMAR"), QStringLiteral("nueva"));
        QCOMPARE(modo(ini), 0600);
        const QByteArray texto = lee(ini);
        QVERIFY2(texto.startsWith("; ajustes de la clinica\r\n[General]\r\n"), texto.constData());
        QVERIFY2(texto.contains("\r\n[OTRA]\r\nPassword=no-tocar\r\n"), texto.constData());
        // The old password value in [General] is gone, while [OTRA] keeps its own Password. Keys
        // are replaced per section.
        QVERIFY(!texto.contains("vieja"));
        QVERIFY(QDir(datos).entryList(QDir::Files).size() == 1); // no temporary file left behind

        // The result is read back through the program's own settings loader, using a program
        // folder that points at datos, so the test checks what the program sees.
        const Configuracion c = leeConfiguracion(carpetaPrograma(dir, datos));
        QCOMPARE(c.servidor, loc.host);
        QCOMPARE(c.carpetaBaseDatos, QStringLiteral("/srv/firebird"));
        QCOMPARE(c.usuario, QStringLiteral("QUELMAR"));
        QCOMPARE(c.password, QStringLiteral("nueva"));
        // Depurar=S was not written by escribeConexion; it survives from the original file.
        QCOMPARE(c.depurar, QStringLiteral("S"));
        QCOMPARE(c.conexion().user, QStringLiteral("QUELMAR"));

        // A file that did not exist is made private from the start.
        const QString otro = dir.filePath(QStringLiteral("nuevo.ini"));
        escribeConexion(otro, loc, QStringLiteral("QUELMAR"), QStringLiteral("x"));
        QCOMPARE(modo(otro), 0600);
        // A new file gets an upper-case [GENERAL] header with LF endings, unlike the preserved
        // CRLF [General] above.
        QVERIFY(lee(otro).startsWith("[GENERAL]\n"));
    }

    // Checks that each generated password has 24 characters, all ASCII letters or digits, and that
    // two calls in a row give different values.
    void claveGenerada()
    {
        const QString a = generaClave(), b = generaClave();
        QCOMPARE(a.size(), 24);
        QVERIFY(a != b);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(a).hasMatch());
    }

    // The full path: create-db makes the database and the user and writes the ini. The program
    // then connects and does its everyday work, DDL is refused, and upgrade is refused while
    // connected. A wrong password is refused, upgrade keeps the password unless --new-password is
    // given, and running as SYSDBA warns once. The test fails with the QVERIFY2 message when the
    // server folder is absent.
    void usuarioPropioEnElServidor()
    {
        const QString raiz = QStringLiteral("/var/lib/firebird/3.0/data");
        QVERIFY2(QFileInfo(raiz).isDir(), "the Firebird server is not installed (scripts/deps.sh test)");
        // The first 10 upper-case hex digits of a fresh UUID make the user name and the server
        // folder unique per run, so runs on one server do not collide.
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
        const QString usuario = QStringLiteral("QT_") + id;
        // The program opens <ServerDatos>/Datos25.fdb: a folder of its own on the server.
        const QString carpetaServidor = raiz + QStringLiteral("/qacceso_") + id;
        QVERIFY(QDir().mkpath(carpetaServidor));
        // The folder is given to the firebird account when that account exists, so the server
        // process can create the database file in it. Without that account the step is skipped.
        if (const passwd *fb = ::getpwnam("firebird"))
            QVERIFY(::chown(QFile::encodeName(carpetaServidor).constData(), fb->pw_uid, fb->pw_gid) == 0);
        // The localhost: prefix makes this a server connection over loopback, not direct file
        // access.
        const QString base = QStringLiteral("localhost:") + carpetaServidor + QStringLiteral("/Datos25.fdb");
        QTemporaryDir dir;
        const QString datos = dir.filePath(QStringLiteral("datos"));
        QDir().mkpath(datos);
        const QString ini = datos + QStringLiteral("/gestion.ini");
        // Runs on every exit from the test, including an early return from a failed QVERIFY. It
        // opens the database without naming a user and drops the test user, ignoring DbError, for
        // example when the user was never created. It then deletes the server folder with the
        // database file in it.
        auto limpia = qScopeGuard([&] {
            Database sys(QStringLiteral("limpieza"));
            try {
                sys.open(DbLocation::parse(base));
                sys.exec(QStringLiteral("DROP USER ") + usuario);
            } catch (const DbError &) {
            }
            sys.close();
            QDir(carpetaServidor).removeRecursively();
        });

        const Salida creada = admin({QStringLiteral("create-db"), base, QStringLiteral("--user"), usuario,
                                     QStringLiteral("--ini"), ini});
        QVERIFY2(creada.codigo == 0, qPrintable(creada.out + creada.err));
        // create-db itself writes the ini as owner-only.
        QCOMPARE(modo(ini), 0600);
        const QString prog = carpetaPrograma(dir, datos);
        // The program folder gets the installed Spanish text table next to config.ini for the
        // start-up below.
        QVERIFY(QFile::copy(installDir() + QStringLiteral("/texts/textos_es.xml"),
                            prog + QStringLiteral("/textos_es.xml")));
        Configuracion c = leeConfiguracion(prog);
        c.formatoMoneda = QStringLiteral("0.00");
        QCOMPARE(c.servidor, QStringLiteral("localhost"));
        // The database folder comes from the path create-db wrote into the ini, with the file name
        // dropped.
        QCOMPARE(c.carpetaBaseDatos, carpetaServidor);
        QCOMPARE(c.usuario, usuario);
        const QString clave = c.password;
        QCOMPARE(clave.size(), 24);
        // The password is in the file and nowhere else.
        QVERIFY(!(creada.out + creada.err).contains(clave));

        {
            // The start-up with those settings: connected as the program's user, no warning.
            ScriptedSink sink;
            TDatos datos(instalaReglasSubsistemas);
            // conectaDatos returns an empty reason on success.
            QVERIFY(conectaDatos(datos, c).isEmpty());
            QVERIFY(datos.conectado());
            // The sink collects what the start-up would show. It must be empty: a connection as
            // the program's own user shows no factory-password warning.
            QVERIFY2(sink.shown.empty(), qPrintable(sink.last()));
            // CURRENT_USER proves the session really runs as the created user and not as SYSDBA.
            QCOMPARE(dbText(datos.db().scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE"))),
                     usuario);
            // The program's everyday work: a counter, a new patient, a grid layout, a document.
            Dataset *cli = datos.ZCli;
            // ID = -1 opens an empty result, so append starts a new patient without loading
            // existing rows.
            cli->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = -1"));
            cli->append();
            cli->field(QStringLiteral("SEGURO")).setValue(0);
            cli->field(QStringLiteral("APE")).setValue(QStringLiteral("Usuario propio"));
            QVERIFY2(cli->post(), qPrintable(sink.last()));
            const Database::Result g =
                datos.db().exec(QStringLiteral("SELECT FIRST 1 FORMULARIO, GRID FROM GRIDS "
                                               "WHERE IDTABLA IS NOT NULL ORDER BY ID"));
            // Opens the first grid that has a table. The non-empty ZColGrid shows the user's
            // default layout could be created and read under this user's rights.
            QVERIFY(buscaGrid(dbText(g.rows.value(0).value(0)), dbText(g.rows.value(0).value(1))));
            QVERIFY(datos.ZColGrid->recordCount() > 0);
            datos.db().exec(
                QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO) VALUES (?, 'FV', 'A', 1)"),
                {datos.nuevoId(QStringLiteral("VENTAS"))});
            QVERIFY(avanzaContador(datos.db(), QStringLiteral("FACTURA_A")) > 0);
            // ... but it cannot change the schema or read another database's users.
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     datos.db().exec(QStringLiteral("CREATE TABLE INTRUSA (X INTEGER)")));
            // Dropping an existing table is refused just as creating one is.
            QVERIFY_THROWS_EXCEPTION(DbError, datos.db().exec(QStringLiteral("DROP TABLE VENTAS")));

            // The upgrade refuses while this workstation is connected.
            const Salida ocupada = admin({QStringLiteral("upgrade"), base, QStringLiteral("--user"), usuario,
                                          QStringLiteral("--ini"), ini});
            // The check runs while the datos above is still connected inside this block, so the
            // upgrade meets a second connection and exits with code 1.
            QCOMPARE(ocupada.codigo, 1);
            QVERIFY2(ocupada.err.contains(QStringLiteral("other connection")), qPrintable(ocupada.err));
        }

        // A wrong password is refused: the server really checks the user.
        {
            TDatos datos(instalaReglasSubsistemas);
            ConexionConfig mala = c.conexion();
            // Same settings except the password, so the only reason for the DbError is the
            // password check.
            mala.password = QStringLiteral("no-es-esta");
            QVERIFY_THROWS_EXCEPTION(DbError, datos.abrir(mala));
        }

        // Upgrading keeps the existing user and its password...
        const Salida otra = admin({QStringLiteral("upgrade"), base, QStringLiteral("--user"), usuario,
                                   QStringLiteral("--ini"), ini});
        QVERIFY2(otra.codigo == 0, qPrintable(otra.out + otra.err));
        // The database is already current; this run only finds the user in place and leaves the
        // ini's password alone.
        QVERIFY2(otra.out.contains(QStringLiteral("exists already")), qPrintable(otra.out));
        QCOMPARE(leeConfiguracion(prog).password, clave);
        // ... unless asked for a new one, which replaces the old.
        const Salida nueva = admin({QStringLiteral("upgrade"), base, QStringLiteral("--user"), usuario,
                                    QStringLiteral("--ini"), ini, QStringLiteral("--new-password")});
        QVERIFY2(nueva.codigo == 0, qPrintable(nueva.out + nueva.err));
        Configuracion c2 = leeConfiguracion(prog);
        QVERIFY(c2.password != clave);
        // The new password does not appear in any output either.
        QVERIFY(!(nueva.out + nueva.err).contains(c2.password));
        {
            TDatos datos(instalaReglasSubsistemas);
            ConexionConfig vieja = c2.conexion();
            vieja.password = clave;
            // The old password is refused after --new-password, so the change reached the server
            // and not only the file. The new password then connects.
            QVERIFY_THROWS_EXCEPTION(DbError, datos.abrir(vieja));
            datos.abrir(c2.conexion());
            QVERIFY(datos.conectado());
        }

        // The same server as SYSDBA on the factory password: connected, and warned once.
        {
            // With user and password cleared, the settings fall into the first claveDeFabrica row,
            // an empty user and password on a server.
            Configuracion sys = c2;
            sys.usuario.clear();
            sys.password.clear();
            ScriptedSink sink;
            TDatos datos(instalaReglasSubsistemas);
            QVERIFY(conectaDatos(datos, sys).isEmpty());
            // Counts only entries of kind "aviso" whose text is translation 5454, so other
            // messages are ignored. Exactly one means the warning is not repeated during start-up.
            int avisos = 0;
            for (const auto &s : sink.shown)
                if (s.kind == QLatin1String("aviso") && s.text == buscaTraduccion(QStringLiteral("5454")))
                    ++avisos;
            QCOMPARE(avisos, 1);
            // Makes sure the counted text is really the SYSDBA warning and not some other text
            // returned for 5454.
            QVERIFY(buscaTraduccion(QStringLiteral("5454")).contains(QLatin1String("SYSDBA")));
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestAcceso)
#include "test_acceso.moc"
