// Follow-up annotations mirrored in the agenda: the appointment follows the annotation, and the
// annotation follows the appointment when it is moved or deleted in the agenda.
#include "agenda/lib01_agenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "data/tdatos.h"
#include "testkit.h"

#include <QtTest>

class TestSeguimientoAgenda : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return Datos()->db(); }
    void anotacion(int id, const QString &desc)
    {
        db().exec(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (77, 'Vega, Sara', 1, 0)"));
        db().exec(
            QStringLiteral("INSERT INTO SEGUIMIENTO (ID, ORIGEN, GRUPO_ORIGEN, F_INICIO, DESCRIPCION, NOTAS, "
                           "CATEGORIA, PASAR_AGENDA, IDAGENDA) VALUES (?, 77, 100, ?, ?, 'nota', 2, 1, -1)"),
            {id, QDateTime(QDate(2014, 5, 2), QTime(16, 45, 30)), desc});
    }
    QVariantList cita(int id)
    {
        const auto r =
            db().exec(QStringLiteral("SELECT F_INICIO, F_FIN, RECURSOID, DESCRIPCION, NOTAS, CATEGORIA, "
                                     "USERFIELD0, USERFIELD1 FROM AGENDA WHERE ID = ?"),
                      {id});
        if (r.rows.isEmpty()) return {};
        QVariantList out;
        for (const QVariant &v : r.rows.first())
            out << (v.typeId() == QMetaType::QDateTime ? v : QVariant(dbText(v)));
        return out;
    }
    int enlace(int id)
    {
        return db().scalar(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = ?"), {id}).toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        liberaVpDataStore();
    }
    void cleanup()
    {
        liberaVpDataStore();
        fx.cierra();
    }

    void mirrorFollowsTheAnnotation()
    {
        anotacion(300, QStringLiteral("Llamar por resultados"));
        insertaAnotacion(300, QDateTime(QDate(2014, 6, 10), QTime(9, 0)));
        const int id = enlace(300);
        QVERIFY(id > 0);
        const QDateTime ini(QDate(2014, 6, 10), QTime(16, 45));
        QCOMPARE(cita(id),
                 (QVariantList{ini, ini.addSecs(1800), QStringLiteral("1"),
                               QStringLiteral("Llamar por resultados"), QStringLiteral("nota"),
                               QStringLiteral("2"), QStringLiteral("Vega, Sara"), QStringLiteral("100")}));
        // Again after a new subject: the same appointment, not a second one.
        db().exec(QStringLiteral("UPDATE SEGUIMIENTO SET DESCRIPCION = 'Otra' WHERE ID = 300"));
        insertaAnotacion(300, QDateTime(QDate(2014, 6, 11), QTime(0, 0)));
        QCOMPARE(enlace(300), id);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        QCOMPARE(cita(id).at(3).toString(), QStringLiteral("Otra"));
        QCOMPARE(cita(id).at(0).toDateTime(), QDateTime(QDate(2014, 6, 11), QTime(16, 45)));
        // Its appointment deleted meanwhile: mirroring makes a new one.
        db().exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {id});
        insertaAnotacion(300, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        QVERIFY(enlace(300) > 0 && enlace(300) != id);
        // An annotation that does not exist changes nothing.
        insertaAnotacion(999, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
    }

    void annotationFollowsTheAgenda()
    {
        anotacion(301, QStringLiteral("Revisar"));
        insertaAnotacion(301, QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        const int id = enlace(301);
        TVpZeosDataStore &st = VpDataStore();
        st.aseguraRango(QDate(2014, 6, 10), QDate(2014, 6, 10));
        QVERIFY(st.cita(id));
        // Moved by drag and drop to the next day.
        QCOMPARE(mueveCita(st, id, QDateTime(QDate(2014, 6, 11), QTime(10, 0)),
                           QDateTime(QDate(2014, 6, 11), QTime(10, 30))),
                 QString());
        QCOMPARE(db().scalar(QStringLiteral("SELECT F_INICIO FROM SEGUIMIENTO WHERE ID = 301")).toDateTime(),
                 QDateTime(QDate(2014, 6, 11), QTime(10, 0)));
        // Mirroring again after the move keeps working on the same appointment.
        insertaAnotacion(301, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        QCOMPARE(enlace(301), id);
        // Deleted in the agenda: the annotation goes with it.
        st.invalida();
        st.aseguraRango(QDate(2014, 6, 12), QDate(2014, 6, 12));
        QCOMPARE(borraCita(st, id), QString());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO WHERE ID = 301")).toInt(), 0);
    }

    // Reminders fall due at their advance before the start, until snoozed or dismissed.
    void remindersFallDue()
    {
        const QDateTime ahora(QDate(2024, 6, 10), QTime(10, 0));
        struct Caso
        {
            int id, minutosHastaInicio, avisarCon, unidades, aviso;
            QDateTime pospuesta;
        };
        const Caso casos[] = {
            {1, 10, 15, 0, 1, {}},                 // due: 15 minutes ahead, 10 to go
            {2, 10, 5, 0, 1, {}},                  // not yet
            {3, 120, 3, 1, 1, {}},                 // due: three hours ahead
            {4, 10, 15, 0, 0, {}},                 // no reminder
            {5, 10, 15, 0, 1, ahora.addSecs(300)}, // snoozed
            {6, -120, 15, 0, 1, {}},               // started two hours ago
            {7, 60 * 24 * 2, 3, 2, 1, {}},         // due: three days ahead
        };
        for (const Caso &c : casos)
            db().exec(
                QStringLiteral(
                    "INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, DESCRIPCION, AVISO, AVISAR_CON, "
                    "AVISAR_UNIDADES, SNOOZETIME, FICHA, FACTURA) VALUES (?, 1, ?, ?, 'r', ?, ?, ?, ?, 0, "
                    "0)"),
                {c.id, ahora.addSecs(c.minutosHastaInicio * 60),
                 ahora.addSecs(c.minutosHastaInicio * 60 + 1800), c.aviso, c.avisarCon, c.unidades,
                 c.pospuesta.isValid() ? QVariant(c.pospuesta) : QVariant(QMetaType::fromType<QDateTime>())});
        auto ids = [&](const QDateTime &t) {
            QList<int> out;
            for (const Recordatorio &r : recordatoriosPendientes(t))
                out << r.id;
            return out;
        };
        QCOMPARE(ids(ahora), (QList<int>{1, 3, 7}));
        QCOMPARE(ids(ahora.addSecs(360)), (QList<int>{1, 2, 5, 3, 7}));
        descartaRecordatorio(1);
        posponeRecordatorio(3, ahora.addSecs(600));
        QCOMPARE(ids(ahora), (QList<int>{7}));
        QCOMPARE(ids(ahora.addSecs(660)), (QList<int>{2, 5, 3, 7}));
        // A reminder is not a change of the appointment: workstations holding it may still store.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(REVISION, 0) FROM AGENDA WHERE ID = 1")).toInt(),
                 0);
    }

    // The task list: new tasks get ids and a creation date; completed and later tasks show only
    // when asked; completing records when.
    void tasksOfAResource()
    {
        auto nueva = [](const QString &d, const QDate &vence, int recurso = 1) {
            Tarea t;
            t.recursoId = recurso;
            t.descripcion = d;
            t.vencimiento = vence.isValid() ? QDateTime(vence, QTime(0, 0)) : QDateTime();
            grabaTarea(t);
            return t;
        };
        Tarea a = nueva(QStringLiteral("vencida"), QDate(2024, 6, 1));
        nueva(QStringLiteral("hoy"), QDate(2024, 6, 10));
        nueva(QStringLiteral("luego"), QDate(2024, 6, 20));
        nueva(QStringLiteral("sin fecha"), QDate());
        nueva(QStringLiteral("otro recurso"), QDate(2024, 6, 10), 2);
        QVERIFY(a.id > 0 && a.creacion.isValid());
        auto nombres = [](const QVector<Tarea> &ts) {
            QStringList l;
            for (const Tarea &t : ts)
                l << t.descripcion;
            return l;
        };
        QCOMPARE(
            nombres(tareasRecurso(1, false, false, QDate(2024, 6, 10))),
            (QStringList{QStringLiteral("vencida"), QStringLiteral("hoy"), QStringLiteral("sin fecha")}));
        a.completado = true;
        grabaTarea(a);
        QVERIFY(db().scalar(QStringLiteral("SELECT F_COMPLETADO FROM TAREAS WHERE ID = ?"), {a.id})
                    .toDateTime()
                    .isValid());
        QCOMPARE(nombres(tareasRecurso(1, false, true, QDate(2024, 6, 10))),
                 (QStringList{QStringLiteral("hoy"), QStringLiteral("luego"), QStringLiteral("sin fecha")}));
        QCOMPARE(tareasRecurso(1, true, true, QDate(2024, 6, 10)).size(), 4);
        borraTarea(a.id);
        QCOMPARE(tareasRecurso(1, true, true, QDate(2024, 6, 10)).size(), 3);
    }

    void untickingRemovesTheAppointment()
    {
        anotacion(302, QStringLiteral("Quitar"));
        insertaAnotacion(302, QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        const int id = enlace(302);
        QVERIFY(buscaSeg(302));
        QVERIFY(borrarAnotacion(id));
        QCOMPARE(enlace(302), -1);
        QVERIFY(cita(id).isEmpty());
    }
};

QTEST_MAIN(TestSeguimientoAgenda)
#include "test_seguimiento_agenda.moc"
