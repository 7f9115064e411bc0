// The chained records of issued invoices on a real database: the agency's hash vectors, the record
// an invoice gets when the invoice window stores it, invoices refused before anything is written,
// annulment, rectification, immutability and a chain tampered with by hand.
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/documento_venta.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "sales/registros_xml.h"
#include "testkit.h"

#include <QProcess>
#include <QtTest>

namespace {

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
        TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));
        db().exec(
            QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "RE_GENERAL = 5.2, RE_REDUCIDO = 1.4, RE_SUPERREDUCIDO = 0.5, IRPF = 0, "
                           "FACTURA_A = 0, FACTURA_B = 0, FACTURA_R = 0, CIF = 'B12345674'"));
        datos.ZEmp->refresh();
        datos.leeAjustes();
        db().exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO) VALUES (901, 'Ana', 0, 1)"));
    }

    Database &db() { return datos.db(); }
    int cuenta(const char *sql) { return db().scalar(QString::fromLatin1(sql)).toInt(); }

    /// A new invoice in the window's datasets: an exempt health service and a taxed product.
    void factura(const QString &serie, const QString &cif, double exento, double gravado,
                 const QDate &fecha = QDate::currentDate())
    {
        nuevaFac();
        Dataset *c = datos.ZCab;
        c->field(QStringLiteral("SERIE")).setValue(serie);
        c->field(QStringLiteral("ORIGEN")).setValue(901);
        c->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Ana"));
        c->field(QStringLiteral("CIF")).setValue(cif);
        c->field(QStringLiteral("FECHA")).setValue(fecha);
        Dataset *l = datos.ZLin;
        const QVariant sinIva(QMetaType(QMetaType::Double));
        for (const auto &[desc, pvp, iva] :
             {std::tuple<const char *, double, QVariant>{"Fisioterapia", exento, sinIva},
              {"Crema", gravado, QVariant(21.0)}}) {
            if (pvp == 0) continue;
            QVERIFY(l->append());
            l->field(QStringLiteral("DESCRIPCION")).setValue(QString::fromLatin1(desc));
            l->field(QStringLiteral("PVP")).setValue(pvp);
            l->field(QStringLiteral("IVA")).setValue(iva);
            QVERIFY(l->post());
        }
        calculo();
    }
    /// Stores the invoice held in the window's datasets; its ID when stored, 0 when refused.
    int graba()
    {
        if (!grabaDocumento(*datos.ZCab, *datos.ZLin)) return 0;
        return datos.ZCab->field(QStringLiteral("ID")).asInteger();
    }
};

RegistroFactura vector(const char *num, const char *fechaHora, const char *anterior)
{
    RegistroFactura r;
    r.emisor = QStringLiteral("89890001K");
    r.numSerie = QString::fromLatin1(num);
    r.fecha = QDate(2024, 1, 1);
    r.tipoFactura = QStringLiteral("F1");
    r.cuotaTotal = 12.35;
    r.importeTotal = 123.45;
    r.huellaAnterior = QString::fromLatin1(anterior);
    r.fechaHoraHuso = QString::fromLatin1(fechaHora);
    return r;
}

} // namespace

class TstRegistros : public QObject
{
    Q_OBJECT
private slots:
    // The agency's published vectors: a first record, one chained to it, and an annulment.
    void hashVectors()
    {
        const RegistroFactura a = vector("12345678/G33", "2024-01-01T19:20:30+01:00", "");
        QCOMPARE(textoHuella(a),
                 QStringLiteral(
                     "IDEmisorFactura=89890001K&NumSerieFactura=12345678/G33&FechaExpedicionFactura=01-01-"
                     "2024&TipoFactura=F1&CuotaTotal=12.35&ImporteTotal=123.45&Huella=&"
                     "FechaHoraHusoGenRegistro=2024-01-01T19:20:30+01:00"));
        QCOMPARE(sha256Hex(textoHuella(a)),
                 QStringLiteral("3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60"));
        const RegistroFactura b = vector("12345679/G34", "2024-01-01T19:20:35+01:00",
                                         "3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60");
        QCOMPARE(sha256Hex(textoHuella(b)),
                 QStringLiteral("F7B94CFD8924EDFF273501B01EE5153E4CE8F259766F88CF6ACB8935802A2B97"));
        RegistroFactura n = vector("12345679/G34", "2024-01-01T19:20:40+01:00",
                                   "F7B94CFD8924EDFF273501B01EE5153E4CE8F259766F88CF6ACB8935802A2B97");
        n.clase = QLatin1Char('N');
        QCOMPARE(sha256Hex(textoHuella(n)),
                 QStringLiteral("177547C0D57AC74748561D054A9CEC14B4C4EA23D1BEFD6F2E69E3A388F90C68"));
    }

    // Stored through the invoice window's save: the record is written with the invoice, holds the
    // breakdown of the calculation engine (exempt health services as E1) and chains to the last.
    void issuedInvoicesJoinTheChain()
    {
        Clinica c;
        c.factura(QStringLiteral("A"), QStringLiteral("12345678Z"), 100, 10);
        const int f1 = c.graba();
        QVERIFY2(f1 > 0, qPrintable(c.sink.texts().join('\n')));
        c.factura(QStringLiteral("B"), QString(), 40, 0);
        const int f2 = c.graba();
        QVERIFY(f2 > 0);
        // Storing the issued invoice again (paid, say) writes no second record.
        QVERIFY(buscaFacturaV(f1));
        QVERIFY(c.datos.ZCab->edit());
        c.datos.ZCab->field(QStringLiteral("COBRADO")).setValue(1);
        QVERIFY(grabaDocumento(*c.datos.ZCab, *c.datos.ZLin));

        const QVector<RegistroFactura> rs = leeRegistros(c.db());
        QCOMPARE(rs.size(), 2);
        const RegistroFactura &a = rs[0], &b = rs[1];
        QCOMPARE(a.venta, f1);
        QCOMPARE(a.numSerie, QStringLiteral("A-00001"));
        QCOMPARE(a.emisor, QStringLiteral("B12345674"));
        QCOMPARE(a.tipoFactura, QStringLiteral("F1"));
        QCOMPARE(a.destinatarioNif, QStringLiteral("12345678Z"));
        QCOMPARE(desgloseATexto(a.desglose),
                 QStringLiteral("S1|21.00|10.00|2.10|0.00|0.00;E1|0.00|100.00|0.00|0.00|0.00"));
        QCOMPARE(importeRegistro(a.cuotaTotal), QStringLiteral("2.10"));
        QCOMPARE(importeRegistro(a.importeTotal), QStringLiteral("112.10"));
        QVERIFY(a.huellaAnterior.isEmpty());
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                .match(a.fechaHoraHuso)
                .hasMatch());
        QCOMPARE(b.tipoFactura, QStringLiteral("F2"));
        QCOMPARE(b.numSerie, QStringLiteral("B-00001"));
        QVERIFY(b.destinatarioNif.isEmpty());
        QCOMPARE(b.anterior, a.id);
        QCOMPARE(b.huellaAnterior, a.huella);
        QCOMPARE(b.estado, QStringLiteral("Pendiente"));
        const Verificacion v = verificaCadena(c.db());
        QVERIFY2(v.roto == 0, qPrintable(v.motivo));
        QCOMPARE(v.registros, 2);
    }

    // An invoice that may not be issued is refused with a message naming it, before anything is
    // written: no number drawn, no record, the document still pending for a correction.
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("cif");
        QTest::addColumn<double>("importe");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("texto");
        QTest::newRow("tax id not valid for F1") << "A"
                                                 << "12345678A" << 50.0 << 0 << "6700";
        QTest::newRow("over the simplified limit") << "A"
                                                   << "" << 400.01 << 0 << "6701";
        QTest::newRow("date in the future") << "A"
                                            << "" << 50.0 << 1 << "6702";
        QTest::newRow("before the last issued") << "A"
                                                << "" << 50.0 << -1 << "6703";
        QTest::newRow("rectifying without its invoice") << "R"
                                                        << "" << -50.0 << 0 << "6705";
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, serie);
        QFETCH(QString, cif);
        QFETCH(double, importe);
        QFETCH(int, dias);
        QFETCH(QString, texto);
        Clinica c;
        c.factura(QStringLiteral("A"), QString(), 10, 0);
        QVERIFY(c.graba() > 0); // issued today: an earlier date is now out of order
        const int ventas = c.cuenta("SELECT COUNT(*) FROM VENTAS");
        c.factura(serie, cif, importe, 0, QDate::currentDate().addDays(dias));
        QCOMPARE(c.graba(), 0);
        // The message names the invoice (not numbered yet: by its customer) and says why.
        const QString esperado = buscaTraduccion(texto).section(QLatin1Char('%'), 0, 0);
        QVERIFY2(c.sink.last().startsWith(esperado) && c.sink.last().contains(QStringLiteral("Ana")),
                 qPrintable(c.sink.last()));
        QVERIFY(c.datos.ZCab->hasPendingChanges());
        QCOMPARE(c.cuenta("SELECT COUNT(*) FROM VENTAS"), ventas);
        QCOMPARE(c.cuenta("SELECT COUNT(*) FROM REGISTROS"), 1);
        QCOMPARE(c.cuenta("SELECT FACTURA_A + FACTURA_R FROM EMPRESA"), 1);
    }

    // The store itself checks again under the chain's lock: a refusal there undoes the whole store
    // and gives the number back, so the next invoice of the series takes it (no gap).
    void refusalInsideTheStoreLeavesNoGap()
    {
        Clinica c;
        c.factura(QStringLiteral("A"), QStringLiteral("12345678A"), 10, 0);
        {
            Transaccion t(c.db());
            Dataset::applyUpdates({c.datos.ZCab, c.datos.ZLin});
            QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        }
        QVERIFY(c.datos.ZCab->field(QStringLiteral("NUMERO")).isNull());
        QCOMPARE(c.cuenta("SELECT COUNT(*) FROM VENTAS"), 0);
        QCOMPARE(c.cuenta("SELECT FACTURA_A FROM EMPRESA"), 0);
        QVERIFY(c.datos.ZCab->edit());
        c.datos.ZCab->field(QStringLiteral("CIF")).setValue(QStringLiteral("12345678Z"));
        QVERIFY(c.graba() > 0);
        QCOMPARE(dbText(c.db().scalar(QStringLiteral("SELECT NUMSERIE FROM REGISTROS"))),
                 QStringLiteral("A-00001"));
    }

    // An issued invoice keeps its fiscal content: it is annulled (a chained annulment record, the
    // invoice marked) or rectified (series R, linked), never deleted or changed.
    void annulRectifyAndImmutability()
    {
        Clinica c;
        c.factura(QStringLiteral("A"), QStringLiteral("12345678Z"), 100, 10);
        const int f1 = c.graba();
        c.factura(QStringLiteral("A"), QString(), 30, 0);
        const int f2 = c.graba();
        QVERIFY(f1 > 0 && f2 > 0);

        const int r = rectificaFactura(c.db(), f1, QStringLiteral("Precio equivocado"));
        QCOMPARE(dbText(c.db().scalar(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {r})),
                 QStringLiteral("R-00001"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT IDFAC_ORIGEN FROM VENTAS WHERE ID = ?"), {r}).toInt(),
                 f1);
        const QVector<RegistroFactura> rr = leeRegistros(c.db(), QStringLiteral("VENTA = ?"), {r});
        QCOMPARE(rr.size(), 1);
        QCOMPARE(rr[0].tipoFactura, QStringLiteral("R1"));
        QCOMPARE(rr[0].rectificadaNumSerie, QStringLiteral("A-00001"));
        QCOMPARE(importeRegistro(rr[0].importeTotal), QStringLiteral("-112.10"));

        const int n = anulaFactura(c.db(), f2);
        QVERIFY(n > 0);
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT ANULADA FROM VENTAS WHERE ID = ?"), {f2}).toInt(), 1);
        try {
            anulaFactura(c.db(), f2);
            QFAIL("annulled twice");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("A-00002")), qPrintable(e.message()));
        }
        const Verificacion v = verificaCadena(c.db());
        QVERIFY2(v.roto == 0, qPrintable(v.motivo));
        QCOMPARE(v.registros, 4);

        // Deleting is refused with advice; the database refuses a changed amount or line too.
        QVERIFY(avisoBorrarFactura(c.db(), f1).contains(QStringLiteral("A-00001")));
        QVERIFY_THROWS_EXCEPTION(DbError, borraDocumento(f1));
        QVERIFY_THROWS_EXCEPTION(
            DbError, c.db().exec(QStringLiteral("UPDATE VENTAS SET TOTAL = 1 WHERE ID = ?"), {f1}));
        QVERIFY_THROWS_EXCEPTION(
            DbError, c.db().exec(QStringLiteral("UPDATE LIN_VEN SET PVP = 1 WHERE ORIGEN = ?"), {f1}));
        c.db().exec(QStringLiteral("UPDATE VENTAS SET COBRADO = 1 WHERE ID = ?"), {f1}); // not fiscal
        QCOMPARE(c.cuenta("SELECT COUNT(*) FROM VENTAS"), 3);

        // Every kind of record in one envelope, valid against the agency's schemas.
        const QString xsd = QStringLiteral("/work/shared/standards/verifactu/SuministroLR.xsd");
        if (!QFileInfo::exists(xsd))
            QSKIP("the agency's schemas are not on this machine: schema check skipped");
        const QByteArray xml = sobreRegistros(obligadoEmision(c.db()), leeRegistros(c.db()));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("r.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(xml) > 0);
        f.close();
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                            QStringLiteral("--schema"), xsd, f.fileName()});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        for (const char *e :
             {"<sum1:OperacionExenta>E1</sum1:OperacionExenta>", "<sum1:TipoFactura>R1</sum1:TipoFactura>",
              "<sum1:RegistroAnulacion>", "<sum1:PrimerRegistro>S</sum1:PrimerRegistro>"})
            QVERIFY2(xml.contains(e), e);
    }

    // The QR's verification address: the four values, URL-encoded, the date as dd-mm-yyyy.
    void verificationAddress()
    {
        QCOMPARE(
            urlCotejo(QStringLiteral("89890001K"), QStringLiteral("12345678&G33"), QDate(2024, 1, 1), 241.4),
            QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=89890001K&"
                           "numserie=12345678%26G33&fecha=01-01-2024&importe=241.40"));
    }

    // A record changed by hand, or the last one removed, is found by the check of the chain.
    // A record the agency rejected for its customer's identification is corrected with the customer
    // tax id put right: the invoice and the correction record take it in one store, and only while
    // the agency holds no record of the invoice. Number, date and totals never change.
    void rejectedCustomerIsCorrected()
    {
        Clinica c;
        c.factura(QStringLiteral("A"), QStringLiteral("B87654323"), 50, 0);
        const int id = c.graba();
        QVERIFY(id > 0);
        const int rechazado = registroDeFactura(c.db(), id);
        auto cif = [&] {
            return dbText(c.db().scalar(QStringLiteral("SELECT CIF FROM VENTAS WHERE ID = ?"), {id}));
        };
        auto cambiaCif = [&](const char *nuevo) {
            c.db().exec(QStringLiteral("UPDATE VENTAS SET CIF = ? WHERE ID = ?"),
                        {QString::fromLatin1(nuevo), id});
        };
        // Waiting to be sent: the tax id is fixed.
        QVERIFY_THROWS_EXCEPTION(DbError, cambiaCif("A58818501"));
        c.db().exec(
            QStringLiteral("UPDATE REGISTROS SET ESTADO = 'Incorrecto', CODIGO_ERROR = 1104 WHERE ID = ?"),
            {rechazado});
        // Rejected: a tax id that is not valid is refused with a message naming the invoice, nothing changes.
        try {
            subsanaRegistro(c.db(), rechazado, QStringLiteral("B8765432X"),
                            QStringLiteral("Ortopedia, S.L."));
            QFAIL("an invalid tax id was taken");
        } catch (const DbError &e) {
            QCOMPARE(e.message(),
                     buscaTraduccion(7372).arg(QStringLiteral("A-00001"), QStringLiteral("B8765432X")));
        }
        QCOMPARE(cif(), QStringLiteral("B87654323"));
        QCOMPARE(c.cuenta("SELECT COUNT(*) FROM REGISTROS WHERE ESTADO = 'Incorrecto'"), 1);
        // Even rejected, the rest of the fiscal content stays.
        QVERIFY_THROWS_EXCEPTION(
            DbError, c.db().exec(QStringLiteral("UPDATE VENTAS SET TOTAL = 1 WHERE ID = ?"), {id}));

        const int nuevo = subsanaRegistro(c.db(), rechazado, QStringLiteral(" a58818501 "),
                                          QStringLiteral("Ortopedia Lozano, S.L."));
        QCOMPARE(cif(), QStringLiteral("A58818501"));
        const RegistroFactura r = leeRegistros(c.db(), QStringLiteral("ID = ?"), {nuevo}).first();
        QVERIFY(r.subsanacion);
        QCOMPARE(r.destinatarioNif, QStringLiteral("A58818501"));
        QCOMPARE(r.destinatarioNombre, QStringLiteral("Ortopedia Lozano, S.L."));
        QCOMPARE(r.numSerie, QStringLiteral("A-00001"));
        QCOMPARE(verificaCadena(c.db()).roto, 0);
        QCOMPARE(destinatarioDeRegistro(c.db(), nuevo).cif, QStringLiteral("A58818501"));
        // The correction waits to be sent: the tax id is fixed again, and the old record is not corrected
        // twice.
        QVERIFY_THROWS_EXCEPTION(DbError, cambiaCif("B87654323"));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 subsanaRegistro(c.db(), rechazado, QStringLiteral("B87654323"), QString()));
        c.db().exec(QStringLiteral("UPDATE REGISTROS SET ESTADO = 'Correcto' WHERE ID = ?"), {nuevo});
        QVERIFY_THROWS_EXCEPTION(DbError, cambiaCif("B87654323"));
        QCOMPARE(cif(), QStringLiteral("A58818501"));
    }

    void tamperingIsFound()
    {
        Clinica c;
        for (int i = 0; i < 3; ++i) {
            c.factura(QStringLiteral("A"), QString(), 10 + i, 0);
            QVERIFY(c.graba() > 0);
        }
        QCOMPARE(verificaCadena(c.db()).roto, 0);
        const int medio = c.cuenta("SELECT MIN(ID) FROM REGISTROS WHERE NUMSERIE = 'A-00002'");
        c.db().exec(QStringLiteral("UPDATE REGISTROS SET IMPORTE_TOTAL = 99 WHERE ID = ?"), {medio});
        Verificacion v = verificaCadena(c.db());
        QCOMPARE(v.roto, medio);
        QVERIFY(v.motivo.contains(QStringLiteral("A-00002")));
        // Rehashing the changed record does not help: the next one no longer chains to it.
        const RegistroFactura r = leeRegistros(c.db(), QStringLiteral("ID = ?"), {medio}).first();
        c.db().exec(QStringLiteral("UPDATE REGISTROS SET HUELLA = ? WHERE ID = ?"),
                    {sha256Hex(textoHuella(r)), medio});
        v = verificaCadena(c.db());
        QVERIFY(v.roto > medio);
        QVERIFY(v.motivo.contains(QStringLiteral("A-00003")));
        c.db().exec(QStringLiteral("DELETE FROM REGISTROS WHERE ID > ?"), {medio});
        c.db().exec(QStringLiteral("UPDATE REGISTROS SET HUELLA = ? WHERE ID = ?"),
                    {sha256Hex(textoHuella(r)), medio});
        QVERIFY(verificaCadena(c.db()).motivo.contains(QStringLiteral("head")));
    }
};

QTEST_GUILESS_MAIN(TstRegistros)
#include "test_registros.moc"
