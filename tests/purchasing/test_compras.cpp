// Find and create routines of suppliers, contacts, expenses, products, remittances, follow-up
// and documents, and the amounts of an expense, against a real embedded database.
#include "agenda/lib01_agenda.h"
#include "core/subsistemas.h"
#include "data/libengine.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/lib01_docs.h"
#include "purchasing/lib01_compras.h"
#include "testkit.h"
#include "treasury/lib01_remesas.h"

#include <QtTest>

// Drives the purchasing find and create routines and the expense arithmetic. The amount rows need
// no database; each database test first calls abre, then sets counters and company settings before
// the routine under test reads them.
class TestCompras : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Collects the messages the routines show; tests clear it and read shown or texts to check
    // what the user would have seen.
    std::unique_ptr<ScriptedSink> m_sink;
    // Created after the sink in abre and destroyed before it in cleanup.
    std::unique_ptr<TDatos> m_datos;

    Database &db() { return m_datos->db(); }

    // Only the tests that need a database pay for one.
    void abre()
    {
        // The database file is made inside m_dir, a temporary directory.
        const QString path = makeTestDatabase(m_dir, QStringLiteral("compras.fdb"));
        m_sink = std::make_unique<ScriptedSink>();
        // The rules installed here are what make typing a base or IRPF recalculate an expense in
        // gastos.
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.database = path;
        m_datos->abrir(cfg);
    }

    // Moves a counter the installation seeds; a counter it lacks fails here, not later.
    void contador(const QString &nombre, int valor)
    {
        const auto r =
            db().exec(QStringLiteral("UPDATE CONTADORES SET VALOR = ? WHERE NOMBRE = ?"), {valor, nombre});
        // affected counts matched rows, so only a counter with exactly one row passes; the name
        // goes into the failure text.
        QVERIFY2(r.affected == 1, qPrintable(nombre));
    }

    // Settings the routines read, then re-read as the program does at start.
    void ajustes(const QString &set)
    {
        // The company table has one row, so anything but one affected row fails. ZEmp is refreshed
        // before leeAjustes so the settings come from the updated row, not the cached one.
        QCOMPARE(db().exec(QStringLiteral("UPDATE EMPRESA SET ") + set).affected, 1);
        m_datos->ZEmp->refresh();
        m_datos->leeAjustes();
    }

    static double num(Dataset *ds, const char *f) { return ds->field(QString::fromLatin1(f)).asFloat(); }
    static QString txt(Dataset *ds, const char *f) { return ds->field(QString::fromLatin1(f)).asString(); }

private slots:
    // Runs after every test; the expense rows never call abre, so both pointers are null and reset
    // does nothing. The data goes before the sink, the reverse of the order abre creates them.
    void cleanup()
    {
        m_datos.reset();
        m_sink.reset();
    }

    // ------------------------------------------------------------ expense amounts

    void importesGasto_data()
    {
        QTest::addColumn<QList<double>>("base");
        QTest::addColumn<QList<double>>("iva");
        QTest::addColumn<double>("irpf");
        QTest::addColumn<double>("dto");
        QTest::addColumn<double>("gasto1");
        QTest::addColumn<double>("impre1");
        QTest::addColumn<QList<double>>("impiva");
        QTest::addColumn<double>("baseDes");
        QTest::addColumn<double>("impirpf");
        QTest::addColumn<double>("total");

        // Rates of the four groups; the fourth is exempt.
        const QList<double> rates{21, 10, 4, 0};
        // 100 at 21 % gives 21 of VAT, and 15 % of 100 gives 15 withheld, so the total is 100 + 21
        // - 15 = 106.
        QTest::newRow("100 at 21% with 15% withholding")
            << QList<double>{100, 0, 0, 0} << rates << 15.0 << 0.0 << 0.0 << 0.0 << QList<double>{21, 0, 0, 0}
            << 100.0 << 15.0 << 106.0;
        QTest::newRow("exempt fourth group counts whole")
            << QList<double>{0, 0, 0, 50} << rates << 0.0 << 0.0 << 0.0 << 0.0 << QList<double>{0, 0, 0, 0}
            << 50.0 << 0.0 << 50.0;
        // Group VAT 21 + 5 + 0.8 + 0 = 26.8 on bases summing to 180, so the total is 206.8.
        QTest::newRow("four groups") << QList<double>{100, 50, 20, 10} << rates << 0.0 << 0.0 << 0.0 << 0.0
                                     << QList<double>{21, 5, 0.8, 0} << 180.0 << 0.0 << 206.8;
        // 1.25 at 50 % is 0.625, rounded down to 0.62; 1.75 at 50 % is 0.875, rounded up to 0.88;
        // the total is 3 + 1.5 = 4.5.
        QTest::newRow("half cents of VAT go to the even cent")
            << QList<double>{1.25, 1.75, 0, 0} << QList<double>{50, 50, 0, 0} << 0.0 << 0.0 << 0.0 << 0.0
            << QList<double>{0.62, 0.88, 0, 0} << 3.0 << 0.0 << 4.5;
        // Withholding 0.625 becomes 0.62, leaving 1.25 - 0.62 = 0.63.
        QTest::newRow("half cent of withholding goes to the even cent")
            << QList<double>{1.25, 0, 0, 0} << QList<double>{0, 0, 0, 0} << 50.0 << 0.0 << 0.0 << 0.0
            << QList<double>{0, 0, 0, 0} << 1.25 << 0.62 << 0.63;
        // The discount reduces the taxable total and the withholding, not the VAT of a group;
        // the extra charge is not discounted.
        QTest::newRow("discount on the bases only")
            << QList<double>{100, 0, 0, 0} << rates << 15.0 << 10.0 << 5.0 << 0.0
            << QList<double>{21, 0, 0, 0} << 95.0 << 14.25 << 101.75;
        // The rate is cut to 33.3333, so 99.9999 comes off 300 and baseDes is 200.0001, while the
        // total is rounded to 200.00.
        QTest::newRow("discount rate taken to four decimals")
            << QList<double>{300, 0, 0, 0} << QList<double>{0, 0, 0, 0} << 0.0 << 33.33333 << 0.0 << 0.0
            << QList<double>{0, 0, 0, 0} << 200.0001 << 0.0 << 200.0;
        // The surcharge is added on top: 100 + 21 + 5.2 = 126.2.
        QTest::newRow("stored surcharge enters the total")
            << QList<double>{100, 0, 0, 0} << rates << 0.0 << 0.0 << 0.0 << 5.2 << QList<double>{21, 0, 0, 0}
            << 100.0 << 0.0 << 126.2;
        // Negative bases give negative VAT, withholding and total through the same arithmetic.
        QTest::newRow("credit note") << QList<double>{-100, 0, 0, 0} << rates << 15.0 << 0.0 << 0.0 << 0.0
                                     << QList<double>{-21, 0, 0, 0} << -100.0 << -15.0 << -106.0;
        // 0.1 + 0.2 in binary lands slightly above 0.3; the expected amounts are 0.3.
        QTest::newRow("binary noise of the sum is dropped")
            << QList<double>{0.1, 0.2, 0, 0} << QList<double>{0, 0, 0, 0} << 0.0 << 0.0 << 0.0 << 0.0
            << QList<double>{0, 0, 0, 0} << 0.3 << 0.0 << 0.3;
        // With every base zero, the 15 % withholding and the rates all produce zeros.
        QTest::newRow("nothing typed") << QList<double>{0, 0, 0, 0} << rates << 15.0 << 0.0 << 0.0 << 0.0
                                       << QList<double>{0, 0, 0, 0} << 0.0 << 0.0 << 0.0;
    }
    void importesGasto()
    {
        QFETCH(QList<double>, base);
        QFETCH(QList<double>, iva);
        QFETCH(double, irpf);
        QFETCH(double, dto);
        QFETCH(double, gasto1);
        QFETCH(double, impre1);
        QFETCH(QList<double>, impiva);
        QFETCH(double, baseDes);
        QFETCH(double, impirpf);
        QFETCH(double, total);

        ImportesGasto g;
        for (int k = 0; k < 4; ++k) {
            g.base[k] = base[k];
            g.iva[k] = iva[k];
        }
        g.irpf = irpf;
        g.dto = dto;
        g.gasto1 = gasto1;
        // Only the first surcharge slot is set; the rows give it as impre1.
        g.impre[0] = impre1;
        // Fills the output fields of g in place from the inputs set above.
        calculaImportesGasto(g);

        double sumaIva = 0;
        for (int k = 0; k < 4; ++k) {
            // Per-group bases come back as given even when a discount applies; the discount acts
            // on the totals.
            QCOMPARE(g.based[k], base[k]);
            QCOMPARE(g.impiva[k], impiva[k]);
            sumaIva += impiva[k];
        }
        QCOMPARE(g.baseTotal, base[0] + base[1] + base[2] + base[3]);
        // The VAT total is the cents-rounded sum of the group amounts; in the half-cent row, 0.62
        // + 0.88 = 1.5.
        QCOMPARE(g.impivaTotal, redondea(sumaIva, 100));
        // The discount amount is taken from the rate as given: in the four-decimal row, 33.33333 ×
        // 300 / 100 rounds here to 100.00, while baseDes keeps 200.0001.
        QCOMPARE(g.impdto, redondea(dto * g.baseTotal / 100, 100));
        // In the discount row, 100 less the 10 % discount plus the extra charge of 5 gives 95;
        // withholding is 15 % of that, 14.25, and the total is 95 + 21 - 14.25 = 101.75.
        QCOMPARE(g.baseDes, baseDes);
        QCOMPARE(g.impirpf, impirpf);
        QCOMPARE(g.total, total);
        // Every stored amount is a whole number of cents.
        for (double v : {g.impivaTotal, g.impirpf, g.total})
            QCOMPARE(redondea(v, 100), v);
    }

    // ------------------------------------------------------------ database

    void proveedorTomaSuCodigoDeSuContador()
    {
        abre();
        // Codes five digits wide; HISTORIA is set so the later check can show that creating a
        // supplier leaves it alone.
        ajustes(QStringLiteral("DIGITOS = 5, HISTORIA = 500, PAIS = '724'"));
        // CONTADOR feeds the record ID and PROVEEDORES the code; each new row takes its counter
        // plus one.
        contador(QStringLiteral("CONTADOR"), 900);
        contador(QStringLiteral("PROVEEDORES"), 41);
        Dataset *z = m_datos->ZProve;

        nuevoProve();
        QCOMPARE(z->state(), DsState::Insert);
        z->field(QStringLiteral("NOMBRE")).setText(QStringLiteral("SUMINISTROS NORTE"));
        QVERIFY(z->post());
        const int id = z->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(id, 901);
        // 41 + 1 = 42, left-padded with zeros to DIGITOS = 5.
        QCOMPARE(txt(z, "CODIGO"), QStringLiteral("00042"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(), 500);

        // A value with more digits than the code width is kept whole.
        contador(QStringLiteral("PROVEEDORES"), 123455);
        nuevoProve();
        z->field(QStringLiteral("NOMBRE")).setText(QStringLiteral("LABORATORIOS SUR"));
        QVERIFY(z->post());
        QCOMPARE(txt(z, "CODIGO"), QStringLiteral("123456"));

        QCOMPARE(codigoProve(id), QStringLiteral("00042"));
        QVERIFY(buscaProve(id));
        QCOMPARE(txt(z, "NOMBRE"), QStringLiteral("SUMINISTROS NORTE"));
        // A failed find leaves ZProve open but empty, and codigoProve of an absent ID gives an
        // empty string.
        QVERIFY(!buscaProve(id + 1000));
        QVERIFY(z->isOpen() && z->isEmpty());
        QCOMPARE(codigoProve(id + 1000), QString());
    }

    void productos()
    {
        abre();
        ajustes(QStringLiteral("DECIMALES_B = 3, IVA_GENERAL = 21"));
        // DECIMALES_B = 3 gives a price factor of 10 to the third.
        QCOMPARE(m_datos->factorPrecio(), 1000);
        Dataset *z = m_datos->ZArt;

        nuevoProducto();
        QCOMPARE(z->state(), DsState::Insert);
        QCOMPARE(num(z, "IVA"), 21.0);
        z->field(QStringLiteral("ARTICULO")).setText(QStringLiteral("LIMP"));
        z->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Limpieza dental"));
        z->field(QStringLiteral("PVP")).setText(QStringLiteral("100"));
        // 100 net with 21 % gives 121.
        QCOMPARE(num(z, "TOTAL"), 121.0);
        z->field(QStringLiteral("TOTAL")).setText(QStringLiteral("100"));
        // 100 / 1.21 = 82.6446…, rounded by the factor to three decimals, 82.645.
        QCOMPARE(num(z, "PVP"), 82.645);
        QVERIFY(z->post());

        QVERIFY(buscaProducto(QStringLiteral("LIMP")));
        QCOMPARE(num(z, "PVP"), 82.645);
        // The price found is TOTAL, the one with VAT, not PVP.
        QCOMPARE(buscaProductoPrecio(QStringLiteral("LIMP")), 100.0);
        QVERIFY(buscaArticulo(QStringLiteral("LIMP")));
        QCOMPARE(txt(m_datos->ZArticulos, "DESCRIPCION"), QStringLiteral("Limpieza dental"));

        // The price is a money value: four decimals.
        db().exec(QStringLiteral(
            "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL) VALUES ('FINO', 'x', 12.345678)"));
        // 12.345678 rounds at the fourth decimal to 12.3457.
        QCOMPARE(buscaProductoPrecio(QStringLiteral("FINO")), 12.3457);

        QCOMPARE(buscaProductoPrecio(QStringLiteral("NADA")), 0.0);
        // An absent code gives price 0 and leaves ZArt open and empty.
        QVERIFY(z->isOpen() && z->isEmpty());
        QVERIFY(!buscaArticulo(QStringLiteral("NADA")));

        QVERIFY(existeArticulo(QStringLiteral("LIMP")));
        QVERIFY(!existeArticulo(QStringLiteral("NADA")));
        QVERIFY(!existeArticulo(QString()));
    }

    // Codes and mail-client identifiers are typed or imported text: a quote in them is data.
    void comillasEnLosCodigos()
    {
        abre();
        // Inserted with a parameter, so the quote reaches the row as typed.
        db().exec(
            QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL) VALUES (?, 'Gasa', 3)"),
            {QStringLiteral("O'NEIL")});
        db().exec(
            QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL) VALUES ('OTRO', 'y', 4)"));

        QVERIFY(buscaArticulo(QStringLiteral("O'NEIL")));
        QCOMPARE(txt(m_datos->ZArticulos, "ARTICULO"), QStringLiteral("O'NEIL"));
        QVERIFY(buscaProducto(QStringLiteral("O'NEIL")));
        QCOMPARE(buscaProductoPrecio(QStringLiteral("O'NEIL")), 3.0);
        QVERIFY(existeArticulo(QStringLiteral("O'NEIL")));

        // Each string would change meaning if spliced into query text: as a literal the first
        // would match every row, the lone quote would break the statement, and O''NEIL would read
        // as O'NEIL and find the row. Every lookup must find nothing.
        for (const QString &trap :
             {QStringLiteral("X' OR '1'='1"), QStringLiteral("'"), QStringLiteral("O''NEIL")}) {
            QVERIFY2(!buscaArticulo(trap), qPrintable(trap));
            QVERIFY2(!buscaProducto(trap), qPrintable(trap));
            QCOMPARE(buscaProductoPrecio(trap), 0.0);
            QVERIFY2(!existeArticulo(trap), qPrintable(trap));
            QVERIFY2(!buscaContacto(trap), qPrintable(trap));
        }
        // The last failed lookup leaves ZArticulos empty, and an empty sink means no message was
        // shown along the way.
        QCOMPARE(m_datos->ZArticulos->recordCount(), 0);
        QVERIFY(m_sink->shown.empty());
    }

    void gastos()
    {
        abre();
        ajustes(QStringLiteral("IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                               "RE_GENERAL = 5.2, RE_REDUCIDO = 1.4, RE_SUPERREDUCIDO = 0.5"));
        // VVEN_GAS numbers expenses: 70 gives ID 71.
        contador(QStringLiteral("VVEN_GAS"), 70);
        contador(QStringLiteral("VENTAS"), 300);
        Dataset *z = m_datos->ZGasto;

        nuevoGasto();
        QCOMPARE(z->state(), DsState::Insert);
        QCOMPARE(z->field(QStringLiteral("FECHA")).asDate(), QDate::currentDate());
        QCOMPARE(txt(z, "TIPO"), QStringLiteral("FC"));
        QCOMPARE(z->field(QStringLiteral("PAGADO")).asInteger(), 0);
        // The four VAT rates and surcharge rates come from the company settings written above,
        // with the fourth group at 0.
        const double ivas[] = {num(z, "IVA1"), num(z, "IVA2"), num(z, "IVA3"), num(z, "IVA4")};
        const double res[] = {num(z, "RE1"), num(z, "RE2"), num(z, "RE3"), num(z, "RE4")};
        QCOMPARE(QList<double>(std::begin(ivas), std::end(ivas)), (QList<double>{21, 10, 4, 0}));
        QCOMPARE(QList<double>(std::begin(res), std::end(res)), (QList<double>{5.2, 1.4, 0.5, 0}));
        QVERIFY(z->field(QStringLiteral("TOTAL")).isNull()); // the rates alone calculate nothing

        // Typing runs the calculation through the record rules.
        z->field(QStringLiteral("BASE1")).setText(QStringLiteral("100"));
        z->field(QStringLiteral("IRPF")).setText(QStringLiteral("15"));
        QCOMPARE(num(z, "IMPIVA1"), 21.0);
        QCOMPARE(num(z, "IMPIRPF"), 15.0);
        // 100 + 21 - 15 = 106.
        QCOMPARE(num(z, "TOTAL"), 106.0);
        z->field(QStringLiteral("BASE4")).setText(QStringLiteral("50"));
        QCOMPARE(num(z, "IMPIVA4"), 0.0);
        QCOMPARE(num(z, "BASE"), 150.0);
        // Withholding follows the whole base: 15 % of 150 is 22.5, and the total is 150 + 21 -
        // 22.5 = 148.5.
        QCOMPARE(num(z, "IMPIRPF"), 22.5);
        QCOMPARE(num(z, "TOTAL"), 148.5);

        // No reference: refused with the rule's own message, nothing lost.
        m_sink->clear();
        QVERIFY(!z->post());
        // The message is translations 43 and 272 joined; the record stays in insert with its
        // amounts, and no row is written.
        QCOMPARE(m_sink->texts(),
                 QStringList{buscaTraduccion(QStringLiteral("43")) + buscaTraduccion(QStringLiteral("272"))});
        QCOMPARE(z->state(), DsState::Insert);
        QCOMPARE(num(z, "TOTAL"), 148.5);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM GASTOS")).toInt(), 0);

        z->field(QStringLiteral("REFERENCIA")).setText(QStringLiteral("F-2024/118"));
        QVERIFY(z->post());
        const int id = z->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(id, 71);
        // No due date was typed, and the stored one is today.
        QCOMPARE(z->field(QStringLiteral("F_VENCIMIENTO")).asDate(), QDate::currentDate());

        QVERIFY(buscaGasto(id));
        QCOMPARE(num(z, "TOTAL"), 148.5);
        QCOMPARE(num(z, "IMPIVA"), 21.0);
        // A stored expense recalculates when a base is typed again, entering edit by itself.
        z->field(QStringLiteral("BASE2")).setText(QStringLiteral("10"));
        QCOMPARE(z->state(), DsState::Edit);
        QCOMPARE(num(z, "IMPIVA2"), 1.0);
        // BASE2 of 10 at 10 % adds 1 of VAT; base 160, withholding 24, total 160 + 22 - 24 = 158.
        QCOMPARE(num(z, "TOTAL"), 158.0);
        QVERIFY(z->post());
        QCOMPARE(db().scalar(QStringLiteral("SELECT TOTAL FROM GASTOS WHERE ID = ?"), {id}).toDouble(),
                 158.0);
        QVERIFY(!buscaGasto(id + 1));
    }

    void otrosContactos()
    {
        abre();
        ajustes(QStringLiteral("PAIS = '724'"));
        // CONTADOR 40 gives ID 41.
        contador(QStringLiteral("CONTADOR"), 40);
        Dataset *z = m_datos->ZOtros;

        nuevoOtros();
        QCOMPARE(z->state(), DsState::Insert);
        QCOMPARE(z->field(QStringLiteral("ES_OPORTUNIDAD")).asInteger(), 0);
        QCOMPARE(z->field(QStringLiteral("ES_CONTACTO")).asInteger(), 0);
        // The flags are stored as 0, not left null.
        QVERIFY(!z->field(QStringLiteral("ES_OPORTUNIDAD")).isNull());
        QCOMPARE(txt(z, "PAIS"), QStringLiteral("724"));
        z->field(QStringLiteral("NOMBRE")).setText(QStringLiteral("GIMNASIO ALFA"));
        // The identifier holds a quote, so it is stored and searched as data.
        z->field(QStringLiteral("ID_ORG")).setText(QStringLiteral("00000000A1'B2"));
        QVERIFY(z->post());
        const int id = z->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(id, 41);

        QVERIFY(buscaContacto(QStringLiteral("00000000A1'B2")));
        QCOMPARE(z->field(QStringLiteral("ID")).asInteger(), id);
        // A prefix of the identifier does not match; only the whole value finds the contact.
        QVERIFY(!buscaContacto(QStringLiteral("00000000A1")));
        QVERIFY(buscaOtros(id));
        QCOMPARE(txt(z, "NOMBRE"), QStringLiteral("GIMNASIO ALFA"));
        QVERIFY(!buscaOtros(id + 1));
    }

    void remesasSeguimientoYDocumentos()
    {
        abre();
        // Each counter gives the next ID: remittance 8, follow-up 21, document 125.
        contador(QStringLiteral("REMESA"), 7);
        contador(QStringLiteral("SEGUIMIENTO"), 20);
        contador(QStringLiteral("DOCUMENTOS"), 124);

        Dataset *r = m_datos->ZRemesa;
        nuevaRemesa();
        QCOMPARE(r->state(), DsState::Insert);
        QCOMPARE(r->field(QStringLiteral("FECHA")).asDate(), QDate::currentDate());
        // A new remittance gets today's date and suffix 000.
        QCOMPARE(txt(r, "SUFIJO"), QStringLiteral("000"));
        r->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Recibos de marzo"));
        QVERIFY(r->post());
        QCOMPARE(r->field(QStringLiteral("ID")).asInteger(), 8);
        QVERIFY(buscaRemesa(8));
        QCOMPARE(txt(r, "DESCRIPCION"), QStringLiteral("Recibos de marzo"));
        QVERIFY(!buscaRemesa(9));

        Dataset *s = m_datos->ZSeg;
        // -1 finds nothing and leaves ZSeg open and empty, ready for append.
        QVERIFY(!buscaSeg(-1));
        QVERIFY(s->isOpen() && s->isEmpty());
        // The row is appended directly, with no routine to prepare it, and still takes its ID from
        // SEGUIMIENTO.
        QVERIFY(s->append());
        s->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Llamar para revisión"));
        s->field(QStringLiteral("IDAGENDA")).setValue(-1);
        QVERIFY(s->post());
        QCOMPARE(s->field(QStringLiteral("ID")).asInteger(), 21);
        QVERIFY(buscaSeg(21));
        QCOMPARE(txt(s, "DESCRIPCION"), QStringLiteral("Llamar para revisión"));
        QVERIFY(!buscaSeg(22));

        Dataset *d = m_datos->ZDoc;
        nuevoDoc();
        QCOMPARE(d->state(), DsState::Insert);
        QCOMPARE(d->field(QStringLiteral("FECHA")).asDate(), QDate::currentDate());
        QCOMPARE(d->field(QStringLiteral("CARPETA")).asInteger(), 1);
        // Link fields start at 0, not null.
        for (const char *c : {"ORIGEN", "ID_FICHA", "REMESA", "SEGUIMIENTO"}) {
            QVERIFY2(!d->field(QString::fromLatin1(c)).isNull(), c);
            QCOMPARE(d->field(QString::fromLatin1(c)).asInteger(), 0);
        }
        d->field(QStringLiteral("TIPO")).setValue(8);
        // The document points at remittance 8, created above.
        d->field(QStringLiteral("REMESA")).setValue(8);
        QVERIFY(d->post());
        QCOMPARE(d->field(QStringLiteral("ID")).asInteger(), 125);
        QVERIFY(buscaDoc(125));
        QCOMPARE(d->field(QStringLiteral("REMESA")).asInteger(), 8);
        QVERIFY(!buscaDoc(126));
    }
};

// Runs without a GUI application; no window is shown here.
QTEST_GUILESS_MAIN(TestCompras)
#include "test_compras.moc"
