// quelmar-admin create-db, run as the user runs it: the demo clinic and the benchmark volumes
// must come out as data the program can work on (totals that add up, a remittance with its
// invoices, counters past every identifier), and bad calls must fail cleanly.
#include "data/database.h"
#include "data/dbcreate.h"
#include "treasury/bancos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Outcome of one run of the admin executable: its exit code and its standard output and error,
// both decoded as UTF-8.
struct Salida
{
    // Stays -1 when the run timed out or the process did not exit normally, so a crash or a hang
    // can never be read as a successful exit 0.
    int codigo = -1;
    QString out, err;
};

// Runs the executable named by ADMIN_EXE with the given arguments and waits up to 300000 ms (five
// minutes); on timeout the process is killed and reaped, and only err is filled, with "timed out".
Salida admin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ADMIN_EXE), args);
    Salida s;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        s.err = QStringLiteral("timed out");
        return s;
    }
    // QProcess only reports a meaningful exit code for a normal exit, so a crashed process is
    // reported as -1 instead.
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// NULL columns count as zero, so optional amounts such as GASTO2 or an empty IRPF can be added and
// compared without special cases.
double num(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}
// Rounds x to the step 1/f using the current rounding mode, round-half-to-even by default:
// redondea(0.125, 100) scales to 12.5, nearbyint gives 12, and the result is 0.12.
double redondea(double x, double f)
{
    return std::nearbyint(x * f) / f;
}
// Two amounts match when they are less than half a cent apart, which absorbs floating-point drift
// after sums of separately rounded values.
bool igual(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// MD5 of the whole file, or an empty array when it cannot be opened; comparing two hashes shows
// whether a refused call changed the file at all.
QByteArray huella(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

/// Every sales document recomputed from its lines by the calculation rules: the line amounts,
/// the VAT groups (a line joins the first header rate equal to its own, exempt group first),
/// the discounted bases, VAT, withholding and total. Returns the first mismatch, empty if none.
QString totalesDescuadrados(Database &db)
{
    // DECIMALES_B picks the rounding step for line amounts: 1, 2 and 4 give 10, 100 and 10000; 0
    // and 3 both give 1000; any other value gives 100000. Header amounts further down are always
    // rounded to cents.
    const int decimales = db.scalar(QStringLiteral("SELECT COALESCE(DECIMALES_B, 0) FROM EMPRESA")).toInt();
    const double f = decimales == 1                     ? 10
                     : decimales == 2                   ? 100
                     : decimales == 4                   ? 10000
                     : decimales == 0 || decimales == 3 ? 1000
                                                        : 100000;
    // Lines are grouped by their document id (ORIGEN) and arrive sorted by ORDEN, so the numbering
    // check below can count along each group.
    QHash<int, QVector<Database::Row>> lineas;
    for (const Database::Row &l :
         db
             .exec(QStringLiteral(
                 "SELECT ORIGEN, PVP, DTO, UNIDADES, IVA, TOTAL, ORDEN FROM LIN_VEN ORDER BY ORIGEN, ORDEN"))
             .rows)
        lineas[l[0].toInt()].append(l);
    const Database::Result cab = db.exec(QStringLiteral(
        "SELECT ID, NUMDOCU, IVA1, IVA2, IVA3, IVA4, DTO, IRPF, GASTO1, GASTO2, BASE1, BASE2, BASE3, BASE4, "
        "BASE, BASEDES, IMPIVA1, IMPIVA2, IMPIVA3, IMPIVA4, IMPIVA, IMPDTO, IMPIRPF, TOTAL FROM VENTAS"));
    // Each sales header (quotes and invoices alike) is rebuilt from its own lines and compared
    // column by column; the first mismatch is returned as text.
    for (const Database::Row &c : cab.rows) {
        const QString doc = dbText(c[1]);
        // The four header VAT rates, then the header discount, the withholding rate and both
        // expense charges added together.
        const double iva[4] = {num(c[2]), num(c[3]), num(c[4]), num(c[5])};
        const double dto = num(c[6]), irpf = num(c[7]), gastos = num(c[8]) + num(c[9]);
        double base[4] = {0, 0, 0, 0};
        int orden = 0;
        // value() gives an empty list for a document without lines, so its four bases stay zero
        // and the header must hold zeros too.
        for (const Database::Row &l : lineas.value(c[0].toInt())) {
            const double pvp = num(l[1]), ldto = num(l[2]), uds = num(l[3]);
            // Unit price after the line discount, rounded to the DECIMALES_B step, then multiplied
            // by the units: pvp 40 less 15 % with f 100 gives 34, and 3 units give 102. Zero units
            // leave the line total equal to the unit price.
            const double u = ldto != 0 ? redondea(pvp - pvp * ldto / 100, f) : pvp;
            const double total = uds != 0 ? redondea(u * uds, f) : u;
            if (!igual(total, num(l[5])))
                return QStringLiteral("%1: a line of %2 × %3 less %4 % is %5, stored %6")
                    .arg(doc)
                    .arg(uds)
                    .arg(pvp)
                    .arg(ldto)
                    .arg(total)
                    .arg(num(l[5]));
            // ORDEN must run 1, 2, 3… along the sorted lines; a gap, a duplicate or a line
            // starting above 1 stops the check at that line.
            if (l[6].toInt() != ++orden) return QStringLiteral("%1: lines are not numbered 1..n").arg(doc);
            // Rates are tried from IVA4 down to IVA1, so when two header rates are equal the line
            // goes to the higher-numbered group; a line whose rate matches no header rate adds to
            // no base.
            for (int k = 3; k >= 0; --k)
                if (num(l[4]) == iva[k]) {
                    base[k] += total;
                    break;
                }
        }
        const double suma = base[0] + base[1] + base[2] + base[3];
        const double baseDes = suma + gastos - suma * dto / 100;
        double impiva[4], impivaTotal = 0;
        for (int k = 0; k < 4; ++k) {
            if (!igual(base[k], num(c[10 + k])))
                return QStringLiteral("%1: BASE%2 is %3, its lines give %4")
                    .arg(doc)
                    .arg(k + 1)
                    .arg(num(c[10 + k]))
                    .arg(base[k]);
            // Each group's VAT is charged on its base after the header discount and rounded to
            // cents: base 100, discount 10 %, rate 21 gives 21 × 90 / 100 = 18.90.
            impiva[k] = redondea(iva[k] * (base[k] - base[k] * dto / 100) / 100, 100);
            if (!igual(impiva[k], num(c[16 + k])))
                return QStringLiteral("%1: IMPIVA%2 is %3, expected %4")
                    .arg(doc)
                    .arg(k + 1)
                    .arg(num(c[16 + k]))
                    .arg(impiva[k]);
            impivaTotal += impiva[k];
        }
        // Withholding is taken on the discounted base including charges, and the total is rounded
        // once at the end: base 95, IRPF 15 % gives 14.25, and with VAT 18.90 the total is 95 +
        // 18.90 − 14.25 = 99.65.
        const double impirpf = redondea(irpf * baseDes / 100, 100);
        const double total = redondea(baseDes + impivaTotal - impirpf, 100);
        // Header totals paired with their recomputed values; IMPDTO is the discount on the line
        // sum alone, rounded to cents, so expense charges are never discounted.
        const struct
        {
            const char *columna;
            double esperado, guardado;
        } cuadre[] = {
            {"BASE", suma, num(c[14])},          {"BASEDES", baseDes, num(c[15])},
            {"IMPIVA", impivaTotal, num(c[20])}, {"IMPDTO", redondea(dto * suma / 100, 100), num(c[21])},
            {"IMPIRPF", impirpf, num(c[22])},    {"TOTAL", total, num(c[23])}};
        for (const auto &k : cuadre)
            if (!igual(k.esperado, k.guardado))
                return QStringLiteral("%1: %2 is %3, expected %4")
                    .arg(doc, QLatin1String(k.columna))
                    .arg(k.guardado)
                    .arg(k.esperado);
    }
    // expenses have no lines: their bases are typed and the rest follows
    for (const Database::Row &g :
         db.exec(QStringLiteral("SELECT REFERENCIA, BASE1, BASE2, BASE3, BASE4, IVA1, IVA2, IVA3, IVA4, "
                                "IMPIVA, IRPF, IMPIRPF, TOTAL FROM GASTOS"))
             .rows) {
        // For expenses the typed bases are taken as given; VAT is rounded per group before the
        // groups are summed, and the withholding is taken on the summed base.
        double impiva = 0, base = 0;
        for (int k = 0; k < 4; ++k) {
            base += num(g[1 + k]);
            impiva += redondea(num(g[5 + k]) * num(g[1 + k]) / 100, 100);
        }
        const double impirpf = redondea(num(g[10]) * base / 100, 100);
        if (!igual(impiva, num(g[9])) || !igual(impirpf, num(g[11])) ||
            !igual(redondea(base + impiva - impirpf, 100), num(g[12])))
            return QStringLiteral("expense %1 does not add up").arg(dbText(g[0]));
    }
    // An empty text means every document and every expense adds up.
    return {};
}

/// Every NEW_ID counter against the tables it numbers, as the installation's counter script
/// pairs them; plus the supplier-code counter. Returns the first counter left behind.
QString contadorAtrasado(Database &db)
{
    // The counter script is read from the installation directory; a missing file is reported as
    // the failure rather than passing silently.
    QFile f(installDir() + QStringLiteral("/sql/90_counters.sql"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1").arg(f.fileName());
    // Each matching line must fit on one line and end in WHERE NOMBRE = 'X';, which names one
    // counter. With MultilineOption, ^ and $ match at every line, and since . does not cross a
    // newline, a statement spread over several lines is not matched.
    const QRegularExpression linea(QStringLiteral("^UPDATE CONTADORES .* WHERE NOMBRE = '(\\w+)';$"),
                                   QRegularExpression::MultilineOption);
    // Every "FROM table)" inside the same UPDATE names a table whose IDs that counter hands out; a
    // single counter can number several tables.
    const QRegularExpression tabla(QStringLiteral("FROM (\\w+)\\)"));
    int pares = 0;
    for (auto it = linea.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString contador = m.captured(1);
        const int valor =
            db.scalar(QStringLiteral("SELECT VALOR FROM CONTADORES WHERE NOMBRE = ?"), {contador}).toInt();
        for (auto t = tabla.globalMatch(m.captured(0)); t.hasNext();) {
            const QString nombre = t.next().captured(1);
            // The table's highest ID, or 0 when it is empty, must not exceed the counter,
            // otherwise the next value drawn could repeat an existing id.
            const int maximo =
                db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(nombre)).toInt();
            ++pares;
            if (maximo > valor)
                return QStringLiteral("counter %1 is %2 but %3 holds ID %4")
                    .arg(contador)
                    .arg(valor)
                    .arg(nombre)
                    .arg(maximo);
        }
    }
    // Fewer than 30 pairs means the patterns no longer read the script the way it is written, and
    // a loop that found nothing would prove nothing.
    if (pares < 30)
        return QStringLiteral("only %1 counter/table pairs found in the counter script").arg(pares);
    // Supplier codes are stored as text; cast to integers, the highest one must not exceed the
    // PROVEEDORES counter.
    const int codigo =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(CODIGO AS INTEGER)), 0) FROM PROVEEDORES"))
            .toInt();
    if (codigo >
        db.scalar(QStringLiteral("SELECT VALOR FROM CONTADORES WHERE NOMBRE = 'PROVEEDORES'")).toInt())
        return QStringLiteral("the supplier-code counter is behind the codes used");
    return {};
}

/// Document and clinical-history numbering as the program would continue it.
QString numeracionRota(Database &db)
{
    // A number may be used only once within each type and series; any group holding more than one
    // row fails the check.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT TIPO, SERIE, NUMERO FROM VENTAS "
                                 "GROUP BY TIPO, SERIE, NUMERO HAVING COUNT(*) > 1)"))
            .toInt() > 0)
        return QStringLiteral("two documents share a number");
    // NUMDOCU is the series, a dash and the number padded to five digits: series A, number 42
    // gives "A-00042".
    for (const Database::Row &r : db.exec(QStringLiteral("SELECT SERIE, NUMERO, NUMDOCU FROM VENTAS")).rows)
        if (dbText(r[2]) !=
            dbText(r[0]) + QLatin1Char('-') + QStringLiteral("%1").arg(r[1].toInt(), 5, 10, QLatin1Char('0')))
            return QStringLiteral("NUMDOCU %1 does not match its series and number").arg(dbText(r[2]));
    // invoices are numbered in date order
    QDate antes;
    // Series A invoices walked in number order must have dates that never go back; two invoices on
    // the same day are allowed.
    for (const Database::Row &r :
         db.exec(QStringLiteral("SELECT FECHA FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'A' ORDER BY NUMERO"))
             .rows) {
        if (antes.isValid() && r[0].toDate() < antes)
            return QStringLiteral("invoice numbers go back in time on %1")
                .arg(r[0].toDate().toString(Qt::ISODate));
        antes = r[0].toDate();
    }
    // One row holding the settings' counters beside the highest numbers actually in use; first()
    // relies on EMPRESA having a row.
    const Database::Row e =
        db.exec(QStringLiteral(
                    "SELECT E.FACTURA_A, E.PRESUPUESTO, E.HISTORIA, "
                    "(SELECT COALESCE(MAX(NUMERO), 0) FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'A'), "
                    "(SELECT COALESCE(MAX(NUMERO), 0) FROM VENTAS WHERE TIPO = 'PV'), "
                    "(SELECT COALESCE(MAX(CAST(HISTORIA AS INTEGER)), 0) FROM CLIENTES), "
                    "(SELECT COALESCE(MAX(CAST(CODIGO AS INTEGER)), 0) FROM CLIENTES) FROM EMPRESA E"))
            .rows.first();
    // The invoice and quote counters must equal the last number used exactly, so the next document
    // continues without a gap.
    if (e[0].toInt() != e[3].toInt() || e[1].toInt() != e[4].toInt())
        return QStringLiteral(
                   "the settings' invoice/quote counters (%1, %2) are not the last numbers used (%3, %4)")
            .arg(e[0].toInt())
            .arg(e[1].toInt())
            .arg(e[3].toInt())
            .arg(e[4].toInt());
    // The history counter only has to be at least the highest history number and the highest
    // patient code, both cast to integers.
    if (e[2].toInt() < e[5].toInt() || e[2].toInt() < e[6].toInt())
        return QStringLiteral("the history counter %1 is behind the numbers used").arg(e[2].toInt());
    // Patient codes must be five characters and history numbers seven; CHAR_LENGTH of NULL is
    // NULL, so the explicit IS NULL terms are what catch missing values.
    if (db
            .scalar(QStringLiteral(
                "SELECT COUNT(*) FROM CLIENTES WHERE CHAR_LENGTH(CODIGO) <> 5 OR CHAR_LENGTH(HISTORIA) <> 7 "
                "OR CODIGO IS NULL OR HISTORIA IS NULL"))
            .toInt() > 0)
        return QStringLiteral("a patient code is not 5 digits or a history number not 7");
    // History numbers are unique across CLIENTES, insurers included.
    if (db
            .scalar(QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT HISTORIA FROM CLIENTES GROUP BY HISTORIA HAVING COUNT(*) > 1)"))
            .toInt() > 0)
        return QStringLiteral("two records share a history number");
    return {};
}

} // namespace

// Runs the admin executable as a separate process into a temporary directory; most checks read the
// demo clinic built once in initTestCase through m_db, while others build their own files beside
// it.
class TestAdmin : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_demo;
    // Connection named "demo", opened on m_demo once the file exists and closed in
    // cleanupTestCase.
    Database m_db{QStringLiteral("demo")};

    // Files live inside m_dir, which QTemporaryDir removes together with its contents when the
    // test object is destroyed.
    QString ruta(const QString &nombre) const { return m_dir.filePath(nombre); }

private slots:
    // A failed creation stops the whole run, since the remaining checks read this database; the
    // output must also mention the demo clinic.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo = ruta(QStringLiteral("demo.fdb"));
        const Salida s = admin({QStringLiteral("create-db"), m_demo, QStringLiteral("--demo")});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        QVERIFY2(s.out.contains(QLatin1String("demo clinic")), qPrintable(s.out));
        m_db.open(DbLocation::parse(m_demo));
    }
    void cleanupTestCase() { m_db.close(); }

    void demoFillsEveryBusinessTable_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("minimo");
        QTest::addColumn<int>("maximo");
        // Each row names a COUNT query and the inclusive bounds its result must fall in; the
        // default upper bound of one million leaves only the minimum being checked.
        const auto fila = [](const char *nombre, const char *sql, int minimo, int maximo = 1000000) {
            QTest::newRow(nombre) << QString::fromUtf8(sql) << minimo << maximo;
        };
        // Patients and insurers share CLIENTES and are told apart by SEGURO; the demo has between
        // 55 and 65 patients and exactly three insurers.
        fila("patients", "SELECT COUNT(*) FROM CLIENTES WHERE SEGURO = 0", 55, 65);
        fila("insurers", "SELECT COUNT(*) FROM CLIENTES WHERE SEGURO = 1", 3, 3);
        fila("insured patients", "SELECT COUNT(*) FROM CLIENTES WHERE CIASEG > 0", 5);
        fila("patients with a bank account", "SELECT COUNT(*) FROM CLIENTES WHERE IBAN > ''", 5);
        fila("patients with a DNI", "SELECT COUNT(*) FROM CLIENTES WHERE SEGURO = 0 AND CIF > ''", 5);
        fila("covered services", "SELECT COUNT(*) FROM SERV_CIA", 3);
        fila("services", "SELECT COUNT(*) FROM ARTICULOS WHERE SERVICIO = 1 AND BONO = 0", 4);
        fila("vouchers", "SELECT COUNT(*) FROM ARTICULOS WHERE BONO = 1", 1);
        fila("products", "SELECT COUNT(*) FROM ARTICULOS WHERE SERVICIO = 0", 2);
        fila("resources", "SELECT COUNT(*) FROM RECURSOS", 3);
        // Past means before today and future means after tomorrow, so appointments on those two
        // days are counted in neither row whatever day the run happens.
        fila("past appointments", "SELECT COUNT(*) FROM AGENDA WHERE F_INICIO < CURRENT_DATE", 50);
        fila("future appointments", "SELECT COUNT(*) FROM AGENDA WHERE F_INICIO > CURRENT_DATE + 1", 50);
        fila("appointments with a reminder", "SELECT COUNT(*) FROM AGENDA WHERE AVISO = 1", 1);
        fila("invoiced appointments", "SELECT COUNT(*) FROM AGENDA WHERE FACTURA > 0", 10);
        // Every category from 0 to 9 must be used, giving exactly ten distinct values.
        fila("appointment categories",
             "SELECT COUNT(DISTINCT CATEGORIA) FROM AGENDA WHERE CATEGORIA BETWEEN 0 AND 9", 10, 10);
        fila("quotes", "SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'PV'", 2);
        fila("paid invoices", "SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'A' AND COBRADO = 1",
             5);
        fila("unpaid invoices",
             "SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'A' AND COBRADO = 0", 5);
        fila("invoices with VAT", "SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND IMPIVA1 > 0", 1);
        fila("invoice lines", "SELECT COUNT(*) FROM LIN_VEN", 20);
        fila("remittances", "SELECT COUNT(*) FROM REMESA", 1);
        fila("expenses", "SELECT COUNT(*) FROM GASTOS", 3);
        fila("suppliers", "SELECT COUNT(*) FROM PROVEEDORES", 2);
        fila("other contacts", "SELECT COUNT(*) FROM OTROS", 2);
        fila("follow-up", "SELECT COUNT(*) FROM SEGUIMIENTO", 3);
        fila("SMS", "SELECT COUNT(*) FROM SMS", 2);
        fila("tasks", "SELECT COUNT(*) FROM TAREAS", 1);
        fila("planner contacts", "SELECT COUNT(*) FROM CONTACTOS", 1);
        fila("templates", "SELECT COUNT(*) FROM PLANTILLA WHERE TIPO = 3", 1);
        fila("mailings", "SELECT COUNT(*) FROM ENVIOS_DETALLE D JOIN ENVIOS E ON E.ID = D.ENVIO", 1);
        // the installation's own rows are kept
        fila("seeded forms of payment", "SELECT COUNT(*) FROM FPAGO", 6);
        // The room seeded by the installation must keep id 1 and its name, so the demo adds rooms
        // rather than replacing it.
        fila("seeded room", "SELECT COUNT(*) FROM RECURSOS WHERE ID = 1 AND DESCRIPCION = 'Consulta 1'", 1,
             1);
    }
    void demoFillsEveryBusinessTable()
    {
        QFETCH(QString, consulta);
        QFETCH(int, minimo);
        QFETCH(int, maximo);
        // The count must fall within the row's bounds, inclusive at both ends; the failure message
        // shows the count found.
        const int n = m_db.scalar(consulta).toInt();
        QVERIFY2(n >= minimo && n <= maximo, qPrintable(QStringLiteral("%1 rows").arg(n)));
    }

    void everyViewAnswers()
    {
        // User views only: RDB$VIEW_BLR is set for views, and a system flag other than 0 marks the
        // database's own relations.
        const Database::Result vistas = m_db.exec(
            QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
                           "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        // More than 25 views guards against a query that finds none, which would let the loop pass
        // without checking anything.
        QVERIFY(vistas.rows.size() > 25);
        // without stored documents or grid layouts these two are empty; the rest show the clinic
        const QStringList vacias{QStringLiteral("VDOC"), QStringLiteral("VGRIDS")};
        for (const Database::Row &v : vistas.rows) {
            const QString vista = dbText(v[0]);
            int n = -1;
            // A view that fails to run raises DbError, which is turned into a failure naming the
            // view and the database's message.
            try {
                n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(vista)).toInt();
            } catch (const DbError &e) {
                QFAIL(qPrintable(vista + QStringLiteral(": ") + e.message()));
            }
            if (!vacias.contains(vista)) QVERIFY2(n > 0, qPrintable(vista + QStringLiteral(" is empty")));
        }
    }

    void remittanceCollectsBankReceipts()
    {
        const Database::Result r =
            m_db.exec(QStringLiteral("SELECT ID, FECHA, IMPORTE, NUM_FACTURAS, IBAN, SUFIJO FROM VREMESA"));
        // The demo holds exactly one remittance, with a valid IBAN and business code "000".
        QCOMPARE(r.rows.size(), 1);
        const Database::Row &rem = r.rows.first();
        QVERIFY2(rem[3].toInt() >= 3, "the remittance should collect several invoices");
        QVERIFY(ibanValido(dbText(rem[4])));
        QCOMPARE(dbText(rem[5]), QStringLiteral("000"));
        const Database::Result fac = m_db.exec(
            QStringLiteral(
                "SELECT V.NUMDOCU, V.TIPO, V.COBRADO, V.F_COBRO, V.FECHA, V.CUENTA, V.TOTAL, F.RECIBO, "
                "C.IBAN "
                "FROM VENTAS V JOIN FPAGO F ON F.ID = V.FORMAPAGO JOIN CLIENTES C ON C.ID = V.ORIGEN "
                "WHERE V.REMESA = ?"),
            {rem[0]});
        // NUM_FACTURAS from the view must equal the number of invoices that actually point at the
        // remittance.
        QCOMPARE(fac.rows.size(), rem[3].toInt());
        double suma = 0;
        for (const Database::Row &f : fac.rows) {
            const QString doc = dbText(f[0]);
            // Each invoice is an FV marked paid, collected on the remittance date, dated no later
            // than it, paid by bank receipt and charged to its patient's own valid IBAN.
            QVERIFY2(dbText(f[1]) == QLatin1String("FV") && f[2].toInt() == 1, qPrintable(doc));
            QVERIFY2(f[3].toDate() == rem[1].toDate(),
                     qPrintable(doc + QStringLiteral(" is not paid on the remittance date")));
            QVERIFY2(f[4].toDate() <= rem[1].toDate(), qPrintable(doc));
            QVERIFY2(f[7].toInt() == 1, qPrintable(doc + QStringLiteral(" is not paid by bank receipt")));
            QVERIFY2(ibanValido(dbText(f[5])) && dbText(f[5]) == dbText(f[8]),
                     qPrintable(doc + QStringLiteral(" has no valid account to charge")));
            suma += num(f[6]);
        }
        // The remittance amount shown by the view is the sum of its invoice totals, within half a
        // cent.
        QVERIFY(igual(suma, num(rem[2])));

        // receipts still to collect: by bank receipt, unpaid, in no remittance, with an account
        const Database::Result pend = m_db.exec(QStringLiteral(
            "SELECT R.NUMDOCU, V.REMESA, V.COBRADO, F.RECIBO, R.CUENTA FROM VFACTURAS_REMESA R "
            "JOIN VENTAS V ON V.ID = R.ID JOIN FPAGO F ON F.ID = V.FORMAPAGO"));
        // VFACTURAS_REMESA lists receipts still to collect; every row must be unpaid, in no
        // remittance, paid by receipt and carry a valid account, and at least two must remain.
        QVERIFY2(pend.rows.size() >= 2, "there should be receipts left to collect");
        for (const Database::Row &p : pend.rows) {
            QVERIFY2(p[1].isNull() && p[2].toInt() == 0 && p[3].toInt() == 1, qPrintable(dbText(p[0])));
            QVERIFY2(ibanValido(dbText(p[4])),
                     qPrintable(dbText(p[0]) + QStringLiteral(" has no valid account")));
        }
    }

    void documentTotalsFollowTheCalculationRules()
    {
        // An empty text from totalesDescuadrados means every document and expense adds up;
        // otherwise the first mismatch is shown.
        const QString fallo = totalesDescuadrados(m_db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }

    void numbersAndCountersCarryOn()
    {
        // Numbering is checked before the counters, and each check reports only its first failure.
        QString fallo = numeracionRota(m_db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        fallo = contadorAtrasado(m_db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }

    // For each patient NOMBRE must be "surname, first name", a DNI must be nine characters whose
    // last is the letter calcNif gives for the first eight, and a stored account must yield the
    // IBAN rebuilt by Generar_IBAN from "ES".
    void recordsAreConsistent()
    {
        // names rebuilt from surname and first name, DNI letters, account check digits
        for (const Database::Row &c :
             m_db.exec(QStringLiteral(
                           "SELECT NOMBRE, APE, NOM, CIF, CUENTA, IBAN FROM CLIENTES WHERE SEGURO = 0"))
                 .rows) {
            const QString nombre = dbText(c[0]);
            QCOMPARE(nombre, dbText(c[1]) + QStringLiteral(", ") + dbText(c[2]));
            const QString cif = dbText(c[3]);
            if (!cif.isEmpty())
                QVERIFY2(cif.size() == 9 && calcNif(cif.left(8)) == cif.right(1),
                         qPrintable(nombre + QLatin1Char(' ') + cif));
            if (!dbText(c[4]).isEmpty()) {
                QVERIFY2(ibanValido(dbText(c[5])), qPrintable(nombre));
                QCOMPARE(dbText(c[5]), Generar_IBAN(QStringLiteral("ES"), dbText(c[4])));
            }
        }
        // Each query counts rows whose link to another table is broken or inconsistent; any
        // nonzero count fails with its description.
        const struct
        {
            const char *que, *sql;
        } huerfanos[] = {
            {"an appointment billed by a missing invoice",
             "SELECT COUNT(*) FROM AGENDA A WHERE A.FACTURA > 0 AND NOT EXISTS (SELECT 1 FROM LIN_VEN L "
             "JOIN VENTAS V ON V.ID = L.ORIGEN WHERE L.AGENDA = A.ID AND V.ID = A.FACTURA AND V.TIPO = "
             "'FV')"},
            {"an invoice line for an appointment that does not point back",
             "SELECT COUNT(*) FROM LIN_VEN L WHERE L.AGENDA > 0 AND NOT EXISTS (SELECT 1 FROM AGENDA A "
             "WHERE A.ID = L.AGENDA AND A.FACTURA = L.ORIGEN AND A.SERVICIO = L.ARTICULO)"},
            {"a future appointment invoiced or done",
             "SELECT COUNT(*) FROM AGENDA WHERE F_INICIO >= CURRENT_DATE + 1 AND (FACTURA <> 0 OR COMPLETADO "
             "= 1)"},
            {"an appointment of a missing patient or resource",
             "SELECT COUNT(*) FROM AGENDA A WHERE (A.FICHA > 0 AND NOT EXISTS (SELECT 1 FROM CLIENTES C "
             "WHERE C.ID = A.FICHA AND C.SEGURO = 0)) OR NOT EXISTS (SELECT 1 FROM RECURSOS R WHERE R.ID = "
             "A.RECURSOID)"},
            {"an appointment whose service does not exist",
             "SELECT COUNT(*) FROM AGENDA A WHERE A.SERVICIO > '' AND NOT EXISTS (SELECT 1 FROM ARTICULOS R "
             "WHERE R.ARTICULO = A.SERVICIO)"},
            {"a line of a missing document or product",
             "SELECT COUNT(*) FROM LIN_VEN L WHERE NOT EXISTS (SELECT 1 FROM VENTAS V WHERE V.ID = L.ORIGEN) "
             "OR NOT EXISTS (SELECT 1 FROM ARTICULOS R WHERE R.ARTICULO = L.ARTICULO)"},
            {"an insurer invoice without its patient",
             "SELECT COUNT(*) FROM VFACTURA_SEGURO WHERE PACIENTE IS NULL OR NOM_PACIENTE IS NULL"},
            {"a patient insured by something that is not an insurer",
             "SELECT COUNT(*) FROM CLIENTES C WHERE C.CIASEG > 0 AND NOT EXISTS (SELECT 1 FROM CLIENTES S "
             "WHERE S.ID = C.CIASEG AND S.SEGURO = 1)"},
            {"an accepted quote not pointing at its invoice",
             "SELECT COUNT(*) FROM VENTAS Q WHERE Q.TIPO = 'PV' AND Q.FACTURADO = 1 AND NOT EXISTS "
             "(SELECT 1 FROM VENTAS F WHERE F.ID = Q.PASA_A AND F.TIPO = 'FV')"},
            {"an SMS for a missing appointment or without its number",
             "SELECT COUNT(*) FROM SMS S WHERE S.MOVIL IS NULL OR NOT EXISTS (SELECT 1 FROM AGENDA A WHERE "
             "A.ID = S.ANOTACION)"},
            {"a mirrored annotation without its appointment",
             "SELECT COUNT(*) FROM SEGUIMIENTO S WHERE S.IDAGENDA > 0 AND NOT EXISTS (SELECT 1 FROM AGENDA A "
             "WHERE A.ID = S.IDAGENDA)"},
            {"a follow-up annotation of no record", "SELECT COUNT(*) FROM SEGUIMIENTO S WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM VFICHAS F WHERE F.ID = S.ORIGEN)"},
            {"an expense of a missing supplier", "SELECT COUNT(*) FROM GASTOS G WHERE NOT EXISTS (SELECT 1 "
                                                 "FROM PROVEEDORES P WHERE P.ID = G.ORIGEN)"}};
        // The loop stops at the first link that fails, showing its description.
        for (const auto &h : huerfanos)
            QVERIFY2(m_db.scalar(QString::fromUtf8(h.sql)).toInt() == 0, h.que);
        // reminders still to send for the next working day, as the SMS window lists them
        QVERIFY(m_db.scalar(QStringLiteral(
                                "SELECT COUNT(*) FROM VAGENDA WHERE FECHA > CURRENT_DATE "
                                "AND ID NOT IN (SELECT DISTINCT ANOTACION FROM SMS) AND MOVIL LIKE ('6%')"))
                    .toInt() > 0);
    }

    // A second demo built in the same run must match the first row by row across patients,
    // appointments, documents and expenses, so the generated data does not vary between builds.
    void sameDaySameClinic()
    {
        const QString otra = ruta(QStringLiteral("demo2.fdb"));
        const Salida s = admin({QStringLiteral("create-db"), otra, QStringLiteral("--demo")});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        Database db2(QStringLiteral("demo2"));
        db2.open(DbLocation::parse(otra));
        const QStringList consultas{
            QStringLiteral(
                "SELECT ID, CODIGO, NOMBRE, CIF, IBAN, MOVIL, DOMICILIO FROM CLIENTES ORDER BY ID"),
            QStringLiteral("SELECT ID, F_INICIO, RECURSOID, FICHA, SERVICIO, FACTURA, CATEGORIA FROM AGENDA "
                           "ORDER BY ID"),
            QStringLiteral("SELECT ID, NUMDOCU, FECHA, ORIGEN, TOTAL, REMESA FROM VENTAS ORDER BY ID"),
            QStringLiteral("SELECT ID, REFERENCIA, TOTAL FROM GASTOS ORDER BY ID")};
        for (const QString &q : consultas) {
            const Database::Result a = m_db.exec(q), b = db2.exec(q);
            QCOMPARE(a.rows.size(), b.rows.size());
            for (int i = 0; i < a.rows.size(); ++i)
                QVERIFY2(a.rows[i] == b.rows[i], qPrintable(q + QStringLiteral(" differs at row %1").arg(i)));
        }
    }

    void badArgumentsExitTwo_data()
    {
        // Each row's "@FILE@" is swapped for the path of mal.fdb in badArgumentsExitTwo, and
        // mensaje is a fragment that standard error must contain.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensaje");
        const QString f = QStringLiteral("@FILE@");
        QTest::newRow("scale not a number")
            << QStringList{f, QStringLiteral("--scale"), QStringLiteral("abc")} << "positive whole number";
        QTest::newRow("scale zero") << QStringList{f, QStringLiteral("--scale"), QStringLiteral("0")}
                                    << "positive whole number";
        QTest::newRow("scale without number")
            << QStringList{f, QStringLiteral("--scale")} << "needs a number";
        QTest::newRow("demo and scale")
            << QStringList{f, QStringLiteral("--demo"), QStringLiteral("--scale"), QStringLiteral("5")}
            << "cannot be combined";
        QTest::newRow("no file") << QStringList{QStringLiteral("--demo")} << "name the database file";
        QTest::newRow("two files") << QStringList{f, f + QStringLiteral("2")} << "only one database";
        QTest::newRow("unknown option") << QStringList{f, QStringLiteral("--demos")} << "unknown option";
    }
    // A new demo clinic holds a valid chain of invoice records: exported as envelopes the schemas
    // accept, and a record changed by hand is named by --verify.
    void demoRecordsFormAChain()
    {
        // records --verify --out writes the chain to an XML file and must report one record per
        // invoice of series A, B and R; the count is taken from m_db, which relies on both demo
        // builds holding the same invoices.
        const QString fichero = ruta(QStringLiteral("registros.fdb"));
        Salida s = admin({QStringLiteral("create-db"), fichero, QStringLiteral("--demo")});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        const QString xml = ruta(QStringLiteral("registros.xml"));
        s = admin(
            {QStringLiteral("records"), fichero, QStringLiteral("--verify"), QStringLiteral("--out"), xml});
        QVERIFY2(s.codigo == 0, qPrintable(s.out + s.err));
        const int facturas =
            m_db.scalar(QStringLiteral(
                            "SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV' AND SERIE IN ('A', 'B', 'R')"))
                .toInt();
        QVERIFY2(s.out.contains(QStringLiteral("chain holds: %1 records").arg(facturas)), qPrintable(s.out));
        const QString xsd = QStringLiteral("/work/shared/standards/verifactu/SuministroLR.xsd");
        // The export is checked against the schema with xmllint only where the schema file is
        // present; elsewhere the check is skipped with a warning instead of failing.
        if (QFileInfo::exists(xsd)) {
            QProcess p;
            p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                                QStringLiteral("--schema"), xsd, xml});
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        } else {
            qWarning("the agency's schemas are not on this machine: schema check skipped");
        }
        // The changing connection lives in its own scope and is closed before the tool reads the
        // file again.
        int tocado = 0;
        {
            Database db(QStringLiteral("tamper"));
            db.open(DbLocation::parse(fichero));
            // The record seven ids past the lowest has its issue date moved back one day; verify
            // must then exit with 3 and name exactly that id.
            tocado = db.scalar(QStringLiteral("SELECT MIN(ID) + 7 FROM REGISTROS")).toInt();
            db.exec(
                QStringLiteral("UPDATE REGISTROS SET FECHA_EXPEDICION = FECHA_EXPEDICION - 1 WHERE ID = ?"),
                {tocado});
            db.close();
        }
        s = admin({QStringLiteral("records"), fichero, QStringLiteral("--verify")});
        QCOMPARE(s.codigo, 3);
        QVERIFY2(s.out.contains(QStringLiteral("broken at record %1").arg(tocado)), qPrintable(s.out));
    }

    // Every refused call must exit with 2, explain itself on standard error and leave no database
    // file behind.
    void badArgumentsExitTwo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensaje);
        const QString fichero = ruta(QStringLiteral("mal.fdb"));
        args.replaceInStrings(QStringLiteral("@FILE@"), fichero);
        const Salida s = admin(QStringList{QStringLiteral("create-db")} + args);
        QCOMPARE(s.codigo, 2);
        QVERIFY2(s.err.contains(mensaje), qPrintable(s.err));
        QVERIFY2(!QFile::exists(fichero), "a refused call left a file behind");
    }

    // A second create-db on an existing file must exit with 1, mention --force and leave the file
    // byte for byte as it was, judged by its MD5; with --force the demo replaces it.
    void existingDatabaseNeedsForce()
    {
        const QString fichero = ruta(QStringLiteral("existente.fdb"));
        Salida s = admin({QStringLiteral("create-db"), fichero});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        const QByteArray antes = huella(fichero);
        QVERIFY(!antes.isEmpty());

        s = admin({QStringLiteral("create-db"), fichero, QStringLiteral("--demo")});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QLatin1String("already exists")) && s.err.contains(QLatin1String("--force")),
                 qPrintable(s.err));
        QCOMPARE(huella(fichero), antes);

        s = admin(
            {QStringLiteral("create-db"), fichero, QStringLiteral("--demo"), QStringLiteral("--force")});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        Database db(QStringLiteral("existente"));
        db.open(DbLocation::parse(fichero));
        // More than 50 rows shows the demo data replaced the empty database rather than leaving it
        // as it was.
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt() > 50);
    }

    // With --scale 200 the volumes stay in proportion: 500 to 700 appointments, 180 to 220
    // invoices and 1.5 to 2.5 lines per invoice, where integer division rounds each bound down.
    void scaleGivesProportionalVolumes()
    {
        const int n = 200;
        const QString fichero = ruta(QStringLiteral("escala.fdb"));
        const Salida s =
            admin({QStringLiteral("create-db"), fichero, QStringLiteral("--scale"), QString::number(n)});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        QVERIFY2(s.out.contains(QStringLiteral("with %1 patients").arg(n)), qPrintable(s.out));
        Database db(QStringLiteral("escala"));
        db.open(DbLocation::parse(fichero));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE SEGURO = 0")).toInt(), n);
        const int citas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt();
        const int facturas =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV'")).toInt();
        const int lineas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN")).toInt();
        QVERIFY2(citas >= 5 * n / 2 && citas <= 7 * n / 2, qPrintable(QString::number(citas)));
        QVERIFY2(facturas >= 9 * n / 10 && facturas <= 11 * n / 10, qPrintable(QString::number(facturas)));
        QVERIFY2(lineas >= 3 * facturas / 2 && lineas <= 5 * facturas / 2,
                 qPrintable(QString::number(lineas)));
        // The scaled data must also fill the remittance and insurer-invoice views and pass the
        // same total, numbering and counter checks as the demo.
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VFACTURAS_VENTAS WHERE REMESA > 0")).toInt() >
                0);
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VFACTURA_SEGURO")).toInt() > 0);
        QString fallo = totalesDescuadrados(db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        fallo = numeracionRota(db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        fallo = contadorAtrasado(db);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // Each invoiced appointment needs a line of that invoice pointing back at it.
        QCOMPARE(db.scalar(QStringLiteral(
                               "SELECT COUNT(*) FROM AGENDA A WHERE A.FACTURA > 0 AND NOT EXISTS "
                               "(SELECT 1 FROM LIN_VEN L WHERE L.AGENDA = A.ID AND L.ORIGEN = A.FACTURA)"))
                     .toInt(),
                 0);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
