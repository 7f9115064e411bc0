// Documents made from other records on a real database: a quote converted into an invoice, a
// document copied, appointments and an insurer's pending services invoiced, and the save of a
// document window's header and lines that the database refuses.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "purchasing/lib01_compras.h"
#include "sales/facturacion.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QtTest>
#include <cmath>

namespace {

// Opens a fresh database in its own folder and fills the company settings, an insurer, its two
// patients, two service articles and one agreed insurer price. Each test builds its own Clinica,
// so every numbering series starts from zero.
struct Clinica
{
    QTemporaryDir dir;
    ScriptedSink sink;
    // Declared after dir, so dir exists when the constructor body builds the database in it.
    TDatos datos{instalaReglasSubsistemas};

    Clinica()
    {
        ConexionConfig cfg;
        cfg.database = makeTestDatabase(dir);
        datos.abrir(cfg);
        Database &db = datos.db();
        // How documents are made, without invoice records (test_registros covers those).
        db.exec(
            QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "RE_GENERAL = 5.2, RE_REDUCIDO = 1.4, RE_SUPERREDUCIDO = 0.5, IRPF = 0, "
                           "FACTURA_A = 0, FACTURA_B = 0, PRESUPUESTO = 0, VF_MODO = 0"));
        // Reloads the company row and the settings after the UPDATE, so in-memory code sees the
        // new rates and the zeroed counters. With counters at 0, the first number drawn in each
        // series is 00001.
        datos.ZEmp->refresh();
        datos.leeAjustes();
        // An insurer (with a town longer than documents once held), two of its patients and a patient of its
        // own.
        db.exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, FORMAPAGO, IBAN, CIF, "
                           "POBLACION, CDPOSTAL, PROVINCIA) VALUES (900, 'Aseguradora Sur', 1, 1, 5, "
                           "'ES9121000418450200051332', 'A11111111', "
                           "'San Juan de Aznalfarache y otras poblaciones del Aljarafe Sur', '41001', 41)"));
        // Patients 901 and 902 both point at insurer 900 through CIASEG; their payment method 1 is
        // the zero-day method used in citaDesdeElDialogo.
        db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, CIASEG, FORMAPAGO) VALUES "
                               "(901, 'Ana', 0, 1, 900, 1)"));
        db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, CIASEG, FORMAPAGO) VALUES "
                               "(902, 'Blas', 0, 1, 900, 1)"));
        // List prices are 50 for FISIO and 30 for MASAJE, both with IVA 0. A patient paying list
        // price for one of each is billed 80.
        db.exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, SERVICIO) "
                               "VALUES ('FISIO', 'Fisioterapia', 0, 50, 50, 1)"));
        db.exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, SERVICIO) "
                               "VALUES ('MASAJE', 'Masaje', 0, 30, 30, 1)"));
        // The insurer pays 35 for physiotherapy and has no agreed price for massage.
        db.exec(QStringLiteral("INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, DESCRIPCION, TOTAL) VALUES (1, "
                               "900, 'FISIO', 'F', 35)"));
    }

    Database &db() { return datos.db(); }

    // Books one hour from 10:00 on the given day of March 2026. The caller chooses the ID, and it
    // is returned so the ID can be used inline.
    int cita(int id, int ficha, const char *servicio, int dia)
    {
        db().exec(QStringLiteral(
                      "INSERT INTO AGENDA (ID, F_INICIO, F_FIN, FICHA, SERVICIO) VALUES (?, ?, ?, ?, ?)"),
                  {id, QDateTime(QDate(2026, 3, dia), QTime(10, 0)),
                   QDateTime(QDate(2026, 3, dia), QTime(11, 0)), ficha, QString::fromLatin1(servicio)});
        return id;
    }

    /// A stored quote of two lines, with a PDF and a payment method of 30 days.
    int presupuesto()
    {
        // Fills the quote window's header and two lines, then saves both through grabaDatosCache.
        // Any refused append, post or save returns 0, which the callers' q > 0 check catches.
        nuevoPres();
        Dataset *c = datos.ZPres;
        Dataset *l = datos.ZLinPres;
        c->field(QStringLiteral("ORIGEN")).setValue(901);
        c->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Ana"));
        c->field(QStringLiteral("FORMAPAGO")).setValue(5);
        c->field(QStringLiteral("PDF")).setValue(77);
        for (const char *art : {"FISIO", "MASAJE"}) {
            if (!l->append()) return 0;
            l->field(QStringLiteral("ARTICULO")).setValue(QString::fromLatin1(art));
            if (!l->post()) return 0;
        }
        if (!grabaDatosCache({c, l})) return 0;
        return c->field(QStringLiteral("ID")).asInteger();
    }

    // Runs one query and returns its single value, for example a count or a column of one row.
    QVariant valor(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p); }
};

} // namespace

class TstFacturacion : public QObject
{
    Q_OBJECT
private slots:
    void direccion_data()
    {
        // The expected text joins non-empty lines with a carriage return. Postal code and province
        // share a line as "cp - province", and a province alone stands without the dash.
        QTest::addColumn<QStringList>("partes"); // domicilio, domicilio2, poblacion, cp, provincia, pais
        QTest::addColumn<QString>("texto");
        const QString cr(QChar(13));
        QTest::newRow("postal code and province")
            << QStringList{"", "", "", "41001", "Sevilla", ""} << QStringLiteral("41001 - Sevilla");
        QTest::newRow("province alone") << QStringList{"Calle 1", "", "", "", "Sevilla", ""}
                                        << QStringLiteral("Calle 1") + cr + QStringLiteral("Sevilla");
        QTest::newRow("everything") << QStringList{"Calle 1", "2º",      "Dos Hermanas",
                                                   "41700",   "Sevilla", "España"}
                                    << QStringLiteral("Calle 1") + cr + "2º" + cr + "Dos Hermanas" + cr +
                                           "41700 - Sevilla" + cr + "España";
        QTest::newRow("country alone")
            << QStringList{"", "", "", "", "", "España"} << QStringLiteral("España");
        // All parts empty gives a null QString, not a blank line.
        QTest::newRow("nothing") << QStringList{"", "", "", "", "", ""} << QString();
    }
    void direccion()
    {
        QFETCH(QStringList, partes);
        QFETCH(QString, texto);
        QCOMPARE(textoDireccion(partes[0], partes[1], partes[2], partes[3], partes[4], partes[5]), texto);
    }

    void conversionCopiaYEnlaza()
    {
        Clinica c;
        const int q = c.presupuesto();
        QVERIFY(q > 0);
        const QDate fecha(2026, 4, 2);
        // Converts into series B with the counter at 0, so the invoice gets B-00001 and FACTURA_B
        // rises to 1. Payment method 5 sets the due date thirty days after the given date.
        const int f = convierteFactura(c.db(), q, QStringLiteral("B"), fecha);
        QVERIFY(f > 0);
        QCOMPARE(c.valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {f}).toString(),
                 QStringLiteral("B-00001"));
        QCOMPARE(c.valor(QStringLiteral("SELECT FACTURA_B FROM EMPRESA")).toInt(), 1);
        QCOMPARE(c.valor(QStringLiteral("SELECT TIPO FROM VENTAS WHERE ID = ?"), {f}).toString(),
                 QStringLiteral("FV"));
        QCOMPARE(c.valor(QStringLiteral("SELECT FECHA FROM VENTAS WHERE ID = ?"), {f}).toDate(), fecha);
        QCOMPARE(c.valor(QStringLiteral("SELECT F_VENCIMIENTO FROM VENTAS WHERE ID = ?"), {f}).toDate(),
                 fecha.addDays(30));
        // The quote's PDF is not carried over, while the total is 50 + 30 from the two lines.
        QVERIFY(c.valor(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {f}).isNull());
        QCOMPARE(c.valor(QStringLiteral("SELECT TOTAL FROM VENTAS WHERE ID = ?"), {f}).toDouble(), 80.0);
        QCOMPARE(c.valor(QStringLiteral("SELECT ORIGEN FROM VENTAS WHERE ID = ?"), {f}).toInt(), 901);
        // Lines copied under the invoice, in order; the quote keeps its own.
        const Database::Result l = c.db().exec(
            QStringLiteral("SELECT ARTICULO, ORDEN FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN"), {f});
        QCOMPARE(l.rows.size(), 2);
        QCOMPARE(l.rows[0].value(0).toString(), QStringLiteral("FISIO"));
        QCOMPARE(l.rows[1].value(0).toString(), QStringLiteral("MASAJE"));
        // The quote's own two lines are still under it, so the lines were copied rather than
        // moved.
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = ?"), {q}).toInt(), 2);
        // Linked both ways: the quote points at the invoice, the invoice finds its quote.
        QCOMPARE(c.valor(QStringLiteral("SELECT PASA_A FROM VENTAS WHERE ID = ?"), {q}).toInt(), f);
        QCOMPARE(c.valor(QStringLiteral("SELECT FACTURADO FROM VENTAS WHERE ID = ?"), {q}).toInt(), 1);
        QCOMPARE(numeroFacturaV(f), QStringLiteral("B-00001"));
        QVERIFY(numeroPresupuestoV(f).startsWith(QLatin1String("P-")));
        // A quote converted already, an invoice and a missing id make nothing.
        QCOMPARE(convierteFactura(c.db(), q, QStringLiteral("A"), fecha), 0);
        QCOMPARE(convierteFactura(c.db(), f, QStringLiteral("A"), fecha), 0);
        QCOMPARE(convierteFactura(c.db(), 123456, QStringLiteral("A"), fecha), 0);
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV'")).toInt(), 1);
    }

    void conversionDesdeLaVentanaGuardaSusCambios()
    {
        Clinica c;
        const int q = c.presupuesto();
        QVERIFY(buscaPresupuestoV(q));
        Dataset *p = c.datos.ZPres;
        // The edit is only posted to the window's cache, not saved. Its text has a semicolon,
        // quotes and an accented letter, and it must reach the database unchanged.
        p->edit();
        p->field(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("urgente; 'sí'"));
        QVERIFY(p->post());
        // hazFactura must save the pending quote change as well as convert. Afterwards nothing is
        // pending, and the window's PASA_A holds the new invoice.
        QVERIFY(hazFactura(q, QStringLiteral("A"), QDate(2026, 4, 2)));
        QVERIFY(!p->hasPendingChanges());
        const int f = p->field(QStringLiteral("PASA_A")).asInteger();
        QVERIFY(f > 0);
        QCOMPARE(dbText(c.valor(QStringLiteral("SELECT OBSERVACIONES FROM VENTAS WHERE ID = ?"), {q})),
                 QStringLiteral("urgente; 'sí'"));
        QCOMPARE(c.valor(QStringLiteral("SELECT PASA_A FROM VENTAS WHERE ID = ?"), {q}).toInt(), f);
    }

    // A pending change of the quote that the database refuses undoes the whole conversion: no
    // invoice, no link, and the window keeps its changes for another try.
    void conversionRechazadaNoDejaNada()
    {
        Clinica c;
        const int q = c.presupuesto();
        QVERIFY(buscaPresupuestoV(q));
        Dataset *l = c.datos.ZLinPres;
        QVERIFY(l->first());
        l->edit();
        // A 300-character description that the database refuses on save; the test depends on that
        // refusal.
        l->field(QStringLiteral("DESCRIPCION")).setValue(QString(300, QLatin1Char('x')));
        QVERIFY(l->post());
        // Clearing the sink makes last() the message of this attempt alone; it must start with
        // text "32".
        c.sink.clear();
        QVERIFY(!hazFactura(q, QStringLiteral("A"), QDate(2026, 4, 2)));
        QVERIFY(c.sink.last().startsWith(buscaTraduccion(QStringLiteral("32"))));
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE TIPO = 'FV'")).toInt(), 0);
        QVERIFY(c.valor(QStringLiteral("SELECT PASA_A FROM VENTAS WHERE ID = ?"), {q}).isNull());
        // Neither the database nor the window's header holds a link, and the line change stays
        // pending with all 300 characters.
        QVERIFY(c.datos.ZPres->field(QStringLiteral("PASA_A")).isNull());
        QVERIFY(l->hasPendingChanges());
        QCOMPARE(l->field(QStringLiteral("DESCRIPCION")).asString().size(), 300);
    }

    // The document save of a window: header and lines in one transaction; a refused line undoes
    // the header too and both stay pending for a retry.
    void grabacionRechazadaDeshaceCabeceraYLineas()
    {
        Clinica c;
        // The header is posted with its ID before any save, so the checks below can look that ID
        // up in the tables.
        nuevaFac();
        Dataset *cab = c.datos.ZCab;
        Dataset *lin = c.datos.ZLin;
        cab->field(QStringLiteral("ORIGEN")).setValue(901);
        QVERIFY(lin->append());
        lin->field(QStringLiteral("ARTICULO")).setValue(QStringLiteral("FISIO"));
        QVERIFY(lin->post());
        QVERIFY(lin->append());
        lin->field(QStringLiteral("DESCRIPCION")).setValue(QString(300, QLatin1Char('y')));
        QVERIFY(lin->post());
        QVERIFY(cab->post());
        const int id = cab->field(QStringLiteral("ID")).asInteger();
        c.sink.clear();
        // The second line is refused, so neither the header nor the first line is stored, and both
        // datasets keep their changes.
        QVERIFY(!grabaDatosCache({cab, lin}));
        QVERIFY(c.sink.last().startsWith(buscaTraduccion(QStringLiteral("32"))));
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = ?"), {id}).toInt(), 0);
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = ?"), {id}).toInt(), 0);
        QVERIFY(cab->hasPendingChanges() && lin->hasPendingChanges());
        // The user mends the line and saves again: everything arrives, with the number drawn.
        QVERIFY(lin->last());
        lin->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("corta"));
        QVERIFY(lin->post());
        // Both lines arrive and the number is A-00001, so the refused save left the series A
        // counter unused.
        QVERIFY(grabaDatosCache({cab, lin}));
        QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = ?"), {id}).toInt(), 2);
        QCOMPARE(c.valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("A-00001"));
    }

    void duplicadoConNumeroNuevo()
    {
        Clinica c;
        const int q = c.presupuesto();
        const int f = convierteFactura(c.db(), q, QStringLiteral("A"), QDate(2025, 1, 10));
        // Marks the invoice paid, with a payment date and remittance 3, so the copy can be checked
        // for these values.
        c.db().exec(
            QStringLiteral("UPDATE VENTAS SET COBRADO = 1, F_COBRO = '2025-02-01', REMESA = 3 WHERE ID = ?"),
            {f});
        QVERIFY(buscaFacturaV(f));
        // dupRecVen copies the document loaded in ZCab. The copy gets the next A number, today's
        // date and a due date thirty days from today.
        const int d = dupRecVen(*c.datos.ZCab);
        QVERIFY(d > 0 && d != f);
        const QDate hoy = QDate::currentDate();
        QCOMPARE(c.valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {d}).toString(),
                 QStringLiteral("A-00002"));
        QCOMPARE(c.valor(QStringLiteral("SELECT FECHA FROM VENTAS WHERE ID = ?"), {d}).toDate(), hoy);
        QCOMPARE(c.valor(QStringLiteral("SELECT F_VENCIMIENTO FROM VENTAS WHERE ID = ?"), {d}).toDate(),
                 hoy.addDays(30));
        // Paid stays paid, with its date and remittance; the PDF is the source's only.
        QCOMPARE(c.valor(QStringLiteral("SELECT COBRADO FROM VENTAS WHERE ID = ?"), {d}).toInt(), 1);
        QCOMPARE(c.valor(QStringLiteral("SELECT REMESA FROM VENTAS WHERE ID = ?"), {d}).toInt(), 3);
        QVERIFY(c.valor(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {d}).isNull());
        const Database::Result l =
            c.db().exec(QStringLiteral("SELECT ARTICULO FROM LIN_VEN WHERE ORIGEN = ? ORDER BY ORDEN"), {d});
        QCOMPARE(l.rows.size(), 2);
        QCOMPARE(l.rows[0].value(0).toString(), QStringLiteral("FISIO"));
        // A quote copies into a quote with the next quote number.
        QVERIFY(buscaFacturaV(q));
        const int dq = dupRecVen(*c.datos.ZCab);
        QCOMPARE(c.valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {dq}).toString(),
                 QStringLiteral("P-00002"));
        QCOMPARE(c.valor(QStringLiteral("SELECT TIPO FROM VENTAS WHERE ID = ?"), {dq}).toString(),
                 QStringLiteral("PV"));
    }

    void citasDeVariosPacientes_data()
    {
        // "citas" is a comma-separated list of appointment IDs. "totalAna" is the expected total
        // of patient 901's invoice.
        QTest::addColumn<int>("pagador");
        QTest::addColumn<QString>("citas");
        QTest::addColumn<int>("facturas");
        QTest::addColumn<double>("totalAna");
        // One invoice per patient: Ana's is FISIO at the agreed 35 plus MASAJE at list price 30,
        // since the insurer has no agreed massage price. Blas gets the second invoice.
        QTest::newRow("insurer, many") << 900 << "11,12,13" << 2 << 35.0 + 30.0;
        QTest::newRow("insurer, one") << 900 << "11" << 1 << 35.0;
        QTest::newRow("none") << 900 << "" << 0 << 0.0;
        // With the patient as payer, list prices apply: 50 + 30 = 80.
        QTest::newRow("patient pays list price") << 901 << "11,12" << 1 << 80.0;
    }
    void citasDeVariosPacientes()
    {
        QFETCH(int, pagador);
        QFETCH(QString, citas);
        QFETCH(int, facturas);
        QFETCH(double, totalAna);
        Clinica c;
        c.cita(11, 901, "FISIO", 2);
        c.cita(12, 901, "MASAJE", 3);
        c.cita(13, 902, "FISIO", 3);
        const QList<int> hechas =
            facturaServicios(c.db(), pagador, citas, QStringLiteral("A"), QDate(2026, 3, 31));
        QCOMPARE(hechas.size(), facturas);
        for (int id : hechas) {
            QCOMPARE(c.valor(QStringLiteral("SELECT ORIGEN FROM VENTAS WHERE ID = ?"), {id}).toInt(),
                     pagador);
            const int paciente =
                c.valor(QStringLiteral("SELECT PACIENTE FROM VENTAS WHERE ID = ?"), {id}).toInt();
            // Every appointment of the invoice is this patient's and points at it.
            QCOMPARE(c.valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN L JOIN AGENDA A ON A.ID = L.AGENDA "
                                            "WHERE L.ORIGEN = ? AND (A.FICHA <> ? OR A.FACTURA <> ?)"),
                             {id, paciente, id})
                         .toInt(),
                     0);
            if (paciente == 901)
                QCOMPARE(c.valor(QStringLiteral("SELECT TOTAL FROM VENTAS WHERE ID = ?"), {id}).toDouble(),
                         totalAna);
        }
        if (pagador == 900 && facturas > 0) {
            // Billed to the insurer with its payment method (30 days) and its account.
            const int id = hechas.first();
            // The insurer's payment method 5 sets the due date: March 31 plus 30 days gives April
            // 30. The account is the insurer's IBAN.
            QCOMPARE(c.valor(QStringLiteral("SELECT F_VENCIMIENTO FROM VENTAS WHERE ID = ?"), {id}).toDate(),
                     QDate(2026, 4, 30));
            QCOMPARE(c.valor(QStringLiteral("SELECT CUENTA FROM VENTAS WHERE ID = ?"), {id}).toString(),
                     QStringLiteral("ES9121000418450200051332"));
            // The address built from the insurer's fields must contain the postal code part "41001
            // - ".
            QVERIFY(dbText(c.valor(QStringLiteral("SELECT DIRECCION FROM VENTAS WHERE ID = ?"), {id}))
                        .contains(QStringLiteral("41001 - ")));
        }
        // What was invoiced is never invoiced again.
        QVERIFY(facturaServicios(c.db(), pagador, citas, QStringLiteral("A"), QDate(2026, 3, 31)).isEmpty());
    }

    void citaDesdeElDialogo()
    {
        Clinica c;
        c.cita(21, 901, "FISIO", 5);
        Facturar f;
        f.fecha = QDate(2026, 3, 5);
        f.serie = QStringLiteral("B");
        f.paciente = 901;
        f.citas = QStringLiteral("21");
        f.formaPago = 1;
        // The amount is scaled by 10000 and rounded: the list price 50 gives 500000, which the
        // next line confirms.
        f.importe = qint64(std::llround(buscaProductoPrecio(QStringLiteral("FISIO")) * 10000));
        QCOMPARE(f.importe, qint64(500000));
        // Payer left unset, so no invoice is made.
        QVERIFY(!hazFacturaAgen(f)); // no payer
        f.pagador = 901;
        QVERIFY(hazFacturaAgen(f));
        // The appointment's FACTURA leads to the new invoice, numbered B-00001 with total 50.
        const int id = c.valor(QStringLiteral("SELECT FACTURA FROM AGENDA WHERE ID = 21")).toInt();
        QCOMPARE(c.valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("B-00001"));
        QCOMPARE(c.valor(QStringLiteral("SELECT TOTAL FROM VENTAS WHERE ID = ?"), {id}).toDouble(), 50.0);
        // A method of 0 days: due on the invoice date, never empty here.
        QCOMPARE(c.valor(QStringLiteral("SELECT F_VENCIMIENTO FROM VENTAS WHERE ID = ?"), {id}).toDate(),
                 f.fecha);
        // The line takes IVA 0 from the FISIO article.
        QCOMPARE(c.valor(QStringLiteral("SELECT IVA FROM LIN_VEN WHERE ORIGEN = ?"), {id}).toDouble(), 0.0);
        QVERIFY(!hazFacturaAgen(f)); // invoiced already
        // A list carrying SQL text instead of IDs is refused, just like an appointment already
        // invoiced.
        f.citas = QStringLiteral("21) OR (1=1");
        QVERIFY(!hazFacturaAgen(f)); // not a key list
    }
};

QTEST_GUILESS_MAIN(TstFacturacion)
#include "test_facturacion.moc"
