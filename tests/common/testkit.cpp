/*
 * Builds the databases the tests run on and the fixture most tests start from. An embedded
 * database is made by copying a template file, which is built once per process from the
 * installation scripts in a temporary directory. A server database is created fresh on each call
 * on the local Firebird server. DatosFixture pairs a recording message sink with a data module
 * opened on such a copy. The remaining helpers run work on two threads and build the connection
 * settings for a server database.
 */
#include "testkit.h"

#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

namespace {
// Function-local static, so the path lasts for the whole process; it stays empty until
// makeTestDatabase has built the template.
QString &templatePath()
{
    static QString p;
    return p;
}
// The template directory lives until the process ends, so the template file stays there for every
// later copy.
QTemporaryDir &templateDir()
{
    static QTemporaryDir d;
    return d;
}
} // namespace

DbLocation makeServerTestDatabase(const QString &prefix)
{
    const QString dir = QStringLiteral("/var/lib/firebird/3.0/data");
    if (!QFileInfo(dir).isDir())
        throw std::runtime_error("the Firebird server is not installed (scripts/deps.sh test)");
    DbLocation loc;
    loc.host = QStringLiteral("localhost");
    // Twelve characters of a new UUID make each call's file name distinct from earlier runs'
    // files.
    loc.path =
        dir + QStringLiteral("/%1_%2.fdb").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(12));
    try {
        createEmptyDatabase(loc, QStringLiteral("SYSDBA"), QString());
        Database db(QStringLiteral("testkit-server"));
        db.open(loc);
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
    } catch (const DbError &e) {
        throw std::runtime_error(
            ("no Firebird server on loopback (scripts/firebird-server.sh start): " + e.message())
                .toStdString());
    }
    return loc;
}

QString makeTestDatabase(const QTemporaryDir &dir, const QString &name)
{
    // If building the template throws, the path stays empty and the next call tries again.
    if (templatePath().isEmpty()) {
        const QString path = templateDir().filePath(QStringLiteral("template.fdb"));
        createEmptyDatabase(DbLocation::parse(path), QStringLiteral("SYSDBA"), QString());
        {
            Database db(QStringLiteral("testkit-template"));
            db.open(DbLocation::parse(path));
            runInstallScripts(db, installDir() + QStringLiteral("/sql"));
            db.close();
        }
        templatePath() = path;
    }
    const QString target = dir.filePath(name);
    // QFile::copy does not overwrite an existing file, so any earlier file with this name is
    // removed first.
    QFile::remove(target);
    if (!QFile::copy(templatePath(), target))
        qFatal("cannot copy the template database to %s", qPrintable(target));
    QFile::setPermissions(target,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

DatosFixture::DatosFixture() = default;
DatosFixture::~DatosFixture()
{
    cierra();
}

void DatosFixture::abre(const QString &name)
{
    cierra();
    path = makeTestDatabase(dir, name);
    // ScriptedSink registers itself as the message sink in its constructor, so it is in place
    // before the data module opens.
    sink = std::make_unique<ScriptedSink>();
    datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
    ConexionConfig cfg;
    cfg.database = path;
    datos->abrir(cfg);
}

void DatosFixture::cierra()
{
    // The data module goes before the sink, so anything it reports while closing still reaches a
    // registered sink.
    datos.reset();
    sink.reset();
}

bool enDosPuestos(const std::function<void(int)> &work, int esperaMs)
{
    QThread *a = QThread::create(work, 0);
    QThread *b = QThread::create(work, 1);
    a->start();
    b->start();
    // b is waited for only once a has finished, and each thread gets its own esperaMs.
    const bool hecho = a->wait(esperaMs) && b->wait(esperaMs);
    delete a;
    delete b;
    return hecho;
}

ConexionConfig configServidor(const DbLocation &loc)
{
    ConexionConfig cfg;
    cfg.host = loc.host;
    cfg.database = loc.path;
    cfg.textFolder = installDir() + QStringLiteral("/texts");
    return cfg;
}
