// Schema versions: a database made by the first release (the base scripts alone, which are never
// edited) is brought up to date by quelmar-admin upgrade with its rows intact and ends with the
// same schema as a new database; rows that break a new key stop the upgrade before anything
// changes; a step that fails leaves the database at the version before it; and the program
// refuses to work on a database of another version, saying what to do.
#include "core/subsistemas.h"
#include "data/claves.h"
#include "data/dbcreate.h"
#include "data/esquema.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "shell/arranque.h"
#include "shell/config.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one admin run: exit code, -1 on crash or timeout, and both output streams as UTF-8.
struct Salida
{
    int codigo = -1;
    QString out, err;
};

// Runs ADMIN_EXE in the current directory and waits up to 300000 ms (five minutes). On timeout it
// kills the process and returns codigo -1 with err "timed out" and no output read.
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
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Creates the parent folders first, so paths such as sql/upgrade/002_bien.sql work in an empty
// temporary folder. Any existing file is truncated. A failed QVERIFY returns only from this
// helper.
void escribe(const QString &ruta, const QByteArray &texto)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
}

/// The schema objects that tell two databases apart: tables and views, columns, keys,
/// indexes (with their expressions), procedures.
QStringList esquemaDe(Database &db)
{
    QStringList out;
    // The user tables and views, and every column with its type code and length. Character length
    // is preferred, falling back to byte length. Constraints are included except NOT NULL ones,
    // along with user indexes with their unique flag and expression source, procedures and
    // functions. System objects are left out through RDB$SYSTEM_FLAG.
    const char *consultas[] = {
        "SELECT 'tabla ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
        "0",
        "SELECT 'columna ' || TRIM(F.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) || ' ' || "
        "S.RDB$FIELD_TYPE "
        "|| ' ' || COALESCE(S.RDB$CHARACTER_LENGTH, S.RDB$FIELD_LENGTH) FROM RDB$RELATION_FIELDS F "
        "JOIN RDB$FIELDS S ON S.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'restriccion ' || TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) || ' ' || "
        "TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE <> 'NOT NULL'",
        "SELECT 'indice ' || TRIM(RDB$INDEX_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || "
        "COALESCE(RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(500)), '') "
        "FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'procedimiento ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE "
        "COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'funcion ' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
        "= 0",
    };
    // simplified() collapses the whitespace inside each line, including in index expression
    // sources.
    for (const char *c : consultas)
        for (const auto &r : db.exec(QString::fromLatin1(c)).rows)
            out << dbText(r.value(0)).simplified();
    // Sorted, so two databases whose objects were created in a different order still compare
    // equal.
    out.sort();
    return out;
}

/// Every row of the tables an upgrade touches, as text, in key order.
QStringList datosDe(Database &db)
{
    // One line per row, with columns joined by '|'. NULL becomes "<null>" so it differs from an
    // empty string. Rows are not sorted here; their order comes from each query's ORDER BY.
    QStringList out;
    for (const char *c : {"SELECT ID, HISTORIA, NOMBRE FROM CLIENTES ORDER BY ID",
                          "SELECT ID, TIPO, SERIE, NUMERO, NUMDOCU, TOTAL FROM VENTAS ORDER BY ID",
                          "SELECT ARTICULO, DESCRIPCION FROM ARTICULOS ORDER BY ARTICULO",
                          "SELECT ID, FORMULARIO, GRID FROM GRIDS ORDER BY ID",
                          "SELECT ID, USUARIO, ANCHO FROM USR_COLUMNS ORDER BY ID, USUARIO"}) {
        for (const auto &r : db.exec(QString::fromLatin1(c)).rows) {
            QStringList v;
            for (const QVariant &x : r)
                v << (x.isNull() ? QStringLiteral("<null>") : dbText(x));
            out << v.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Exact name match in RDB$INDICES. Firebird names the index of a constraint after the constraint,
// so this also finds foreign keys such as FK_PRUEBA.
bool hayIndice(Database &db, const char *nombre)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"),
                     {QString::fromLatin1(nombre)})
               .toInt() > 0;
}

} // namespace

// initTestCase builds the first release's database once in m_plantillas. Each test works on its
// own copy from copiaV1, so the tests do not change one another's databases.
class TestEsquema : public QObject
{
    Q_OBJECT
    QTemporaryDir m_plantillas;
    QString m_v1; ///< a database as the first release made it

    /// A copy of the first release's database in dir.
    QString copiaV1(const QTemporaryDir &dir, const QString &nombre = QStringLiteral("v1.fdb"))
    {
        // Any existing file is removed first, because QFile::copy does not overwrite. A failed
        // copy aborts the whole run with qFatal. Owner read and write are set so the copy can be
        // opened for writing.
        const QString destino = dir.filePath(nombre);
        QDir().mkpath(QFileInfo(destino).path());
        QFile::remove(destino);
        if (!QFile::copy(m_v1, destino)) qFatal("cannot copy %s", qPrintable(m_v1));
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
        return destino;
    }

    // Adds one patient per entry, with IDs drawn from CONTADOR. An empty entry stores a NULL
    // history.
    static void pacientes(Database &db, const QStringList &historias)
    {
        for (const QString &h : historias)
            db.exec(QStringLiteral(
                        "INSERT INTO CLIENTES (ID, NOMBRE, HISTORIA, SEGURO, ACTIVO) VALUES (?, ?, ?, 0, 1)"),
                    {db.newId(QStringLiteral("CONTADOR")), QStringLiteral("Paciente ") + h,
                     h.isEmpty() ? QVariant() : QVariant(h)});
    }
    // Adds a sales document with a fixed TOTAL of 12.5. A null numero stores a document with no
    // number yet.
    static void documento(Database &db, const char *tipo, const char *serie, const QVariant &numero)
    {
        db.exec(
            QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, TOTAL) VALUES (?, ?, ?, ?, 12.5)"),
            {db.newId(QStringLiteral("VENTAS")), QString::fromLatin1(tipo), QString::fromLatin1(serie),
             numero});
    }

private slots:
    void initTestCase()
    {
        // The base scripts are the first release's schema; stopping before the first step is
        // exactly the database that release created.
        m_v1 = m_plantillas.filePath(QStringLiteral("v1.fdb"));
        // The database is made with SYSDBA and no password, then opened as a local file.
        createEmptyDatabase(DbLocation::parse(m_v1), QStringLiteral("SYSDBA"), QString());
        Database db(QStringLiteral("v1"));
        db.open(DbLocation::parse(m_v1));
        // The last argument stops the install scripts at version 1, so no upgrade step runs.
        runInstallScripts(db, installDir() + QStringLiteral("/sql"), 1);
        QCOMPARE(versionEsquema(db), 1);
        QCOMPARE(dbText(db.scalar(QStringLiteral("SELECT VERS FROM VERSION"))), QStringLiteral("1.0"));
        // v1 lacks the unique index on history that a later step adds; the upgrade tests rely on
        // that.
        QVERIFY(!hayIndice(db, "UQ_CLIENTES_HISTORIA"));
        db.close();
        // Loads the installed Spanish texts, so buscaTraduccion in later tests returns real
        // messages.
        TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml"));
    }

    void pasosDeLaInstalacion()
    {
        // The steps are read from the installation's upgrade folder, which carpetaPasos derives
        // from the sql folder.
        const QVector<PasoEsquema> pasos = pasosEsquema(carpetaPasos(installDir() + QStringLiteral("/sql")));
        QVERIFY(!pasos.isEmpty());
        // Numbers may leave gaps (steps are numbered where they were planned), never repeat.
        QCOMPARE(pasos.first().version, 2);
        for (int i = 1; i < pasos.size(); ++i)
            QVERIFY(pasos[i].version > pasos[i - 1].version);
        // The program knows the schema its installation builds.
        QCOMPARE(pasos.last().version, kVersionEsquema);
    }

    // Each set of file names must make pasosEsquema throw. 2_claves.sql lacks a three-digit
    // number. 001 is the base version, not a step. Two files both claim step 002.
    void pasosMalNombrados_data()
    {
        QTest::addColumn<QStringList>("ficheros");
        QTest::newRow("sin numero de tres cifras") << QStringList{QStringLiteral("2_claves.sql")};
        QTest::newRow("version de la base") << QStringList{QStringLiteral("001_base.sql")};
        QTest::newRow("dos pasos, un numero")
            << QStringList{QStringLiteral("002_a.sql"), QStringLiteral("002_b.sql")};
    }
    void pasosMalNombrados()
    {
        QFETCH(QStringList, ficheros);
        QTemporaryDir dir;
        for (const QString &f : ficheros)
            escribe(dir.filePath(f), "SELECT 1 FROM RDB$DATABASE;\n");
        QVERIFY_THROWS_EXCEPTION(DbError, pasosEsquema(dir.path()));
    }

    // The flow: fill a v1 copy and snapshot its rows, then run admin upgrade. The test then
    // compares the schema with a new database and checks that the rows are unchanged and the new
    // keys exist. It also checks the invoice verification text and that a duplicate is refused,
    // and runs upgrade again to see it report that nothing is left to do.
    void actualizaLaBaseDeLaVersionAnterior()
    {
        QTemporaryDir dir;
        const QString ruta = copiaV1(dir);
        QStringList antes;
        {
            Database db(QStringLiteral("antes"));
            db.open(DbLocation::parse(ruta));
            // Two distinct histories and two NULL ones. NULLs never clash under a unique key.
            pacientes(db, {QStringLiteral("0000001"), QStringLiteral("0000002"), QString(), QString()});
            // One number in two series and two kinds, and two documents with no number yet:
            // none of these clash under the new key.
            documento(db, "FV", "A", 1);
            documento(db, "FV", "B", 1);
            documento(db, "FV", "P", 7);
            documento(db, "PV", "P", 7);
            documento(db, "FV", "A", QVariant());
            documento(db, "FV", "A", QVariant());
            db.exec(
                QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('C1', 'Consulta')"));
            // Layout rows for user 1 with width 77 over table 1's fields, so datosDe can show the
            // upgrade keeps USR_COLUMNS as it was.
            db.exec(
                QStringLiteral("INSERT INTO USR_COLUMNS (ID, USUARIO, ANCHO) SELECT ID, 1, 77 FROM CAMPOS "
                               "WHERE IDTABLA = 1"));
            antes = datosDe(db);
        }
        // Upgrade given a plain file path, with no --user; the output must name both versions.
        const Salida s = admin({QStringLiteral("upgrade"), ruta});
        QVERIFY2(s.codigo == 0, qPrintable(s.out + s.err));
        QVERIFY2(s.out.contains(QStringLiteral("from schema version 1 to %1").arg(kVersionEsquema)),
                 qPrintable(s.out));

        QTemporaryDir nueva;
        // A new database built at the current version, whose schema is the target.
        const QString rutaNueva = makeTestDatabase(nueva);
        QStringList esquemaNuevo;
        {
            Database db(QStringLiteral("nueva"));
            db.open(DbLocation::parse(rutaNueva));
            esquemaNuevo = esquemaDe(db);
            QCOMPARE(versionEsquema(db), kVersionEsquema);
        }
        Database db(QStringLiteral("despues"));
        db.open(DbLocation::parse(ruta));
        QCOMPARE(versionEsquema(db), kVersionEsquema);
        QCOMPARE(datosDe(db), antes);
        // The upgraded database has the schema a new one gets, keys included.
        QCOMPARE(esquemaDe(db), esquemaNuevo);
        for (const char *k : {"UQ_CLIENTES_HISTORIA", "UQ_GRIDS_FORMULARIO_GRID", "UQ_VENTAS_NUMERO"})
            QVERIFY2(hayIndice(db, k), k);
        // The verification address of an invoice printed from the upgraded database is encoded.
        db.exec(QStringLiteral(
            "INSERT INTO REGISTROS (ID, CLASE, VENTA, EMISOR, NUMSERIE, FECHA_EXPEDICION, IMPORTE_TOTAL, "
            "FECHA_HORA_HUSO, HUELLA) SELECT 1, 'A', ID, 'B12345674', 'A/1 & 2+ñ', DATE '2027-01-05', 12.5, "
            "'2027-01-05T10:00:00+01:00', 'X' FROM VENTAS WHERE TIPO = 'FV' AND SERIE = 'A' AND NUMERO = 1"));
        // The number series 'A/1 & 2+ñ' is expected percent-encoded as UTF-8. So / becomes %2F, a
        // space %20, & %26, + %2B and ñ %C3%B1. The date is day-month-year, 05-01-2027, and the
        // total has two decimals, 12.50.
        QCOMPARE(
            dbText(db.scalar(
                QStringLiteral("SELECT FIRST 1 VF_QR FROM VFACTURAS WHERE SERIE = 'A' AND NUMERO = 1"))),
            QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=B12345674&"
                           "numserie=A%2F1%20%26%202%2B%C3%B1&fecha=05-01-2027&importe=12.50"));
        // ... and they hold.
        try {
            // A second FV A 1 must fail with KeyViolation. The message names the document A-00001,
            // formatted by formaNumDocu, and not the raw key.
            documento(db, "FV", "A", 1);
            QFAIL("a second A-00001 was stored");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbErrorKind::KeyViolation);
            QCOMPARE(mensajeClaveDuplicada(e),
                     buscaTraduccion(QStringLiteral("5451")).arg(QStringLiteral("A-00001")));
        }
        db.close();

        // Run on a database that is already current, upgrade exits 0 and says so.
        const Salida otra = admin({QStringLiteral("upgrade"), ruta});
        QVERIFY2(otra.codigo == 0, qPrintable(otra.out + otra.err));
        QVERIFY2(otra.out.contains(QStringLiteral("already")), qPrintable(otra.out));
    }

    // Two patients share history 0000007 and two documents share FV A 5; the NULL histories and
    // numbers are harmless. The upgrade must refuse with exit code 1, list exactly those two
    // clashes, and leave version 1 and the old indexes in place. After one row of each pair is
    // changed, the upgrade goes through.
    void filasDuplicadasDetienenLaActualizacion()
    {
        QTemporaryDir dir;
        const QString ruta = copiaV1(dir);
        {
            Database db(QStringLiteral("dup"));
            db.open(DbLocation::parse(ruta));
            pacientes(db, {QStringLiteral("0000007"), QStringLiteral("0000007"), QStringLiteral("0000008"),
                           QString(), QString()});
            documento(db, "FV", "A", 5);
            documento(db, "FV", "A", 5);
            documento(db, "FV", "A", QVariant());
            documento(db, "FV", "A", QVariant());
        }
        const Salida s = admin({QStringLiteral("upgrade"), ruta});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("was not changed")), qPrintable(s.err));
        // Each clash is listed as two spaces, the table, the key values, and the row count.
        QVERIFY2(s.err.contains(QStringLiteral("  CLIENTES 0000007: 2 rows\n")), qPrintable(s.err));
        QVERIFY2(s.err.contains(QStringLiteral("  VENTAS FV A 5: 2 rows\n")), qPrintable(s.err));
        // Exactly those two: empty histories and numbers not drawn yet clash with nothing.
        QCOMPARE(s.err.count(QStringLiteral(" rows\n")), 2);
        {
            Database db(QStringLiteral("sin cambios"));
            db.open(DbLocation::parse(ruta));
            QCOMPARE(versionEsquema(db), 1);
            // The old non-unique indexes are still there, so the duplicate check runs before
            // anything is dropped.
            QVERIFY(hayIndice(db, "IX_CLIENTES_HISTORIA"));
            QVERIFY(hayIndice(db, "IX_GRIDS_FORM_GRID"));
            for (const char *k : {"UQ_CLIENTES_HISTORIA", "UQ_GRIDS_FORMULARIO_GRID", "UQ_VENTAS_NUMERO"})
                QVERIFY2(!hayIndice(db, k), k);
            // The clinic fixes the rows the list named; then the upgrade goes through.
            db.exec(QStringLiteral(
                "UPDATE CLIENTES SET HISTORIA = '0000009' WHERE ID = (SELECT MAX(ID) FROM CLIENTES "
                "WHERE HISTORIA = '0000007')"));
            // NUMERO = 5 matches only the two duplicates; MAX(ID) moves the later one to 6, which
            // no other document uses.
            db.exec(QStringLiteral(
                "UPDATE VENTAS SET NUMERO = 6 WHERE ID = (SELECT MAX(ID) FROM VENTAS WHERE NUMERO = 5)"));
        }
        const Salida bien = admin({QStringLiteral("upgrade"), ruta});
        QVERIFY2(bien.codigo == 0, qPrintable(bien.out + bien.err));
    }

    void pasoQueFallaNoDejaNada_data()
    {
        QTest::addColumn<QByteArray>("paso");
        // Firebird checks a new foreign key when the transaction commits: the commit fails.
        QTest::newRow("al confirmar")
            << QByteArray("CREATE TABLE NUEVA_PRUEBA (X INTEGER);\n"
                          "DROP INDEX IX_CLIENTES_HISTORIA;\n"
                          "ALTER TABLE LIN_VEN ADD CONSTRAINT FK_PRUEBA FOREIGN KEY (ORIGEN) "
                          "REFERENCES VENTAS (ID);\n");
        // The third statement names a table that does not exist, so the step fails while running
        // rather than at commit.
        QTest::newRow("en una sentencia") << QByteArray("CREATE TABLE NUEVA_PRUEBA (X INTEGER);\n"
                                                        "DROP INDEX IX_CLIENTES_HISTORIA;\n"
                                                        "ALTER TABLE NO_EXISTE ADD Y INTEGER;\n");
    }
    void pasoQueFallaNoDejaNada()
    {
        // Step 002 goes through; step 003 fails half-way: the database stays at version 2 with
        // nothing of step 003 in it.
        QFETCH(QByteArray, paso);
        QTemporaryDir dir;
        const QString sql = dir.filePath(QStringLiteral("sql"));
        // Two upgrade steps in a private sql folder. The database starts at version 1, so 002 runs
        // first, then 003.
        escribe(sql + QStringLiteral("/upgrade/002_bien.sql"), "CREATE TABLE PASO_BUENO (X INTEGER);\n");
        escribe(sql + QStringLiteral("/upgrade/003_mal.sql"), paso);
        const QString ruta = copiaV1(dir);
        Database db(QStringLiteral("fallo"));
        db.open(DbLocation::parse(ruta));
        // An orphan sales line pointing at document 999999. It makes the new foreign key of the
        // "al confirmar" step fail, and is harmless for the other row.
        db.exec(QStringLiteral("INSERT INTO LIN_VEN (ID, ORIGEN) VALUES (1, 999999)")); // no such document
        try {
            // The upgrade is called in-process with the private folder, not through the admin
            // executable.
            actualizaEsquema(db, sql);
            QFAIL("the broken step went through");
        } catch (const DbError &e) {
            // The error names the step file that failed.
            QVERIFY2(e.message().contains(QStringLiteral("003_mal")), qPrintable(e.message()));
        }
        // No transaction is left open after the failure.
        QVERIFY(!db.inTransaction());
        // Version 2 means step 002 was committed on its own before 003 began.
        QCOMPARE(versionEsquema(db), 2);
        auto tabla = [&](const char *n) {
            return db
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                        {QString::fromLatin1(n)})
                .toInt();
        };
        QCOMPARE(tabla("PASO_BUENO"), 1);
        // Neither 003's new table nor its dropped index remain changed: the whole step was undone.
        QCOMPARE(tabla("NUEVA_PRUEBA"), 0);
        QVERIFY(hayIndice(db, "IX_CLIENTES_HISTORIA"));
        QVERIFY(!hayIndice(db, "FK_PRUEBA"));
    }

    // Version 1 expects text 5452, for an older database; one past kVersionEsquema expects 5453,
    // for a newer one.
    void elProgramaNoTrabajaConOtraVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("texto");
        QTest::newRow("anterior") << 1 << QStringLiteral("5452");
        QTest::newRow("posterior") << kVersionEsquema + 1 << QStringLiteral("5453");
    }
    void elProgramaNoTrabajaConOtraVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, texto);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        // The database goes where the start-up looks for it: Datos25.fdb inside the Data folder.
        // It is either the v1 copy or a new database.
        const QString ruta = version == 1 ? copiaV1(dir, QStringLiteral("Data/Datos25.fdb"))
                                          : makeTestDatabase(dir, QStringLiteral("Data/Datos25.fdb"));
        if (version != 1) {
            Database db(QStringLiteral("futura"));
            db.open(DbLocation::parse(ruta));
            // Only the VERSION row is changed, making a current database claim the future version.
            db.exec(QStringLiteral("UPDATE VERSION SET VERS = ?"), {QString::number(version)});
        }
        // The start-up as the program runs it, with the clinic's text table.
        Configuracion cfg;
        // The program folder is the installed texts folder, so the start-up loads the real text
        // table. No server is set, so the database is opened as a local file.
        cfg.carpetaPrograma = installDir() + QStringLiteral("/texts/");
        cfg.carpetaBaseDatos = dir.filePath(QStringLiteral("Data"));
        cfg.formatoMoneda = QStringLiteral("0.00");
        ScriptedSink sink;
        TDatos datos(instalaReglasSubsistemas);
        const QString motivo = conectaDatos(datos, cfg);
        QVERIFY(!datos.conectado());
        // The expected message fills its placeholders with the database path, the found version
        // and the expected version.
        const QString esperado = buscaTraduccion(texto).arg(ruta).arg(version).arg(kVersionEsquema);
        // Guards against comparing with the bare text number, in case translation lookup gave back
        // its key.
        QVERIFY(esperado != texto);
        QCOMPARE(motivo, esperado);
        // The start-up shows exactly one message, an error, with the same text it returns as the
        // reason.
        QCOMPARE(int(sink.shown.size()), 1);
        QCOMPARE(sink.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(sink.shown[0].text, esperado);
        // For an older database the message gives the admin command to run, with this database's
        // path.
        if (version == 1)
            QVERIFY2(motivo.contains(QStringLiteral("quelmar-admin upgrade ") + ruta), qPrintable(motivo));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed for the Q_OBJECT class defined in this
// file.
QTEST_MAIN(TestEsquema)
#include "test_esquema.moc"
