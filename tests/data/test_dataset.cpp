// The dataset layer and the data module against a real embedded database.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/formato.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QtTest>

// Qt Test suite that checks the data module TDatos and the Dataset layer against an embedded
// database. Before every test the DatosFixture opens the database, and afterwards it closes it.
// The cases cover script splitting, the opening sequence, id counters, nested transactions, field
// metadata and display formats, write-through and cached stores, error reporting, navigation and
// column decoding. Whatever the data layer shows ends up in the ScriptedSink, which the tests read
// through shown and last, and confirmAnswers scripts the replies to its questions. Statements sent
// through one() or db().exec bypass every Dataset, so they act like another user changing rows.
class TestDataset : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    // Non-owning pointer to the fixture's sink, set in init; it records shown messages and hands
    // out scripted answers.
    ScriptedSink *m_sink = nullptr;
    // Non-owning pointer to the fixture's data module, set in init; after cleanup closes the
    // fixture it must not be used.
    TDatos *m_datos = nullptr;

    // The data module's own connection, so direct statements here share its transaction state,
    // which innerRollbackLeavesNothingStored relies on.
    Database &db() { return m_datos->db(); }
    // A second workstation: another connection on the same file is impossible embedded, so the
    // "other user" is simulated by statements on our own connection outside the dataset.
    QVariant one(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p); }

private slots:
    // Runs before every test: opens ds.fdb through the fixture and keeps raw pointers to what the
    // fixture holds, which later slots use without null checks.
    void init()
    {
        m_fx.abre(QStringLiteral("ds.fdb"));
        m_sink = m_fx.sink.get();
        m_datos = m_fx.datos.get();
    }
    // Qt Test runs this after every test function, failed ones included, so the file is closed
    // before the next init opens it again.
    void cleanup() { m_fx.cierra(); }

    // Each row pairs a script with the exact statements it must split into, terminators removed: a
    // quoted semicolon with a doubled quote stays inside one statement, a line comment is dropped
    // while a block comment inside a statement is kept, and after SET TERM the procedure's inner
    // semicolons no longer split while the SET TERM lines and the COMMIT are not returned.
    void scriptSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << "SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE;"
                               << QStringList{"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"};
        QTest::newRow("quote with semicolon")
            << "INSERT INTO T VALUES ('a;b'' c');" << QStringList{"INSERT INTO T VALUES ('a;b'' c')"};
        QTest::newRow("comments") << "-- x; y\nSELECT 1 /* ; */ FROM D;"
                                  << QStringList{"SELECT 1 /* ; */ FROM D"};
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nCOMMIT;"
            << QStringList{"CREATE PROCEDURE P AS BEGIN EXIT; END"};
    }
    void scriptSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        // Exact list comparison, so order, count and surrounding whitespace all matter.
        QCOMPARE(splitSqlScript(script), expected);
    }

    // After init the company, payment-form, user-search and storage datasets are open, the client
    // one is still closed, the company table has exactly one row and a current user id is set.
    void openingSequence()
    {
        QVERIFY(m_datos->ZEmp->isOpen());
        QCOMPARE(m_datos->ZEmp->recordCount(), 1);
        QVERIFY(m_datos->ZFPago->isOpen());
        QVERIFY(m_datos->ZBscUsr->isOpen());
        QVERIFY(m_datos->usuarioActual() > 0);
        QVERIFY(m_datos->ZDBStorage->isOpen());
        QVERIFY(!m_datos->ZCli->isOpen());
        // Ordered in memory by description.
        Dataset *fp = m_datos->ZFPago;
        // At least two rows are needed for the order check below to prove anything.
        QVERIFY(fp->recordCount() >= 2);
        QStringList names;
        for (fp->first(); !fp->eof(); fp->next())
            names << fp->field(QStringLiteral("DESCRIPCION")).asString();
        QStringList sorted = names;
        // A copy sorted with the locale-aware comparison; equality with the visible order shows
        // the dataset sorts by that collation rather than by raw character codes.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
        QCOMPARE(names, sorted);
        // The data module reports 5 from digitos() on this database.
        QCOMPARE(m_datos->digitos(), 5);
    }

    void newIdIsUniqueAndUnknownCounterFails()
    {
        // Two calls on one counter must give consecutive values, e.g. a = 41 gives b = 42; a
        // counter name the database lacks must throw DbError rather than return a value.
        const int a = m_datos->nuevoId(QStringLiteral("SECTOR"));
        const int b = m_datos->nuevoId(QStringLiteral("SECTOR"));
        QCOMPARE(b, a + 1);
        QVERIFY_THROWS_EXCEPTION(DbError, m_datos->nuevoId(QStringLiteral("NO_SUCH_COUNTER")));
    }

    void innerRollbackLeavesNothingStored()
    {
        // A step that rolls back inside a caller's transaction: what came before is undone,
        // nothing after it runs on its own, and the caller's commit does not pass for success.
        const QString ins = QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (?, ?)");
        // Counts both test ids at once, so a single number shows whether either insert survived.
        const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE ID IN (9001, 9002)");
        // Outer transaction opened by hand; the transaction() call below nests inside it.
        db().begin();
        db().exec(ins, {9001, QStringLiteral("antes")});
        // The nested body throws DbError with code -913, and transaction() must let that error
        // reach the caller.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db().transaction([&] { throw DbError(-913, QStringLiteral("conflicto")); }));
        // After the inner failure the outer transaction still counts as open...
        QVERIFY(db().inTransaction());
        // ...but any further statement in it throws instead of running on its own...
        QVERIFY_THROWS_EXCEPTION(DbError, db().exec(ins, {9002, QStringLiteral("después")}));
        // ...and commit throws as well, which ends the transaction.
        QVERIFY_THROWS_EXCEPTION(DbError, db().commit());
        QVERIFY(!db().inTransaction());
        // Neither 9001, inserted before the failure, nor 9002 is stored.
        QCOMPARE(one(cuenta).toInt(), 0);
        // The connection is usable again afterwards.
        db().transaction([&] { db().exec(ins, {9002, QStringLiteral("otra vez")}); });
        // Only the 9002 row from the clean transaction exists, so the count is exactly 1.
        QCOMPARE(one(cuenta).toInt(), 1);
    }

    void metadataStep()
    {
        // Labels from the text table, date mask default, required flag.
        TextTable::instance().insert(QStringLiteral("255"), QStringLiteral("Apellidos"));
        // Metadata is loaded after the text table has an entry, so labels resolved during the load
        // can use it.
        m_datos->cargaMetadatos();
        Dataset *z = m_datos->ZCli;
        // An id that matches no row: the dataset opens only to get its field definitions.
        z->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = -1"));
        const FieldDef &fa = z->fieldDef(z->fieldIndex(QStringLiteral("FECHAALTA")));
        const QString mask =
            one(QStringLiteral("SELECT MASCARA FROM CAMPOS WHERE TABLA = 'CLIENTES' AND CAMPO = 'FECHAALTA'"))
                .toString();
        // The FECHAALTA display format is the CAMPOS mask when one is stored, otherwise the
        // default date-time mask.
        QCOMPARE(fa.displayFormat, mask.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : mask);
        const QString titulo =
            one(QStringLiteral("SELECT TITULO FROM CAMPOS WHERE TABLA = 'CLIENTES' AND CAMPO = 'APE'"))
                .toString();
        // A field's label is the text table's translation of the title stored in CAMPOS.
        QCOMPARE(z->field(QStringLiteral("APE")).label(), buscaTraduccion(titulo));
        // The agenda look-ups show the start as a time of day.
        Dataset *ag = m_datos->ZBscAgen;
        ag->reopen(QStringLiteral("SELECT * FROM VAGENDA WHERE ID = -1"));
        QCOMPARE(ag->fieldDef(ag->fieldIndex(QStringLiteral("INICIO"))).displayFormat,
                 QStringLiteral("hh:nn"));
        // Empties the text table so later tests do not see this entry.
        TextTable::instance().clear();

        FieldDef d;
        d.type = QMetaType::QDateTime;
        d.displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
        // In this mask mm is the month and nn the minutes: 1 March 2026 at 09:05 gives "01/03/2026
        // 09:05", both padded to two digits.
        QCOMPARE(formatForDisplay(d, QDateTime(QDate(2026, 3, 1), QTime(9, 5))),
                 QStringLiteral("01/03/2026 09:05"));
        FieldDef m;
        m.type = QMetaType::Double;
        m.displayFormat = QStringLiteral(",0.## %");
        // With ",0.## %" a whole value shows no decimal part, so 21.0 gives "21 %"; 12345.5 gets
        // '.' as group separator and ',' as decimal separator, with the unused '#' place dropped,
        // giving "12.345,5 %".
        QCOMPARE(formatForDisplay(m, 21.0), QStringLiteral("21 %"));
        QCOMPARE(formatForDisplay(m, 12345.5), QStringLiteral("12.345,5 %"));
    }

    void requiredMetadataRefusesEmptyStore()
    {
        Dataset *z = m_datos->ZSector;
        // Marks DESCRIPCION required only in this dataset's in-memory field definition.
        z->fieldDef(z->fieldIndex(QStringLiteral("DESCRIPCION"))).required = true;
        const int before = z->recordCount();
        QVERIFY(z->append());
        // post refuses the empty required field but keeps the record in Insert so it can be
        // corrected, and shows a message through the sink.
        QVERIFY(!z->post());
        QCOMPARE(z->state(), DsState::Insert);
        QVERIFY(!m_sink->shown.empty());
        // Cancelling drops the unsaved row, so the count returns to its earlier value.
        z->cancel();
        QCOMPARE(z->recordCount(), before);
    }

    void writeThroughStoresOnlyChangedColumns()
    {
        Dataset *z = m_datos->ZFPago;
        QVERIFY(z->append());
        // Quotes and accented letters must reach the database unchanged, as the read-back below
        // checks.
        z->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Pagaré 'a 60' días"));
        z->field(QStringLiteral("DIAS")).setText(QStringLiteral("60"));
        QVERIFY(z->post());
        // No id was typed; post filled it in.
        const int id = z->field(QStringLiteral("ID")).asInteger();
        QVERIFY(id > 0);
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM FPAGO WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("Pagaré 'a 60' días"));
        // Another workstation changes DIAS: our edit of the description is refused rather than
        // stored over a row we did not see; read again, it stores without putting back 60.
        db().exec(QStringLiteral("UPDATE FPAGO SET DIAS = 90 WHERE ID = ?"), {id});
        // Brings the row changed behind the dataset's back to the cursor.
        QVERIFY(z->locate(QStringLiteral("ID"), id));
        QVERIFY(z->edit());
        z->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Pagaré"));
        // One scripted answer for the conflict question post is expected to ask.
        m_sink->confirmAnswers = {true}; // read it again
        // The first post is refused and the stored description stays as it was, while the local
        // DIAS now reads 90, showing the row was read again.
        QVERIFY(!z->post());
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM FPAGO WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("Pagaré 'a 60' días"));
        QCOMPARE(z->field(QStringLiteral("DIAS")).asInteger(), 90);
        // The second edit starts from the fresh copy and is stored.
        QVERIFY(z->edit());
        z->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Pagaré"));
        QVERIFY(z->post());
        // DIAS stays 90 because only the changed DESCRIPCION column is written, so the 60 the
        // dataset once held is never sent back.
        QCOMPARE(one(QStringLiteral("SELECT DIAS FROM FPAGO WHERE ID = ?"), {id}).toInt(), 90);
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM FPAGO WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("Pagaré"));
    }

    void silentAbortKeepsRecordInInsert()
    {
        Dataset *z = m_datos->ZSector;
        QVERIFY(z->append());
        QVERIFY(!z->post()); // empty description: the rule's message, then a silent refusal
        QCOMPARE(z->state(), DsState::Insert);
        // The shown message is two translated texts joined with nothing between them.
        QCOMPARE(m_sink->last(),
                 buscaTraduccion(QStringLiteral("51")) + buscaTraduccion(QStringLiteral("273")));
        z->field(QStringLiteral("DESCRIPCION")).setText(QStringLiteral("Fisioterapia"));
        // Once the description is filled the same rule lets the post through and the record
        // returns to Browse.
        QVERIFY(z->post());
        QCOMPARE(z->state(), DsState::Browse);
    }

    void databaseErrorsReachTheHandler_data()
    {
        // Each row names how to provoke the failure, the translated headline expected and the code
        // the detail must start with; an empty code skips the detail check.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("code");
        QTest::newRow("duplicate key") << "dup" << buscaTraduccion(QStringLiteral("97")) << "9729";
        QTest::newRow("text too long") << "long" << buscaTraduccion(QStringLiteral("96")) << "";
        QTest::newRow("deleted by another user")
            << "gone" << buscaTraduccion(QStringLiteral("98")) << "10259";
    }
    void databaseErrorsReachTheHandler()
    {
        QFETCH(QString, what);
        QFETCH(QString, headline);
        QFETCH(QString, code);
        Dataset *z = m_datos->ZCuentas;
        // A valid row is stored first so there is an id to duplicate, a row to edit, or a row to
        // delete.
        QVERIFY(z->append());
        z->field(QStringLiteral("CUENTA")).setValue(QStringLiteral("2100-0418-45-0200051332"));
        QVERIFY(z->post());
        const int id = z->field(QStringLiteral("ID")).asInteger();
        // Cleared so shown.back() below can only come from the failing post.
        m_sink->clear();
        QString typed;
        if (what == QLatin1String("dup")) {
            QVERIFY(z->append());
            z->field(QStringLiteral("ID")).setValue(id); // the rule only fills an empty id... force the clash
            // Clears the dataset's beforePost hook so the row goes to the database with the forced
            // id.
            z->beforePost = nullptr;
            typed = QStringLiteral("1111-1111-11-1111111111");
            z->field(QStringLiteral("CUENTA")).setValue(typed);
        } else if (what == QLatin1String("long")) {
            QVERIFY(z->edit());
            // 200 digits, meant to exceed the CUENTA column.
            typed = QString(200, QLatin1Char('9'));
            z->field(QStringLiteral("CUENTA")).setValue(typed);
        } else {
            // The row is deleted outside the dataset, so the edit's update finds nothing to
            // change.
            db().exec(QStringLiteral("DELETE FROM CUENTAS WHERE ID = ?"), {id});
            QVERIFY(z->edit());
            typed = QStringLiteral("2222-2222-22-2222222222");
            z->field(QStringLiteral("CUENTA")).setValue(typed);
        }
        // In all three cases post fails but the record stays in edit with the typed value, and the
        // last message is an error whose detail, when checked, starts with the code followed by
        // '\r'.
        QVERIFY(!z->post());
        QVERIFY(z->isEditing());
        QCOMPARE(z->field(QStringLiteral("CUENTA")).asString(), typed); // the user's values stay
        QCOMPARE(m_sink->shown.back().kind, QStringLiteral("error"));
        QCOMPARE(m_sink->shown.back().text, headline);
        if (!code.isEmpty())
            QVERIFY2(m_sink->shown.back().detail.startsWith(code + QLatin1Char('\r')),
                     qPrintable(m_sink->shown.back().detail));
        z->cancel();
    }

    void cachedUpdatesApplyTogetherOrNotAtAll()
    {
        // Two cached datasets on real tables; the second holds a duplicate key, so nothing of the
        // first may reach the database either.
        Dataset a(&db(), QStringLiteral("A"));
        Dataset b(&db(), QStringLiteral("B"));
        // ID = -1 opens FAMILIA with no rows, so only the appended row can be pending.
        a.setSql(QStringLiteral("SELECT * FROM FAMILIA WHERE ID = -1"));
        b.setSql(QStringLiteral("SELECT * FROM SECTOR"));
        // With cached updates, post keeps changes in memory until grabaDatosCache applies them.
        a.setCachedUpdates(true);
        b.setCachedUpdates(true);
        a.open();
        b.open();
        QVERIFY(!b.isEmpty());
        // The first existing SECTOR id, reused below to force a duplicate key.
        const int existing = b.field(QStringLiteral("ID")).asInteger();
        QVERIFY(a.append());
        a.field(QStringLiteral("ID")).setValue(900001);
        a.field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Nueva familia"));
        QVERIFY(a.post());
        QVERIFY(b.append());
        b.field(QStringLiteral("ID")).setValue(existing);
        b.field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Duplicado"));
        QVERIFY(b.post());
        QVERIFY(a.hasPendingChanges());
        // Applying both together fails: the first line of the shown message is translation "32",
        // the FAMILIA row is absent from the table and its pending change is kept.
        QVERIFY(!grabaDatosCache({&a, &b}));
        QCOMPARE(m_sink->shown.back().text.section(QLatin1Char('\n'), 0, 0),
                 buscaTraduccion(QStringLiteral("32")));
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM FAMILIA WHERE ID = 900001")).toInt(), 0);
        QVERIFY(a.hasPendingChanges()); // still there to correct or discard

        // Correct the clash and apply again: both land.
        QVERIFY(b.locate(QStringLiteral("DESCRIPCION"), QStringLiteral("Duplicado")));
        b.field(QStringLiteral("ID")).setValue(900002);
        QVERIFY(b.post());
        QVERIFY(grabaDatosCache({&a, &b}));
        QVERIFY(!a.hasPendingChanges() && !b.hasPendingChanges());
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM FAMILIA WHERE ID = 900001")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = 900002")).toString(),
                 QStringLiteral("Duplicado"));

        // Discarding restores edited and deleted rows and drops new ones.
        const int rows = b.recordCount();
        QVERIFY(b.locate(QStringLiteral("ID"), 900002));
        b.field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Cambiado"));
        QVERIFY(b.post());
        QVERIFY(b.first());
        QVERIFY(b.remove());
        QVERIFY(b.append());
        b.field(QStringLiteral("ID")).setValue(900003);
        QVERIFY(b.post());
        // Undoes all three in memory: the count returns to rows, 900002 shows its stored
        // description again and 900003 is gone.
        cancelaDatosCache({&b});
        QCOMPARE(b.recordCount(), rows);
        QVERIFY(b.locate(QStringLiteral("ID"), 900002));
        QCOMPARE(b.field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Duplicado"));
        QVERIFY(!b.locate(QStringLiteral("ID"), 900003));
    }

    // The write hook runs inside the transaction that writes the row, on that row, for a
    // write-through store and for every pending row of a cached one (even one a filter hides);
    // what it sets is written, and a failed write leaves nothing of it stored.
    void beforeWriteRunsInsideTheStore()
    {
        Dataset ds(&db(), QStringLiteral("F"));
        // Limits the dataset to the ids this test writes.
        ds.setSql(QStringLiteral("SELECT * FROM FAMILIA WHERE ID >= 900100"));
        QStringList vistos;
        // The hook checks it runs inside a transaction, records each id it sees in order and sets
        // a description, which the queries below find in the table.
        ds.beforeWrite = [&](Dataset &d) {
            QVERIFY(d.database()->inTransaction());
            vistos << d.field(QStringLiteral("ID")).asString();
            d.field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("escrita ") + vistos.last());
        };
        // Opened without cached updates, so the first post writes straight through and runs the
        // hook once.
        ds.open();
        QVERIFY(ds.append());
        ds.field(QStringLiteral("ID")).setValue(900100);
        QVERIFY(ds.post());
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM FAMILIA WHERE ID = 900100")).toString(),
                 QStringLiteral("escrita 900100"));

        // From here posts stay pending until grabaDatosCache.
        ds.setCachedUpdates(true);
        for (int id : {900101, 900102}) {
            QVERIFY(ds.append());
            ds.field(QStringLiteral("ID")).setValue(id);
            QVERIFY(ds.post());
        }
        // The filter hides 900101, yet vistos still lists it first, so the cached apply runs the
        // hook for hidden pending rows too.
        ds.setFilter([](const Dataset &d, int row) { return d.valueAt(row, 0).toInt() != 900101; });
        vistos.clear();
        QVERIFY(grabaDatosCache({&ds}));
        QCOMPARE(vistos, (QStringList{QStringLiteral("900101"), QStringLiteral("900102")}));
        // Three rows: 900100 from the write-through post plus the two cached ones, each with the
        // description the hook set.
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM FAMILIA WHERE DESCRIPCION STARTING 'escrita 9001'"))
                     .toInt(),
                 3);
        ds.clearFilter();

        // A duplicate key: the hook ran, the row is refused, nothing of it is stored.
        QVERIFY(ds.append());
        ds.field(QStringLiteral("ID")).setValue(900100);
        QVERIFY(ds.post());
        // The duplicate 900100 is refused and stays pending.
        QVERIFY(!grabaDatosCache({&ds}));
        QVERIFY(ds.hasPendingChanges());
        // The stored description is still the first one, so nothing the hook set on the refused
        // row was written.
        QCOMPARE(one(QStringLiteral("SELECT DESCRIPCION FROM FAMILIA WHERE ID = 900100")).toString(),
                 QStringLiteral("escrita 900100"));
        // Discards the refused row so the dataset holds no pending changes.
        cancelaDatosCache({&ds});
    }

    void navigationSortFilterBookmarks()
    {
        Dataset z(&db(), QStringLiteral("Z"));
        // :PAIS is a named parameter bound by setParam before open.
        z.setSql(QStringLiteral("SELECT * FROM PROVINCIAS WHERE PAIS = :PAIS"));
        z.setParam(QStringLiteral("PAIS"), QStringLiteral("724"));
        z.open();
        // This database has 52 rows with that value.
        QCOMPARE(z.recordCount(), 52);
        // false sorts in descending order: first shows 52 and last shows 1.
        z.sortBy({QStringLiteral("ID")}, false);
        z.first();
        QCOMPARE(z.field(QStringLiteral("ID")).asInteger(), 52);
        QVERIFY(z.locate(QStringLiteral("ID"), 28));
        // The bookmark for row 28 stays valid after moving to the end and past it.
        const quint64 mark = z.bookmark();
        z.last();
        QCOMPARE(z.field(QStringLiteral("ID")).asInteger(), 1);
        // next on the last row returns false and leaves eof set.
        QVERIFY(!z.next());
        QVERIFY(z.eof());
        QVERIFY(z.gotoBookmark(mark));
        QCOMPARE(z.field(QStringLiteral("ID")).asInteger(), 28);
        const int idx = z.fieldIndex(QStringLiteral("ID"));
        // The filter captures the column index; with ids 1 to 52 only 51 and 52 pass, so the count
        // is 2 until clearFilter restores 52.
        z.setFilter([idx](const Dataset &d, int row) { return d.valueAt(row, idx).toInt() > 50; });
        QCOMPARE(z.recordCount(), 2);
        z.clearFilter();
        QCOMPARE(z.recordCount(), 52);
    }

    void fetchDecodesEveryColumnType()
    {
        // One column of each type the fetch must decode.
        db().exec(QStringLiteral(
            "CREATE TABLE T_TIPOS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, "
            "N NUMERIC(15,3), D DOUBLE PRECISION, F DATE, TS TIMESTAMP, H TIME, "
            "V VARCHAR(20), C CHAR(3), TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, L BOOLEAN)"));
        // Built with an explicit length so the leading zero byte and the high bytes are all kept.
        const QByteArray bin("\x00\x01\xff\xfe", 4);
        // Over 20000 characters with non-ASCII ones at the very end, so truncation or a wrong
        // encoding shows up in the comparison.
        const QString longText = QString(20000, QLatin1Char('x')) + QStringLiteral("ñ€");
        db().exec(QStringLiteral("INSERT INTO T_TIPOS VALUES (1, -7, 9000000000, 1234.567, 0.1, ?, ?, ?, ?, "
                                 "'ab', ?, ?, TRUE)"),
                  {QDate(2026, 2, 28), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)), QTime(9, 30),
                   QStringLiteral("Peña 'x'"), longText, bin});
        // Row 2 sets only ID, so every other column in it is null.
        db().exec(QStringLiteral("INSERT INTO T_TIPOS (ID) VALUES (2)"));
        // The same rows through the packed fetch and, inside a transaction, through the driver.
        for (bool inTx : {false, true}) {
            Dataset z(&db(), QStringLiteral("T"));
            // Two parameters select both rows; ORDER BY ID makes row 1 come first.
            z.setSql(QStringLiteral("SELECT * FROM T_TIPOS WHERE V = :V OR ID = :ID ORDER BY ID"));
            z.setParam(QStringLiteral("V"), QStringLiteral("Peña 'x'"));
            z.setParam(QStringLiteral("ID"), 2);
            if (inTx) db().begin();
            z.open();
            QCOMPARE(z.recordCount(), 2);
            QCOMPARE(z.field(QStringLiteral("S")).asInteger(), -7);
            QCOMPARE(z.field(QStringLiteral("B")).asLongLong(), 9000000000LL);
            QCOMPARE(z.field(QStringLiteral("N")).asFloat(), 1234.567);
            QCOMPARE(z.field(QStringLiteral("D")).asFloat(), 0.1);
            QCOMPARE(z.field(QStringLiteral("F")).asDate(), QDate(2026, 2, 28));
            QCOMPARE(z.field(QStringLiteral("TS")).asDateTime(),
                     QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)));
            QCOMPARE(z.field(QStringLiteral("V")).asString(), QStringLiteral("Peña 'x'"));
            // CHAR(3) pads 'ab' with a space, hence the trim.
            QCOMPARE(z.field(QStringLiteral("C")).asString().trimmed(), QStringLiteral("ab"));
            QCOMPARE(z.field(QStringLiteral("TB")).asString(), longText);
            QCOMPARE(z.field(QStringLiteral("BB")).asBytes(), bin);
            QVERIFY(z.field(QStringLiteral("L")).value().toBool());
            // The definition carries the declared VARCHAR length.
            QCOMPARE(z.fieldDef(z.fieldIndex(QStringLiteral("V"))).size, 20);
            z.next();
            // On row 2 every column, H included, must read as null.
            for (const char *c : {"S", "B", "N", "D", "F", "TS", "H", "V", "C", "TB", "BB", "L"})
                QVERIFY2(z.field(QLatin1String(c)).isNull(), c);
            if (inTx) db().commit();
        }
        // A fetched row edited and stored keeps its untouched values.
        Dataset w(&db(), QStringLiteral("W"));
        w.setSql(QStringLiteral("SELECT * FROM T_TIPOS WHERE ID = 1"));
        w.open();
        QVERIFY(w.edit());
        // Only V changes; the queries below check that the blob and numeric columns come back as
        // they were inserted.
        w.field(QStringLiteral("V")).setText(QStringLiteral("otro"));
        QVERIFY(w.post());
        // The blob is compared with the UTF-8 bytes of the long text.
        QCOMPARE(one(QStringLiteral("SELECT TB FROM T_TIPOS WHERE ID = 1")).toByteArray(), longText.toUtf8());
        QCOMPARE(one(QStringLiteral("SELECT N FROM T_TIPOS WHERE ID = 1")).toDouble(), 1234.567);
    }

    void blocksWithAndWithoutOutput()
    {
        // A block with no output runs as a plain statement, while one with RETURNS and SUSPEND
        // gives its value through scalar().
        db().exec(QStringLiteral(
            "EXECUTE BLOCK AS BEGIN INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (777001, 'x'); END"));
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE ID = 777001")).toInt(), 1);
        QCOMPARE(
            one(QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 5; SUSPEND; END")).toInt(), 5);
    }

    void conversionErrorsOnTypedText()
    {
        Dataset *z = m_datos->ZFPago;
        QVERIFY(z->append());
        // Text that is not a number throws ConversionError from setText itself, before any post.
        QVERIFY_THROWS_EXCEPTION(ConversionError,
                                 z->field(QStringLiteral("DIAS")).setText(QStringLiteral("treinta")));
        z->cancel();
    }

    void accessLogNeverFails()
    {
        grabaLOPD(0, QStringLiteral("Inicio"), QStringLiteral("Quelmar"), QStringLiteral("x"));
        // Exactly one row after one call, so LOPD started empty here.
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM LOPD")).toInt(), 1);
        // Too long for the column: cut, never an error in front of the user.
        grabaLOPD(0, QString(40, QLatin1Char('x')), QString(), QString());
        // No message reaches the sink even for the oversized value.
        QVERIFY(m_sink->shown.empty());
    }

    void placementStorePerUser()
    {
        m_datos->grabaSeccion(QStringLiteral("TFClientes"),
                              {{QStringLiteral("Width"), QStringLiteral("800")}});
        // The second save of the same section replaces the first: one FORMS row, and reading it
        // gives 900.
        m_datos->grabaSeccion(QStringLiteral("TFClientes"),
                              {{QStringLiteral("Width"), QStringLiteral("900")}});
        const auto s = m_datos->leeSeccion(QStringLiteral("TFClientes"));
        QCOMPARE(s.value(QStringLiteral("Width")), QStringLiteral("900"));
        QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM FORMS WHERE SECCION = 'TFClientes'")).toInt(), 1);
    }

    void categoriesIgnoreRowsOutsideRange()
    {
        // Category 0 gets color 255 and a row with id 10 is added; after the reload slot 0 must
        // show the new color and slot 9 must not take the id-10 row's name.
        db().exec(QStringLiteral("UPDATE CATEGORIAS SET COLOR = 255 WHERE ID = 0"));
        db().exec(QStringLiteral("INSERT INTO CATEGORIAS (ID, DESCRIPCION, COLOR) VALUES (10, 'Diez', 1)"));
        m_datos->ZCat->close();
        m_datos->cargaCategorias();
        QCOMPARE(m_datos->categoriaColor[0], 255);
        QVERIFY(m_datos->categoriaNombre[9] != QLatin1String("Diez"));
    }

    void damagedTextTableLeavesKeysAndOpens_data()
    {
        QTest::addColumn<QByteArray>("content");
        // "missing" writes no file; "damaged" writes XML cut off in the middle of an element.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("damaged") << QByteArray("<textos><texto recurso=\"31\">Borrar<");
    }
    void damagedTextTableLeavesKeysAndOpens()
    {
        QFETCH(QByteArray, content);
        const QString file = m_fx.dir.filePath(QStringLiteral("textos_rotos.xml"));
        // Removes any file left by the previous data row.
        QFile::remove(file);
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Points the company at that file, then closes the fixture's module so a second TDatos can
        // open the same embedded file.
        db().exec(QStringLiteral("UPDATE EMPRESA SET RECURSO = 'textos_rotos.xml'"));
        m_fx.cierra();
        TDatos datos(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.database = m_fx.path;
        cfg.textFolder = m_fx.dir.path();
        datos.abrir(cfg);
        // Opening still succeeds: an error text is reported, key "31" falls back to the key itself
        // and the core datasets are open.
        QVERIFY(!datos.textTableError().isEmpty());
        QCOMPARE(buscaTraduccion(QStringLiteral("31")), QStringLiteral("31"));
        QVERIFY(datos.ZEmp->isOpen() && datos.ZFPago->isOpen());
    }

    void missingDatabaseNamesThePath()
    {
        TDatos other(instalaReglasSubsistemas);
        ConexionConfig cfg;
        // A file inside a folder that does not exist; abrir must throw DbError whose message
        // contains the file name.
        cfg.database = m_fx.dir.filePath(QStringLiteral("nowhere/none.fdb"));
        try {
            other.abrir(cfg);
            QFAIL("opened a missing database");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("none.fdb")), qPrintable(e.message()));
        }
    }
};

// Builds main with a non-GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
