// The console's table grid with two workstations on one database (a Firebird server on
// loopback): a row the other one changed or holds is never overwritten from the console; the
// refusal is shown and what was typed stays in the row until the user re-reads it.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfedicionglobal.h"
#include "tecleo.h"
#include "testkit.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

class TestConsolaPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;
    std::unique_ptr<ScriptedSink> m_sink;
    std::unique_ptr<TDatos> m_datos;  ///< workstation 1: the console
    std::unique_ptr<Database> m_otro; ///< workstation 2

    QString enBase(int id)
    {
        return dbText(m_otro->scalar(QStringLiteral("SELECT DESCRIPCION FROM SECTOR WHERE ID = ?"), {id}));
    }

private slots:
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qcons"));
            Database db(QStringLiteral("setup"));
            db.open(m_loc);
            db.exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9020, 'Fisioterapia')"));
            db.exec(QStringLiteral("INSERT INTO SECTOR (ID, DESCRIPCION) VALUES (9021, 'Podología')"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase()
    {
        m_otro.reset();
        m_datos.reset();
        m_sink.reset();
        QFile::remove(m_loc.path);
    }
    void init()
    {
        m_sink = std::make_unique<ScriptedSink>();
        m_datos = std::make_unique<TDatos>(instalaReglasSubsistemas);
        m_datos->abrir(configServidor(m_loc));
        m_datos->db().setLockTimeout(2);
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml")));
        m_otro = std::make_unique<Database>(QStringLiteral("otro"));
        m_otro->open(m_loc);
        m_otro->setLockTimeout(2);
    }
    void cleanup()
    {
        m_otro.reset();
        m_datos.reset();
        m_sink.reset();
    }

    // The other workstation stored the row after the console read it: the console's store is
    // refused with the reason, the typed text stays, the other's text is kept. After a re-read
    // the same edit goes in, and the row shows what the database holds.
    void filaCambiadaPorOtro()
    {
        TFEdicionGlobal w;
        w.show();
        w.abreTabla(QStringLiteral("SECTOR"));
        QVERIFY(w.tabla()->locate(QStringLiteral("ID"), 9020));
        m_otro->exec(
            QStringLiteral("UPDATE SECTOR SET DESCRIPCION = 'Fisioterapia deportiva' WHERE ID = 9020"));

        QVERIFY(tecleo::escribe(w, QStringLiteral("DESCRIPCION"), QStringLiteral("Rehabilitación")));
        QCOMPARE(enBase(9020), QStringLiteral("Fisioterapia deportiva"));
        QVERIFY(w.MemoErrorTabla->isVisible());
        QVERIFY(!w.MemoErrorTabla->toPlainText().trimmed().isEmpty());
        QVERIFY(w.tabla()->isEditing());
        QCOMPARE(w.tabla()->field(QStringLiteral("DESCRIPCION")).asString(),
                 QStringLiteral("Rehabilitación"));
        QCOMPARE(tecleo::muestra(w, QStringLiteral("DESCRIPCION")), QStringLiteral("Rehabilitación"));
        QCoreApplication::processEvents();
        w.grab().save(QDir::current().filePath(QStringLiteral("consola_rechazo_es.png")));
        // Leaving the row is refused as long as the edit cannot be stored: a click on another
        // row leaves the grid on this one, nothing typed there reaches the other row.
        const int fila = w.tabla()->recNo();
        const int otra = fila == 0 ? 1 : 0;
        tecleo::pulsa(w, tecleo::celda(w, otra, QStringLiteral("DESCRIPCION")));
        QCOMPARE(w.tabla()->recNo(), fila);
        QCOMPARE(w.smDBGridUI->view()->currentIndex().row(), fila);
        QVERIFY(!w.escribeCelda(otra, QStringLiteral("DESCRIPCION"), QStringLiteral("x")));
        QCOMPARE(w.tabla()->recNo(), fila);
        QCOMPARE(enBase(9021), QStringLiteral("Podología"));
        QCOMPARE(tecleo::muestra(w, QStringLiteral("DESCRIPCION")), QStringLiteral("Rehabilitación"));

        w.btRefresh->click();
        QVERIFY(!w.tabla()->isEditing());
        QCOMPARE(w.tabla()->field(QStringLiteral("ID")).asInteger(), 9020);
        QCOMPARE(w.tabla()->field(QStringLiteral("DESCRIPCION")).asString(),
                 QStringLiteral("Fisioterapia deportiva"));
        QVERIFY(tecleo::escribe(w, QStringLiteral("DESCRIPCION"), QStringLiteral("Rehabilitación")));
        QCOMPARE(enBase(9020), QStringLiteral("Rehabilitación"));
        QVERIFY(!w.tabla()->isEditing());
        QVERIFY(!w.MemoErrorTabla->isVisible());
    }

    // The other workstation is storing the row (its transaction holds it): the console's store
    // waits, then gives up with the reason and keeps the edit; nothing of either is lost.
    void filaRetenidaPorOtro()
    {
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_en.xml")));
        TFEdicionGlobal w;
        w.show();
        w.abreTabla(QStringLiteral("SECTOR"));
        QVERIFY(w.tabla()->locate(QStringLiteral("ID"), 9021));
        {
            Transaccion t(*m_otro);
            m_otro->exec(
                QStringLiteral("UPDATE SECTOR SET DESCRIPCION = 'Podología infantil' WHERE ID = 9021"));
            QVERIFY(tecleo::escribe(w, QStringLiteral("DESCRIPCION"), QStringLiteral("Pies")));
            QVERIFY(w.tabla()->isEditing());
            QCOMPARE(w.tabla()->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Pies"));
            t.commit();
        }
        QCOMPARE(enBase(9021), QStringLiteral("Podología infantil"));
        QVERIFY(w.MemoErrorTabla->isVisible());
        QCoreApplication::processEvents();
        w.grab().save(QDir::current().filePath(QStringLiteral("consola_rechazo_en.png")));
    }

    // A store the database itself refuses (a key another row has) shows the database's message
    // and keeps the typed key; the row in the database is untouched.
    void claveRepetida()
    {
        TFEdicionGlobal w;
        w.show();
        w.abreTabla(QStringLiteral("SECTOR"));
        QVERIFY(w.tabla()->locate(QStringLiteral("ID"), 9020));
        QVERIFY(tecleo::escribe(w, QStringLiteral("ID"), QStringLiteral("9021")));
        QVERIFY(w.tabla()->isEditing());
        QCOMPARE(w.tabla()->field(QStringLiteral("ID")).asInteger(), 9021);
        QCOMPARE(tecleo::muestra(w, QStringLiteral("ID")), QStringLiteral("9021"));
        QVERIFY(w.MemoErrorTabla->toPlainText().contains(QStringLiteral("PK_SECTOR"), Qt::CaseInsensitive));
        QCOMPARE(m_otro->scalar(QStringLiteral("SELECT COUNT(*) FROM SECTOR WHERE ID = 9020")).toInt(), 1);
    }
};

QTEST_MAIN(TestConsolaPuestos)
#include "test_consola_puestos.moc"
