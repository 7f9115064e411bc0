// quelmar-admin: creates, upgrades or loads a clinic database, and writes a remittance's direct-debit file.
#include "data/acceso.h"
#include "data/database.h"
#include "data/dbcreate.h"
#include "data/esquema.h"
#include "data/tdatos.h"
#include "demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <ibase.h>
#include <memory>

namespace {

// Prints the optional reason, then the whole usage text, to stderr and returns 2, so each caller
// can pass the result straight back as the process exit code.
int usage(const char *why = nullptr)
{
    if (why) std::fprintf(stderr, "quelmar-admin: %s\n\n", why);
    std::fprintf(
        stderr,
        "usage:\n"
        "  quelmar-admin create-db <file | host:file> [--demo | --scale N] [--force] [server options]\n"
        "      creates a clinic database from the installation scripts (embedded when no host);\n"
        "      --demo loads a demo clinic, --scale N loads N patients for benchmarks,\n"
        "      --force replaces an existing database.\n"
        "  quelmar-admin upgrade <file | host:file> [server options]\n"
        "      brings a database made by an earlier version up to this version's schema;\n"
        "      refuses, changing nothing, while other connections are open or when rows break\n"
        "      a new key (it lists them).\n"
        "  quelmar-admin sepa <file | host:file> --remesa <id> --out <file>\n"
        "      writes the direct-debit file of a remittance.\n"
        "  quelmar-admin report <file | host:file> --template NAME [--keys 1,2,...] [--where ...] --out "
        "FILE.pdf\n"
        "      renders a report template to PDF (quelmar-admin report --help for its options).\n"
        "  quelmar-admin records <file | host:file> [--out FILE.xml] [--verify]\n"
        "      exports the invoice records as envelopes and verifies their chain.\n"
        "Server options (host:file only): the program gets a database user of its own with a\n"
        "random password, written into a gestion.ini readable by its owner only.\n"
        "  --user NAME       that user's name (default QUELMAR)\n"
        "  --ini FILE        the gestion.ini to write (default ./gestion.ini; other keys are kept)\n"
        "  --new-password    give an existing user a new password and write it\n"
        "The server administrator's password is taken from QUELMAR_DB_PASSWORD (default: the\n"
        "server's factory default).\n");
    return 2;
}

QString password()
{
    return qEnvironmentVariable("QUELMAR_DB_PASSWORD");
}

// Attaches to the remote database as SYSDBA and drops it; false when the attach or the drop fails,
// and the attach failing is the usual case when no such database exists yet.
bool dropRemote(const DbLocation &loc)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const QByteArray name = loc.display().toUtf8();
    QByteArray dpb;
    // The parameter buffer is a version byte followed by items of tag, one length byte and the
    // bytes; for the user "SYSDBA" that is the user-name tag, 6, then six bytes.
    dpb.append(char(isc_dpb_version1));
    const QByteArray user = QByteArrayLiteral("SYSDBA");
    // An empty QUELMAR_DB_PASSWORD falls back to defaultServerPassword(), matching what the usage
    // text promises for the administrator's password.
    const QByteArray pw = (password().isEmpty() ? defaultServerPassword() : password()).toUtf8();
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData()))
        return false;
    return isc_drop_database(status, &db) == 0;
}

// Options shared by create-db and upgrade; ini is relative, so the settings file lands in the
// current directory unless --ini names another.
struct Opciones
{
    QString target;
    bool demo = false, force = false, nuevaClave = false;
    int scale = 0;
    QString usuario = usuarioProgramaPorDefecto();
    QString ini = QStringLiteral("gestion.ini");
};

/// Parses the options of create-db (creating) or upgrade; returns 0 when fine, else usage's code.
int leeOpciones(const QStringList &args, bool creando, Opciones &o)
{
    // The create-only options are recognised only when creando is true, so an upgrade given --demo
    // falls through to the unknown-option branch and fails with code 2.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (creando && a == QLatin1String("--demo"))
            o.demo = true;
        else if (creando && a == QLatin1String("--force"))
            o.force = true;
        else if (creando && a == QLatin1String("--scale")) {
            // The next argument must exist before ++i consumes it; "--scale" given last stops
            // here.
            if (i + 1 >= args.size()) return usage("--scale needs a number of patients");
            bool ok = false;
            o.scale = args[++i].toInt(&ok);
            // toInt rejects "abc" through ok, and "0" or "-5" fail the positivity test; zero stays
            // the value meaning no benchmark load.
            if (!ok || o.scale <= 0) return usage("--scale needs a positive whole number of patients");
        } else if (a == QLatin1String("--user")) {
            if (i + 1 >= args.size() || !nombreUsuarioValido(args[i + 1]))
                return usage("--user needs a name: a letter, then letters, digits or _, at most 31");
            // Validity is checked on the name as typed, then it is stored upper-cased, so "app_1"
            // becomes "APP_1".
            o.usuario = args[++i].toUpper();
        } else if (a == QLatin1String("--ini")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) return usage("--ini needs a file name");
            o.ini = args[++i];
        } else if (a == QLatin1String("--new-password"))
            o.nuevaClave = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage(qPrintable(QStringLiteral("unknown option %1").arg(a)));
        else if (o.target.isEmpty())
            o.target = a;
        else
            return usage("only one database may be named");
    }
    if (o.target.isEmpty())
        return usage(creando ? "name the database file to create" : "name the database to upgrade");
    // Both flags are checked only after the loop, so their order on the command line does not
    // matter.
    if (o.demo && o.scale) return usage("--demo and --scale cannot be combined");
    return 0;
}

/// On a server: the program's own user exists, may use every object of the database, and its
/// password is in the settings file when it was just made. Throws on failure.
void preparaUsuario(Database &db, const DbLocation &loc, const Opciones &o)
{
    // clave stays empty when the user already exists and no --new-password was asked for, which
    // selects the message branch below instead of writing the settings file.
    QString clave;
    if (!existeUsuario(db, o.usuario)) {
        clave = generaClave();
        creaUsuario(db, o.usuario, clave);
    } else if (o.nuevaClave) {
        clave = generaClave();
        cambiaClave(db, o.usuario, clave);
    }
    // Permissions are granted on every run, new user or not, so objects created by an upgrade
    // become usable by the program's user.
    concedePermisos(db, o.usuario);
    if (clave.isEmpty()) {
        std::printf("the database user %s exists already: its password is unchanged and %s was not written\n"
                    "(--new-password gives it a new one)\n",
                    qPrintable(o.usuario), qPrintable(o.ini));
    } else {
        // By now the password is already set on the server and lives only in clave, so a failed
        // write is rethrown with advice to regenerate it.
        try {
            escribeConexion(o.ini, loc, o.usuario, clave);
        } catch (const std::exception &e) {
            throw std::runtime_error(
                std::string(e.what()) +
                "\n(the user's new password is lost with it: run again with --new-password)");
        }
        std::printf("the program connects as %s; its connection settings are in %s (readable by you only):\n"
                    "copy that file into the data folder of each workstation\n",
                    qPrintable(o.usuario), qPrintable(QFileInfo(o.ini).absoluteFilePath()));
    }
    // The program looks for "Datos" + kDbVersion + ".fdb"; a different file name only earns a
    // note, nothing fails.
    const QString esperado = QStringLiteral("Datos") + QLatin1String(kDbVersion) + QStringLiteral(".fdb");
    if (QFileInfo(loc.path).fileName() != esperado)
        std::printf("note: the program opens %s in the database folder; rename the database to that name\n",
                    qPrintable(esperado));
}

// Order: options, then location checks, then create, install scripts, optional data, the server
// user, close, and finally forced writes; every thrown error becomes exit code 1.
int createDb(const QStringList &args)
{
    Opciones o;
    if (const int rc = leeOpciones(args, true, o)) return rc;

    // An empty host means a local file opened through the embedded engine; a host means a server
    // database.
    DbLocation loc = DbLocation::parse(o.target);
    if (loc.host.isEmpty()) {
        // Made absolute so the existence check, the removal and every message name the same file.
        loc.path = QFileInfo(loc.path).absoluteFilePath();
        if (QFileInfo::exists(loc.path)) {
            if (!o.force) {
                std::fprintf(stderr, "quelmar-admin: %s already exists; add --force to replace it\n",
                             qPrintable(loc.path));
                return 1;
            }
            // With --force the old local file is deleted before creation; without it, an existing
            // file stops the command with code 1.
            if (!QFile::remove(loc.path)) {
                std::fprintf(stderr, "quelmar-admin: cannot remove %s\n", qPrintable(loc.path));
                return 1;
            }
        }
        const QDir dir = QFileInfo(loc.path).absoluteDir();
        if (!dir.exists()) {
            std::fprintf(stderr, "quelmar-admin: the folder %s does not exist\n", qPrintable(dir.path()));
            return 1;
        }
    } else if (o.force) {
        // The result is ignored: a failed attach means there was nothing to replace, and creation
        // proceeds either way.
        dropRemote(loc); // nothing to drop is fine
    }
    try {
        // If a later step throws, the new database is already there, so a second attempt needs
        // --force.
        createEmptyDatabase(loc, QStringLiteral("SYSDBA"), password());
        Database db(QStringLiteral("admin"));
        db.open(loc, QStringLiteral("SYSDBA"), password());
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
        if (o.demo)
            loadDemo(db);
        else if (o.scale)
            loadScale(db, o.scale);
        if (!loc.host.isEmpty()) preparaUsuario(db, loc, o);
        db.close();
        // Forced writes are switched on only after db is closed, through a call of its own with
        // the location and SYSDBA credentials.
        setForcedWrites(loc, QStringLiteral("SYSDBA"), password(), true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quelmar-admin: %s\n", e.what());
        return 1;
    }
    // The suffix follows the options, e.g. --scale 500 prints "created <db> with 500 patients".
    std::printf("created %s%s\n", qPrintable(loc.display()),
                o.demo ? " with the demo clinic"
                       : (o.scale ? qPrintable(QStringLiteral(" with %1 patients").arg(o.scale)) : ""));
    return 0;
}

int upgrade(const QStringList &args)
{
    Opciones o;
    if (const int rc = leeOpciones(args, false, o)) return rc;
    DbLocation loc = DbLocation::parse(o.target);
    // Only a local file can be checked beforehand; a server location goes straight to open, whose
    // exception reaches the catch below.
    if (loc.host.isEmpty()) {
        loc.path = QFileInfo(loc.path).absoluteFilePath();
        // The embedded engine would complain in its own words; say which file is missing.
        if (!QFileInfo::exists(loc.path)) {
            std::fprintf(stderr, "quelmar-admin: %s does not exist\n", qPrintable(loc.path));
            return 1;
        }
    }
    try {
        Database db(QStringLiteral("admin"));
        db.open(loc, QStringLiteral("SYSDBA"), password());
        // The schema is never touched while any other connection is open, so workstations cannot
        // run against a half-upgraded database.
        const int otras = otrasConexiones(db);
        if (otras > 0) {
            std::fprintf(stderr,
                         "quelmar-admin: %d other connection(s) to %s are open; close Quelmar on every "
                         "workstation and run the upgrade again\n",
                         otras, qPrintable(loc.display()));
            return 1;
        }
        const QString sqlDir = installDir() + QStringLiteral("/sql");
        const QVector<PasoEsquema> pasos = pasosEsquema(carpetaPasos(sqlDir));
        // The target version is the last step's version, or 1 when the step folder yields none;
        // with steps up to 5, a database at version 6 is refused here.
        const int nueva = pasos.isEmpty() ? 1 : pasos.last().version;
        const int actual = versionEsquema(db);
        if (actual > nueva) {
            std::fprintf(stderr,
                         "quelmar-admin: %s has schema version %d, newer than this version's %d; "
                         "use the quelmar-admin of the newer version\n",
                         qPrintable(loc.display()), actual, nueva);
            return 1;
        }
        Actualizacion r;
        // A key conflict is caught on its own so the offending rows can be listed one per line;
        // any other error reaches the outer catch.
        try {
            r = actualizaEsquema(db, sqlDir);
        } catch (const ConflictoEsquema &c) {
            std::fprintf(stderr,
                         "quelmar-admin: %s was not changed: rows already in it break keys of the upgrade.\n"
                         "Give each of these a value of its own and run the upgrade again:\n",
                         qPrintable(loc.display()));
            for (const QString &f : c.filas)
                std::fprintf(stderr, "  %s\n", qPrintable(f));
            return 1;
        }
        // No steps applied means the database already stood at r.hasta.
        if (r.pasos.isEmpty())
            std::printf("%s is at schema version %d already\n", qPrintable(loc.display()), r.hasta);
        else
            std::printf("upgraded %s from schema version %d to %d (%s)\n", qPrintable(loc.display()), r.desde,
                        r.hasta, qPrintable(r.pasos.join(QLatin1String(", "))));
        // On a server the program's user is checked and granted again after the upgrade, exactly
        // as after creation.
        if (!loc.host.isEmpty()) preparaUsuario(db, loc, o);
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quelmar-admin: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

// Builds the connection from the parsed location and the text folder of the installation; unlike
// dropRemote, the environment password is passed on as read, even when empty.
bool abreDatosAdmin(TDatos &datos, const QString &baseDatos)
{
    const DbLocation loc = DbLocation::parse(baseDatos);
    ConexionConfig cfg;
    cfg.host = loc.host;
    cfg.database = loc.path;
    cfg.password = qEnvironmentVariable("QUELMAR_DB_PASSWORD");
    cfg.textFolder = installDir() + QStringLiteral("/texts");
    try {
        datos.abrir(cfg);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quelmar-admin: cannot open the database %s: %s\n", qPrintable(loc.display()),
                     e.what());
        return false;
    }
    return true;
}

// Dispatches the first argument to a command; anything unrecognised or missing prints usage and
// exits with 2.
int main(int argc, char **argv)
{
    // Reports lay text out with fonts, which needs a GUI application; no window is shown.
    const bool informe = argc > 1 && qstrcmp(argv[1], "report") == 0;
    // A platform chosen by the caller in QT_QPA_PLATFORM is kept; otherwise the offscreen one
    // avoids needing a display.
    if (informe && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only one application object is created, held through the base class so the code below is the
    // same for both kinds.
    std::unique_ptr<QCoreApplication> appPtr(informe ? new QGuiApplication(argc, argv)
                                                     : new QCoreApplication(argc, argv));
    QCoreApplication &app = *appPtr;
    // The program name is dropped, and takeFirst below removes the command, so each command
    // receives only its own arguments.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("create-db")) return createDb(args);
    if (cmd == QLatin1String("upgrade")) return upgrade(args);
    if (cmd == QLatin1String("sepa")) return sepaCommand(args);
    if (cmd == QLatin1String("report")) return reportCommand(args);
    if (cmd == QLatin1String("records")) return recordsCommand(args);
    return usage(qPrintable(QStringLiteral("unknown command %1").arg(cmd)));
}
