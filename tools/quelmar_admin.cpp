// quelmar-admin: creates or loads a clinic database, and writes a remittance's direct-debit file.
#include "data/database.h"
#include "data/dbcreate.h"
#include "demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ibase.h>

namespace {

int usage(const char *why = nullptr)
{
    if (why)
        std::fprintf(stderr, "quelmar-admin: %s\n\n", why);
    std::fprintf(stderr,
                 "usage:\n"
                 "  quelmar-admin create-db <file | host:file> [--demo | --scale N] [--force]\n"
                 "      creates a clinic database from the installation scripts (embedded when no host);\n"
                 "      --demo loads a demo clinic, --scale N loads N patients for benchmarks,\n"
                 "      --force replaces an existing database.\n"
                 "  quelmar-admin sepa <file | host:file> --remesa <id> --out <file>\n"
                 "      writes the direct-debit file of a remittance.\n"
                 "The server password is taken from QUELMAR_DB_PASSWORD (default: the server's factory default).\n");
    return 2;
}

QString password() { return qEnvironmentVariable("QUELMAR_DB_PASSWORD"); }

bool dropRemote(const DbLocation &loc)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const QByteArray name = loc.display().toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const QByteArray user = QByteArrayLiteral("SYSDBA");
    const QByteArray pw = (password().isEmpty() ? defaultServerPassword() : password()).toUtf8();
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData()))
        return false;
    return isc_drop_database(status, &db) == 0;
}

int createDb(const QStringList &args)
{
    QString target;
    bool demo = false, force = false;
    int scale = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a == QLatin1String("--force"))
            force = true;
        else if (a == QLatin1String("--scale")) {
            if (i + 1 >= args.size())
                return usage("--scale needs a number of patients");
            bool ok = false;
            scale = args[++i].toInt(&ok);
            if (!ok || scale <= 0)
                return usage("--scale needs a positive whole number of patients");
        } else if (a.startsWith(QLatin1String("--")))
            return usage(qPrintable(QStringLiteral("unknown option %1").arg(a)));
        else if (target.isEmpty())
            target = a;
        else
            return usage("only one database may be named");
    }
    if (target.isEmpty())
        return usage("name the database file to create");
    if (demo && scale)
        return usage("--demo and --scale cannot be combined");

    DbLocation loc = DbLocation::parse(target);
    if (loc.host.isEmpty()) {
        loc.path = QFileInfo(loc.path).absoluteFilePath();
        if (QFileInfo::exists(loc.path)) {
            if (!force) {
                std::fprintf(stderr, "quelmar-admin: %s already exists; add --force to replace it\n",
                             qPrintable(loc.path));
                return 1;
            }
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
    } else if (force) {
        dropRemote(loc); // nothing to drop is fine
    }
    try {
        createEmptyDatabase(loc, QStringLiteral("SYSDBA"), password());
        Database db(QStringLiteral("admin"));
        db.open(loc, QStringLiteral("SYSDBA"), password());
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
        if (demo)
            loadDemo(db);
        else if (scale)
            loadScale(db, scale);
        db.close();
        setForcedWrites(loc, QStringLiteral("SYSDBA"), password(), true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quelmar-admin: %s\n", e.what());
        return 1;
    }
    std::printf("created %s%s\n", qPrintable(loc.display()),
                demo ? " with the demo clinic" : (scale ? qPrintable(QStringLiteral(" with %1 patients").arg(scale)) : ""));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("create-db"))
        return createDb(args);
    if (cmd == QLatin1String("sepa"))
        return sepaCommand(args);
    return usage(qPrintable(QStringLiteral("unknown command %1").arg(cmd)));
}
