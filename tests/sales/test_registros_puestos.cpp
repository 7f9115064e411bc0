// Invoice records written by two workstations at the same moment, against a Firebird server on
// loopback: one chain, each record chained to exactly one other, and the chain holds.
#include "data/dbcreate.h"
#include "sales/facturacion.h"
#include "sales/registros.h"
#include "testkit.h"

#include <QThread>
#include <QtTest>
#include <functional>
#include <set>

class TstRegistrosPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    static constexpr int kBase = 1000000;

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qreg"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            db.exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_A = 0, FACTURA_B = 0, CIF = 'B12345674'"));
            for (int i = 1; i <= 60; ++i) {
                db.exec(QStringLiteral(
                            "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, TOTAL, BASE4, "
                            "BASED4, IVA4) VALUES (?, 'PV', 'P', ?, ?, CURRENT_DATE, 10, 10, 10, 0)"),
                        {kBase + i, i, QStringLiteral("P-%1").arg(i)});
                db.exec(QStringLiteral(
                            "INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION, UNIDADES, PVP, TOTAL) "
                            "VALUES (?, ?, 1, 'Consulta', 1, 10, 10)"),
                        {kBase + i, kBase + i});
            }
            // Twenty invoices issued before: the second workstation annuls them.
            for (int i = 41; i <= 60; ++i)
                convierteFactura(db, kBase + i, QStringLiteral("B"), QDate::currentDate());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    // One workstation issues forty invoices while the other annuls twenty: the annulments take
    // no invoice counter, so only the chain's head keeps them from chaining to the same record.
    void twoWorkstationsOneChain()
    {
        QString fallo[2];
        auto work = [&](int k) {
            Database db(QStringLiteral("ws%1").arg(k));
            try {
                db.open(m_loc);
                if (k == 0) {
                    for (int i = 1; i <= 40; ++i)
                        convierteFactura(db, kBase + i, QStringLiteral("A"), QDate::currentDate());
                } else {
                    const Database::Result r =
                        db.exec(QStringLiteral("SELECT ID FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'B'"));
                    for (const auto &row : r.rows)
                        anulaFactura(db, row.value(0).toInt());
                }
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QThread *a = QThread::create(work, 0);
        QThread *b = QThread::create(work, 1);
        a->start();
        b->start();
        QVERIFY(a->wait(300000) && b->wait(300000));
        delete a;
        delete b;
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));

        Database check(QStringLiteral("check"));
        check.open(m_loc);
        const QVector<RegistroFactura> rs = leeRegistros(check);
        QCOMPARE(rs.size(), 20 + 40 + 20);
        std::set<int> anteriores;
        for (const RegistroFactura &r : rs)
            anteriores.insert(r.anterior);
        QCOMPARE(int(anteriores.size()), rs.size()); // nobody chained to the same record twice
        const Verificacion v = verificaCadena(check);
        QVERIFY2(v.roto == 0, qPrintable(v.motivo));
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ANULADA = 1")).toInt(), 20);
    }
};

QTEST_GUILESS_MAIN(TstRegistrosPuestos)
#include "test_registros_puestos.moc"
