// Invoices put into a remittance and taken out again: collected on the remittance's date and back
// to pending, the refusals that name the invoice and keep what went before, the date of a
// remittance followed by its invoices, a deleted remittance that gives its invoices back, and two
// workstations that put the same invoices into two remittances at once.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "testkit.h"
#include "treasury/lib01_remesas.h"

#include <QUuid>
#include <QtTest>

namespace {

constexpr int kRemesa = 700;
constexpr int kOtra = 701;
const QDate kFecha(2014, 3, 3);
const QDate kFechaOtra(2014, 4, 7);

// Five invoices paid by bank receipt (ids 801-805), a proforma-free quote (806), one collected
// by hand (807), one with a negative total (808), and the two remittances.
void cargaFacturas(Database &db, int cuantas = 5)
{
    db.exec(QStringLiteral("INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (700, 'Recibo', 0, 1)"));
    const QString rem =
        QStringLiteral("INSERT INTO REMESA (ID, FECHA, DESCRIPCION, SUFIJO) VALUES (?, ?, ?, '000')");
    db.exec(rem, {kRemesa, kFecha, QStringLiteral("Marzo")});
    db.exec(rem, {kOtra, kFechaOtra, QStringLiteral("Abril")});
    const QString fac = QStringLiteral(
        "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, NOMBRE, CIF, CUENTA, TOTAL, "
        "FORMAPAGO, COBRADO) VALUES (?, ?, 'A', ?, ?, '2014-02-01', ?, '12345678Z', "
        "'ES9121000418450200051332', ?, 700, ?)");
    for (int i = 1; i <= cuantas; ++i)
        db.exec(fac,
                {800 + i, QStringLiteral("FV"), i, QStringLiteral("A-%1").arg(i, 5, 10, QLatin1Char('0')),
                 QStringLiteral("Paciente %1").arg(i), 10.0 * i, 0});
    if (cuantas != 5) return;
    db.exec(fac, {806, QStringLiteral("PV"), 6, QStringLiteral("P-00006"), QStringLiteral("Presupuesto"),
                  60.0, 0});
    db.exec(fac,
            {807, QStringLiteral("FV"), 7, QStringLiteral("A-00007"), QStringLiteral("Cobrada"), 70.0, 1});
    db.exec(fac, {808, QStringLiteral("FV"), 8, QStringLiteral("A-00008"), QStringLiteral("Abono"), -8.0, 0});
}

struct Cobro
{
    QVariant remesa;
    int cobrado;
    QDate fecha;
};

Cobro cobro(Database &db, int id)
{
    const Database::Result r = db.exec(
        QStringLiteral("SELECT REMESA, COALESCE(COBRADO, 0), F_COBRO FROM VENTAS WHERE ID = ?"), {id});
    if (r.rows.isEmpty()) return {};
    return {r.rows[0][0], r.rows[0][1].toInt(), r.rows[0][2].toDate()};
}

QList<int> pendientes(Database &db)
{
    QList<int> ids;
    for (const auto &row : db.exec(QStringLiteral("SELECT ID FROM VFACTURAS_REMESA ORDER BY ID")).rows)
        ids << row[0].toInt();
    return ids;
}

} // namespace

class TestRemesas : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return fx.datos->db(); }

private slots:
    void init()
    {
        fx.abre();
        // After the data module, which loads the table its settings name.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        cargaFacturas(db());
    }
    void cleanup() { fx.cierra(); }

    // Three ticked invoices go in paid on the remittance's date and leave the pending list; taken
    // out, they are pending again with nothing of the remittance left on them.
    void entranCobradasYSalenPendientes()
    {
        QCOMPARE(pendientes(db()), (QList<int>{801, 802, 803, 804, 805, 808}));
        const ResultadoRemesa r = agregaFacturasRemesa(db(), kRemesa, {803, 801, 802});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.hechas, 3);
        for (int id : {801, 802, 803}) {
            const Cobro c = cobro(db(), id);
            QCOMPARE(c.remesa.toInt(), kRemesa);
            QCOMPARE(c.cobrado, 1);
            QCOMPARE(c.fecha, kFecha);
        }
        QCOMPARE(pendientes(db()), (QList<int>{804, 805, 808}));
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT IMPORTE FROM VREMESA WHERE ID = ?"), {kRemesa}).toDouble(),
            60.0);

        const ResultadoRemesa q = quitaFacturasRemesa(db(), kRemesa, {801, 803});
        QVERIFY2(q.ok(), qPrintable(q.error));
        for (int id : {801, 803}) {
            const Cobro c = cobro(db(), id);
            QVERIFY(c.remesa.isNull());
            QCOMPARE(c.cobrado, 0);
            QVERIFY(c.fecha.isNull());
        }
        QCOMPARE(cobro(db(), 802).remesa.toInt(), kRemesa);
        QCOMPARE(pendientes(db()), (QList<int>{801, 803, 804, 805, 808}));
    }

    // Each refusal names the invoice; the batch stops there and what went in before stays.
    void rechazosNombranLaFactura_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("nombra");
        QTest::newRow("de otra remesa") << 805 << QStringLiteral("A-00005");
        QTest::newRow("ya cobrada") << 807 << QStringLiteral("A-00007");
        QTest::newRow("importe negativo") << 808 << QStringLiteral("A-00008");
        QTest::newRow("no es factura") << 806 << QStringLiteral("806");
        QTest::newRow("no existe") << 999 << QStringLiteral("999");
    }
    void rechazosNombranLaFactura()
    {
        QFETCH(int, id);
        QFETCH(QString, nombra);
        QVERIFY(agregaFacturasRemesa(db(), kOtra, {805}).ok());
        const ResultadoRemesa r = agregaFacturasRemesa(db(), kRemesa, {801, id, 802});
        QVERIFY(!r.ok());
        QCOMPARE(r.hechas, 1);
        QCOMPARE(r.idFallo, id);
        QVERIFY2(r.error.contains(nombra), qPrintable(r.error));
        QCOMPARE(cobro(db(), 801).remesa.toInt(), kRemesa);
        QVERIFY(cobro(db(), 802).remesa.isNull());
        // The refused invoice is as it was.
        if (id == 805) QCOMPARE(cobro(db(), 805).remesa.toInt(), kOtra);
        if (id == 807) QVERIFY(cobro(db(), 807).remesa.isNull());
        // Taking out an invoice of another remittance is refused the same way.
        const ResultadoRemesa q = quitaFacturasRemesa(db(), kRemesa, {805});
        QVERIFY(!q.ok());
        QVERIFY(q.error.contains(QStringLiteral("A-00005")));
        QCOMPARE(cobro(db(), 805).remesa.toInt(), kOtra);
    }

    // A new date of the remittance, stored through its record, is the invoices' collection date;
    // deleting the remittance gives them back to pending collection.
    void fechaYBorrado()
    {
        QVERIFY(agregaFacturasRemesa(db(), kRemesa, {801, 802}).ok());
        QVERIFY(agregaFacturasRemesa(db(), kOtra, {803}).ok());
        QVERIFY(buscaRemesa(kRemesa));
        Dataset *z = fx.datos->ZRemesa;
        QVERIFY(z->edit());
        z->field(QStringLiteral("FECHA")).setValue(QDate(2014, 3, 10));
        QVERIFY(z->post());
        QCOMPARE(cobro(db(), 801).fecha, QDate(2014, 3, 10));
        QCOMPARE(cobro(db(), 802).fecha, QDate(2014, 3, 10));
        QCOMPARE(cobro(db(), 803).fecha, kFechaOtra);

        borraRemesa(db(), kRemesa);
        QVERIFY(!db().scalar(QStringLiteral("SELECT ID FROM REMESA WHERE ID = ?"), {kRemesa}).isValid());
        for (int id : {801, 802}) {
            QVERIFY(cobro(db(), id).remesa.isNull());
            QCOMPARE(cobro(db(), id).cobrado, 0);
        }
        QCOMPARE(cobro(db(), 803).remesa.toInt(), kOtra);
    }

    // A new remittance starts dated today with the business code "000".
    void nuevaRemesaHoy()
    {
        nuevaRemesa();
        Dataset *z = fx.datos->ZRemesa;
        QCOMPARE(z->field(QStringLiteral("FECHA")).value().toDate(), QDate::currentDate());
        QCOMPARE(z->field(QStringLiteral("SUFIJO")).asString(), QStringLiteral("000"));
        QVERIFY(z->post());
        QVERIFY(z->field(QStringLiteral("ID")).asInteger() > 0);
    }

    // Two workstations on a server put the same forty invoices, one call each, into two
    // remittances at the same moment: every invoice ends in exactly one of them, collected on
    // that one's date, and each refusal was reported.
    void dosPuestosALaVez()
    {
        const QString dir = QStringLiteral("/var/lib/firebird/3.0/data");
        if (!QFileInfo(dir).isDir()) QFAIL("the Firebird server is not installed (scripts/deps.sh test)");
        DbLocation loc;
        loc.host = QStringLiteral("localhost");
        loc.path =
            dir +
            QStringLiteral("/qtest_rem_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        const auto borra = qScopeGuard([&] { QFile::remove(loc.path); });
        try {
            createEmptyDatabase(loc, QStringLiteral("SYSDBA"), QString());
            Database setup(QStringLiteral("setup"));
            setup.open(loc);
            runInstallScripts(setup, installDir() + QStringLiteral("/sql"));
            cargaFacturas(setup, 40);
        } catch (const DbError &e) {
            QFAIL(qPrintable(
                QStringLiteral("no Firebird server on loopback (scripts/firebird-server.sh start): ") +
                e.message()));
        }
        int hechas[2] = {0, 0}, rechazos[2] = {0, 0};
        QString fallo[2];
        auto work = [&](int k) {
            Database db(QStringLiteral("puesto%1").arg(k));
            try {
                db.open(loc);
                for (int i = 1; i <= 40; ++i) {
                    const ResultadoRemesa r = agregaFacturasRemesa(db, k == 0 ? kRemesa : kOtra, {800 + i});
                    (r.ok() ? hechas[k] : rechazos[k]) += 1;
                    if (!r.ok() && r.idFallo != 800 + i) fallo[k] = r.error;
                }
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
            }
            db.close();
        };
        QVERIFY(enDosPuestos(work));
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));
        QCOMPARE(hechas[0] + hechas[1], 40);
        QCOMPARE(rechazos[0] + rechazos[1], 40);
        Database check(QStringLiteral("check"));
        check.open(loc);
        for (int i = 1; i <= 40; ++i) {
            const Cobro c = cobro(check, 800 + i);
            QVERIFY(c.remesa.toInt() == kRemesa || c.remesa.toInt() == kOtra);
            QCOMPARE(c.cobrado, 1);
            QCOMPARE(c.fecha, c.remesa.toInt() == kRemesa ? kFecha : kFechaOtra);
        }
        QCOMPARE(
            check.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE REMESA = ?"), {kRemesa}).toInt(),
            hechas[0]);
        check.close();
    }
};

QTEST_GUILESS_MAIN(TestRemesas)
#include "test_remesas.moc"
