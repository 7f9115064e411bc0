// Two workstations on one clinic database (a Firebird server on loopback): the same record
// stored by both, numbers drawn while another holds a long transaction, rows held by another
// workstation, and the exact binding of parameters.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/fbfetch.h"
#include "data/tdatos.h"
#include "patients/lib01_clientes.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QElapsedTimer>
#include <QUuid>
#include <QtTest>
#include <future>
#include <thread>

// Every test gets fresh connections from init(): m_datos plays the program on one workstation and
// m_otro a plain connection on another. Both use one server database, which initTestCase creates
// and cleanupTestCase deletes. cleanup() puts the patient's EMAIL and TELEFONOS back to their
// seeded values, so the tests can run in any order.
class TestConcurrencia : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    // While alive it is the program's message sink: errors and confirmations raised by m_datos
    // land in shown, and confirmAnswers decides the replies.
    std::unique_ptr<ScriptedSink> m_sink;
    std::unique_ptr<TDatos> m_datos;  ///< workstation 1: the program with its datasets
    std::unique_ptr<Database> m_otro; ///< workstation 2: another program's connection
    // Id of the patient inserted in initTestCase; it is set only once that insert has succeeded.
    int m_paciente = 0;

    // The sink comes before the data module, so anything reported while it opens is recorded. Both
    // connections get a short lock timeout, so a store on a row the other holds fails within the
    // time bounds the tests check instead of blocking.
    void abreTodo()
    {
        m_sink = std::make_unique<ScriptedSink>();
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        m_datos->abrir(configServidor(m_loc));
        m_datos->db().setLockTimeout(2);
        m_otro = std::make_unique<Database>(QStringLiteral("otro"));
        m_otro->open(m_loc);
        m_otro->setLockTimeout(2);
    }

private slots:
    void initTestCase()
    {
        try {
            // A missing or stopped server ends up as the std::runtime_error from
            // makeServerTestDatabase, which is caught below. The whole test case then fails with
            // its message.
            m_loc = makeServerTestDatabase(QStringLiteral("qconc"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            db.exec(QStringLiteral(
                "INSERT INTO CLIENTES (ID, APE, NOMBRE, EMAIL, TELEFONOS, ACTIVO, SEGURO, PAIS) "
                "VALUES (900001, 'GARCIA', 'GARCIA, ANA', 'ana@example.org', '600000000', 1, 0, '724')"));
            // Scratch table for the binding and reading tests: NUMERIC(9,2) for rounding, INTEGER
            // for range, CHAR(6) for padding and a text blob for long notes.
            db.exec(QStringLiteral(
                "CREATE TABLE PRUEBA_NUM (ID INTEGER NOT NULL PRIMARY KEY, IMPORTE NUMERIC(9,2), "
                "CANTIDAD INTEGER, CODIGO CHAR(6), NOTA BLOB SUB_TYPE TEXT)"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_paciente = 900001;
    }
    void cleanupTestCase() { QFile::remove(m_loc.path); }
    void init() { abreTodo(); }
    void cleanup()
    {
        // The connections are closed first, so no open transaction of theirs holds the patient row
        // while it is restored.
        m_otro.reset();
        m_datos.reset();
        m_sink.reset();
        Database db(QStringLiteral("reset"));
        db.open(m_loc);
        db.exec(QStringLiteral(
                    "UPDATE CLIENTES SET EMAIL = 'ana@example.org', TELEFONOS = '600000000' WHERE ID = ?"),
                {m_paciente});
    }

    // Both workstations opened the patient; the other one stored first. Whatever it changed,
    // this store is told and nothing of the other's work is lost.
    void secondStoreOfOneRecordIsToldItChanged_data()
    {
        QTest::addColumn<QString>("suColumna");
        QTest::addColumn<QString>("suValor");
        QTest::newRow("same column") << "EMAIL"
                                     << "otro@example.org";
        QTest::newRow("another column") << "TELEFONOS"
                                        << "611111111";
    }
    // Both column cases must be refused: the conflict is detected even when the other workstation
    // changed a column this one did not touch.
    void secondStoreOfOneRecordIsToldItChanged()
    {
        QFETCH(QString, suColumna);
        QFETCH(QString, suValor);
        QVERIFY(buscaCli(m_paciente));
        Dataset *cli = m_datos->ZCli;
        QVERIFY(cli->edit());
        cli->field(QStringLiteral("EMAIL")).setValue(QStringLiteral("mio@example.org"));

        m_otro->exec(QStringLiteral("UPDATE CLIENTES SET %1 = ? WHERE ID = ?").arg(suColumna),
                     {suValor, m_paciente});

        // A false answer to the confirm keeps the dataset in Edit with the typed value; a true
        // answer reloads it, as checked further down.
        m_sink->confirmAnswers = {false}; // keep my typing
        QVERIFY(!cli->post());
        QCOMPARE(cli->state(), DsState::Edit);
        QCOMPARE(cli->field(QStringLiteral("EMAIL")).asString(), QStringLiteral("mio@example.org"));
        QVERIFY(!m_sink->shown.empty());
        QVERIFY2(m_sink->shown.front().kind == QLatin1String("error"),
                 qPrintable(m_sink->shown.front().kind + QLatin1Char(' ') + m_sink->shown.front().text));
        QVERIFY2(m_sink->shown.front().detail.contains(QStringLiteral("10259")),
                 qPrintable(m_sink->shown.front().detail));
        QCOMPARE(m_sink->shown.back().kind, QStringLiteral("confirm"));
        // The other workstation's value is still there, and mine did not go in.
        QCOMPARE(dbText(m_otro->scalar(QStringLiteral("SELECT %1 FROM CLIENTES WHERE ID = ?").arg(suColumna),
                                       {m_paciente})),
                 suValor);
        // When the other changed TELEFONOS, EMAIL still holding the seeded value shows this store
        // wrote nothing.
        if (suColumna != QLatin1String("EMAIL"))
            QCOMPARE(dbText(m_otro->scalar(QStringLiteral("SELECT EMAIL FROM CLIENTES WHERE ID = ?"),
                                           {m_paciente})),
                     QStringLiteral("ana@example.org"));

        // Asked again, the user reloads: the record shows what the database holds.
        m_sink->clear();
        // Answering true still makes post() return false, but the dataset falls back to Browse
        // holding the database's values.
        m_sink->confirmAnswers = {true};
        QVERIFY(!cli->post());
        QCOMPARE(cli->state(), DsState::Browse);
        QCOMPARE(cli->field(suColumna).asString(), suValor);
        // And a store after the reload goes through.
        QVERIFY(cli->edit());
        cli->field(QStringLiteral("EMAIL")).setValue(QStringLiteral("tras@example.org"));
        QVERIFY(cli->post());
        QCOMPARE(
            dbText(m_otro->scalar(QStringLiteral("SELECT EMAIL FROM CLIENTES WHERE ID = ?"), {m_paciente})),
            QStringLiteral("tras@example.org"));
    }

    void recordHeldByAnotherWorkstationIsReportedInUse()
    {
        QVERIFY(buscaCli(m_paciente));
        Dataset *cli = m_datos->ZCli;
        // The other connection's update stays uncommitted, so the row stays held for as long as
        // post() waits.
        m_otro->begin();
        m_otro->exec(QStringLiteral("UPDATE CLIENTES SET TELEFONOS = '622222222' WHERE ID = ?"),
                     {m_paciente});
        QVERIFY(cli->edit());
        cli->field(QStringLiteral("EMAIL")).setValue(QStringLiteral("espera@example.org"));
        QElapsedTimer t;
        t.start();
        QVERIFY(!cli->post());
        const qint64 ms = t.elapsed();
        // Rolled back before any check, so a failing assertion does not leave the row held for the
        // tests that follow.
        m_otro->rollback();
        QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
        QVERIFY(!m_sink->shown.empty());
        const auto &err = m_sink->shown.front();
        QVERIFY2(
            err.detail.contains(QStringLiteral("10241")) &&
                err.detail.contains(QStringLiteral("CLIENTES 900001")),
            qPrintable(QString::number(ms) + QLatin1Char('|') + err.text + QLatin1Char('|') + err.detail));
        // The edit is kept, so the same post() can be retried once the row is free.
        QCOMPARE(cli->state(), DsState::Edit);
        // Once the other workstation let go, the same store goes through.
        m_sink->clear();
        QVERIFY(cli->post());
    }

    // The other workstation sits in a long transaction that drew a number (as a conversion
    // does): numbering here goes on at once, and both numbers differ.
    void numbersDrawnWhileAnotherHoldsALongTransaction()
    {
        // The other side draws HISTORIA inside an uncommitted transaction. This side must get suyo
        // + 1 in under 1500 ms: for example suyo 41 gives mio 42, so drawing does not wait for the
        // other's commit.
        m_otro->begin();
        const int suyo = avanzaContador(*m_otro, QStringLiteral("HISTORIA"));
        QElapsedTimer t;
        t.start();
        const int mio = nextHist();
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(mio, suyo + 1);
        m_otro->rollback(); // the drawn number stays used: no repeat, a gap at most
        // After the rollback the next number is mio + 1 (43 in that example), not suyo again: a
        // draw that was rolled back is never handed out twice.
        QCOMPARE(nextHist(), mio + 1);
    }

    // The settings row itself held by a store elsewhere: numbering waits at most the lock
    // timeout, then says the record is in use instead of freezing.
    void numberingWhileSettingsRowIsHeldEndsInUse()
    {
        m_otro->begin();
        // A no-op update is enough to hold the EMPRESA row that numbering must write.
        m_otro->exec(QStringLiteral("UPDATE EMPRESA SET NOMBRE = NOMBRE"));
        QElapsedTimer t;
        t.start();
        // Both outcomes roll the other connection back before failing or checking, which frees the
        // row for later tests.
        try {
            nextHist();
            m_otro->rollback();
            QFAIL("a number was drawn on a held settings row");
        } catch (const DbError &e) {
            m_otro->rollback();
            // Elapsed time and engine codes go into the failure text, so a wrong error kind can be
            // diagnosed.
            QStringList g{QString::number(t.elapsed())};
            for (long c : e.gdsCodes())
                g << QString::number(c);
            QVERIFY2(e.kind() == DbErrorKind::InUse,
                     qPrintable(g.join(',') + QLatin1Char(' ') + e.message()));
        }
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    }

    // Issued invoices are correlative: the number is drawn by the store itself, a store that is
    // undone gives it back, and two workstations storing invoices at once take turns.
    void invoiceNumbersStayCorrelative()
    {
        auto contador = [this] {
            // Read through the other connection outside any transaction, so it shows only
            // committed counter values.
            return m_otro->scalar(QStringLiteral("SELECT FACTURA_A FROM EMPRESA")).toInt();
        };
        // Numbering alone: with invoice records kept, an issued invoice no longer changes series.
        m_otro->exec(QStringLiteral("UPDATE EMPRESA SET VF_MODO = 0"));
        const int antes = contador();
        // nuevaFac prepares a new invoice in ZCab; post() keeps it in the cache only, so no number
        // is drawn yet.
        nuevaFac();
        Dataset *cab = m_datos->ZCab;
        cab->field(QStringLiteral("ORIGEN")).setValue(m_paciente);
        QVERIFY(cab->post());
        QVERIFY(cab->field(QStringLiteral("NUMERO")).isNull()); // typed, not stored: no number yet
        QCOMPARE(contador(), antes);
        const int id = cab->field(QStringLiteral("ID")).asInteger();
        Database &db = m_datos->db();
        {
            // Inside the guard the store numbers the invoice antes + 1 (10 gives 11). Leaving
            // without commit rolls back: NUMERO and NUMDOCU return to null, the change stays
            // pending and the counter stays at 10.
            Transaccion t(db); // the store is undone (the guard is never committed)
            Dataset::applyUpdates({cab});
            QCOMPARE(cab->field(QStringLiteral("NUMERO")).asInteger(), antes + 1);
        }
        QVERIFY(cab->field(QStringLiteral("NUMERO")).isNull());
        QVERIFY(cab->field(QStringLiteral("NUMDOCU")).isNull());
        QVERIFY(cab->hasPendingChanges());
        QCOMPARE(contador(), antes);

        // The other workstation is storing an invoice of the series: this store waits for it,
        // then takes the next number.
        std::promise<int> tomado;
        // The thread takes FACTURA_A in its own transaction and publishes the number through the
        // promise. It holds it for 300 ms, then commits. Waiting on the future guarantees the
        // counter is already held before this store starts.
        std::thread otro([this, &tomado] {
            m_otro->begin();
            tomado.set_value(tomaContador(*m_otro, QStringLiteral("FACTURA_A")));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m_otro->commit();
        });
        // With antes at 10, the other takes 11; this store waits for its commit and gets 12, which
        // the checks below expect.
        const int suyo = tomado.get_future().get();
        try {
            Transaccion t(db);
            Dataset::applyUpdates({cab});
            t.commit();
        } catch (const DbError &e) {
            // Joined before QFAIL returns, because destroying a joinable std::thread terminates
            // the program.
            otro.join();
            QFAIL(qPrintable(e.message()));
        }
        otro.join();
        QCOMPARE(suyo, antes + 1);
        QCOMPARE(cab->field(QStringLiteral("NUMERO")).asInteger(), antes + 2);
        QCOMPARE(contador(), antes + 2);
        QCOMPARE(dbText(m_otro->scalar(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id})),
                 formaNumDocu(QStringLiteral("A"), antes + 2));

        // Held past the lock timeout: the store says the settings are in use and takes nothing.
        QVERIFY(cab->edit());
        // post() again only caches the change; the new series number is drawn when the updates are
        // applied.
        cab->field(QStringLiteral("SERIE")).setValue(QStringLiteral("B")); // a new number is due
        QVERIFY(cab->post());
        // COALESCE gives 0 when FACTURA_B has never been used, so the expected first B number is
        // 1.
        const int antesB =
            m_otro->scalar(QStringLiteral("SELECT COALESCE(FACTURA_B, 0) FROM EMPRESA")).toInt();
        m_otro->begin();
        // The other side takes FACTURA_B and does not commit, so this store must give up with
        // InUse once the lock timeout runs out.
        tomaContador(*m_otro, QStringLiteral("FACTURA_B"));
        try {
            Transaccion t(db);
            Dataset::applyUpdates({cab});
            t.commit();
            m_otro->rollback();
            QFAIL("stored while the settings row was held");
        } catch (const DbError &e) {
            m_otro->rollback();
            QVERIFY2(e.kind() == DbErrorKind::InUse, qPrintable(e.message()));
        }
        // The failed store took no number and left the change pending, so the next apply succeeds
        // and gets antesB + 1.
        QVERIFY(cab->field(QStringLiteral("NUMERO")).isNull());
        QVERIFY(cab->hasPendingChanges());
        {
            Transaccion t(db);
            Dataset::applyUpdates({cab});
            t.commit();
        }
        QCOMPARE(cab->field(QStringLiteral("NUMERO")).asInteger(), antesB + 1);
        QCOMPARE(dbText(m_otro->scalar(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id})),
                 formaNumDocu(QStringLiteral("B"), antesB + 1));
    }

    // With cached updates, applyUpdates inside the caller's transaction writes the rows but keeps
    // them pending until that transaction commits. A rollback leaves them pending, so a later
    // apply writes them again.
    void cachedChangesStayPendingWhenTheCallersTransactionRollsBack()
    {
        Dataset ds(&m_datos->db(), QStringLiteral("cache"));
        // The query only gives the dataset SECTOR's columns; append() then adds the one row under
        // test.
        ds.setSql(QStringLiteral("SELECT * FROM SECTOR WHERE ID = -1"));
        ds.setCachedUpdates(true);
        ds.open();
        QVERIFY(ds.append());
        ds.field(QStringLiteral("ID")).setValue(m_datos->nuevoId(QStringLiteral("SECTOR")));
        ds.field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Pendiente"));
        QVERIFY(ds.post());
        Database &db = m_datos->db();
        db.begin();
        Dataset::applyUpdates({&ds});
        QVERIFY(ds.hasPendingChanges()); // not done until the caller commits
        db.rollback();
        QVERIFY(ds.hasPendingChanges());
        // Counted through the other connection, which sees only committed rows: none after the
        // rollback.
        QCOMPARE(m_otro->scalar(QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE DESCRIPCION = 'Pendiente'"))
                     .toInt(),
                 0);
        {
            Transaccion t(db);
            Dataset::applyUpdates({&ds});
            t.commit();
        }
        QVERIFY(!ds.hasPendingChanges());
        QCOMPARE(m_otro->scalar(QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE DESCRIPCION = 'Pendiente'"))
                     .toInt(),
                 1);
    }

    // While a transaction is open, mensaje() is held back until it ends, and Confirm throws
    // std::logic_error instead of asking. The guard is never committed, so it rolls back and the
    // held message shows.
    void messagesWaitForTheTransactionAndQuestionsAreRefused()
    {
        Database &db = m_datos->db();
        {
            Transaccion t(db);
            mensaje(QStringLiteral("after"));
            QVERIFY(m_sink->shown.empty());
            QVERIFY_THROWS_EXCEPTION(std::logic_error, Confirm(QStringLiteral("never inside")));
        } // rolled back: the message shows now
        QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("after")});
    }

    // Amounts go into NUMERIC(9,2) and are read back. As binary doubles, 1.005 and 2.675 lie just
    // below their halves, so 1.01 and 2.68 show the rounding works on the decimal as written. The
    // negative value rounds away from zero, and text with a decimal comma is accepted.
    void parametersAreBoundExactly_data()
    {
        QTest::addColumn<QVariant>("importe");
        QTest::addColumn<double>("leido");
        QTest::newRow("double 1.005") << QVariant(1.005) << 1.01;
        QTest::newRow("double 2.675") << QVariant(2.675) << 2.68;
        QTest::newRow("negative") << QVariant(-1.005) << -1.01;
        QTest::newRow("text with comma") << QVariant(QStringLiteral("1234,565")) << 1234.57;
        QTest::newRow("integer") << QVariant(7) << 7.0;
    }
    void parametersAreBoundExactly()
    {
        QFETCH(QVariant, importe);
        QFETCH(double, leido);
        // Runs on the plain connection, so binding is tested without the data module's datasets.
        Database &db = *m_otro;
        // Emptied first, because each data row reuses ID 1.
        db.exec(QStringLiteral("DELETE FROM PRUEBA_NUM"));
        db.exec(QStringLiteral("INSERT INTO PRUEBA_NUM (ID, IMPORTE) VALUES (1, ?)"), {importe});
        QCOMPARE(db.scalar(QStringLiteral("SELECT IMPORTE FROM PRUEBA_NUM WHERE ID = 1")).toDouble(), leido);
    }

    // A category the other workstation changed shows here the next time the categories are
    // asked for, without a restart; one being edited here is left alone.
    void categoriesChangedElsewhereAreReadAgain()
    {
        // Written through the other connection outside a transaction, so each change is committed
        // at once.
        const auto pon = [this](int id, const QString &nombre, int color) {
            m_otro->exec(QStringLiteral("UPDATE CATEGORIAS SET DESCRIPCION = ?, COLOR = ? WHERE ID = ?"),
                         {nombre, color, id});
        };
        Dataset *cat = m_datos->ZCat;
        QVERIFY(cat->isOpen());
        // Category 2's name and colour are kept, so the shared database can be restored at the
        // end.
        const QString antes = m_datos->categoriaNombre[2];
        const int colorAntes = m_datos->categoriaColor[2];

        pon(2, QStringLiteral("Revisión"), 0x123456);
        m_datos->cargaCategorias();
        QCOMPARE(m_datos->categoriaNombre[2], QStringLiteral("Revisión"));
        QCOMPARE(m_datos->categoriaColor[2], 0x123456);

        // Category 3 is being edited while the categories are read again. The dataset must stay in
        // Edit with the typed text. Only after cancel() does the reload take the other's change.
        QVERIFY(cat->locate(QStringLiteral("ID"), 3));
        QVERIFY(cat->edit());
        cat->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Tecleando"));
        pon(2, QStringLiteral("Urgente"), 0x654321);
        m_datos->cargaCategorias();
        QCOMPARE(cat->state(), DsState::Edit);
        QCOMPARE(cat->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Tecleando"));
        cat->cancel();
        m_datos->cargaCategorias();
        QCOMPARE(m_datos->categoriaNombre[2], QStringLiteral("Urgente"));
        QCOMPARE(m_datos->categoriaColor[2], 0x654321);

        // Restores category 2 for the tests that follow.
        pon(2, antes, colorAntes);
    }

    // Each row must throw DbError without inserting: text that is not a number, a value out of
    // INTEGER range, one parameter too few or too many, and a transaction control statement passed
    // to exec.
    void badParametersAreErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("letters for a number")
            << "INSERT INTO PRUEBA_NUM (ID, CANTIDAD) VALUES (2, ?)" << QVariantList{QStringLiteral("12a")};
        QTest::newRow("letters for an amount")
            << "INSERT INTO PRUEBA_NUM (ID, IMPORTE) VALUES (2, ?)" << QVariantList{QStringLiteral("abc")};
        QTest::newRow("out of range") << "INSERT INTO PRUEBA_NUM (ID, CANTIDAD) VALUES (2, ?)"
                                      << QVariantList{QStringLiteral("99999999999")};
        QTest::newRow("one value missing")
            << "INSERT INTO PRUEBA_NUM (ID, CANTIDAD) VALUES (?, ?)" << QVariantList{2};
        QTest::newRow("a value too many") << "INSERT INTO PRUEBA_NUM (ID) VALUES (?)" << QVariantList{2, 3};
        QTest::newRow("transaction control") << "COMMIT" << QVariantList{};
    }
    void badParametersAreErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QVERIFY_THROWS_EXCEPTION(DbError, m_otro->exec(sql, params));
        // No row with ID 2 or 3 may exist after the failed statement.
        QCOMPARE(m_otro->scalar(QStringLiteral("SELECT COUNT(*) FROM PRUEBA_NUM WHERE ID IN (2, 3)")).toInt(),
                 0);
        // A named parameter missing from the map (:CANT) must throw too.
        QVERIFY_THROWS_EXCEPTION(
            DbError,
            m_otro->exec(QStringLiteral("SELECT * FROM PRUEBA_NUM WHERE ID = :ID AND CANTIDAD = :CANT"),
                         QVariantMap{{QStringLiteral("ID"), 1}}));
    }

    // Statements are classified by the engine, not by their first word; texts, CHAR and blobs
    // read the same inside and outside a transaction.
    void commentsTextsAndBlobsReadTheSameEverywhere()
    {
        Database &db = *m_otro;
        db.exec(QStringLiteral("DELETE FROM PRUEBA_NUM"));
        // A leading block comment must not stop the statement from being run as an insert.
        db.exec(QStringLiteral(
                    "/* a comment first */ INSERT INTO PRUEBA_NUM (ID, CODIGO, NOTA) VALUES (5, 'AB', ?)"),
                {QStringLiteral("Nota larga con acentos: ñandú")});
        // The :NOTHING and the question mark sit inside comments, so they must not count as
        // parameters; this read runs outside a transaction.
        const auto fuera = db.exec(QStringLiteral(
            "-- :NOTHING here\n/* SELECT? */ SELECT CODIGO, NOTA FROM PRUEBA_NUM WHERE ID = 5"));
        QCOMPARE(fuera.rows.size(), 1);
        Database::Result dentro;
        FetchResult packedDentro;
        {
            // The same row is read inside a transaction, once through exec and once through
            // fetchPacked with a named parameter.
            Transaccion t(db);
            dentro = db.exec(QStringLiteral("SELECT CODIGO, NOTA FROM PRUEBA_NUM WHERE ID = 5"));
            packedDentro =
                fetchPacked(db, QStringLiteral("SELECT CODIGO, NOTA FROM PRUEBA_NUM WHERE ID = :ID"),
                            {{QStringLiteral("ID"), 5}});
            t.commit();
        }
        const FetchResult packedFuera =
            fetchPacked(db, QStringLiteral("SELECT CODIGO, NOTA FROM PRUEBA_NUM WHERE ID = :ID"),
                        {{QStringLiteral("ID"), 5}});
        // Both columns, CODIGO and NOTA, must match across the four reads: exec and fetchPacked,
        // inside and outside the transaction.
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(dentro.rows[0][c], fuera.rows[0][c]);
            QCOMPARE(packedDentro.rows[0].value(c, packedDentro.columns[c].type),
                     packedFuera.rows[0].value(c, packedFuera.columns[c].type));
            QCOMPARE(dbText(fuera.rows[0][c]),
                     dbText(packedFuera.rows[0].value(c, packedFuera.columns[c].type)));
        }
        // The CHAR(6) value read through dbText is just "AB", with no trailing blanks.
        QCOMPARE(dbText(fuera.rows[0][0]), QStringLiteral("AB"));
        QCOMPARE(dbText(fuera.rows[0][1]), QStringLiteral("Nota larga con acentos: ñandú"));
    }
};

// Console test entry point: no widgets are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestConcurrencia)
#include "test_concurrencia.moc"
