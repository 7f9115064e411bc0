// Quotes converted and appointments invoiced by two workstations at the same moment, against a
// Firebird server on loopback (the test script starts it): numbers never collide and nothing is
// invoiced twice.
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "sales/facturacion.h"
#include "testkit.h"

#include <QUuid>
#include <QtTest>
#include <functional>
#include <set>

// Builds a fresh Firebird database on loopback, then has two connections run the same invoicing
// work at once through enDosPuestos and checks the combined result. Setup inserts 61 quotes (type
// PV, series P) and 20 appointments for customer 500, and sets the series A counter to zero. In
// the conversion test, each workstation turns its own 30 quotes and the shared quote 61 into
// series A invoices, accepting only Changed or InUse refusals. Afterwards, invoice numbers must be
// distinct and every quote converted exactly once. In the appointments test, both workstations
// invoice the same 20 appointments, and all of them must end on a single invoice. Both tests share
// the one database that initTestCase builds and cleanupTestCase deletes.
class TstFacturacionPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    // Rows put in by hand keep clear of the identities the program draws.
    static constexpr int kBase = 1000000;

    // Writes quote id as VENTAS row kBase + id, with one line under the same ID whose ORIGEN
    // points at it; for example, id 7 gives ID 1000007, NUMERO 7, NUMDOCU P-7.
    void presupuesto(Database &db, int id)
    {
        db.exec(QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, TOTAL) VALUES "
                               "(?, 'PV', 'P', ?, ?, CURRENT_DATE, 10)"),
                {kBase + id, id, QStringLiteral("P-%1").arg(id)});
        db.exec(QStringLiteral(
                    "INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION, UNIDADES, PVP, TOTAL) VALUES "
                    "(?, ?, 1, 'x', 1, 10, 10)"),
                {kBase + id, kBase + id});
    }

private slots:
    void initTestCase()
    {
        // The database file is created in this directory, under a random 12-character name taken
        // from a UUID.
        const QString dir = QStringLiteral("/var/lib/firebird/3.0/data");
        QVERIFY2(QFileInfo(dir).isDir(), "the Firebird server is not installed (scripts/deps.sh test)");
        m_loc.host = QStringLiteral("localhost");
        m_loc.path =
            dir + QStringLiteral("/qtest_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        try {
            createEmptyDatabase(m_loc, QStringLiteral("SYSDBA"), QString());
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            runInstallScripts(db, installDir() + QStringLiteral("/sql"));
            db.exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_A = 0"));
            // Quotes 1 to 30 go to workstation 0, quotes 31 to 60 to workstation 1, and 61 to
            // both.
            for (int i = 1; i <= 61; ++i)
                presupuesto(db, i);
            db.exec(
                QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO) VALUES (500, 'P', 0, 1)"));
            for (int i = 1; i <= 20; ++i)
                db.exec(QStringLiteral(
                            "INSERT INTO AGENDA (ID, F_INICIO, FICHA) VALUES (?, CURRENT_TIMESTAMP, 500)"),
                        {i});
        } catch (const DbError &e) {
            // Any DbError during setup fails the whole test case, with the server's message
            // attached.
            QFAIL(qPrintable(
                QStringLiteral("no Firebird server on loopback (scripts/firebird-server.sh start): ") +
                e.message()));
        }
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    // Each workstation converts its own 30 quotes, and both try quote 61 at once.
    void conversionesALaVez()
    {
        // conflictos counts refused conversions per workstation; fallo keeps the message of an
        // unexpected error, which also ends that workstation's loop.
        int conflictos[2] = {0, 0};
        QString fallo[2];
        auto work = [&](int k) {
            Database db(QStringLiteral("ws%1").arg(k));
            try {
                db.open(m_loc);
                // Quote 61 comes first so both workstations reach it together. Workstation k then
                // takes quotes 1 + 30k to 30 + 30k; for k = 1 that is 31 to 60.
                QVector<int> ids{kBase + 61};
                for (int i = 1 + k * 30; i <= 30 + k * 30; ++i)
                    ids << kBase + i;
                for (int id : ids) {
                    try {
                        convierteFactura(db, id, QStringLiteral("A"), QDate::currentDate());
                    } catch (const DbError &e) {
                        // The quote was being converted on the other workstation: refused whole.
                        if (e.kind() != DbErrorKind::Changed && e.kind() != DbErrorKind::InUse) throw;
                        // Only Changed or InUse refusals count here; any other DbError is rethrown
                        // to the outer catch and recorded in fallo.
                        ++conflictos[k];
                    }
                }
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));
        // Only quote 61 is contested, so at most one refusal in total is expected.
        QVERIFY(conflictos[0] + conflictos[1] <= 1);
        Database check(QStringLiteral("check"));
        check.open(m_loc);
        const Database::Result r = check.exec(QStringLiteral("SELECT NUMERO FROM VENTAS WHERE TIPO = 'FV'"));
        std::set<int> numeros;
        for (const auto &row : r.rows)
            numeros.insert(row.value(0).toInt());
        // The set drops repeated numbers, so equal sizes mean no two FV rows share a NUMERO.
        QCOMPARE(int(numeros.size()), r.rows.size());
        // 1000061 is kBase + 61. Its PASA_A names the invoice it became, and exactly one FV row
        // must match it.
        QCOMPARE(check
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND ID IN "
                                            "(SELECT PASA_A FROM VENTAS WHERE ID = 1000061)"))
                     .toInt(),
                 1);
        // Every quote is converted once and only once.
        QCOMPARE(
            check.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'PV' AND PASA_A IS NULL"))
                .toInt(),
            0);
        // One invoice per quote: 61 in all, none duplicated.
        QCOMPARE(r.rows.size(), 61);
    }

    // Both workstations invoice the same appointments: each appointment ends on one invoice.
    void citasALaVez()
    {
        // claves becomes "1,2,...,20", the IDs of every appointment inserted in setup.
        QString claves;
        for (int i = 1; i <= 20; ++i)
            claves += (i > 1 ? QStringLiteral(",") : QString()) + QString::number(i);
        QList<int> hechas[2];
        QString fallo[2];
        auto work = [&](int k) {
            Database db(QStringLiteral("ag%1").arg(k));
            try {
                db.open(m_loc);
                hechas[k] = facturaServicios(db, 500, claves, QStringLiteral("B"), QDate::currentDate());
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        // At least one workstation must finish without error; the one that lost the race may fail.
        QVERIFY2(fallo[0].isEmpty() || fallo[1].isEmpty(), qPrintable(fallo[0]));
        Database check(QStringLiteral("check2"));
        check.open(m_loc);
        QCOMPARE(
            check.scalar(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE AGENDA IS NOT NULL")).toInt(),
            20);
        // COUNT DISTINCT skips nulls, so together with the 20 lines this means every appointment
        // points at the same invoice.
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(DISTINCT FACTURA) FROM AGENDA")).toInt(), 1);
        // Between them, the two returned lists hold a single entry.
        QCOMPARE(hechas[0].size() + hechas[1].size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstFacturacionPuestos)
#include "test_facturacion_puestos.moc"
