// The deletes that take several rows at once, as core routines on a real database: a sales
// document with its lines, and follow-up incidents with the agenda appointments that mirror
// them. Each is all or nothing, and shows nothing: the window asks before and reports after.
#include "agenda/lib01_agenda.h"
#include "data/tdatos.h"
#include "sales/lib01_ventas.h"
#include "testkit.h"

#include <QtTest>

class TestBorrados : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

    Database &db() { return m_fx.datos->db(); }
    int cuenta(const QString &sql) { return db().scalar(sql).toInt(); }

    // A document with two lines.
    int documento(const char *tipo)
    {
        const int id = m_fx.datos->nuevoId(QStringLiteral("VENTAS"));
        db().exec(
            QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, TOTAL) "
                           "VALUES (?, ?, 'A', ?, ?, CURRENT_DATE, 0, 10)"),
            {id, QLatin1String(tipo), id, QStringLiteral("A-%1").arg(id)});
        for (int i = 0; i < 2; ++i)
            db().exec(
                QStringLiteral("INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION) VALUES (?, ?, ?, 'x')"),
                {m_fx.datos->nuevoId(QStringLiteral("LIN_VEN")), id, i});
        return id;
    }
    int lineas(int id)
    {
        return cuenta(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = %1").arg(id));
    }
    bool hay(const char *tabla, int id)
    {
        return cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2")
                          .arg(QLatin1String(tabla))
                          .arg(id)) == 1;
    }

    // An incident, mirrored by an agenda appointment unless sinCita; returns the incident's ID.
    int incidencia(bool sinCita = false)
    {
        int ag = -1;
        if (!sinCita) {
            ag = m_fx.datos->nuevoId(QStringLiteral("AGENDA"));
            db().exec(QStringLiteral("INSERT INTO AGENDA (ID, F_INICIO, F_FIN, DESCRIPCION) "
                                     "VALUES (?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 'x')"),
                      {ag});
        }
        const int id = m_fx.datos->nuevoId(QStringLiteral("SEGUIMIENTO"));
        db().exec(QStringLiteral("INSERT INTO SEGUIMIENTO (ID, DESCRIPCION, IDAGENDA) VALUES (?, 'x', ?)"),
                  {id, ag});
        return id;
    }
    int cita(int incidencia)
    {
        return cuenta(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = %1").arg(incidencia));
    }

    // The database refuses to delete one row of a table, as another workstation's lock would.
    void rechazaBorrado(const char *tabla, int id)
    {
        db().exec(QStringLiteral("CREATE EXCEPTION E_PRUEBA 'refused'"));
        db().exec(QStringLiteral("CREATE TRIGGER T_PRUEBA FOR %1 BEFORE DELETE AS BEGIN "
                                 "IF (OLD.ID = %2) THEN EXCEPTION E_PRUEBA; END")
                      .arg(QLatin1String(tabla))
                      .arg(id));
    }

private slots:
    void init() { m_fx.abre(); }
    void cleanup() { m_fx.cierra(); }

    void documentGoesWithItsLines_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("invoice") << QStringLiteral("FV");
        QTest::newRow("quote") << QStringLiteral("PV");
    }
    void documentGoesWithItsLines()
    {
        QFETCH(QString, tipo);
        const int id = documento(tipo.toLatin1().constData());
        const int otro = documento("FV");
        QVERIFY(borraDocumento(id));
        QVERIFY(!hay("VENTAS", id));
        QCOMPARE(lineas(id), 0);
        // The neighbour keeps its lines.
        QVERIFY(hay("VENTAS", otro));
        QCOMPARE(lineas(otro), 2);
        // Gone already: nothing to do, and said so.
        QVERIFY(!borraDocumento(id));
        QVERIFY(m_fx.sink->shown.empty());
        QVERIFY(!db().inTransaction());
    }

    // The lines go first; the document refused after them brings them back.
    void refusedDocumentKeepsItsLines()
    {
        const int id = documento("FV");
        rechazaBorrado("VENTAS", id);
        QVERIFY_EXCEPTION_THROWN(borraDocumento(id), DbError);
        QVERIFY(hay("VENTAS", id));
        QCOMPARE(lineas(id), 2);
        QVERIFY(m_fx.sink->shown.empty());
        QVERIFY(!db().inTransaction());
    }

    void incidentsGoWithTheirAppointments()
    {
        const int a = incidencia(), b = incidencia(true), queda = incidencia();
        const int citaA = cita(a), citaQueda = cita(queda);
        QVERIFY(buscaSeg(a)); // a record window holding one of them
        // An id gone meanwhile is skipped.
        QCOMPARE(borraIncidencias({a, 999999, b}), 2);
        QVERIFY(!hay("SEGUIMIENTO", a) && !hay("SEGUIMIENTO", b) && !hay("AGENDA", citaA));
        QVERIFY(hay("SEGUIMIENTO", queda) && hay("AGENDA", citaQueda));
        // Nothing deleted stays loaded in the data module.
        QVERIFY(!m_fx.datos->ZSeg->isOpen());
        QVERIFY(m_fx.sink->shown.empty());
    }

    // The second incident is refused after the first and its appointment went: both come back.
    void refusedIncidentLeavesEverything()
    {
        const int a = incidencia(), b = incidencia();
        const int citaA = cita(a), citaB = cita(b);
        rechazaBorrado("SEGUIMIENTO", b);
        QVERIFY_EXCEPTION_THROWN(borraIncidencias({a, b}), DbError);
        for (int id : {a, b})
            QVERIFY(hay("SEGUIMIENTO", id));
        for (int id : {citaA, citaB})
            QVERIFY(hay("AGENDA", id));
        QCOMPARE(cita(a), citaA);
        QVERIFY(m_fx.sink->shown.empty());
        QVERIFY(!db().inTransaction());
    }
};

QTEST_MAIN(TestBorrados)
#include "test_borrados.moc"
