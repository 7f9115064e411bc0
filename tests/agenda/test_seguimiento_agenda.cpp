// Follow-up annotations mirrored in the agenda: the appointment follows the annotation, and the
// annotation follows the appointment when it is moved or deleted in the agenda.
#include "agenda/lib01_agenda.h"
#include "agenda/seguimiento.h"
#include "agenda/tvpzeosdatastore.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QtTest>

// Each slot runs between init and cleanup, which open and close the fixture and release the agenda
// data store. Every test inserts the rows it needs itself.
class TestSeguimientoAgenda : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    // Shortcut to the database behind Datos(); every query the tests make goes through it.
    Database &db() { return Datos()->db(); }
    // Seeds client 77 and one annotation of group 100 for it, with PASAR_AGENDA 1 and IDAGENDA -1,
    // so it has no appointment yet. The start 16:45:30 supplies the time of day the mirror uses.
    // Calling it twice in one test would insert client 77 again.
    void anotacion(int id, const QString &desc)
    {
        db().exec(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (77, 'Vega, Sara', 1, 0)"));
        db().exec(
            QStringLiteral("INSERT INTO SEGUIMIENTO (ID, ORIGEN, GRUPO_ORIGEN, F_INICIO, DESCRIPCION, NOTAS, "
                           "CATEGORIA, PASAR_AGENDA, IDAGENDA) VALUES (?, 77, 100, ?, ?, 'nota', 2, 1, -1)"),
            {id, QDateTime(QDate(2014, 5, 2), QTime(16, 45, 30)), desc});
    }
    // Returns the eight appointment columns, keeping date-times as they are and turning the rest
    // into text through dbText, so comparisons use strings such as "1" and "100". An empty list
    // means no appointment has that id.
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
    // Appointment id stored on the annotation, which is -1 when it has none.
    int enlace(int id)
    {
        return db().scalar(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = ?"), {id}).toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        // The store is released before and after each test, so no test starts with one left over
        // from another.
        liberaVpDataStore();
    }
    void cleanup()
    {
        liberaVpDataStore();
        fx.cierra();
    }

    // Mirroring takes the day from the date passed in and the time of day from the annotation's
    // start. So 10 June at 09:00, with a start of 16:45:30, gives 16:45 with seconds dropped. The
    // end is 30 minutes later, on resource 1, and the user fields carry the client name and the
    // group.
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
        // A midnight time is passed here, yet the appointment still starts at 16:45 because the
        // time comes from the annotation.
        insertaAnotacion(300, QDateTime(QDate(2014, 6, 11), QTime(0, 0)));
        QCOMPARE(enlace(300), id);
        // One row proves the existing appointment was rewritten rather than a second one added.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        QCOMPARE(cita(id).at(3).toString(), QStringLiteral("Otra"));
        QCOMPARE(cita(id).at(0).toDateTime(), QDateTime(QDate(2014, 6, 11), QTime(16, 45)));
        // Its appointment deleted meanwhile: mirroring makes a new one.
        db().exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {id});
        insertaAnotacion(300, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        QVERIFY(enlace(300) > 0 && enlace(300) != id);
        // An annotation that does not exist changes nothing.
        insertaAnotacion(999, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        // Only the appointment made after the deletion remains; the call for id 999 added none.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
    }

    void annotationFollowsTheAgenda()
    {
        anotacion(301, QStringLiteral("Revisar"));
        insertaAnotacion(301, QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        const int id = enlace(301);
        // The appointment is reached through the shared data store, which must have the day loaded
        // by aseguraRango before st.cita can find it.
        TVpZeosDataStore &st = VpDataStore();
        st.aseguraRango(QDate(2014, 6, 10), QDate(2014, 6, 10));
        QVERIFY(st.cita(id));
        // Moved by drag and drop to the next day.
        QCOMPARE(mueveCita(st, id, QDateTime(QDate(2014, 6, 11), QTime(10, 0)),
                           QDateTime(QDate(2014, 6, 11), QTime(10, 30))),
                 QString());
        // The move writes the new start, date and time, back to the annotation.
        QCOMPARE(db().scalar(QStringLiteral("SELECT F_INICIO FROM SEGUIMIENTO WHERE ID = 301")).toDateTime(),
                 QDateTime(QDate(2014, 6, 11), QTime(10, 0)));
        // Mirroring again after the move keeps working on the same appointment.
        insertaAnotacion(301, QDateTime(QDate(2014, 6, 12), QTime(0, 0)));
        QCOMPARE(enlace(301), id);
        // Deleted in the agenda: the annotation goes with it.
        st.invalida();
        st.aseguraRango(QDate(2014, 6, 12), QDate(2014, 6, 12));
        // As with mueveCita, an empty string means success.
        QCOMPARE(borraCita(st, id), QString());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO WHERE ID = 301")).toInt(), 0);
    }

    // Reminders fall due at their advance before the start, until snoozed or dismissed.
    void remindersFallDue()
    {
        // Fixed "now", so every case's start and due time is an exact offset from 10:00.
        const QDateTime ahora(QDate(2024, 6, 10), QTime(10, 0));
        struct Caso
        {
            // minutosHastaInicio places the start relative to ahora; unidades selects minutes (0),
            // hours (1) or days (2) for avisarCon, as the case comments show; aviso 0 means no
            // reminder.
            int id, minutosHastaInicio, avisarCon, unidades, aviso;
            // Snooze time; when invalid, SNOOZETIME is stored as a typed null.
            QDateTime pospuesta;
        };
        // Case 2 falls due at 10:05 (start 10:10 minus 5), so it shows at 10:06. Case 5 is snoozed
        // until 10:05, so it shows then too. Case 6 has already started and is never listed.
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
        // Order follows the start: 1, 2 and 5 at 10:10, then 3 two hours on, then 7 two days on.
        QCOMPARE(ids(ahora), (QList<int>{1, 3, 7}));
        QCOMPARE(ids(ahora.addSecs(360)), (QList<int>{1, 2, 5, 3, 7}));
        descartaRecordatorio(1);
        // Snoozes 3 until 10:10. Dismissing 1 hides it for good.
        posponeRecordatorio(3, ahora.addSecs(600));
        // At 10:00, 1 is dismissed, 3 is snoozed and 2 and 5 are not yet due, which leaves only 7.
        QCOMPARE(ids(ahora), (QList<int>{7}));
        // At 10:11 the snooze of 3 has passed, while 1 stays dismissed.
        QCOMPARE(ids(ahora.addSecs(660)), (QList<int>{2, 5, 3, 7}));
        // A reminder is not a change of the appointment: workstations holding it may still store.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(REVISION, 0) FROM AGENDA WHERE ID = 1")).toInt(),
                 0);
    }

    // The task list: new tasks get ids and a creation date; completed and later tasks show only
    // when asked; completing records when.
    void tasksOfAResource()
    {
        // An invalid date stores no due date. grabaTarea fills in t's id and creation date, which
        // the returned copy carries, as the check on a shows.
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
        // Arguments read as resource, include completed, include later, and today. On 10 June
        // without later tasks, "luego" (due the 20th) is left out, and resource 2's task never
        // appears.
        QCOMPARE(
            nombres(tareasRecurso(1, false, false, QDate(2024, 6, 10))),
            (QStringList{QStringLiteral("vencida"), QStringLiteral("hoy"), QStringLiteral("sin fecha")}));
        a.completado = true;
        grabaTarea(a);
        QVERIFY(db().scalar(QStringLiteral("SELECT F_COMPLETADO FROM TAREAS WHERE ID = ?"), {a.id})
                    .toDateTime()
                    .isValid());
        // With "vencida" completed, it drops out unless completed tasks are asked for, while later
        // ones now show.
        QCOMPARE(nombres(tareasRecurso(1, false, true, QDate(2024, 6, 10))),
                 (QStringList{QStringLiteral("hoy"), QStringLiteral("luego"), QStringLiteral("sin fecha")}));
        // All four tasks of resource 1, completed and later included.
        QCOMPARE(tareasRecurso(1, true, true, QDate(2024, 6, 10)).size(), 4);
        borraTarea(a.id);
        QCOMPARE(tareasRecurso(1, true, true, QDate(2024, 6, 10)).size(), 3);
    }

    // The window's start-time list and the quarter a new annotation opens on.
    void startTimesAndQuarter()
    {
        // Quarter-hour steps from 00:00 through 24:00 give 97 entries. Index 37 is 37 × 15 = 555
        // minutes, which is 09:15.
        const QStringList h = horasSeguimiento();
        QCOMPARE(h.size(), 97);
        QCOMPARE(h.first(), QStringLiteral("00:00"));
        QCOMPARE(h.at(37), QStringLiteral("09:15"));
        QCOMPARE(h.last(), QStringLiteral("24:00"));
        // Quarter rounds down: 9:14:59 stays at 9:00, and 23:59:59 gives 23:45.
        const QPair<QTime, QTime> casos[] = {{QTime(9, 7), QTime(9, 0)},
                                             {QTime(9, 0), QTime(9, 0)},
                                             {QTime(9, 14, 59), QTime(9, 0)},
                                             {QTime(9, 15), QTime(9, 15)},
                                             {QTime(23, 59, 59), QTime(23, 45)}};
        for (const auto &c : casos)
            QCOMPARE(Quarter(c.first), c.second);
        // Times off the list such as 09:37 are accepted, "24:00" becomes midnight of the next day,
        // and unreadable text gives an invalid date-time.
        QCOMPARE(inicioSeguimiento(QDate(2014, 6, 10), QStringLiteral("09:37")),
                 QDateTime(QDate(2014, 6, 10), QTime(9, 37)));
        QCOMPARE(inicioSeguimiento(QDate(2014, 6, 10), QStringLiteral("24:00")),
                 QDateTime(QDate(2014, 6, 11), QTime(0, 0)));
        QVERIFY(!inicioSeguimiento(QDate(2014, 6, 10), QStringLiteral("9h")).isValid());
    }

    // What keeps an annotation from being stored, in the order the window asks.
    void validation()
    {
        // Texts under the keys validation reads; the table is cleared at the end so other tests do
        // not see them.
        auto &tt = TextTable::instance();
        tt.insert(QStringLiteral("180"), QStringLiteral("Debe indicar el asunto."));
        tt.insert(QStringLiteral("270"), QStringLiteral("Fecha de inicio"));
        tt.insert(QStringLiteral("272"), QStringLiteral(" es un dato obligatorio"));
        tt.insert(QStringLiteral("342"), QStringLiteral("Fecha en la agenda"));
        const QDate d(2014, 6, 10);
        struct Caso
        {
            ValoresSeguimiento v;
            QString esperado;
        };
        // Fields are subject, date, hour, mirror ticked and agenda date. A subject of spaces
        // counts as blank. A missing date and an unreadable hour both produce the start-date
        // message, joined from 270 and 272. A ticked mirror with no agenda date uses 342 and 272.
        const Caso casos[] = {
            {{QStringLiteral("  "), d, QStringLiteral("09:00"), false, {}},
             QStringLiteral("Debe indicar el asunto.")},
            {{QStringLiteral("Llamar"), {}, QStringLiteral("09:00"), false, {}},
             QStringLiteral("Fecha de inicio es un dato obligatorio")},
            {{QStringLiteral("Llamar"), d, QStringLiteral("9h"), false, {}},
             QStringLiteral("Fecha de inicio es un dato obligatorio")},
            {{QStringLiteral("Llamar"), d, QStringLiteral("09:00"), true, {}},
             QStringLiteral("Fecha en la agenda es un dato obligatorio")},
            {{QStringLiteral("Llamar"), d, QStringLiteral("09:00"), true, d}, QString()},
            {{QStringLiteral("Llamar"), d, QStringLiteral("09:37"), false, {}}, QString()},
        };
        for (const Caso &c : casos)
            QCOMPARE(validaSeguimiento(c.v), c.esperado);
        tt.clear();
    }

    // The annotation and its appointment are stored together: mirrored at 16:45 on the agenda
    // date on resource 1, rewritten when mirrored again, removed when unticked.
    void storeWithItsMirror()
    {
        db().exec(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (78, 'Ruiz, Ana', 1, 0)"));
        // Opens a new annotation for client 78, group 100, in Datos()->ZSeg with no appointment
        // (-1).
        QVERIFY(nuevoSeg(78, 100));
        Dataset *z = Datos()->ZSeg;
        QCOMPARE(z->field(QStringLiteral("IDAGENDA")).asInteger(), -1);
        z->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Recoger informe"));
        z->field(QStringLiteral("F_INICIO")).setValue(QDateTime(QDate(2014, 6, 2), QTime(16, 45)));
        z->field(QStringLiteral("CATEGORIA")).setValue(3);
        z->field(QStringLiteral("PASAR_AGENDA")).setValue(1);
        // Midnight on the agenda date; the appointment takes 16:45 from F_INICIO and ends at
        // 17:15.
        z->field(QStringLiteral("F_AGENDA")).setValue(QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        // After storing, the dataset has left edit mode and holds the new ID and IDAGENDA.
        QVERIFY(grabaSeguimiento(z));
        QVERIFY(!z->isEditing());
        const int seg = z->field(QStringLiteral("ID")).asInteger();
        QVERIFY(seg > 0);
        const int cita1 = enlace(seg);
        QVERIFY(cita1 > 0);
        QCOMPARE(z->field(QStringLiteral("IDAGENDA")).asInteger(), cita1);
        const QDateTime ini(QDate(2014, 6, 10), QTime(16, 45));
        // NOTAS was never set, so it reads back as empty text.
        QCOMPARE(cita(cita1),
                 (QVariantList{ini, QDateTime(QDate(2014, 6, 10), QTime(17, 15)), QStringLiteral("1"),
                               QStringLiteral("Recoger informe"), QString(), QStringLiteral("3"),
                               QStringLiteral("Ruiz, Ana"), QStringLiteral("100")}));

        // Stored again with another subject: the same appointment follows; the row read back
        // matches the database, so the next store is not refused as changed elsewhere.
        QVERIFY(z->edit());
        z->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Recoger informe y placas"));
        QVERIFY(grabaSeguimiento(z));
        QCOMPARE(enlace(seg), cita1);
        // Still one appointment: the second store rewrote the first.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 1);
        QCOMPARE(cita(cita1).at(3).toString(), QStringLiteral("Recoger informe y placas"));

        // Unticked: the appointment goes and the annotation forgets it.
        QVERIFY(z->edit());
        // Unticking the mirror deletes the appointment and resets IDAGENDA to -1, both in the
        // table and in the dataset.
        z->field(QStringLiteral("PASAR_AGENDA")).setValue(0);
        QVERIFY(grabaSeguimiento(z));
        QVERIFY(cita(cita1).isEmpty());
        QCOMPARE(enlace(seg), -1);
        QCOMPARE(z->field(QStringLiteral("IDAGENDA")).asInteger(), -1);
        // No message was shown during any of these stores.
        QVERIFY(fx.sink->shown.empty());

        // An annotation stored unchanged keeps its start.
        QVERIFY(buscaSeg(seg));
        QVERIFY(grabaSeguimiento(z));
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT F_INICIO FROM SEGUIMIENTO WHERE ID = ?"), {seg}).toDateTime(),
            QDateTime(QDate(2014, 6, 2), QTime(16, 45)));
    }

    // A refused store leaves nothing behind: the subject is required by the metadata rule.
    void refusedStoreLeavesNothing()
    {
        QVERIFY(nuevoSeg(0, 100));
        Dataset *z = Datos()->ZSeg;
        z->field(QStringLiteral("PASAR_AGENDA")).setValue(1);
        z->field(QStringLiteral("F_AGENDA")).setValue(QDateTime(QDate(2014, 6, 10), QTime(0, 0)));
        // A subject longer than the column: the database refuses the row, so no appointment.
        z->field(QStringLiteral("DESCRIPCION")).setValue(QString(300, QLatin1Char('x')));
        // The store fails, the dataset stays in edit, neither table gets a row and a message is
        // shown.
        QVERIFY(!grabaSeguimiento(z));
        QVERIFY(z->isEditing());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt(), 0);
        QVERIFY(!fx.sink->shown.empty());
    }

    // borrarAnotacion, given the appointment id after buscaSeg has loaded annotation 302, removes
    // the appointment and resets the annotation's link to -1.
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

// Generates main() for this test class; the moc include supplies the Q_OBJECT code.
QTEST_MAIN(TestSeguimientoAgenda)
#include "test_seguimiento_agenda.moc"
