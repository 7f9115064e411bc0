// Totals of quotes and invoices: the header arithmetic on its own, then the engine and the
// product rule through the data module's datasets on a real database.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QtTest>
#include <memory>

namespace {

// A fresh clinic database opened by the data module, with the settings the cases rely on:
// VAT 21/10/4, surcharge 5.2/1.4/0.5, line amounts to 3 decimals.
struct Clinica
{
    // Members are built in declaration order and destroyed in reverse, so the data module closes
    // its database before the temporary directory holding it is removed.
    QTemporaryDir dir;
    ScriptedSink sink;
    TDatos datos{instalaReglasSubsistemas};

    // The VENTAS and LIN_VEN counters and the single EMPRESA row are created only when missing,
    // and then the rates are written. ZEmp is refreshed and leeAjustes is called afterwards, so
    // the data module works with the new settings.
    Clinica()
    {
        ConexionConfig cfg;
        cfg.database = makeTestDatabase(dir);
        datos.abrir(cfg);
        Database &db = datos.db();
        for (const QString &c : {QStringLiteral("VENTAS"), QStringLiteral("LIN_VEN")})
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTADORES WHERE NOMBRE = ?"), {c}).toInt() ==
                0)
                db.exec(QStringLiteral("INSERT INTO CONTADORES (NOMBRE, VALOR) VALUES (?, 0)"), {c});
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt() == 0)
            db.exec(QStringLiteral("INSERT INTO EMPRESA (ID) VALUES (1)"));
        db.exec(
            QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "RE_GENERAL = 5.2, RE_REDUCIDO = 1.4, RE_SUPERREDUCIDO = 0.5, IRPF = 0, "
                           "DECIMALES_B = 3"));
        datos.ZEmp->refresh();
        datos.leeAjustes();
    }
    // Tests point these refresh callbacks at lambdas that capture locals by reference; clearing
    // them here stops a later recalculation from calling into a finished test.
    ~Clinica()
    {
        refrescoFactura = nullptr;
        refrescoPresupuesto = nullptr;
    }

    // factura selects the invoice datasets ZCab and ZLin; otherwise the quote datasets ZPres and
    // ZLinPres are used.
    Dataset *cab(bool factura) const { return factura ? datos.ZCab : datos.ZPres; }
    Dataset *lin(bool factura) const { return factura ? datos.ZLin : datos.ZLinPres; }
    void nuevo(bool factura) const { factura ? nuevaFac() : nuevoPres(); }

    // Appends a line and types its amounts, as the line grid would.
    void linea(bool factura, const QString &pvp, const QString &iva = QString(),
               const QString &unidades = QString())
    {
        // An empty iva or unidades leaves that field as append left it; only PVP is always typed.
        Dataset *l = lin(factura);
        QVERIFY(l->append());
        l->field(QStringLiteral("PVP")).setText(pvp);
        if (!iva.isEmpty()) l->field(QStringLiteral("IVA")).setText(iva);
        if (!unidades.isEmpty()) l->field(QStringLiteral("UNIDADES")).setText(unidades);
    }
};

double num(Dataset *ds, const char *field)
{
    return ds->field(QString::fromLatin1(field)).asFloat();
}

} // namespace

// The dataset slots each build their own Clinica, so no database state passes from one test to the
// next; the header arithmetic slots use no database.
class TstCalculo : public QObject
{
    Q_OBJECT
private slots:
    // header arithmetic
    void totales_data();
    void totales();
    void totalesPorGrupo();
    void lineas_data();
    void lineas();
    void grupos_data();
    void grupos();
    // engine on the datasets
    void facturaEjemplo();
    void lineasSinPrecioNiUnidades();
    void ordenTrasBorrarLinea();
    void dtoTecleadoDosVeces_data();
    void dtoTecleadoDosVeces();
    void fallaAMitad();
    void articulo_data();
    void articulo();
};

void TstCalculo::totales_data()
{
    // Inputs are the bases of groups 1, 2 and 4 (group 3 stays 0), the discount percent, two
    // expenses, the IRPF percent and the surcharge flag; the remaining columns are expected
    // results.
    QTest::addColumn<double>("b1");
    QTest::addColumn<double>("b2");
    QTest::addColumn<double>("b4");
    QTest::addColumn<double>("dto");
    QTest::addColumn<double>("gasto1");
    QTest::addColumn<double>("gasto2");
    QTest::addColumn<double>("irpf");
    QTest::addColumn<bool>("recargo");
    QTest::addColumn<double>("baseDes");
    QTest::addColumn<double>("impiva");
    QTest::addColumn<double>("impre");
    QTest::addColumn<double>("impdto");
    QTest::addColumn<double>("impirpf");
    QTest::addColumn<double>("total");

    //                                           b1     b2    b4    dto  g1   g2   irpf  re
    QTest::newRow("ejemplo 37.67") << 30.0 << 0.0 << 0.0 << 10.0 << 5.0 << 0.0 << 0.0 << false << 32.0 << 5.67
                                   << 0.0 << 3.0 << 0.0 << 37.67;
    // In the row above, 10 % of 30 is a discount of 3, and VAT is 21 % of the discounted 27, which
    // is 5.67. BASEDES adds the expense, 27 + 5 = 32, and the total is 37.67. This row and the
    // next expect exempt totals of 0.525 and 0.535 to become 0.52 and 0.54: ties go to the even
    // cent.
    QTest::newRow("52.5 céntimos al par") << 0.0 << 0.0 << 0.525 << 0.0 << 0.0 << 0.0 << 0.0 << false << 0.525
                                          << 0.0 << 0.0 << 0.0 << 0.0 << 0.52;
    QTest::newRow("53.5 céntimos al par") << 0.0 << 0.0 << 0.535 << 0.0 << 0.0 << 0.0 << 0.0 << false << 0.535
                                          << 0.0 << 0.0 << 0.0 << 0.0 << 0.54;
    // 21 % of 2.50 is 52.5 cents; 10 % of 5.35 is 53.5 cents.
    QTest::newRow("IVA en empate baja")
        << 2.5 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << false << 2.5 << 0.52 << 0.0 << 0.0 << 0.0 << 3.02;
    QTest::newRow("IVA en empate sube") << 0.0 << 5.35 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << false << 5.35
                                        << 0.54 << 0.0 << 0.0 << 0.0 << 5.89;
    // Without the flag no surcharge is added: a base of 160 plus 21 + 1 of VAT gives 182. With the
    // flag, 5.2 % of 100 and 1.4 % of 10 add 5.34.
    QTest::newRow("sin recargo no hay RE") << 100.0 << 10.0 << 50.0 << 0.0 << 0.0 << 0.0 << 0.0 << false
                                           << 160.0 << 22.0 << 0.0 << 0.0 << 0.0 << 182.0;
    // The exempt group carries no surcharge even with a rate set for it.
    QTest::newRow("con recargo") << 100.0 << 10.0 << 50.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << 160.0 << 22.0
                                 << 5.34 << 0.0 << 0.0 << 187.34;
    // IRPF is taken on base plus expenses, 15 % of 150 = 22.5, while VAT stays on the 100 of
    // lines: 150 + 21 - 22.5 = 148.5.
    QTest::newRow("IRPF incluye los gastos") << 100.0 << 0.0 << 0.0 << 0.0 << 50.0 << 0.0 << 15.0 << false
                                             << 150.0 << 21.0 << 0.0 << 0.0 << 22.5 << 148.5;
    // The 25 % discount takes 50 off the 200 of lines only. The 15 of expenses are added
    // afterwards, giving BASEDES 165 and VAT of 21 % of 150, which is 31.5.
    QTest::newRow("descuento no toca gastos") << 200.0 << 0.0 << 0.0 << 25.0 << 10.0 << 5.0 << 0.0 << false
                                              << 165.0 << 31.5 << 0.0 << 50.0 << 0.0 << 196.5;
    // With no lines the discount has nothing to act on: the 7.5 of expenses remain, IRPF takes
    // 0.75, and the total is 6.75.
    QTest::newRow("sin líneas quedan los gastos") << 0.0 << 0.0 << 0.0 << 10.0 << 5.0 << 2.5 << 10.0 << false
                                                  << 7.5 << 0.0 << 0.0 << 0.0 << 0.75 << 6.75;
}

void TstCalculo::totales()
{
    QFETCH(double, b1);
    QFETCH(double, b2);
    QFETCH(double, b4);
    QFETCH(double, dto);
    QFETCH(double, gasto1);
    QFETCH(double, gasto2);
    QFETCH(double, irpf);
    QFETCH(bool, recargo);

    TotalesDocumento t;
    t.base = {b1, b2, 0.0, b4};
    // Group 4 gets a surcharge rate of 1.0, so the check on impre[3] below shows that the exempt
    // group receives none.
    t.iva = {21, 10, 4, 0};
    t.re = {5.2, 1.4, 0.5, 1.0};
    t.dto = dto;
    t.gasto1 = gasto1;
    t.gasto2 = gasto2;
    t.irpf = irpf;
    t.recargo = recargo;
    calculaTotales(t);

    QCOMPARE(t.baseTotal, b1 + b2 + b4);
    QTEST(t.baseDes, "baseDes");
    QTEST(t.impivaTotal, "impiva");
    QTEST(t.impre[0] + t.impre[1] + t.impre[2] + t.impre[3], "impre");
    QCOMPARE(t.impre[3], 0.0);
    QTEST(t.impdto, "impdto");
    QTEST(t.impirpf, "impirpf");
    // Rounded amounts must be the very double of the cent value, not merely close to it.
    QFETCH(double, total);
    QVERIFY2(t.total == total, qPrintable(QString::number(t.total, 'g', 17)));
}

void TstCalculo::totalesPorGrupo()
{
    // Discounted bases are not rounded; VAT is, per group.
    TotalesDocumento t;
    t.base = {33.33, 0, 12.5, 7};
    t.iva = {21, 10, 4, 0};
    t.re = {5.2, 1.4, 0.5, 0};
    t.dto = 7.5;
    t.recargo = true;
    calculaTotales(t);
    QCOMPARE(t.based[0], 33.33 - 33.33 * 7.5 / 100); // 30.83025
    QCOMPARE(t.impiva[0], 6.47);                     // 6.4743525
    // 12.5 less 7.5 % is 11.5625, kept whole; its VAT of 0.4625 is below the half cent and rounds
    // to 0.46.
    QCOMPARE(t.based[2], 11.5625);
    QCOMPARE(t.impiva[2], 0.46);                  // 0.4625
    QCOMPARE(t.impre[0], 5.2 * t.based[0] / 100); // 1.603173 kept whole
    QCOMPARE(t.impre[2], 0.5 * 11.5625 / 100);
    // The exempt 7 less 7.5 % is 6.475, also unrounded. The discount amount is 7.5 % of all bases,
    // 52.83.
    QCOMPARE(t.based[3], 6.475);
    QCOMPARE(t.impdto, 3.96); // 3.96225
    // BASEDES 48.86775 + VAT 6.93 + surcharge 1.6609855 = 57.4587355
    QCOMPARE(t.total, 57.46);
}

void TstCalculo::lineas_data()
{
    QTest::addColumn<double>("pvp");
    QTest::addColumn<double>("dto");
    QTest::addColumn<double>("unidades");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("total");

    // totalLinea takes pvp, dto, unidades and factor, where factor sets the rounding step: 100 for
    // cents, 1000 for thousandths, 10 for tenths. Here 10 less 15 % is 8.5, and 2 units make 17.
    QTest::newRow("descuento 15 %, factor 100") << 10.0 << 15.0 << 2.0 << 100.0 << 17.0;
    QTest::newRow("0 unidades: precio neto") << 12.0 << 0.0 << 0.0 << 1000.0 << 12.0;
    QTest::newRow("0 unidades con descuento") << 12.0 << 10.0 << 0.0 << 1000.0 << 10.8;
    // 19.99 less 12.5 % is 17.49125, which is rounded to 17.491 first. Times 3 that gives 52.473,
    // whereas the unrounded product 52.47375 would give 52.474.
    QTest::newRow("neto redondeado antes de multiplicar") << 19.99 << 12.5 << 3.0 << 1000.0 << 52.473;
    // With no discount the net is left as it is: 0.3333 × 3 = 0.9999 rounds to 1.00, not the 0.99
    // that a pre-rounded 0.33 would give.
    QTest::newRow("sin descuento, neto sin redondear") << 0.3333 << 0.0 << 3.0 << 100.0 << 1.0;
    // 0.125 and 0.375 are cent ties and go to the even cent, 0.12 and 0.38.
    QTest::newRow("empate al par hacia abajo") << 0.125 << 0.0 << 1.0 << 100.0 << 0.12;
    QTest::newRow("empate al par hacia arriba") << 0.375 << 0.0 << 1.0 << 100.0 << 0.38;
    // 3.33 × 2 = 6.66, which rounds to 6.7 in tenths.
    QTest::newRow("factor 10") << 3.33 << 0.0 << 2.0 << 10.0 << 6.7;
}

void TstCalculo::lineas()
{
    QFETCH(double, pvp);
    QFETCH(double, dto);
    QFETCH(double, unidades);
    QFETCH(double, factor);
    QFETCH(double, total);
    const double t = totalLinea(pvp, dto, unidades, factor);
    QVERIFY2(t == total, qPrintable(QString::number(t, 'g', 17)));
}

void TstCalculo::grupos_data()
{
    QTest::addColumn<double>("iva");
    QTest::addColumn<double>("iva1");
    QTest::addColumn<double>("iva2");
    QTest::addColumn<double>("iva3");
    QTest::addColumn<int>("grupo");

    // grupoIva returns the group, 1 to 4, whose rate equals iva, or 0 when none does. Group 4's
    // rate is passed as 0, so an empty rate lands there.
    QTest::newRow("general") << 21.0 << 21.0 << 10.0 << 4.0 << 1;
    QTest::newRow("reducido") << 10.0 << 21.0 << 10.0 << 4.0 << 2;
    QTest::newRow("superreducido") << 4.0 << 21.0 << 10.0 << 4.0 << 3;
    QTest::newRow("vacío es exento") << 0.0 << 21.0 << 10.0 << 4.0 << 4;
    QTest::newRow("tipo desconocido: ninguno") << 7.0 << 21.0 << 10.0 << 4.0 << 0;
    // When several groups share a rate, the later group wins: with IVA3 at 0 a zero rate still
    // goes to group 4, and with IVA1 = IVA2 = 21 the answer is 2.
    QTest::newRow("IVA3 y IVA4 a 0: grupo 4") << 0.0 << 21.0 << 10.0 << 0.0 << 4;
    QTest::newRow("IVA1 e IVA2 iguales: grupo 2") << 21.0 << 21.0 << 21.0 << 4.0 << 2;
    // The match is exact: 20.999999 is not 21, so it gets no group.
    QTest::newRow("igualdad exacta") << 20.999999 << 21.0 << 10.0 << 4.0 << 0;
}

void TstCalculo::grupos()
{
    QFETCH(double, iva);
    QFETCH(double, iva1);
    QFETCH(double, iva2);
    QFETCH(double, iva3);
    QTEST(grupoIva(iva, {iva1, iva2, iva3, 0.0}), "grupo");
}

void TstCalculo::facturaEjemplo()
{
    Clinica c;
    int refrescos = 0;
    refrescoFactura = [&refrescos] { ++refrescos; };
    nuevaFac();
    Dataset *cab = c.datos.ZCab, *lin = c.datos.ZLin;
    cab->field(QStringLiteral("GASTO1")).setValue(5.0);
    cab->field(QStringLiteral("DTO")).setText(QStringLiteral("10"));
    c.linea(true, QStringLiteral("10"), QStringLiteral("21"), QStringLiteral("3"));

    // These are the first totals row's figures, now typed into the datasets: 10 × 3 = 30 on a 21 %
    // line, with a 10 % discount and 5 of expenses, gives 37.67.
    QCOMPARE(num(lin, "TOTAL"), 30.0);
    QCOMPARE(lin->field(QStringLiteral("ORDEN")).asInteger(), 1);
    QCOMPARE(num(cab, "BASE1"), 30.0);
    QCOMPARE(num(cab, "BASEDES"), 32.0);
    QCOMPARE(num(cab, "BASED1"), 27.0);
    QCOMPARE(num(cab, "IMPIVA1"), 5.67);
    QCOMPARE(num(cab, "IMPDTO"), 3.0);
    QCOMPARE(num(cab, "TOTAL"), 37.67);
    // After recalculating, the header is still being edited, neither dataset is left with its
    // controls disabled, and the invoice refresh callback has been called.
    QVERIFY(cab->isEditing());
    QVERIFY(!cab->controlsDisabled() && !lin->controlsDisabled());
    QVERIFY(refrescos > 0);
    // The engine itself writes nothing.
    QCOMPARE(c.datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM VENTAS")).toInt(), 0);

    // grabaDatosCache stores the header and lines together. IMPIVA equals IMPIVA1 because only
    // group 1 has a base.
    QVERIFY(grabaDatosCache({cab, lin}));
    const int id = cab->field(QStringLiteral("ID")).asInteger();
    const auto h = c.datos.db().exec(
        QStringLiteral("SELECT TOTAL, BASEDES, IMPIVA1, IMPIVA, BASE FROM VENTAS WHERE ID = ?"), {id});
    QCOMPARE(h.rows.size(), 1);
    QCOMPARE(h.rows[0][0].toDouble(), 37.67);
    QCOMPARE(h.rows[0][1].toDouble(), 32.0);
    QCOMPARE(h.rows[0][2].toDouble(), 5.67);
    QCOMPARE(h.rows[0][3].toDouble(), 5.67);
    QCOMPARE(h.rows[0][4].toDouble(), 30.0);
    const auto l =
        c.datos.db().exec(QStringLiteral("SELECT ORDEN, TOTAL FROM LIN_VEN WHERE ORIGEN = ?"), {id});
    QCOMPARE(l.rows.size(), 1);
    QCOMPARE(l.rows[0][0].toInt(), 1);
    QCOMPARE(l.rows[0][1].toDouble(), 30.0);
}

void TstCalculo::lineasSinPrecioNiUnidades()
{
    Clinica c;
    nuevaFac();
    Dataset *cab = c.datos.ZCab, *lin = c.datos.ZLin;
    // A line without price keeps the amount it has, and it still counts in its group.
    QVERIFY(lin->append());
    lin->field(QStringLiteral("TOTAL")).setValue(7.0);
    lin->field(QStringLiteral("IVA")).setText(QStringLiteral("21"));
    QCOMPARE(num(lin, "TOTAL"), 7.0);
    // Units emptied: the line is worth its net unit price.
    c.linea(true, QStringLiteral("12"), QStringLiteral("10"), QStringLiteral("3"));
    // 12 less 50 % is 6, and 3 units make 18; once UNIDADES is emptied to null, the line is worth
    // just 6.
    lin->field(QStringLiteral("DTO")).setText(QStringLiteral("50"));
    QCOMPARE(num(lin, "TOTAL"), 18.0);
    lin->field(QStringLiteral("UNIDADES")).setText(QString());
    QVERIFY(lin->field(QStringLiteral("UNIDADES")).isNull());
    QCOMPARE(num(lin, "TOTAL"), 6.0);
    // A rate the header does not know puts the line in no group.
    c.linea(true, QStringLiteral("100"), QStringLiteral("7"));

    // Group 1 holds the 7 and group 2 the 6. The 100 at 7 % is in no group, so BASE is 13, not
    // 113; VAT is 21 % of 7 = 1.47 plus 10 % of 6 = 0.60.
    QCOMPARE(num(cab, "BASE1"), 7.0);
    QCOMPARE(num(cab, "BASE2"), 6.0);
    QCOMPARE(num(cab, "BASE"), 13.0);
    QCOMPARE(num(cab, "TOTAL"), 15.07); // 13 + 1.47 + 0.60
}

void TstCalculo::ordenTrasBorrarLinea()
{
    Clinica c;
    // The line order of a stored document after a delete is checked here; with invoice records
    // kept, an issued invoice's lines could not change at all.
    c.datos.db().exec(QStringLiteral("UPDATE EMPRESA SET VF_MODO = 0"));
    c.datos.ZEmp->refresh();
    nuevaFac();
    Dataset *cab = c.datos.ZCab, *lin = c.datos.ZLin;
    // Four lines with no VAT typed go to the exempt group. Storing them first means the delete
    // acts on a saved document.
    for (const char *p : {"1", "2", "3", "4"})
        c.linea(true, QString::fromLatin1(p));
    QVERIFY(grabaDatosCache({cab, lin}));
    const int id = cab->field(QStringLiteral("ID")).asInteger();

    // Deleting the second line (PVP 2) leaves 1, 3 and 4. calculo renumbers ORDEN to 1, 2, 3, and
    // the header total drops from 10 to 8.
    QVERIFY(lin->setRecNo(1));
    QVERIFY(lin->remove()); // the shared confirmation is answered yes
    calculo();

    QCOMPARE(lin->recNo(), 1); // back on the line that followed the deleted one
    QCOMPARE(num(lin, "PVP"), 3.0);
    QList<int> orden;
    QList<double> pvp;
    for (int i = 0; i < lin->recordCount(); ++i) {
        orden << lin->valueAt(i, lin->fieldIndex(QStringLiteral("ORDEN"))).toInt();
        pvp << lin->valueAt(i, lin->fieldIndex(QStringLiteral("PVP"))).toDouble();
    }
    QCOMPARE(orden, QList<int>({1, 2, 3}));
    QCOMPARE(pvp, QList<double>({1, 3, 4}));
    QCOMPARE(num(cab, "BASE4"), 8.0); // no VAT on the lines: the exempt group
    QCOMPARE(num(cab, "TOTAL"), 8.0);

    // Saving again must write the renumbered order and the new total, not the rows as first
    // stored.
    QVERIFY(grabaDatosCache({cab, lin}));
    const auto l = c.datos.db().exec(
        QStringLiteral("SELECT ORDEN, PVP FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN"), {id});
    QCOMPARE(l.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(l.rows[i][0].toInt(), i + 1);
        QCOMPARE(l.rows[i][1].toDouble(), pvp[i]);
    }
    QCOMPARE(c.datos.db().scalar(QStringLiteral("SELECT TOTAL FROM VENTAS WHERE ID = ?"), {id}).toDouble(),
             8.0);
}

void TstCalculo::dtoTecleadoDosVeces_data()
{
    QTest::addColumn<bool>("factura");
    QTest::newRow("factura: sólo si cambia") << true;
    QTest::newRow("presupuesto: siempre") << false;
}

void TstCalculo::dtoTecleadoDosVeces()
{
    QFETCH(bool, factura);
    Clinica c;
    int refrescos = 0;
    (factura ? refrescoFactura : refrescoPresupuesto) = [&refrescos] { ++refrescos; };
    c.nuevo(factura);
    Dataset *cab = c.cab(factura), *lin = c.lin(factura);
    c.linea(factura, QStringLiteral("10"));
    // One line of 10 with a 10 % discount gives 9. antes records the refresh count before the
    // discount is typed a second time.
    cab->field(QStringLiteral("DTO")).setText(QStringLiteral("10"));
    QCOMPARE(num(cab, "TOTAL"), 9.0);
    const int antes = refrescos;

    // A price changed behind the rules' back shows whether the second typing recalculated.
    lin->field(QStringLiteral("PVP")).setValue(20.0);
    cab->field(QStringLiteral("DTO")).setText(QStringLiteral("10"));
    // For an invoice, retyping the same discount does nothing, so the stale line total 10 and
    // header total 9 remain. A quote recalculates every time and picks up the 20, giving 20 and 18
    // and one more refresh.
    if (factura) {
        QCOMPARE(refrescos, antes);
        QCOMPARE(num(lin, "TOTAL"), 10.0);
        QCOMPARE(num(cab, "TOTAL"), 9.0);
    } else {
        QCOMPARE(refrescos, antes + 1);
        QCOMPARE(num(lin, "TOTAL"), 20.0);
        QCOMPARE(num(cab, "TOTAL"), 18.0);
    }
    // Lines follow the same rule.
    lin->field(QStringLiteral("PVP")).setText(QStringLiteral("20"));
    // Typing the PVP of 20 that the line already holds does not refresh the invoice. The quote
    // refreshes once more, two refreshes in all since antes.
    QCOMPARE(refrescos, factura ? antes : antes + 2);
}

void TstCalculo::fallaAMitad()
{
    Clinica c;
    nuevaFac();
    Dataset *cab = c.datos.ZCab, *lin = c.datos.ZLin;
    // Three exempt lines of 1, 2 and 4 total 7; the last appended line, priced 4, is current.
    for (const char *p : {"1", "2", "4"})
        c.linea(true, QString::fromLatin1(p));
    QCOMPARE(num(cab, "TOTAL"), 7.0);
    // The third line's price changes without recalculating: its total stays 4 until it is processed.
    lin->field(QStringLiteral("PVP")).setValue(5.0);
    // Posting and moving to the first line leave the lines browsing on record 0 before the
    // discount starts a recalculation.
    QVERIFY(lin->post());
    QVERIFY(lin->setRecNo(0));

    // The line rule is swapped for one that aborts on the line priced 2, so the recalculation
    // started by the discount fails on the second line. The saved rule is put back right after,
    // and the abort does not reach the test.
    const auto regla = lin->beforePost;
    lin->beforePost = [](Dataset &ds) {
        if (ds.field(QStringLiteral("PVP")).asFloat() == 2.0) abortSilently();
    };
    cab->field(QStringLiteral("DTO")).setText(QStringLiteral("50"));
    lin->beforePost = regla;

    QVERIFY(!cab->controlsDisabled());
    QVERIFY(!lin->controlsDisabled());
    QCOMPARE(lin->state(), DsState::Browse);
    QCOMPARE(lin->recNo(), 0);
    QCOMPARE(num(cab, "BASE"), 1.0); // only the first line was counted
    QCOMPARE(num(cab, "TOTAL"), 0.5);
    QCOMPARE(lin->valueAt(2, lin->fieldIndex(QStringLiteral("TOTAL"))).toDouble(), 4.0);

    // With the normal rule back, a full pass counts 1 + 2 + 5 = 8 and halves it to 4.
    calculo();
    QCOMPARE(num(cab, "BASE"), 8.0);
    QCOMPARE(num(cab, "TOTAL"), 4.0);
}

void TstCalculo::articulo_data()
{
    QTest::addColumn<bool>("factura");
    QTest::addColumn<bool>("sujetoIva");
    QTest::newRow("factura, cliente con IVA") << true << true;
    QTest::newRow("factura, cliente sin IVA") << true << false;
    QTest::newRow("presupuesto, cliente con IVA") << false << true;
    QTest::newRow("presupuesto, cliente sin IVA") << false << false;
}

void TstCalculo::articulo()
{
    QFETCH(bool, factura);
    QFETCH(bool, sujetoIva);
    Clinica c;
    // A quote in the code shows the look-up binds the code instead of pasting it into the SQL.
    const QString codigo = QStringLiteral("TR'01");
    c.datos.db().exec(
        QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TEXTO, IVA, PVP, TOTAL, "
                       "SERVICIO, ACTIVO) VALUES (?, ?, ?, 10, 40, 44, 1, 1)"),
        {codigo, QStringLiteral("Fisioterapia"), QStringLiteral("Sesión de fisioterapia, 45 min")});
    c.nuevo(factura);
    Dataset *cab = c.cab(factura), *lin = c.lin(factura);
    // The header's IVA flag is set from sujetoIva; typing the product code then fills the line
    // from ARTICULOS, and the 2 units already set give 80.
    cab->field(QStringLiteral("IVA")).setValue(sujetoIva ? 1 : 0);
    QVERIFY(lin->append());
    lin->field(QStringLiteral("UNIDADES")).setValue(2.0);
    lin->field(QStringLiteral("ARTICULO")).setText(codigo);

    QCOMPARE(lin->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Fisioterapia"));
    QCOMPARE(lin->field(QStringLiteral("TEXTO")).asString(),
             QStringLiteral("Sesión de fisioterapia, 45 min"));
    QCOMPARE(num(lin, "PVP"), 40.0);
    QCOMPARE(lin->field(QStringLiteral("SERVICIO")).asInteger(), 1);
    // With the flag set, the line takes the product's 10 %, group 2, and the total is 80 + 8 = 88.
    // Without it the rate stays empty, the line goes to group 4, and the total is 80.
    QCOMPARE(lin->field(QStringLiteral("IVA")).asString(), sujetoIva ? QStringLiteral("10") : QString());
    QCOMPARE(num(lin, "TOTAL"), 80.0);
    QCOMPARE(num(cab, sujetoIva ? "BASE2" : "BASE4"), 80.0);
    QCOMPARE(num(cab, "TOTAL"), sujetoIva ? 88.0 : 80.0);

    // An unknown code empties what the product had filled; a code too long to be one is unknown too.
    for (const QString &otro : {QStringLiteral("NO-EXISTE"), QString(30, QLatin1Char('X'))}) {
        // Each code is typed on the first line, the one just filled, and every field the product
        // had set must come back null, leaving a header total of 0.
        QVERIFY(lin->first());
        lin->field(QStringLiteral("ARTICULO")).setText(otro);
        for (const char *f : {"DESCRIPCION", "IVA", "PVP", "TOTAL", "SERVICIO"})
            QVERIFY2(lin->field(QString::fromLatin1(f)).isNull(), f);
        QCOMPARE(num(cab, "TOTAL"), 0.0);
    }
}

QTEST_GUILESS_MAIN(TstCalculo)
#include "test_calculo.moc"
