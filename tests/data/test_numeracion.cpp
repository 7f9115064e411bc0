// Document and history numbers drawn by several workstations at once, against a Firebird server
// on loopback (the test script starts it).
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "testkit.h"

#include <QUuid>
#include <QtTest>
#include <functional>
#include <set>

// One server database is made for the whole case and shared by every test; m_loc keeps where it
// is, so the connection test and both drawing tests reach the same EMPRESA row.
class TestNumeracion : public QObject
{
    Q_OBJECT
    DbLocation m_loc;

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qtest"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            // Both counters start at zero so the drawing test can expect exactly the numbers 1 to
            // 300 and a final FACTURA_A of 300.
            db.exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_A = 0, HISTORIA = 0"));
        } catch (const std::exception &e) {
            // A failure while making or opening the database ends the case here instead of leaving
            // later tests on a half-made database.
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    void connectionFailuresNameTheServer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "localhost"
                                        << "not-the-password";
        // The host carries its own port after the slash, so this row names the server address with
        // a port where no server answers.
        QTest::newRow("nothing listening") << "127.0.0.1/3059"
                                           << "";
    }
    void connectionFailuresNameTheServer()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        TDatos datos(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.host = host;
        cfg.database = m_loc.path;
        cfg.password = password;
        try {
            datos.abrir(cfg);
            QFAIL("connected");
        } catch (const DbError &e) {
            // The message must name both the host and the database path, so the user can tell
            // which server and file failed.
            QVERIFY2(e.message().contains(host) && e.message().contains(m_loc.path), qPrintable(e.message()));
        }
        // After a failed open, the data module must not report itself as connected.
        QVERIFY(!datos.conectado());
    }

    void twoWorkstationsNeverDrawTheSameNumber()
    {
        const int perThread = 150;
        std::vector<int> drawn[2];
        QString failure[2];
        // Each call opens its own named connection, so the two act as separate workstations
        // drawing from the same counter. An exception is kept in failure[k] and checked after both
        // have finished.
        auto work = [&](int k) {
            Database db(QStringLiteral("ws%1").arg(k));
            try {
                db.open(m_loc);
                const QVariant id = db.scalar(QStringLiteral("SELECT FIRST 1 ID FROM EMPRESA"));
                for (int i = 0; i < perThread; ++i)
                    drawn[k].push_back(avanzaContador(db, QStringLiteral("FACTURA_A"), id));
            } catch (const std::exception &e) {
                failure[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        QVERIFY2(failure[0].isEmpty(), qPrintable(failure[0]));
        QVERIFY2(failure[1].isEmpty(), qPrintable(failure[1]));
        std::set<int> all(drawn[0].begin(), drawn[0].end());
        all.insert(drawn[1].begin(), drawn[1].end());
        // With perThread = 150, 300 distinct values whose least is 1 and greatest is 300 leave no
        // room for a gap or a duplicate.
        QCOMPARE(int(all.size()), 2 * perThread);
        QCOMPARE(*all.begin(), 1);
        QCOMPARE(*all.rbegin(), 2 * perThread);
        // Each workstation saw its own numbers rise.
        for (const auto &v : drawn)
            QVERIFY(std::is_sorted(v.begin(), v.end()));
        Database check(QStringLiteral("check"));
        check.open(m_loc);
        // Read on a fresh connection: the stored counter must end at the last number handed out,
        // 300.
        QCOMPARE(check.scalar(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), 2 * perThread);
    }

    void newIdIsUniqueAcrossConnections()
    {
        std::vector<int> got[2];
        auto work = [&](int k) {
            Database db(QStringLiteral("id%1").arg(k));
            db.open(m_loc);
            for (int i = 0; i < 200; ++i)
                got[k].push_back(db.newId(QStringLiteral("VENTAS")));
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        std::set<int> all(got[0].begin(), got[0].end());
        all.insert(got[1].begin(), got[1].end());
        QCOMPARE(int(all.size()), 400);
        // 400 distinct ids whose greatest minus least is 399 form one unbroken run, wherever that
        // run starts.
        QCOMPARE(*all.rbegin() - *all.begin(), 399);
    }
};

QTEST_GUILESS_MAIN(TestNumeracion)
#include "test_numeracion.moc"
