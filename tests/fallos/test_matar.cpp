// A workstation killed outright (kill -9, a power cut) while it stores invoices: the server keeps
// either the whole document, header and lines, or nothing of it, and the series stays
// correlative: no gap, no number twice, the counter at the last number stored.
//
// The test runs itself a second time as the workstation ("--guarda <database>"), which stores
// invoices of three lines without end and prints each one stored; it is killed at random moments.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kLineas = 3;
constexpr int kPaciente = 900001;

int guardaSinFin(const QString &ruta)
{
    ScriptedSink sink;
    TDatos datos(instalaReglasSubsistemas);
    ConexionConfig cfg;
    cfg.host = QStringLiteral("localhost");
    cfg.database = ruta;
    datos.abrir(cfg);
    for (int n = 1;; ++n) {
        nuevaFac();
        Dataset *cab = datos.ZCab;
        Dataset *lin = datos.ZLin;
        cab->field(QStringLiteral("ORIGEN")).setValue(kPaciente);
        cab->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("GARCIA, ANA"));
        if (!cab->post()) return 3;
        for (int i = 0; i < kLineas; ++i) {
            if (!lin->append()) return 3;
            lin->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Sesión %1").arg(i + 1));
            lin->field(QStringLiteral("PVP")).setValue(30.0 + i);
            if (!lin->post()) return 3;
        }
        if (!grabaDatosCache({cab, lin})) return 4;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

class TestMatar : public QObject
{
    Q_OBJECT
    DbLocation m_loc;

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qmatar"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, APE, NOMBRE, ACTIVO, SEGURO, PAIS) "
                                   "VALUES (?, 'GARCIA', 'GARCIA, ANA', 1, 0, '724')"),
                    {kPaciente});
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    void killedWhileStoringLeavesWholeDocumentsAndNoGaps()
    {
        Database db(QStringLiteral("comprueba"));
        db.open(m_loc);
        const int primero =
            db.scalar(QStringLiteral("SELECT COALESCE(FACTURA_A, 0) FROM EMPRESA")).toInt() + 1;
        int dichos = 0; // stores the workstation reported done: each must be there
        for (int ronda = 0; ronda < 6; ++ronda) {
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--guarda"), m_loc.path});
            QVERIFY(p.waitForStarted());
            // Let it store a few, then kill it somewhere in the middle of the next one.
            QByteArray salida;
            while (salida.count('\n') < 2) {
                QVERIFY2(p.waitForReadyRead(30000), p.readAllStandardError().constData());
                salida += p.readAllStandardOutput();
            }
            QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            salida += p.readAllStandardOutput();
            dichos += salida.count('\n');
        }

        // Every invoice has all its lines; none is there without a number.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS V WHERE TIPO = 'FV' AND "
                                          "(SELECT COUNT(*) FROM LIN_VEN L WHERE L.ORIGEN = V.ID) <> ?"),
                           {kLineas})
                     .toInt(),
                 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN L WHERE NOT EXISTS "
                                          "(SELECT 1 FROM VENTAS V WHERE V.ID = L.ORIGEN)"))
                     .toInt(),
                 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND "
                                          "(NUMERO IS NULL OR NUMDOCU IS NULL)"))
                     .toInt(),
                 0);
        // The series runs from the first number on without a hole, and the counter is at its end.
        const Database::Row r = db.exec(QStringLiteral("SELECT COUNT(*), MIN(NUMERO), MAX(NUMERO), "
                                                       "COUNT(DISTINCT NUMERO) FROM VENTAS WHERE "
                                                       "TIPO = 'FV' AND SERIE = 'A'"))
                                    .rows.value(0);
        const int n = r.value(0).toInt();
        QVERIFY2(n >= dichos, qPrintable(QStringLiteral("%1 stored, %2 reported").arg(n).arg(dichos)));
        QCOMPARE(r.value(1).toInt(), primero);
        QCOMPARE(r.value(2).toInt(), primero + n - 1);
        QCOMPARE(r.value(3).toInt(), n);
        QCOMPARE(db.scalar(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), primero + n - 1);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--guarda") == 0) {
        QCoreApplication app(argc, argv);
        try {
            return guardaSinFin(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 5;
        }
    }
    QCoreApplication app(argc, argv);
    TestMatar t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_matar.moc"
