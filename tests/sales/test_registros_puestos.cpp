// Invoice records written by two workstations at the same moment, against a Firebird server on
// loopback: one chain, each record chained to exactly one other, and the chain holds.
#include "data/dbcreate.h"
#include "data/traduccion.h"
#include "sales/facturacion.h"
#include "sales/registros.h"
#include "testkit.h"

#include <QtTest>
#include <functional>
#include <set>

// Builds a server database through makeServerTestDatabase with 60 one-line quotes, and turns
// quotes 41 to 60 into series B invoices, so the chain starts with 20 records. In the first test,
// workstation 0 converts quotes 1 to 40 to series A while workstation 1 annuls every series B
// invoice. The chain must then hold 80 records, no two with the same predecessor, and
// verificaCadena must find no break. In the second test, a new invoice's record is marked
// Incorrecto and both workstations call subsanaRegistro on it at once; exactly one may succeed,
// and the loser must get message 6735. Both tests share one database, so the second test counts
// records itself instead of assuming totals.
class TstRegistrosPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    // IDs inserted by hand are offset by this value, for example quote 7 is 1000007.
    static constexpr int kBase = 1000000;

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qreg"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            // Series A and B numbering starts at zero.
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
                // Workstation 0 adds 40 records through series A conversions only.
                if (k == 0) {
                    for (int i = 1; i <= 40; ++i)
                        convierteFactura(db, kBase + i, QStringLiteral("A"), QDate::currentDate());
                } else {
                    // The list is read once at the start. Workstation 0 issues only series A, so
                    // these are exactly the 20 setup invoices.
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
        QVERIFY(enDosPuestos(work, 300000));
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));

        Database check(QStringLiteral("check"));
        check.open(m_loc);
        const QVector<RegistroFactura> rs = leeRegistros(check);
        // 20 issued in setup, plus 40 issued now, plus 20 annulments.
        QCOMPARE(rs.size(), 20 + 40 + 20);
        // Each record's predecessor ID goes into a set; if any two records named the same
        // predecessor, the set would come out smaller than the list.
        std::set<int> anteriores;
        for (const RegistroFactura &r : rs)
            anteriores.insert(r.anterior);
        QCOMPARE(int(anteriores.size()), rs.size()); // nobody chained to the same record twice
        const Verificacion v = verificaCadena(check);
        QVERIFY2(v.roto == 0, qPrintable(v.motivo));
        // Every series B invoice from setup ends marked as annulled.
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ANULADA = 1")).toInt(), 20);
    }
    // Two workstations correct the same rejected record at once, one of them with the customer tax
    // id put right: one correction record is written, the other workstation is told the record is
    // corrected already, and the chain holds.
    void twoWorkstationsCorrectOneRecord()
    {
        // Both the messages and the expected texts come from this loaded table, so the comparison
        // at the end matches.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_en.xml")));
        int rechazado = 0;
        QString numSerie;
        {
            Database db(QStringLiteral("prep"));
            db.open(m_loc);
            db.exec(QStringLiteral(
                        "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, TOTAL, BASE4, "
                        "BASED4, IVA4) VALUES (?, 'PV', 'P', 100, 'P-100', CURRENT_DATE, 10, 10, 10, 0)"),
                    {kBase + 100});
            db.exec(
                QStringLiteral("INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION, UNIDADES, PVP, TOTAL) "
                               "VALUES (?, ?, 1, 'Consulta', 1, 10, 10)"),
                {kBase + 100, kBase + 100});
            // The record of this new series A invoice is the one both workstations will try to
            // correct.
            const int factura = convierteFactura(db, kBase + 100, QStringLiteral("A"), QDate::currentDate());
            rechazado = registroDeFactura(db, factura);
            QVERIFY(rechazado > 0);
            numSerie =
                dbText(db.scalar(QStringLiteral("SELECT NUMSERIE FROM REGISTROS WHERE ID = ?"), {rechazado}));
            // Only a record in state Incorrecto is accepted for correction.
            db.exec(QStringLiteral("UPDATE REGISTROS SET ESTADO = 'Incorrecto' WHERE ID = ?"), {rechazado});
        }
        // The count is taken on its own connection before the race, as a baseline.
        const int antes = [&] {
            Database db(QStringLiteral("cuenta"));
            db.open(m_loc);
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM REGISTROS")).toInt();
        }();
        QString fallo[2];
        int hecho[2] = {0, 0};
        auto work = [&](int k) {
            Database db(QStringLiteral("corr%1").arg(k));
            try {
                db.open(m_loc);
                // Workstation 0 supplies a corrected tax id and name; workstation 1 passes only
                // the record.
                hecho[k] = k == 0 ? subsanaRegistro(db, rechazado, QStringLiteral("A58818501"),
                                                    QStringLiteral("Ortopedia Lozano, S.L."))
                                  : subsanaRegistro(db, rechazado);
            } catch (const DbError &e) {
                fallo[k] = e.message();
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        // Exactly one workstation must return a new record ID; both messages are shown if not.
        QVERIFY2((hecho[0] > 0) != (hecho[1] > 0), qPrintable(fallo[0] + QLatin1Char('|') + fallo[1]));
        // perdedor is the index whose hecho stayed 0.
        const int perdedor = hecho[0] > 0 ? 1 : 0;
        // The loser is told, with message 6735 filled with the invoice number, that the record is
        // corrected already.
        QCOMPARE(fallo[perdedor], buscaTraduccion(6735).arg(numSerie));

        Database check(QStringLiteral("check2"));
        check.open(m_loc);
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM REGISTROS")).toInt(), antes + 1);
        QCOMPARE(
            dbText(check.scalar(QStringLiteral("SELECT ESTADO FROM REGISTROS WHERE ID = ?"), {rechazado})),
            QStringLiteral("Corregido"));
        // The loser's hecho is 0, so the sum is the winner's new record ID.
        const RegistroFactura nuevo =
            leeRegistros(check, QStringLiteral("ID = ?"), {hecho[0] + hecho[1]}).first();
        QVERIFY(nuevo.subsanacion);
        // The correction carries the customer as the winner left the invoice.
        const QString cif =
            dbText(check.scalar(QStringLiteral("SELECT CIF FROM VENTAS WHERE ID = ?"), {nuevo.venta}));
        // If workstation 1 won, no tax id was given, and the invoice, inserted without one, stays
        // blank.
        QCOMPARE(nuevo.destinatarioNif, hecho[0] > 0 ? QStringLiteral("A58818501") : QString());
        QCOMPARE(cif.trimmed(), hecho[0] > 0 ? QStringLiteral("A58818501") : QString());
        const Verificacion v = verificaCadena(check);
        QVERIFY2(v.roto == 0, qPrintable(v.motivo));
    }
};

QTEST_GUILESS_MAIN(TstRegistrosPuestos)
#include "test_registros_puestos.moc"
