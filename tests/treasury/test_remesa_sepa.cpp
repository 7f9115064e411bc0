// A remittance gathered from a real database into its direct-debit file, read back byte by byte
// without the writer's helpers; then the admin command's exit codes.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "testkit.h"
#include "treasury/remesa_sepa.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

namespace {

// Fixture row ids. kRemesa receives both invoices and kVacia none.
constexpr int kRemesa = 9100;
constexpr int kVacia = 9101;
constexpr int kFactura1 = 9201; // A-00012, 10.00, José Ñúñez Peña, Spain
constexpr int kFactura2 = 9202; // A-00013, 20.55, Maria Lopez, Portugal

// The creditor identifier in the first record must end with "000" followed by this tax id.
const QString kCifEmpresa = QStringLiteral("B12345674");
const QString kIbanEmpresa = QStringLiteral("ES6000491500051234567892");
// Contains accented letters. The debit's name field is compared with this string's Latin-1 bytes.
const QString kNombre1 = QStringLiteral("José Ñúñez Peña");
const QString kNombre2 = QStringLiteral("MARIA LOPEZ GARCIA");
const QString kIban1 = QStringLiteral("ES3501821234561234567890");
// Invoice 2 stores this account with blanks, yet the debit must show exactly this compact form.
const QString kIban2 = QStringLiteral("ES9121000418450200051332");
const QString kCif1 = QStringLiteral("12345678Z");
const QString kCif2 = QStringLiteral("X1234567L");

// The company's account, two patients paying by bank receipt and their two invoices gathered in
// one remittance dated 3 March 2014; a second remittance stays empty.
void cargaRemesa(Database &db)
{
    db.exec(
        QStringLiteral("INSERT INTO CUENTAS (ID, CUENTA, IBAN) VALUES (9100, '0049-1500-05-1234567892', ?)"),
        {kIbanEmpresa});
    // The company's CUENTA 9100 points at the CUENTAS row above. The invoices' PAIS values 724 and
    // 620 come out as ES and PT in the debits.
    db.exec(QStringLiteral("UPDATE EMPRESA SET CIF = ?, CUENTA = 9100, PAIS = '724', PROVINCIA = 28"),
            {kCifEmpresa});
    // Both patients use this payment method, which has RECIBO = 1.
    db.exec(
        QStringLiteral("INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (9100, 'Recibo', 0, 1)"));
    const QString cli =
        QStringLiteral("INSERT INTO CLIENTES (ID, CODIGO, ACTIVO, NOMBRE, CIF, PAIS, IBAN, FORMAPAGO) "
                       "VALUES (?, ?, 1, ?, ?, ?, ?, 9100)");
    db.exec(cli, {9301, QStringLiteral("09301"), kNombre1, kCif1, QStringLiteral("724"), kIban1});
    db.exec(cli, {9302, QStringLiteral("09302"), kNombre2, kCif2, QStringLiteral("620"), kIban2});
    const QString rem = QStringLiteral(
        "INSERT INTO REMESA (ID, FECHA, DESCRIPCION, CUENTA, SUFIJO) VALUES (?, ?, ?, 9100, '000')");
    // Both remittances draw on account 9100 with suffix '000'. The date 2014-03-03 of the first
    // one appears as 20140303 in the first two records and in each debit.
    db.exec(rem, {kRemesa, QDate(2014, 3, 3), QStringLiteral("Marzo")});
    db.exec(rem, {kVacia, QDate(2014, 4, 1), QStringLiteral("Abril")});
    const QString fac = QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, "
                                       "NOMBRE, CIF, CUENTA, PAIS, TOTAL, "
                                       "FORMAPAGO, COBRADO, F_COBRO, REMESA) VALUES (?, 'FV', 'A', ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, 9100, 1, ?, ?)");
    // The totals are 10.0 and 20.55, so the remittance sums to 30.55, that is, 3055 cents. Debits
    // take the invoice's own account, as paisYCuentaDeLaFactura shows by changing it.
    db.exec(fac, {kFactura1, 12, QStringLiteral("A-00012"), QDate(2014, 2, 28), 9301, kNombre1, kCif1, kIban1,
                  QStringLiteral("724"), 10.0, QDate(2014, 3, 3), kRemesa});
    db.exec(fac, {kFactura2, 13, QStringLiteral("A-00013"), QDate(2014, 3, 1), 9302, kNombre2, kCif2,
                  QStringLiteral("ES91 2100 0418 4502 0005 1332"), QStringLiteral("620"), 20.55,
                  QDate(2014, 3, 3), kRemesa});
}

// Every case builds its own Clinica, so the database and the sink start fresh. dir is declared
// first, so it exists before makeTestDatabase runs and is destroyed after datos.
struct Clinica
{
    QTemporaryDir dir;
    ScriptedSink sink;
    TDatos datos{instalaReglasSubsistemas};

    Clinica()
    {
        ConexionConfig cfg;
        cfg.database = makeTestDatabase(dir);
        datos.abrir(cfg);
        // Opening loads the text table the settings name; the cases need two of its texts.
        TextTable::instance().insert(QStringLiteral("44"), QStringLiteral("Factura"));
        TextTable::instance().insert(QStringLiteral("439"), QStringLiteral("La remesa no tiene facturas"));
        cargaRemesa(datos.db());
    }
    QString ruta(const QString &nombre) const { return dir.filePath(nombre); }
    Database &db() { return datos.db(); }
};

// Records of a file: every one 599 bytes followed by CR LF, or nothing at all.
QList<QByteArray> registros(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray c = f.readAll();
    // 601 is 599 data bytes plus CR LF; seven records make 4207 bytes. Any other size returns an
    // empty list, so a malformed file fails the record-type comparison instead of reading out of
    // range.
    if (c.isEmpty() || c.size() % 601 != 0) return {};
    QList<QByteArray> r;
    for (qsizetype i = 0; i < c.size(); i += 601) {
        const QByteArray reg = c.mid(i, 601);
        // A stray CR or LF inside a record also rejects the whole file.
        if (!reg.endsWith("\r\n") || reg.left(599).contains('\r') || reg.left(599).contains('\n')) return {};
        r.append(reg.left(599));
    }
    return r;
}

QByteArray campo(const QByteArray &reg, int desde, int hasta)
{
    // Positions are 1-based and inclusive, as record layouts are usually written. For example,
    // campo(r, 11, 45) is mid(10, 35), which is 35 bytes.
    return reg.mid(desde - 1, hasta - desde + 1);
}

QByteArray tipos(const QList<QByteArray> &regs)
{
    // Joins the first two bytes of each record with blanks. The full remittance gives "01 02 03 03
    // 04 05 99", with two 03 records, one per debit.
    QByteArray t;
    for (const QByteArray &r : regs)
        t += r.left(2) + ' ';
    return t.trimmed();
}

// ISO 7064 MOD 97-10 over letters and digits, written out here so the check owes nothing to
// the program's own routine.
int mod97(const QByteArray &s)
{
    int r = 0;
    for (const char c : s) {
        const int v = c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0';
        // A letter stands for two digits (A=10 … Z=35), so the running remainder is shifted by 100
        // instead of 10. For "ES": E gives 14, then S gives 14*100+28 = 1428, and 1428 % 97 = 70.
        r = (v >= 10 ? r * 100 + v : r * 10 + v) % 97;
    }
    return r;
}

bool ibanCorrecto(const QByteArray &iban)
{
    const QByteArray t = iban.trimmed();
    // The field is space-padded, so it is trimmed first. The country code and check digits move to
    // the end, and the account is valid when the remainder is 1. Anything shorter than 15
    // characters is rejected.
    return t.size() >= 15 && mod97(t.mid(4) + t.left(4)) == 1;
}

QByteArray md5(const QString &cif)
{
    // The debtor field must hold the upper-case hex MD5 of the tax id's Latin-1 bytes.
    return QCryptographicHash::hash(cif.toLatin1(), QCryptographicHash::Md5).toHex().toUpper();
}

qint64 centimosBd(Database &db, int remesa)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT SUM(TOTAL) FROM VENTAS WHERE REMESA = ?"), {remesa});
    // SUM comes back as a double. qRound64 turns a value like 3054.9999… into 3055 rather than
    // truncating it.
    return qRound64(v.toDouble() * 100);
}

bool algunoContiene(const ScriptedSink &sink, const QString &kind, const QStringList &trozos)
{
    for (const auto &s : sink.shown) {
        if (s.kind != kind) continue;
        // A message matches when all pieces occur in its text and detail taken together, so the
        // pieces may be split between the two.
        const QString todo = s.text + QLatin1Char('\n') + s.detail;
        if (std::all_of(trozos.cbegin(), trozos.cend(),
                        [&todo](const QString &t) { return todo.contains(t); }))
            return true;
    }
    return false;
}

} // namespace

class TestRemesaSepa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ficheroDeLaRemesa();
    void ordenDeLaRejilla_data();
    void ordenDeLaRejilla();
    void remesaSinFacturasYDesconocida();
    void importeNegativo();
    void paisYCuentaDeLaFactura();
    void comandoAdmin();
};

void TestRemesaSepa::initTestCase()
{
    // With a Spanish default locale, amounts print with a decimal comma, giving "10,00" in the
    // expected concepts.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

void TestRemesaSepa::cleanupTestCase()
{
    TextTable::instance().clear();
}

void TestRemesaSepa::ficheroDeLaRemesa()
{
    Clinica c;
    const QString f = c.ruta(QStringLiteral("remesa.txt"));
    // An empty order list means invoice-number order. On this fixture, the empty sink shows the
    // run produced no message and no warning.
    const SepaResultado r = generaFicheroRemesa(kRemesa, {}, f);
    QVERIFY2(r.ok, qPrintable(r.mensajes.join(QLatin1Char('|'))));
    QVERIFY2(c.sink.shown.empty(), qPrintable(c.sink.texts().join(QLatin1Char('|'))));

    const QList<QByteArray> regs = registros(f);
    QCOMPARE(tipos(regs), QByteArray("01 02 03 03 04 05 99"));

    // Presenter and creditor: the settings, the remittance's date and its account.
    const QByteArray idAcreedor = campo(regs[0], 11, 45).trimmed();
    QVERIFY(idAcreedor.startsWith("ES") && idAcreedor.endsWith("000" + kCifEmpresa.toLatin1()));
    // The check digits are verified by running mod97 over the tax id, "ES" and the two digits; the
    // result must be 1.
    QCOMPARE(mod97(kCifEmpresa.toLatin1() + "ES" + idAcreedor.mid(2, 2)), 1);
    QCOMPARE(campo(regs[0], 116, 123), QByteArray("20140303"));
    // These are the first eight digits of the company account '0049-1500-05-1234567892' with the
    // dashes removed.
    QCOMPARE(campo(regs[0], 159, 166), QByteArray("00491500"));
    QCOMPARE(campo(regs[1], 46, 53), QByteArray("20140303"));
    QCOMPARE(campo(regs[1], 174, 223).trimmed(), QByteArray("28009 - Madrid"));
    QCOMPARE(campo(regs[1], 224, 263).trimmed(), QByteArray("Madrid"));
    QCOMPARE(campo(regs[1], 264, 265), QByteArray("ES"));
    // The creditor account field holds the company IBAN.
    QCOMPARE(campo(regs[1], 266, 299).trimmed(), kIbanEmpresa.toLatin1());

    // Debits in number order, numbered from 1.
    const struct
    {
        QString nombre, cif, iban, numero;
        // importe is the amount in cents padded to 11 digits: 10.00 gives 00000001000 and 20.55
        // gives 00000002055.
        QByteArray fecha, importe, pais, concepto;
    } esperado[] = {
        {kNombre1, kCif1, kIban1, QStringLiteral("A-00012"), "20140228", "00000001000", "ES",
         "Factura A-00012 : 10,00"},
        {kNombre2, kCif2, kIban2, QStringLiteral("A-00013"), "20140301", "00000002055", "PT",
         "Factura A-00013 : 20,55"},
    };
    for (int i = 0; i < 2; ++i) {
        const QByteArray &d = regs[2 + i];
        const QByteArray ref = campo(d, 11, 45).trimmed();
        QCOMPARE(ref.size(), 18);
        QVERIFY(ref.startsWith(esperado[i].fecha));
        // The reference is the invoice date followed by a sequence number padded to six digits, so
        // the second debit ends in 000002.
        QCOMPARE(ref.right(6), QByteArray::number(i + 1).rightJustified(6, '0'));
        QCOMPARE(campo(d, 46, 80).trimmed(), md5(esperado[i].cif));
        QCOMPARE(campo(d, 89, 99), esperado[i].importe);
        // The collection date is the remittance's date for both debits, whatever each invoice's
        // own date.
        QCOMPARE(campo(d, 100, 107), QByteArray("20140303"));
        QCOMPARE(campo(d, 119, 188).trimmed(), esperado[i].nombre.toLatin1());
        QCOMPARE(campo(d, 329, 330), esperado[i].pais);
        QCOMPARE(campo(d, 403, 403), QByteArray("A"));
        QCOMPARE(campo(d, 404, 437).trimmed(), esperado[i].iban.toLatin1());
        QVERIFY(ibanCorrecto(campo(d, 404, 437)));
        // "<clinic> - Factura <number> : <amount> €", the euro sign as its single byte.
        const QByteArray concepto = campo(d, 442, 585).trimmed();
        QVERIFY2(concepto.startsWith(QStringLiteral("Clínica Quelmar, S.L. - ").toLatin1()) &&
                     concepto.contains(esperado[i].concepto) && concepto.endsWith('\x80'),
                 concepto.constData());
    }
    // Neither patient has a BIC in the fixture. These come from the accounts, as the BIC changes
    // with the account in paisYCuentaDeLaFactura.
    QCOMPARE(campo(regs[2], 108, 118).trimmed(), QByteArray("BBVAESMMXXX"));
    QCOMPARE(campo(regs[3], 108, 118).trimmed(), QByteArray("CAIXESBBXXX"));

    // Totals against the database.
    const qint64 cent = centimosBd(c.db(), kRemesa);
    // 10.00 + 20.55 = 30.55, which is 3055 cents, and the three totals records must agree with it.
    QCOMPARE(cent, qint64(3055));
    QCOMPARE(r.totalCentimos, cent);
    QCOMPARE(r.numAdeudos, 2);
    QCOMPARE(campo(regs[4], 46, 62).toLongLong(), cent);
    // The first nine digits hold the debit count, 2. The last nine grow 4, 5, 7 across the three
    // totals records, and the last equals all seven records in the file.
    QCOMPARE(campo(regs[4], 63, 80), QByteArray("000000020000000004"));
    QCOMPARE(campo(regs[5], 38, 54).toLongLong(), cent);
    QCOMPARE(campo(regs[5], 55, 72), QByteArray("000000020000000005"));
    QCOMPARE(campo(regs[6], 3, 19).toLongLong(), cent);
    QCOMPARE(campo(regs[6], 20, 37), QByteArray("000000020000000007"));
}

void TestRemesaSepa::ordenDeLaRejilla_data()
{
    QTest::addColumn<QList<int>>("orden");
    QTest::addColumn<QByteArray>("esperado");
    QTest::newRow("number order") << QList<int>() << QByteArray("A-00012 A-00013");
    QTest::newRow("grid order") << QList<int>{kFactura2, kFactura1} << QByteArray("A-00013 A-00012");
    // An id that left the remittance is skipped; one the grid did not list follows.
    QTest::newRow("stale grid") << QList<int>{4242, kFactura2} << QByteArray("A-00013 A-00012");
}

void TestRemesaSepa::ordenDeLaRejilla()
{
    QFETCH(QList<int>, orden);
    QFETCH(QByteArray, esperado);
    Clinica c;
    const QString f = c.ruta(QStringLiteral("orden.txt"));
    QVERIFY(generaFicheroRemesa(kRemesa, orden, f).ok);
    const QList<QByteArray> regs = registros(f);
    QCOMPARE(regs.size(), 7);
    QByteArray numeros;
    for (int i = 2; i < 4; ++i) {
        const QByteArray concepto = campo(regs[i], 442, 585).trimmed();
        // Takes the seven-character invoice number from the concept. Sequence numbers follow file
        // order, so under "grid order" A-00013 is 000001.
        numeros += concepto.mid(concepto.indexOf("A-"), 7) + ' ';
        QCOMPARE(campo(regs[i], 11, 45).trimmed().right(6), QByteArray::number(i - 1).rightJustified(6, '0'));
    }
    QCOMPARE(numeros.trimmed(), esperado);
}

void TestRemesaSepa::remesaSinFacturasYDesconocida()
{
    Clinica c;
    const QString f = c.ruta(QStringLiteral("nada.txt"));

    // The remittance exists but is empty. The result carries text id 439, that text is shown
    // exactly once, and no file appears.
    SepaResultado r = generaFicheroRemesa(kVacia, {}, f);
    QVERIFY(!r.ok);
    QCOMPARE(r.idTexto, QStringLiteral("439"));
    QCOMPARE(c.sink.shown.size(), size_t(1));
    QCOMPARE(c.sink.last(), QStringLiteral("La remesa no tiene facturas"));
    QVERIFY(!QFile::exists(f));

    c.sink.clear();
    // An unknown id has no text id of its own; the shown message must name 4242 instead.
    r = generaFicheroRemesa(4242, {}, f);
    QVERIFY(!r.ok);
    QVERIFY(r.idTexto.isEmpty());
    QVERIFY(algunoContiene(c.sink, QStringLiteral("mensaje"), {QStringLiteral("4242")}));
    QVERIFY(!QFile::exists(f));
}

void TestRemesaSepa::importeNegativo()
{
    Clinica c;
    // One negative total is enough to abort the whole file, even though the other invoice is
    // valid.
    c.db().exec(QStringLiteral("UPDATE VENTAS SET TOTAL = -20.55 WHERE ID = ?"), {kFactura2});
    const QString f = c.ruta(QStringLiteral("negativo.txt"));
    // A file with known contents under the output name shows whether a failed run truncates or
    // replaces it.
    QFile previo(f);
    QVERIFY(previo.open(QIODevice::WriteOnly));
    previo.write("anterior");
    previo.close();

    const SepaResultado r = generaFicheroRemesa(kRemesa, {}, f);
    QVERIFY(!r.ok);
    QVERIFY(algunoContiene(c.sink, QStringLiteral("error"),
                           {QStringLiteral("A-00013"), QStringLiteral("negativo")}));
    // Whatever stood under the name is left as it was.
    QVERIFY(previo.open(QIODevice::ReadOnly));
    QCOMPARE(previo.readAll(), QByteArray("anterior"));
}

void TestRemesaSepa::paisYCuentaDeLaFactura()
{
    Clinica c;
    // A country id that is no number, and a domestic account as a converted quote leaves it.
    c.db().exec(
        QStringLiteral("UPDATE VENTAS SET PAIS = 'XX', CUENTA = '0049-1500-05-1234567892' WHERE ID = ?"),
        {kFactura2});
    const QString f = c.ruta(QStringLiteral("pais.txt"));
    const SepaResultado r = generaFicheroRemesa(kRemesa, {}, f);
    QVERIFY(r.ok);
    // The warning names the invoice and the "ES" written in its place.
    QVERIFY(algunoContiene(c.sink, QStringLiteral("aviso"),
                           {QStringLiteral("la factura A-00013"), QStringLiteral("\"ES\"")}));
    const QList<QByteArray> regs = registros(f);
    QCOMPARE(regs.size(), 7);
    QCOMPARE(campo(regs[3], 329, 330), QByteArray("ES"));
    const QByteArray cuenta = campo(regs[3], 404, 437).trimmed();
    // The domestic account is converted to this IBAN, which is the company's kIbanEmpresa. Its BIC
    // changes along with it.
    QCOMPARE(cuenta, QByteArray("ES6000491500051234567892"));
    QVERIFY(ibanCorrecto(cuenta));
    QCOMPARE(campo(regs[3], 108, 118).trimmed(), QByteArray("BSCHESMMXXX"));

    // An account that cannot be an IBAN is written as held, with a warning naming the invoice.
    c.sink.clear();
    // At 12 characters this fails ibanCorrecto's length rule, yet the run still succeeds.
    c.db().exec(QStringLiteral("UPDATE VENTAS SET CUENTA = 'ES0012345678' WHERE ID = ?"), {kFactura1});
    QVERIFY(generaFicheroRemesa(kRemesa, {}, f).ok);
    QVERIFY(
        algunoContiene(c.sink, QStringLiteral("aviso"), {QStringLiteral("A-00012"), QStringLiteral("IBAN")}));
}

void TestRemesaSepa::comandoAdmin()
{
    QTemporaryDir dir;
    // A separate database file, because the admin tool opens it from another process.
    const QString base = makeTestDatabase(dir, QStringLiteral("admin.fdb"));
    {
        Database db(QStringLiteral("fixture"));
        db.open(DbLocation::parse(base));
        cargaRemesa(db);
        db.close(); // the embedded engine lets one process at a time hold the file
    }
    const QString salida = dir.filePath(QStringLiteral("remesa.txt"));

    struct Caso
    {
        const char *nombre;
        QStringList args;
        int codigo;
        bool fichero;
    };
    // This folder is never created, so writing there must fail, and nothing may appear at that
    // path.
    const QString noHay = dir.filePath(QStringLiteral("no-such-folder/remesa.txt"));
    // Exit 0 means the file was written. Exit 1 marks a failure while running: unknown remittance,
    // no invoices, unwritable path or missing database. Exit 2 marks a malformed command line.
    const QList<Caso> casos = {
        {"written", {base, "--remesa", QString::number(kRemesa), "--out", salida}, 0, true},
        {"unknown remittance", {base, "--remesa", "4242", "--out", salida}, 1, false},
        {"no invoices", {base, "--remesa", QString::number(kVacia), "--out", salida}, 1, false},
        {"unwritable path", {base, "--remesa", QString::number(kRemesa), "--out", noHay}, 1, false},
        {"no database",
         {dir.filePath("nada.fdb"), "--remesa", QString::number(kRemesa), "--out", salida},
         1,
         false},
        {"no remittance", {base, "--out", salida}, 2, false},
        {"remittance not a number", {base, "--remesa", "doce", "--out", salida}, 2, false},
        {"no output", {base, "--remesa", QString::number(kRemesa)}, 2, false},
        {"unknown option", {base, "--remesa", "1", "--out", salida, "--x"}, 2, false},
        {"no database named", {"--remesa", "1", "--out", salida}, 2, false},
    };
    for (const Caso &caso : casos) {
        // Removed before each case, so a file left by an earlier case cannot satisfy the existence
        // check.
        QFile::remove(salida);
        QProcess p;
        // The first argument selects the tool's sepa command, followed by the case's arguments.
        p.start(QStringLiteral(ADMIN_EXE), QStringList{QStringLiteral("sepa")} + caso.args);
        QVERIFY2(p.waitForFinished(60000), caso.nombre);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, caso.nombre);
        QVERIFY2(p.exitCode() == caso.codigo,
                 qPrintable(QStringLiteral("%1: exit %2\n%3").arg(caso.nombre).arg(p.exitCode()).arg(err)));
        QVERIFY2(QFile::exists(salida) == caso.fichero, caso.nombre);
        QVERIFY2(!QFile::exists(noHay), caso.nombre);
        // Every failing case must explain itself on standard error.
        if (caso.codigo != 0) QVERIFY2(!err.trimmed().isEmpty(), caso.nombre);
        if (caso.codigo == 0) {
            // The child process has its own locale, not this test's Spanish default, and must
            // report the total as "30.55" with a point.
            QVERIFY2(out.contains(salida) && out.contains(QStringLiteral("2 debits")) &&
                         out.contains(QStringLiteral("30.55")),
                     qPrintable(out));
            QCOMPARE(tipos(registros(salida)), QByteArray("01 02 03 03 04 05 99"));
        }
    }
}

QTEST_GUILESS_MAIN(TestRemesaSepa)
#include "test_remesa_sepa.moc"
