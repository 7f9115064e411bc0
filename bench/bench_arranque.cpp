// Start-up time: from starting the program to its main window shown, on the demo clinic,
// without the splash fade. The real executable runs several times in a program folder of its
// own; the best run is reported, next to the floor of starting a process that does nothing.
//
//   bench_arranque [quelmar] [quelmar-admin] [runs]
// Defaults: the executables of the same build folder, 7 runs. Goal: startup_ms <= 500.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>

namespace {
qint64 unaVez(const QString &exe, const QProcessEnvironment &env, bool *ok)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(exe).absolutePath());
    QElapsedTimer t;
    t.start();
    p.start(exe, {});
    QByteArray out;
    qint64 ms = -1;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        if (out.contains("ventana_principal_visible")) {
            ms = t.elapsed();
            break;
        }
        if (t.elapsed() > 60000) break;
    }
    p.kill();
    p.waitForFinished(10000);
    *ok = ms >= 0;
    return ms;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QDir build(app.applicationDirPath() + QStringLiteral("/.."));
    const QString exe = args.size() > 1 ? args[1] : build.filePath(QStringLiteral("src/app/quelmar"));
    const QString admin = args.size() > 2 ? args[2] : build.filePath(QStringLiteral("tools/quelmar-admin"));
    const int runs = args.size() > 3 ? args[3].toInt() : 7;

    QTemporaryDir prog;
    const QString copia = prog.filePath(QStringLiteral("quelmar"));
    if (!QFile::copy(exe, copia)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(exe));
        return 1;
    }
    QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(prog.path()).mkpath(QStringLiteral("Data"));
    QProcess crea;
    crea.start(admin, {QStringLiteral("create-db"), prog.filePath(QStringLiteral("Data/Datos25.fdb")),
                       QStringLiteral("--demo")});
    if (!crea.waitForFinished(300000) || crea.exitCode() != 0) {
        std::fprintf(stderr, "cannot create the demo database: %s\n",
                     crea.readAllStandardError().constData());
        return 1;
    }
    const QDir textos(QStringLiteral(QUELMAR_INSTALL_DIR "/texts"));
    for (const QString &f : textos.entryList({QStringLiteral("*.xml")}, QDir::Files))
        QFile::copy(textos.filePath(f), prog.filePath(f));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUELMAR_NO_SPLASH"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUELMAR_TRACE"), QStringLiteral("1"));

    // Floor: starting a process that prints and ends at once.
    qint64 suelo = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("/bin/true"), {});
        p.waitForFinished(10000);
        suelo = qMin(suelo, t.elapsed());
    }

    qint64 mejor = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        const qint64 ms = unaVez(copia, env, &ok);
        if (!ok) {
            std::fprintf(stderr, "run %d: the main window was not reported\n", i + 1);
            return 1;
        }
        std::printf("run %d: %lld ms\n", i + 1, static_cast<long long>(ms));
        mejor = qMin(mejor, ms);
    }
    std::printf("process_floor_ms %lld\n", static_cast<long long>(suelo));
    std::printf("startup_ms %lld\n", static_cast<long long>(mejor));
    std::printf("goal <= 500 ms: %s\n", mejor <= 500 ? "met" : "NOT met");
    return 0;
}
