// Keys the database keeps, seen from two workstations on a Firebird server on loopback: a
// number the other workstation stored first is refused with the field's own message, and a
// grid layout opened for the first time on both ends up stored once.
#include "core/subsistemas.h"
#include "data/claves.h"
#include "data/dbcreate.h"
#include "data/libengine.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "purchasing/lib01_compras.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <functional>

namespace {

QString t(const char *id)
{
    return buscaTraduccion(QLatin1String(id));
}

} // namespace

class TestClaves : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    std::unique_ptr<ScriptedSink> m_sink;
    std::unique_ptr<TDatos> m_datos;  ///< workstation 1: the program
    std::unique_ptr<Database> m_otro; ///< workstation 2

    QVariant una(const QString &sql, const QVariantList &p = {}) { return m_otro->scalar(sql, p); }
    /// The last thing workstation 1 showed.
    QString mostrado() const { return m_sink->shown.empty() ? QString() : m_sink->shown.back().text; }

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qclaves"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        m_sink = std::make_unique<ScriptedSink>();
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        m_datos->abrir(configServidor(m_loc));
        QVERIFY2(m_datos->textTableError().isEmpty(), qPrintable(m_datos->textTableError()));
        m_otro = std::make_unique<Database>(QStringLiteral("puesto2"));
        m_otro->open(m_loc);
    }
    void cleanupTestCase()
    {
        m_otro.reset();
        m_datos.reset();
        m_sink.reset();
        QFile::remove(m_loc.path);
    }
    void init() { m_sink->clear(); }

    void historiaTomadaPorOtroPuesto()
    {
        // Workstation 2 stores patients with the next history numbers the counter will give:
        // workstation 1's new patient passes the rule (nothing typed) and meets the key.
        const int h = una(QStringLiteral("SELECT COALESCE(HISTORIA, 0) FROM EMPRESA")).toInt();
        for (int i = 1; i <= 2; ++i)
            m_otro->exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, APE, HISTORIA, SEGURO, ACTIVO) "
                                        "VALUES (?, 'Otro puesto', 'Otro puesto', ?, 0, 1)"),
                         {m_otro->newId(QStringLiteral("CONTADOR")), padCeros(QString::number(h + i), 7)});
        Dataset *z = m_datos->ZCli;
        z->reopen(QStringLiteral("SELECT * FROM CLIENTES WHERE ID = -1"));
        z->append();
        z->field(QStringLiteral("SEGURO")).setValue(0);
        z->field(QStringLiteral("APE")).setValue(QStringLiteral("Puesto uno"));
        QVERIFY(!z->post());
        QCOMPARE(mostrado(), t("2000") + t("296"));
        QVERIFY(!mostrado().contains(QLatin1String("violation")));
        z->cancel();
        QCOMPARE(una(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = 'Puesto uno'")).toInt(), 0);
    }

    void numeroDeFacturaTomadoPorOtroPuesto()
    {
        // The next number of series A is already stored by workstation 2.
        const int a = una(QStringLiteral("SELECT COALESCE(FACTURA_A, 0) FROM EMPRESA")).toInt();
        m_otro->exec(
            QStringLiteral(
                "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU) VALUES (?, 'FV', 'A', ?, ?)"),
            {m_otro->newId(QStringLiteral("VENTAS")), a + 1, formaNumDocu(QStringLiteral("A"), a + 1)});
        nuevaFac();
        Dataset *cab = m_datos->ZCab;
        QVERIFY(cab->post());
        QVERIFY(!grabaDatosCache({cab, m_datos->ZLin}));
        QCOMPARE(mostrado(),
                 t("32") + QLatin1Char('\n') + t("5451").arg(formaNumDocu(QStringLiteral("A"), a + 1)));
        cancelaDatosCache({cab, m_datos->ZLin});
        QCOMPARE(una(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE SERIE = 'A' AND NUMERO = ?"), {a + 1})
                     .toInt(),
                 1);
    }

    void cambioDeSerieNoDuplicaElNumero()
    {
        // An invoice of series B takes its number, then is moved to series A, where another
        // workstation already stored that number: it draws from A's counter instead, so
        // A-00501 never exists twice.
        // Numbering alone: with invoice records kept, an issued invoice no longer changes series.
        m_otro->exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_B = 500, FACTURA_A = 700, VF_MODO = 0"));
        nuevaFac();
        Dataset *cab = m_datos->ZCab;
        cab->field(QStringLiteral("SERIE")).setValue(QStringLiteral("B"));
        QVERIFY(cab->post());
        QVERIFY(grabaDatosCache({cab, m_datos->ZLin}));
        const int n = cab->field(QStringLiteral("NUMERO")).asInteger();
        QCOMPARE(n, 501);
        const int id = cab->field(QStringLiteral("ID")).asInteger();
        m_otro->exec(QStringLiteral(
                         "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU) VALUES (?, 'FV', 'A', ?, ?)"),
                     {m_otro->newId(QStringLiteral("VENTAS")), n, formaNumDocu(QStringLiteral("A"), n)});
        QVERIFY(cab->edit());
        cab->field(QStringLiteral("SERIE")).setValue(QStringLiteral("A"));
        QVERIFY(cab->post());
        QVERIFY(grabaDatosCache({cab, m_datos->ZLin}));
        QCOMPARE(dbText(una(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id})),
                 formaNumDocu(QStringLiteral("A"), 701));
        QCOMPARE(
            una(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE SERIE = 'A' AND NUMERO = ?"), {n}).toInt(),
            1);
    }

    void codigoDeProductoTomadoPorOtroPuesto()
    {
        m_otro->exec(QStringLiteral(
            "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('DOBLE-1', 'Otro puesto')"));
        nuevoProducto();
        Dataset *z = m_datos->ZArt;
        z->field(QStringLiteral("ARTICULO")).setValue(QStringLiteral("DOBLE-1"));
        z->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Puesto uno"));
        QVERIFY(!z->post());
        QCOMPARE(mostrado(), t("294") + t("296"));
        z->cancel();
        QCOMPARE(dbText(una(QStringLiteral("SELECT DESCRIPCION FROM ARTICULOS WHERE ARTICULO = 'DOBLE-1'"))),
                 QStringLiteral("Otro puesto"));
    }

    void mensajesDeClaves_data()
    {
        // Engine texts as the driver hands them over, and a key the program has no words for.
        QTest::addColumn<QString>("motor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("documento")
            << "attempt to store duplicate value (visible to active transactions) in unique "
               "index \"UQ_VENTAS_NUMERO\"\nProblematic key value is (<expression> = 'FV R 123456')"
            << t("5451").arg(QStringLiteral("R-123456"));
        QTest::newRow("documento sin valor")
            << "attempt to store duplicate value in unique index \"UQ_VENTAS_NUMERO\"" << t("5450");
        QTest::newRow("historia")
            << "violation of PRIMARY or UNIQUE KEY constraint \"UQ_CLIENTES_HISTORIA\" on table "
               "\"CLIENTES\"\nProblematic key value is (\"HISTORIA\" = '0000007')"
            << t("2000") + t("296");
        QTest::newRow("otra clave")
            << "violation of PRIMARY or UNIQUE KEY constraint \"PK_FPAGO\" on table \"FPAGO\"" << t("97");
    }
    void mensajesDeClaves()
    {
        QFETCH(QString, motor);
        QFETCH(QString, esperado);
        QCOMPARE(mensajeClaveDuplicada(DbError(-803, motor)), esperado);
    }

    void valoresDeLaClave()
    {
        QCOMPARE(valoresDeClave(
                     QStringLiteral("Problematic key value is (\"A\" = 'it''s', \"B\" = 5, \"C\" = NULL)")),
                 (QStringList{QStringLiteral("it's"), QStringLiteral("5"), QStringLiteral("NULL")}));
        QVERIFY(valoresDeClave(QStringLiteral("violation of FOREIGN KEY constraint \"FK\"")).isEmpty());
    }

    void disposicionCreadaALaVezEnDosPuestos()
    {
        // Workstation 2 is half-way through storing the user's default layout of a grid when
        // workstation 1 opens the same grid for the first time: workstation 1 waits for it,
        // meets the key, and takes workstation 2's rows.
        const Database::Result g =
            m_otro->exec(QStringLiteral("SELECT FIRST 1 G.FORMULARIO, G.GRID, G.IDTABLA FROM GRIDS G WHERE "
                                        "(SELECT COUNT(*) FROM CAMPOS C "
                                        "WHERE C.IDTABLA = G.IDTABLA AND C.VISIBLE = 1) > 3 ORDER BY G.ID"));
        QVERIFY(!g.rows.isEmpty());
        const QString form = dbText(g.rows[0][0]), grid = dbText(g.rows[0][1]);
        const int tabla = g.rows[0][2].toInt();
        const int usuario = m_datos->usuarioActual();
        const int visibles =
            una(QStringLiteral("SELECT COUNT(*) FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA = ?"), {tabla})
                .toInt();
        auto filas = [&] {
            return una(QStringLiteral("SELECT COUNT(*) FROM USR_COLUMNS U JOIN CAMPOS C ON C.ID = U.ID "
                                      "WHERE U.USUARIO = ? AND C.IDTABLA = ?"),
                       {usuario, tabla})
                .toInt();
        };
        QCOMPARE(filas(), 0);

        QSemaphore guardadas;
        bool suyas = false;
        QString fallo;
        QThread *puesto2 = QThread::create([&] {
            Database db(QStringLiteral("puesto2-rejilla"));
            try {
                db.open(m_loc);
                db.begin(); // holds the rows uncommitted while workstation 1 starts
                suyas = creaColumnasIniciales(db, tabla, usuario);
                guardadas.release();
                QThread::msleep(1500);
                db.commit();
            } catch (const std::exception &e) {
                fallo = QString::fromUtf8(e.what());
                guardadas.release();
            }
        });
        puesto2->start();
        QVERIFY(guardadas.tryAcquire(1, 60000));
        QElapsedTimer espera;
        espera.start();
        const bool mias = creaColumnasIniciales(m_datos->db(), tabla, usuario);
        const qint64 esperado = espera.elapsed();
        QVERIFY(puesto2->wait(60000));
        delete puesto2;
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY(suyas);
        QVERIFY(!mias);
        // Workstation 1 really met workstation 2's uncommitted rows (it waited for them).
        QVERIFY2(esperado >= 700, qPrintable(QString::number(esperado)));
        QCOMPARE(filas(), visibles);
        QVERIFY(buscaGrid(form, grid));
        QCOMPARE(m_datos->ZColGrid->recordCount(), visibles);
        QCOMPARE(filas(), visibles);
        QVERIFY(m_sink->shown.empty());
    }

    void disposicionesEnCarrera()
    {
        // Both workstations open every grid table for the first time, side by side: each
        // layout is stored exactly once and neither workstation sees an error.
        const Database::Result ts = m_otro->exec(QStringLiteral(
            "SELECT DISTINCT IDTABLA FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA IS NOT NULL ORDER BY 1"));
        QVector<int> tablas;
        for (const auto &r : ts.rows)
            tablas << r[0].toInt();
        QVERIFY(tablas.size() > 10);
        const int usuario = 9000 + QRandomGenerator::global()->bounded(1000);
        QSemaphore listos[2];
        QVector<int> creadas[2];
        QString fallo[2];
        auto puesto = [&](int k) {
            Database db(QStringLiteral("carrera%1").arg(k));
            try {
                db.open(m_loc);
                for (int tabla : tablas) {
                    // Meet the other workstation before each table, so both store it together.
                    listos[k].release();
                    listos[1 - k].acquire();
                    creadas[k] << (creaColumnasIniciales(db, tabla, usuario) ? 1 : 0);
                }
            } catch (const std::exception &e) {
                fallo[k] = QString::fromUtf8(e.what());
                listos[k].release(tablas.size());
            }
        };
        QVERIFY(enDosPuestos(puesto, 300000));
        QVERIFY2(fallo[0].isEmpty(), qPrintable(fallo[0]));
        QVERIFY2(fallo[1].isEmpty(), qPrintable(fallo[1]));
        for (int i = 0; i < tablas.size(); ++i)
            QCOMPARE(creadas[0][i] + creadas[1][i], 1);
        QCOMPARE(una(QStringLiteral("SELECT COUNT(*) FROM USR_COLUMNS WHERE USUARIO = ?"), {usuario}).toInt(),
                 una(QStringLiteral("SELECT COUNT(*) FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA IS NOT NULL"))
                     .toInt());
    }
};

QTEST_MAIN(TestClaves)
#include "test_claves.moc"
