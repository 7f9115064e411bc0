// The record rules of the shared datasets, through the datasets as the windows use them.
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/lib01_clientes.h"
#include "purchasing/lib01_compras.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QtTest>

// Each test gets a fresh database through the fixture in init and gives it back in cleanup. The
// sink and data module are only borrowed from the fixture.
class TestReglas : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    // Records every message and question the rules show, and answers confirmations from
    // confirmAnswers. Tests clear it before the step they check.
    ScriptedSink *m_sink = nullptr;
    TDatos *m_datos = nullptr;

    Database &db() { return m_datos->db(); }
    QVariant one(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p); }
    // The rules' messages are compared with two translated texts joined together. Each pair of
    // keys is used as given.
    static QString t(const char *a, const char *b)
    {
        return buscaTraduccion(QLatin1String(a)) + buscaTraduccion(QLatin1String(b));
    }
    // The column is updated on every EMPRESA row. ZEmp is then refreshed and the settings reread,
    // so the rules read the new value and not the one cached when the data module opened.
    void setEmpresa(const char *col, const QVariant &v)
    {
        db().exec(QStringLiteral("UPDATE EMPRESA SET %1 = ?").arg(QLatin1String(col)), {v});
        m_datos->ZEmp->refresh();
        m_datos->leeAjustes();
    }
    // ZCli holds both patients (nuevoCli) and insurers (nuevoSeg).
    Dataset *cli() { return m_datos->ZCli; }

private slots:
    void init()
    {
        m_fx.abre(QStringLiteral("r.fdb"));
        m_sink = m_fx.sink.get();
        m_datos = m_fx.datos.get();
    }
    void cleanup() { m_fx.cierra(); }

    // With HISTORIA at 42, one stored patient takes 43 as its five-digit code and 44 as its
    // seven-digit history. The counter ends at 44 in both the table and the cached ZEmp record.
    void newPatientTakesCodeAndHistoryFromTheCounter()
    {
        setEmpresa("HISTORIA", 42);
        nuevoCli();
        QCOMPARE(cli()->field(QStringLiteral("ACTIVO")).asInteger(), 1);
        QCOMPARE(cli()->field(QStringLiteral("PAIS")).asString(), QStringLiteral("724"));
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("GARCIA"));
        cli()->field(QStringLiteral("NOM")).setText(QStringLiteral("ANA"));
        QVERIFY(cli()->post());
        QCOMPARE(cli()->field(QStringLiteral("CODIGO")).asString(), QStringLiteral("00043"));
        QCOMPARE(cli()->field(QStringLiteral("HISTORIA")).asString(), QStringLiteral("0000044"));
        // For a patient, the display name is built on store as surname, comma, first name.
        QCOMPARE(cli()->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("GARCIA, ANA"));
        const int id = cli()->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(one(QStringLiteral("SELECT NOMBRE FROM CLIENTES WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("GARCIA, ANA"));
        QCOMPARE(one(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(), 44);
        QCOMPARE(m_datos->ZEmp->field(QStringLiteral("HISTORIA")).asInteger(), 44);

        // A surname alone is the display name; editing rebuilds it.
        QVERIFY(cli()->edit());
        // With the first name cleared, the rebuilt name is the surname alone, with no trailing
        // comma.
        cli()->field(QStringLiteral("NOM")).setText(QString());
        QVERIFY(cli()->post());
        QCOMPARE(cli()->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("GARCIA"));
    }

    void typedHistoryIsPaddedAndMustBeFree()
    {
        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("LOPEZ"));
        cli()->field(QStringLiteral("HISTORIA")).setText(QStringLiteral("123"));
        // A typed history is left-padded with zeros to seven digits as soon as it is typed: 123
        // becomes 0000123.
        QCOMPARE(cli()->field(QStringLiteral("HISTORIA")).asString(), QStringLiteral("0000123"));
        QVERIFY(cli()->post());

        nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(QStringLiteral("PEREZ"));
        m_sink->clear();
        // A history already in use shows the same message twice: once as a warning when typed,
        // then as a refusal when stored. The record stays in Insert with what was typed, and the
        // table still has one row with that history.
        cli()->field(QStringLiteral("HISTORIA")).setText(QStringLiteral("123")); // warns, keeps the value
        QCOMPARE(m_sink->last(), t("2000", "296"));
        m_sink->clear();
        QVERIFY(!cli()->post()); // the store refuses it
        QCOMPARE(m_sink->last(), t("2000", "296"));
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(cli()->field(QStringLiteral("APE")).asString(), QStringLiteral("PEREZ"));
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE HISTORIA = '0000123'")).toInt(), 1);
    }

    // The last row leaves surname, name and country all empty and expects the surname message.
    // This shows the surname is checked before the country.
    void requiredDataInOrder_data()
    {
        QTest::addColumn<int>("seguro");
        QTest::addColumn<QString>("ape");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("message");
        QTest::newRow("patient without surname") << 0 << ""
                                                 << "X"
                                                 << "724" << t("255", "273");
        QTest::newRow("insurer without name") << 1 << "X"
                                              << ""
                                              << "724" << t("51", "273");
        QTest::newRow("no country") << 0 << "X"
                                    << ""
                                    << "" << t("253", "273");
        QTest::newRow("surname checked before country") << 0 << ""
                                                        << ""
                                                        << "" << t("255", "273");
    }
    void requiredDataInOrder()
    {
        QFETCH(int, seguro);
        QFETCH(QString, ape);
        QFETCH(QString, nombre);
        QFETCH(QString, pais);
        QFETCH(QString, message);
        // Insurers are checked for a name and patients for a surname, each with its own message.
        if (seguro)
            nuevoSeg();
        else
            nuevoCli();
        cli()->field(QStringLiteral("APE")).setText(ape);
        cli()->field(QStringLiteral("NOMBRE")).setText(nombre);
        cli()->field(QStringLiteral("PAIS")).setText(pais);
        // The history counter is read before the refused post and compared after it. A refused
        // record therefore draws no number.
        const int hist = one(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt();
        QVERIFY(!cli()->post());
        QCOMPARE(m_sink->last(), message);
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(one(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(),
                 hist); // refused before numbering
    }

    // A typed tax id, e-mail or phone that does not look right is a question at the field, not a
    // silent store: yes keeps it as typed (foreign ids exist), no leaves the field as it was.
    void doubtfulContactDataAsks_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardado"); // what a plausible text, or a yes, stores
        QTest::addColumn<bool>("pregunta");
        QTest::newRow("patient, wrong DNI letter") << "ZCli"
                                                   << "CIF"
                                                   << "12345678A"
                                                   << "12345678A" << true;
        QTest::newRow("patient, bare DNI number") << "ZCli"
                                                  << "CIF"
                                                  << "12345678"
                                                  << "12345678Z" << false;
        QTest::newRow("patient, NIE") << "ZCli"
                                      << "CIF"
                                      << "X1234567L"
                                      << "X1234567L" << false;
        QTest::newRow("patient, wrong NIE letter") << "ZCli"
                                                   << "CIF"
                                                   << "Y1234567A"
                                                   << "Y1234567A" << true;
        QTest::newRow("supplier, wrong CIF digit") << "ZProve"
                                                   << "CIF"
                                                   << "B12345678"
                                                   << "B12345678" << true;
        QTest::newRow("supplier, CIF") << "ZProve"
                                       << "CIF"
                                       << "B12345674"
                                       << "B12345674" << false;
        QTest::newRow("contact, foreign id") << "ZOtros"
                                             << "CIF"
                                             << "DE123456789"
                                             << "DE123456789" << false;
        QTest::newRow("patient, e-mail without domain") << "ZCli"
                                                        << "EMAIL"
                                                        << "ana@clinica"
                                                        << "ana@clinica" << true;
        QTest::newRow("patient, e-mail") << "ZCli"
                                         << "EMAIL"
                                         << "ana@clinica.es"
                                         << "ana@clinica.es" << false;
        QTest::newRow("patient, short mobile") << "ZCli"
                                               << "MOVIL"
                                               << "600 12"
                                               << "600 12" << true;
        QTest::newRow("supplier, phone") << "ZProve"
                                         << "TELEFONOS"
                                         << "91 123 45 67"
                                         << "91 123 45 67" << false;
        QTest::newRow("contact, fax with letters") << "ZOtros"
                                                   << "FAX"
                                                   << "91 FAX"
                                                   << "91 FAX" << true;
    }
    void doubtfulContactDataAsks()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, guardado);
        QFETCH(bool, pregunta);
        // The Spanish texts are loaded so that the question is real text, which the
        // contains(texto) check below needs.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        Dataset *ds = tabla == QLatin1String("ZCli")     ? m_datos->ZCli
                      : tabla == QLatin1String("ZProve") ? m_datos->ZProve
                                                         : m_datos->ZOtros;
        if (ds == m_datos->ZCli)
            nuevoCli();
        else if (ds == m_datos->ZProve)
            nuevoProve();
        else
            nuevoOtros();
        Field f = ds->field(campo);
        m_sink->clear();
        // The first question is answered no. setText then throws Abort, one confirm is shown, and
        // the field stays null. The second attempt is answered yes and keeps the text as typed,
        // for two questions in all; plausible texts show none.
        m_sink->confirmAnswers = {false};
        if (pregunta) {
            QVERIFY_THROWS_EXCEPTION(Abort, f.setText(texto));
            QCOMPARE(m_sink->shown.size(), size_t(1));
            QCOMPARE(m_sink->shown.front().kind, QStringLiteral("confirm"));
            QVERIFY2(m_sink->last().contains(texto), qPrintable(m_sink->last()));
            QVERIFY(f.isNull());
            m_sink->confirmAnswers = {true};
        }
        f.setText(texto);
        QCOMPARE(f.asString(), guardado);
        QCOMPARE(m_sink->shown.size(), size_t(pregunta ? 2 : 0));
        // The pending insert is dropped so the shared dataset has no unstored row when the fixture
        // closes.
        ds->cancel();
    }

    // The possible-duplicate look-up: the tax id as typed with dots, blanks or hyphens, or the
    // name and birth date without case or accents; never the patient itself nor an insurer.
    void possibleDuplicatePatient()
    {
        // Returns the stored ID, or 0 when the post is refused. An insurer also gets its NOMBRE
        // from the surname, since insurers are checked for a name.
        const auto guarda = [this](const char *ape, const char *nom, const QDate &nac, const char *cif,
                                   int seguro) {
            seguro ? nuevoSeg() : nuevoCli();
            cli()->field(QStringLiteral("APE")).setText(QString::fromUtf8(ape));
            cli()->field(QStringLiteral("NOM")).setText(QString::fromUtf8(nom));
            if (seguro) cli()->field(QStringLiteral("NOMBRE")).setText(QString::fromUtf8(ape));
            if (nac.isValid()) cli()->field(QStringLiteral("FECHANAC")).setValue(nac);
            cli()->field(QStringLiteral("CIF")).setValue(QString::fromUtf8(cif));
            if (!cli()->post()) return 0;
            return cli()->field(QStringLiteral("ID")).asInteger();
        };
        const QDate nac(1975, 3, 9);
        const int pac = guarda("NÚÑEZ GIL", "JOSÉ", nac, "12345678Z", 0);
        const int seg = guarda("MUTUA SUR", "", QDate(), "A58818501", 1);
        QVERIFY(pac > 0 && seg > 0);
        // Dots, a hyphen and a lowercase letter still match the stored 12345678Z, and porCif
        // reports the match came from the tax id.
        PosibleDuplicado d =
            buscaDuplicadoPaciente(QString(), QString(), QDate(), QStringLiteral("12.345.678-z"));
        QCOMPARE(d.id, pac);
        QVERIFY(d.porCif);
        // The name match ignores case and accents, so jose and nunez gil find the stored accented
        // names. The birth date must be the same: one day later finds nothing, and so does a
        // missing surname.
        d = buscaDuplicadoPaciente(QStringLiteral("jose"), QStringLiteral("nunez gil"), nac, QString());
        QCOMPARE(d.id, pac);
        QVERIFY(!d.porCif);
        QCOMPARE(d.fechaNac, nac);
        QCOMPARE(buscaDuplicadoPaciente(QStringLiteral("jose"), QStringLiteral("nunez gil"), nac.addDays(1),
                                        QString())
                     .id,
                 0);
        QCOMPARE(buscaDuplicadoPaciente(QStringLiteral("jose"), QString(), nac, QString()).id, 0);
        // The last argument is an ID to leave out, so a patient is never reported as its own
        // duplicate.
        QCOMPARE(buscaDuplicadoPaciente(QString(), QString(), QDate(), QStringLiteral("12345678Z"), pac).id,
                 0);
        // The insurer's stored tax id finds nothing, so insurers never count as possible
        // duplicates.
        QCOMPARE(buscaDuplicadoPaciente(QString(), QString(), QDate(), QStringLiteral("A58818501")).id, 0);
    }

    void insurerKeepsTypedName()
    {
        nuevoSeg();
        cli()->field(QStringLiteral("NOMBRE")).setText(QStringLiteral("SANITAS"));
        QVERIFY(cli()->post());
        QCOMPARE(cli()->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("SANITAS"));
        QCOMPARE(cli()->field(QStringLiteral("SEGURO")).asInteger(), 1);
    }

    void typedColumnsDeriveOthers()
    {
        nuevoCli();
        cli()->field(QStringLiteral("CIF")).setText(QStringLiteral("12345678"));
        // A bare eight-digit number is completed with its check letter: 12345678 mod 23 is 14, and
        // the letter at that place is Z.
        QCOMPARE(cli()->field(QStringLiteral("CIF")).asString(), QStringLiteral("12345678Z"));
        // The account is typed with hyphens, and the IBAN is derived from its digits with the
        // country prefix and check digits.
        cli()->field(QStringLiteral("CUENTA")).setText(QStringLiteral("2100-0418-45-0200051332"));
        QCOMPARE(cli()->field(QStringLiteral("IBAN")).asString(), QStringLiteral("ES9121000418450200051332"));
        // IBAN is cleared first, so an IBAN left over from the previous account cannot hide
        // whether the empty account derives one.
        cli()->field(QStringLiteral("IBAN")).clear();
        cli()->field(QStringLiteral("CUENTA")).setText(QLatin1String(kCuentaVacia));
        QVERIFY(cli()->field(QStringLiteral("IBAN")).isEmpty());
        cli()->field(QStringLiteral("CDPOSTAL")).setText(QStringLiteral("28001"));
        // The first two digits of the postal code, 28, become the province, and a town is filled
        // in as well.
        QCOMPARE(cli()->field(QStringLiteral("PROVINCIA")).asInteger(), 28);
        QVERIFY(!cli()->field(QStringLiteral("POBLACION")).isEmpty());
        // A code that does not start with two digits names no province.
        cli()->field(QStringLiteral("CDPOSTAL")).setText(QStringLiteral("A-123"));
        QCOMPARE(cli()->field(QStringLiteral("CDPOSTAL")).asString(), QStringLiteral("A-123"));
        QVERIFY(cli()->field(QStringLiteral("PROVINCIA")).isNull());
        // Changing the country empties the province and reloads that country's provinces.
        cli()->field(QStringLiteral("PROVINCIA")).setValue(28);
        cli()->field(QStringLiteral("PAIS")).setText(QStringLiteral("250"));
        QVERIFY(cli()->field(QStringLiteral("PROVINCIA")).isNull());
        // After the country changes to 250, the reloaded province list has no rows.
        QCOMPARE(m_datos->ZProvincia->recordCount(), 0);
        QVERIFY(buscaProvincias(QStringLiteral("724")));
        QVERIFY(!buscaProvincias(QStringLiteral("7'24"))); // a quote is only text
    }

    void supplierCodeComesFromItsOwnCounter()
    {
        // HISTORIA is set to 500 and checked again afterwards. This shows a supplier draws nothing
        // from the patients' counter.
        setEmpresa("HISTORIA", 500);
        Dataset *p = m_datos->ZProve;
        p->reopen(QStringLiteral("SELECT * FROM PROVEEDORES WHERE ID = -1"));
        QVERIFY(p->append());
        p->field(QStringLiteral("NOMBRE")).setText(QStringLiteral("Suministros Médicos SL"));
        const int next =
            one(QStringLiteral("SELECT VALOR FROM CONTADORES WHERE NOMBRE = 'PROVEEDORES'")).toInt() + 1;
        QVERIFY(p->post());
        QCOMPARE(p->field(QStringLiteral("CODIGO")).asString(),
                 QString::number(next).rightJustified(5, QLatin1Char('0')));
        QCOMPARE(one(QStringLiteral("SELECT HISTORIA FROM EMPRESA")).toInt(), 500);
    }

    void invoiceNumbering()
    {
        // Numbering alone: with invoice records kept, an issued invoice no longer changes series
        // (test_registros covers that).
        setEmpresa("VF_MODO", 0);
        setEmpresa("FACTURA_A", 0);
        nuevaFac();
        Dataset *c = m_datos->ZCab;
        QVERIFY(c->post());
        // An invoice is numbered when it is stored, not when it is typed: one that is never
        // stored takes no number from the series.
        QVERIFY(c->field(QStringLiteral("NUMERO")).isNull());
        // After post alone, NUMERO is still null and FACTURA_A is still 0.
        QCOMPARE(one(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), 0);
        // A new invoice with no form of payment falls due on its own date.
        QCOMPARE(c->field(QStringLiteral("F_VENCIMIENTO")).asDate(),
                 c->field(QStringLiteral("FECHA")).asDate());
        // Storing the header with its lines draws the number: 1 becomes NUMDOCU A-00001, and
        // FACTURA_A moves to 1.
        QVERIFY(grabaDatosCache({c, m_datos->ZLin}));
        QCOMPARE(c->field(QStringLiteral("NUMERO")).asInteger(), 1);
        QCOMPARE(c->field(QStringLiteral("NUMDOCU")).asString(), QStringLiteral("A-00001"));
        QCOMPARE(one(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), 1);
        // Storing again draws nothing; a new series draws from its own counter, so no number
        // is ever shown under two letters.
        QVERIFY(c->edit());
        c->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("otra vez"));
        QVERIFY(grabaDatosCache({c, m_datos->ZLin}));
        QCOMPARE(c->field(QStringLiteral("NUMERO")).asInteger(), 1);
        QCOMPARE(one(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), 1);
        // Series B's counter is zeroed before the switch, so its first number is known to be 1.
        // Series A's counter stays at 1.
        setEmpresa("FACTURA_B", 0);
        c->field(QStringLiteral("SERIE")).setText(QStringLiteral("B"));
        QVERIFY(c->post());
        QVERIFY(grabaDatosCache({c, m_datos->ZLin}));
        QCOMPARE(c->field(QStringLiteral("NUMDOCU")).asString(), QStringLiteral("B-00001"));
        QCOMPARE(one(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("SELECT FACTURA_B FROM EMPRESA")).toInt(), 1);
        // numeroFacturaV reads the document number back by invoice ID and finds the new series.
        QCOMPARE(numeroFacturaV(c->field(QStringLiteral("ID")).asInteger()), QStringLiteral("B-00001"));

        QCOMPARE(formaNumDocu(QStringLiteral("A"), 7), QStringLiteral("A-00007"));
        QCOMPARE(formaNumDocu(QStringLiteral("A"), 99999), QStringLiteral("A-99999"));
        // Numbers are padded to five digits; wider ones are shown in full, so 123456 gives
        // A-123456.
        QCOMPARE(formaNumDocu(QStringLiteral("A"), 123456), QStringLiteral("A-123456"));

        nuevaFac();
        c->field(QStringLiteral("SERIE")).setText(QStringLiteral("R"));
        QVERIFY(c->post());
        // Series R marks the invoice as RECTIFICATIVA, and series P marks it PROFORMA, both on
        // post.
        QCOMPARE(c->field(QStringLiteral("RECTIFICATIVA")).asInteger(), 1);
        nuevaFac();
        c->field(QStringLiteral("SERIE")).setText(QStringLiteral("P"));
        QVERIFY(c->post());
        QCOMPARE(c->field(QStringLiteral("PROFORMA")).asInteger(), 1);
        nuevaFac();
        c->field(QStringLiteral("SERIE")).setText(QStringLiteral("a")); // not a series: number 0
        QVERIFY(c->post());
        // For an unknown series the document number is formed with 0 at post already.
        QCOMPARE(c->field(QStringLiteral("NUMDOCU")).asString(), QStringLiteral("a-00000"));

        nuevoPres();
        // COALESCE turns a null budget counter into 0. A budget is numbered at post with that
        // counter plus one, under letter P.
        const int q = one(QStringLiteral("SELECT COALESCE(PRESUPUESTO, 0) FROM EMPRESA")).toInt();
        QVERIFY(m_datos->ZPres->post());
        QCOMPARE(m_datos->ZPres->field(QStringLiteral("NUMDOCU")).asString(),
                 formaNumDocu(QStringLiteral("P"), q + 1));
        // The pending invoice and budget are dropped so the fixture closes without unstored
        // records.
        cancelaDatosCache({c, m_datos->ZPres});
    }

    void dueDateFollowsFormOfPayment()
    {
        db().exec(QStringLiteral(
            "INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (9001, 'A 30 días', 30, 0)"));
        db().exec(QStringLiteral(
            "INSERT INTO FPAGO (ID, DESCRIPCION, DIAS, RECIBO) VALUES (9002, 'Contado', 0, 0)"));
        nuevaFac();
        Dataset *c = m_datos->ZCab;
        c->field(QStringLiteral("FECHA")).setValue(QDate(2026, 3, 1));
        c->field(QStringLiteral("FORMAPAGO")).setValue(9001);
        // With 30 days, 2026-03-01 falls due on 2026-03-31. A form of payment with 0 days leaves
        // no due date.
        QCOMPARE(c->field(QStringLiteral("F_VENCIMIENTO")).asDate(), QDate(2026, 3, 31));
        c->field(QStringLiteral("FORMAPAGO")).setValue(9002);
        QVERIFY(c->field(QStringLiteral("F_VENCIMIENTO")).isNull());
        QCOMPARE(diasFPago(0), 0);
        QCOMPARE(diasFPago(-4), 0);
        // diasFPago gives 0 for 0, -4 and 123456.
        QCOMPARE(diasFPago(123456), 0);
        cancelaDatosCache({c});
    }

    void protectedGroupsAndDeleteQuestions()
    {
        Dataset *g = m_datos->ZGrupo;
        QVERIFY(g->locate(QStringLiteral("ID"), 3));
        // Group 3 cannot be edited or deleted, and neither refusal shows any message.
        QVERIFY(!g->edit()); // fixed group: silently refused
        QVERIFY(!g->remove());
        QVERIFY(m_sink->shown.empty());
        QVERIFY(g->append());
        g->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Pacientes VIP"));
        QVERIFY(g->post());
        const int id = g->field(QStringLiteral("ID")).asInteger();
        // New groups get IDs from 6 upward.
        QVERIFY(id >= 6);
        m_sink->confirmAnswers = {false};
        QVERIFY(!g->remove());
        // Deleting a user group asks first. No keeps the row, and the question shown is
        // translation 31.
        QCOMPARE(m_sink->last(), buscaTraduccion(QStringLiteral("31")));
        // The new group is made current again before the second attempt, which is answered yes and
        // removes it from the table.
        QVERIFY(g->locate(QStringLiteral("ID"), id));
        m_sink->confirmAnswers = {true};
        QVERIFY(g->remove());
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM GRUPO WHERE ID = ?"), {id}).toInt(), 0);

        // Forms of payment ask first; "no" leaves the row without a further message.
        Dataset *f = m_datos->ZFPago;
        const int rows = f->recordCount();
        m_sink->clear();
        m_sink->confirmAnswers = {false};
        QVERIFY(!f->remove());
        // For a form of payment, a no shows only the question and leaves the row count unchanged.
        QCOMPARE(m_sink->shown.size(), size_t(1));
        QCOMPARE(f->recordCount(), rows);

        // Resource 1 goes without a question; others ask.
        Dataset *r = m_datos->ZRes;
        QVERIFY(r->append());
        r->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Sala 2"));
        QVERIFY(r->post());
        m_sink->clear();
        m_sink->confirmAnswers = {false};
        // The freshly stored resource is current, so deleting it asks the same question as
        // deleting a group.
        QVERIFY(!r->remove());
        QCOMPARE(m_sink->last(), buscaTraduccion(QStringLiteral("31")));
    }

    void cancelledInsertStillConsumesItsId()
    {
        nuevaFac();
        const int first = m_datos->ZCab->field(QStringLiteral("ID")).asInteger();
        m_datos->ZCab->cancel();
        nuevaFac();
        // The ID is taken when the invoice is started and is not given back on cancel, so the next
        // invoice gets first + 1.
        QCOMPARE(m_datos->ZCab->field(QStringLiteral("ID")).asInteger(), first + 1);
        cancelaDatosCache({m_datos->ZCab});
    }

    void productPriceWithAndWithoutVat()
    {
        setEmpresa("DECIMALES_B", 3);
        // Three price decimals give a rounding factor of 1000.
        QCOMPARE(m_datos->factorPrecio(), 1000);
        Dataset *a = m_datos->ZArt;
        a->reopen(QStringLiteral("SELECT * FROM ARTICULOS WHERE ARTICULO = ''"));
        QVERIFY(a->append());
        QCOMPARE(a->field(QStringLiteral("IVA")).asFloat(), 21.0);
        a->field(QStringLiteral("PVP")).setText(QStringLiteral("100"));
        // A new product defaults to 21 percent VAT. A price of 100 gives a total of 121.
        QCOMPARE(a->field(QStringLiteral("TOTAL")).asFloat(), 121.0);
        a->field(QStringLiteral("TOTAL")).setText(QStringLiteral("100"));
        // Typing the total works backwards: 100 / 1.21 = 82.6446…, rounded to three decimals as
        // 82.645.
        QCOMPARE(a->field(QStringLiteral("PVP")).asFloat(), 82.645);
        QVERIFY(!a->post());
        // A missing product code is reported before a missing description. Each post stops at the
        // first gap, keeping the record open.
        QCOMPARE(m_sink->last(), t("101", "273"));
        a->field(QStringLiteral("ARTICULO")).setText(QStringLiteral("SES'01"));
        QVERIFY(!a->post());
        QCOMPARE(m_sink->last(), t("70", "273"));
        a->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Sesión"));
        QVERIFY(a->post());
        // A code containing a quote is stored and found again, with the code bound as a parameter.
        QCOMPARE(
            one(QStringLiteral("SELECT PVP FROM ARTICULOS WHERE ARTICULO = ?"), {QStringLiteral("SES'01")})
                .toDouble(),
            82.645);
    }

    void roundingFactorTable_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<int>("factor");
        QTest::newRow("empty") << QVariant() << 1000;
        QTest::newRow("0") << QVariant(0) << 1000;
        QTest::newRow("1") << QVariant(1) << 10;
        QTest::newRow("2") << QVariant(2) << 100;
        QTest::newRow("4") << QVariant(4) << 10000;
        QTest::newRow("7") << QVariant(7) << 100000;
        // An empty code and 0 give 1000, 1 to 4 give ten to the power of the code, and 7 and -1
        // give 100000.
        QTest::newRow("-1") << QVariant(-1) << 100000;
    }
    void roundingFactorTable()
    {
        QFETCH(QVariant, code);
        QFETCH(int, factor);
        QCOMPARE(TDatos::factorDeDecimales(code), factor);
    }

    void ageAndPostalCode()
    {
        QCOMPARE(calcEdad(QDate(2000, 2, 29), QDate(2025, 2, 28)), 24);
        // A 29 February birthday counts as reached only on 1 March in a non-leap year: 24 on 28
        // February 2025, 25 the next day.
        QCOMPARE(calcEdad(QDate(2000, 2, 29), QDate(2025, 3, 1)), 25);
        QCOMPARE(calcEdad(QDate(1990, 6, 15), QDate(2026, 6, 15)), 36);
        // An invalid birth date gives age 0.
        QCOMPARE(calcEdad(QDate(), QDate(2026, 1, 1)), 0);
        // A code with a quote finds nothing.
        QVERIFY(buscaCdPostal(QStringLiteral("00'000")).isEmpty());
        QCOMPARE(buscaCdPostal(QStringLiteral("48001")), QStringLiteral("Bilbao")); // capital, not "Bizkaia"
        QCOMPARE(buscaCdPostal(QStringLiteral("28001")), QStringLiteral("Madrid"));
        setEmpresa("PAIS", QStringLiteral("250"));
        // Postal codes are looked up only for the company's country. Once PAIS is 250, 28001 finds
        // no town.
        QVERIFY(buscaCdPostal(QStringLiteral("28001")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReglas)
#include "test_reglas.moc"
