#include "testkit.h"

#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString &templatePath()
{
    static QString p;
    return p;
}
QTemporaryDir &templateDir()
{
    static QTemporaryDir d;
    return d;
}
} // namespace

QString makeTestDatabase(const QTemporaryDir &dir, const QString &name)
{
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
    sink = std::make_unique<ScriptedSink>();
    datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
    ConexionConfig cfg;
    cfg.database = path;
    datos->abrir(cfg);
}

void DatosFixture::cierra()
{
    datos.reset();
    sink.reset();
}
