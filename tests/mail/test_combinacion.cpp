// Mail merge: placeholders replaced in rich text, the placeholder file, communications stored
// and updated, and a run mailed to a real SMTP server.
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/combinacion.h"
#include "peersmtp.h"
#include "testkit.h"

#include <QTextCursor>
#include <QTextDocument>

// Tests of the merge library against the fixture database; the placeholder list is read once from
// the installed Fields.xml and shared by every test through m_campos.
class TestCombinacion : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    // Field codes as read in initTestCase; the rows of placeholders_data show that a list holding
    // only "51" still merges [Ficha.Nombre] but leaves [Ficha.CIF] as typed.
    QStringList m_campos;

    // Merged HTML is compared by its plain text, so the tests do not depend on the markup
    // QTextDocument produces.
    static QString plano(const QString &html)
    {
        QTextDocument d;
        d.setHtml(html);
        return d.toPlainText();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The error text goes to QVERIFY2 so a missing or broken file shows its reason in the
        // failure.
        QVERIFY2(leeCamposXml(QStringLiteral(QUELMAR_INSTALL_DIR "/Fields.xml"), &m_campos, &error),
                 qPrintable(error));
        // Pins the installed file: it must hold 17 field codes, the first being 51, which the
        // placeholder rows rely on.
        QCOMPARE(m_campos.size(), 17);
        QCOMPARE(m_campos.first(), QStringLiteral("51"));
    }
    void init()
    {
        fx.abre();
        // The Spanish text table and locale are set for every test; the locale gives the decimal
        // comma in "1234,50 €" and the short date "3/2/26".
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    void cleanup()
    {
        // Restores the C locale so a later test does not inherit the Spanish formats.
        QLocale::setDefault(QLocale::c());
        fx.cierra();
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("plantilla");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<QString>("esperado");
        // Most rows get the full list; one row passes only "51" to show that a field absent from
        // the list is left untouched.
        const QStringList todos = m_campos;
        QTest::newRow("twice, accents")
            << "Hola [Ficha.Nombre], sí, [Ficha.Nombre]." << todos << "Hola José Núñez, sí, José Núñez.";
        // Matching ignores letter case in both the group and the field name, and the accented
        // "población" still matches.
        QTest::newRow("other letter case")
            << "[FICHA.nombre] de [ficha.población]" << todos << "José Núñez de A Coruña";
        // A known field with no value is replaced by nothing, unlike an unknown placeholder, which
        // stays.
        QTest::newRow("missing value removes") << "Tel: [Ficha.Teléfonos]." << todos << "Tel: .";
        QTest::newRow("field not in the file stays")
            << "[Ficha.Nombre] [Ficha.CIF]" << QStringList{"51"} << "José Núñez [Ficha.CIF]";
        // [Ficha.Color] is unknown and stays, while [Facturas.Total] in the same text is merged:
        // 1234.5 comes out with two decimals, a comma and the euro sign.
        QTest::newRow("unknown placeholder stays")
            << "[Ficha.Color] [Facturas.Total]" << todos << "[Ficha.Color] 1234,50 €";
        // 2026-02-03 is printed as day/month/two-digit year.
        QTest::newRow("invoice date")
            << "[Facturas.Fecha] [Facturas.Nº documento]" << todos << "3/2/26 F-2026-0007";
        // The contact value "[Ficha.Nombre]" is inserted once and not scanned again, so the result
        // is that literal text and not "José Núñez".
        QTest::newRow("value holding a placeholder is not merged again")
            << "[Ficha.Persona de contacto]" << todos << "[Ficha.Nombre]";
    }
    void placeholders()
    {
        QFETCH(QString, plantilla);
        QFETCH(QStringList, campos);
        QFETCH(QString, esperado);
        // One row serves every case; Teléfonos is left unset so the removal case finds it empty.
        FilaMerge f;
        f.nombre = QStringLiteral("José Núñez");
        f.poblacion = QStringLiteral("A Coruña");
        f.contacto = QStringLiteral("[Ficha.Nombre]");
        f.facturaNumero = QStringLiteral("F-2026-0007");
        f.facturaFecha = QDate(2026, 2, 3);
        f.conFactura = true;
        f.facturaTotal = 1234.5;
        f.texto = plantilla;
        hazMerge(f, campos);
        QCOMPARE(plano(f.texto), esperado);
    }

    // The value takes the look of the placeholder: bold stays bold, the text around is untouched.
    void formatoSeConserva()
    {
        FilaMerge f;
        f.nombre = QStringLiteral("Ana");
        f.texto = QStringLiteral("<p>Querida <b>[Ficha.Nombre]</b>, <i>gracias</i></p>");
        hazMerge(f, m_campos);
        QTextDocument d;
        d.setHtml(f.texto);
        QCOMPARE(d.toPlainText(), QStringLiteral("Querida Ana, gracias"));
        QTextCursor c(&d);
        // A cursor's charFormat is that of the character just before it. "Querida A" therefore
        // checks the merged "A" inside the bold run, and "Querida Ana, g" checks the italic "g".
        c.setPosition(QStringLiteral("Querida A").size());
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        c.setPosition(QStringLiteral("Querida Ana, g").size());
        QVERIFY(c.charFormat().fontItalic());
        // The bold of the placeholder must not spread into the text after it.
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
    }

    void ficheroDeCampos()
    {
        QTemporaryDir d;
        const QString roto = d.filePath(QStringLiteral("Fields.xml"));
        QFile f(roto);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<campos><grupo text=\"87\"><campo text=\"51\"></grupo></campos>");
        f.close();
        // The list is pre-filled so the test can see it cleared on failure rather than left as it
        // was.
        QStringList campos{QStringLiteral("x")};
        QString error;
        QVERIFY(!leeCamposXml(roto, &campos, &error));
        QVERIFY(campos.isEmpty());
        // The error names the file and the line as "Fields.xml:1:".
        QVERIFY2(error.contains(QStringLiteral("Fields.xml:1:")), qPrintable(error));
        // A file that does not exist is also reported as a failure, not read as an empty list.
        QVERIFY(!leeCamposXml(d.filePath(QStringLiteral("no.xml")), &campos, &error));
    }

    // Stored once per row; running a reopened communication again updates its row.
    void comunicaciones()
    {
        // Two rows for records 700 and 701; guardaComunicaciones writes each row's new id back
        // into it.
        QVector<FilaMerge> filas(2);
        filas[0].codigo = 700;
        filas[0].texto = QStringLiteral("uno");
        filas[1].codigo = 701;
        filas[1].texto = QStringLiteral("dos");
        OpcionesMerge op;
        op.asunto = QStringLiteral("Revisión anual");
        op.destino = 1;
        op.plantilla = 50;
        op.fecha = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        guardaComunicaciones(filas, op);
        // Ids are given in row order, the second greater than the first.
        QVERIFY(filas[0].id > 0 && filas[1].id > filas[0].id);
        auto cuenta = [&] {
            return fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")).toInt();
        };
        QCOMPARE(cuenta(), 2);
        // Every stored column is checked: ORIGEN holds the record code, PLANTILLA the template,
        // DESCRIPCION the subject, FECHA the date part, DESTINO the destination and TEXTO the
        // merged text.
        const auto r = fx.datos->db().exec(QStringLiteral("SELECT ORIGEN, PLANTILLA, DESCRIPCION, FECHA, "
                                                          "DESTINO, TEXTO FROM ENVIOS_DETALLE WHERE ID = ?"),
                                           {filas[1].id});
        QCOMPARE(r.rows[0][0].toInt(), 701);
        QCOMPARE(r.rows[0][1].toInt(), 50);
        QCOMPARE(dbText(r.rows[0][2]), op.asunto);
        QCOMPARE(r.rows[0][3].toDate(), QDate(2026, 3, 1));
        QCOMPARE(r.rows[0][4].toInt(), 1);
        QCOMPARE(dbText(r.rows[0][5]), QStringLiteral("dos"));

        // A copy of the stored row keeps its id, so storing it again with a new text and
        // destination updates that row and the count stays 2.
        QVector<FilaMerge> otra{filas[1]};
        otra[0].texto = QStringLiteral("dos, corregido");
        op.destino = 0;
        guardaComunicaciones(otra, op);
        QCOMPARE(cuenta(), 2);
        QCOMPARE(dbText(fx.datos->db().scalar(QStringLiteral("SELECT TEXTO FROM ENVIOS_DETALLE WHERE ID = ?"),
                                              {filas[1].id})),
                 QStringLiteral("dos, corregido"));
    }

    // One record's letter: its own data, accents kept, what it lacks merged as empty; stored
    // as a communication of that record in a batch of its own, and listed by the record.
    void desdeUnaFicha()
    {
        Database &db = fx.datos->db();
        // Record 901 has no address, phone or NIF; the letter below expects those fields empty and
        // the province shown as "Álava".
        db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, NOM, APE, EMAIL, POBLACION, PROVINCIA, "
                               "ACTIVO, SEGURO) VALUES (901, ?, ?, ?, ?, ?, 1, 1, 0)"),
                {QStringLiteral("MUÑOZ PEÑA, ÁNGELA"), QStringLiteral("ÁNGELA"), QStringLiteral("MUÑOZ PEÑA"),
                 QStringLiteral("angela@example.org"), QStringLiteral("Vitoria-Gasteiz")});
        Dataset *cli = fx.datos->ZCli;
        // filaFicha reads the dataset passed to it, here reopened on record 901 alone.
        cli->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = 901"));
        const QString plantilla =
            QStringLiteral("<p>Estimada <b>[Ficha.Nombre]</b>:</p><p>[Ficha.Domicilio] [Ficha.Población] "
                           "([Ficha.Provincia]) tel. [Ficha.Teléfonos]; [Ficha.NIF].</p>");
        QVector<FilaMerge> filas{filaFicha(cli, plantilla, m_campos)};
        QCOMPARE(filas.size(), 1);
        QCOMPARE(filas[0].codigo, 901);
        QCOMPARE(filas[0].email, QStringLiteral("angela@example.org"));
        // The empty Domicilio leaves a lone space after the paragraph break, and the empty
        // Teléfonos and NIF leave "tel. ; .".
        QCOMPARE(plano(filas[0].texto), QStringLiteral("Estimada MUÑOZ PEÑA, ÁNGELA:\n Vitoria-Gasteiz "
                                                       "(Álava) tel. ; ."));

        OpcionesMerge op;
        op.guardar = true;
        op.asunto = QStringLiteral("Cita de revisión");
        op.plantilla = 7;
        op.fecha = QDateTime(QDate(2026, 4, 2), QTime(10, 0));
        guardaComunicaciones(filas, op);
        // The stored row gets both its own id and the id of its batch row in ENVIOS.
        QVERIFY(filas[0].id > 0 && filas[0].idEnvio > 0);
        const auto lote = db.exec(QStringLiteral("SELECT DESCRIPCION, FECHA, DESTINO, PLANTILLA FROM ENVIOS "
                                                 "WHERE ID = ?"),
                                  {filas[0].idEnvio});
        QCOMPARE(lote.rows.size(), 1);
        QCOMPARE(dbText(lote.rows[0][0]), op.asunto);
        QCOMPARE(lote.rows[0][3].toInt(), 7);
        // abreComunicaciones loads the record's communications into ZEnv and returns false for a
        // record with none, such as 902.
        QVERIFY(abreComunicaciones(901));
        QCOMPARE(fx.datos->ZEnv->recordCount(), 1);
        QCOMPARE(fx.datos->ZEnv->field(QStringLiteral("ENVIO")).asInteger(), filas[0].idEnvio);
        QVERIFY(!abreComunicaciones(902));

        // Reopened: the stored text as it is, the same row and batch when run again.
        Comunicacion c;
        // leeComunicacion returns false for an id with no stored row, as the last check shows.
        QVERIFY(leeComunicacion(filas[0].id, &c));
        QCOMPARE(c.asunto, op.asunto);
        QCOMPARE(c.fecha, QDate(2026, 4, 2));
        // filaComunicacion keeps the stored text instead of merging the template again, and it
        // carries the id and idEnvio. The next store therefore updates the row rather than
        // inserting a new one.
        QVector<FilaMerge> otra{filaComunicacion(cli, c)};
        QCOMPARE(otra[0].texto, filas[0].texto);
        QCOMPARE(otra[0].idEnvio, filas[0].idEnvio);
        op.asunto = QStringLiteral("Cita de revisión (cambiada)");
        guardaComunicaciones(otra, op);
        // The changed subject is stored in place, leaving one detail row and one batch in total.
        QCOMPARE(otra[0].id, filas[0].id);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS")).toInt(), 1);
        QVERIFY(!leeComunicacion(filas[0].id + 1000, &c));
    }

    // Rows without address are skipped, a refused one is reported and the run goes on.
    void envioPorCorreo()
    {
        // The peer refuses this one recipient, so the third row fails with a 550 reply while the
        // others are accepted.
        PeerSmtp peer({QStringLiteral("--refuse-rcpt"), QStringLiteral("baja@example.org")});
        SmtpServidor s;
        s.host = QStringLiteral("127.0.0.1");
        // If the peer failed to start, this is 0 and every send check below fails.
        s.puerto = peer.puerto();
        QVector<FilaMerge> filas(4);
        // Row 1 has an empty address; it is counted in sinDireccion and is neither sent nor
        // reported as an error.
        const char *correos[] = {"ana@example.org", "", "baja@example.org", "luis@example.org"};
        for (int i = 0; i < 4; ++i) {
            filas[i].nombre = QStringLiteral("Paciente %1 Núñez").arg(i);
            filas[i].email = QLatin1String(correos[i]);
            filas[i].texto = QStringLiteral("<p>Estimado/a <b>[Ficha.Nombre]</b></p>");
            hazMerge(filas[i], m_campos);
        }
        const ResultadoEnvioMerge r = enviaMerge(s, QStringLiteral("citas@clinica.es"), filas,
                                                 QStringLiteral("Recordatorio de revisión"));
        QCOMPARE(r.enviados, 2);
        QCOMPARE(r.sinDireccion, 1);
        QCOMPARE(r.errores.size(), 1);
        // filasEnviadas holds the indexes of the accepted rows, 0 and 3; the refused row 2 appears
        // only in errores.
        QCOMPARE(r.filasEnviadas, (QVector<int>{0, 3}));
        // Each error starts with the address and then gives the server's reply.
        QVERIFY(r.errores[0].startsWith(QStringLiteral("baja@example.org: SMTP ERROR: MailTo:550")));
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 2);
        // rec[1] is the second accepted message, row 3, because recibidos lists messages in order
        // of arrival.
        QCOMPARE(rec[1].value(QStringLiteral("rcpt_tos")).toArray()[0].toString(),
                 QStringLiteral("luis@example.org"));
        QCOMPARE(rec[1].value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Recordatorio de revisión"));
        // The HTML part is checked through its decoded plain text, which shows the name was merged
        // before sending.
        const QJsonObject parte = rec[1].value(QStringLiteral("parts")).toArray()[0].toObject();
        QCOMPARE(parte.value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
        QCOMPARE(plano(QString::fromUtf8(PeerSmtp::datos(parte))),
                 QStringLiteral("Estimado/a Paciente 3 Núñez"));

        // Stopped before the third row: two rows looked at, one sent, nothing more.
        const ResultadoEnvioMerge parado = enviaMerge(s, QStringLiteral("citas@clinica.es"), filas,
                                                      QStringLiteral("x"), [](int i, int) { return i < 2; });
        QVERIFY(parado.cancelado);
        QCOMPARE(parado.enviados, 1);
        QCOMPARE(peer.recibidos().size(), 3);
    }

    void fuenteDelInforme()
    {
        QVector<FilaMerge> filas(1);
        filas[0].nombre = QStringLiteral("Ana");
        filas[0].conFactura = true;
        filas[0].facturaTotal = 10;
        // FuenteMerge reads the rows through the pointer it is given. campo maps a column name to
        // an index, matching "nombre" as well as the capitalised names, and returns -1 for an
        // unknown name.
        FuenteMerge f(&filas);
        QCOMPARE(f.filas(), 1);
        QCOMPARE(f.valor(0, f.campo(QStringLiteral("nombre"))).toString(), QStringLiteral("Ana"));
        QCOMPARE(f.valor(0, f.campo(QStringLiteral("FACTURA_TOTAL"))).toDouble(), 10.0);
        // With no invoice date set, the value is null rather than an invalid date.
        QVERIFY(f.valor(0, f.campo(QStringLiteral("FACTURA_FECHA"))).isNull());
        QCOMPARE(f.campo(QStringLiteral("NO_EXISTE")), -1);
    }
};

QTEST_MAIN(TestCombinacion)
#include "test_combinacion.moc"
