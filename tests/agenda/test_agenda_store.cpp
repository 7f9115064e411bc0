// The agenda's data store on a real database: the loading window, stores that write only what
// changed and keep linked annotations in step, refusals of bad appointments, repetitions,
// overlaps, the next free slot, and two workstations changing one appointment (loopback server).
#include "agenda/tvpzeosdatastore.h"
#include "data/database.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QtTest>

namespace {

// Builds a local date-time from its parts; the minute defaults to 0, so dt(2024, 6, 10, 9) is
// 09:00.
QDateTime dt(int y, int m, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

// Counts AGENDA rows matching the SQL condition, which is pasted into the query. The default
// condition "1 = 1" counts every row.
int cuenta(Database &db, const QString &where = QStringLiteral("1 = 1"))
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA WHERE ") + where).toInt();
}

// An appointment written straight into the table, as another program or workstation would.
void inserta(Database &db, int id, int recurso, const QDateTime &i, const QDateTime &f, int repetir = 0,
             const QDateTime &hasta = QDateTime(), int intervalo = 0)
{
    // The description is always "cita <id>", which later checks compare against. An invalid
    // 'hasta' is written as a typed null so REPETIRFIN stays empty. FICHA and FACTURA start at 0.
    db.exec(QStringLiteral(
                "INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, DESCRIPCION, REPETIR, REPETIRFIN, "
                "INTERVALO, FICHA, FACTURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
            {id, recurso, i, f, QStringLiteral("cita %1").arg(id), repetir,
             hasta.isValid() ? QVariant(hasta) : QVariant(QMetaType::fromType<QDateTime>()), intervalo});
}

// Adds an active patient, so an appointment can point to it through FICHA and show its name after
// a reload.
void paciente(Database &db, int id, const QString &nombre)
{
    db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, 1, 0)"),
            {id, nombre});
}

} // namespace

// Tests the single-workstation store against a fresh database per test: loading, storing,
// validation, repetitions, overlaps and free slots.
class TestAgendaStore : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Rebuilt in init() and released in cleanup(), so no test sees another's rows.
    std::unique_ptr<Database> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<Database>(QStringLiteral("agenda"));
        m_db->open(DbLocation::parse(makeTestDatabase(m_dir)));
        // A second resource exists so tests can check that its appointments are ignored while
        // resource 1 is selected.
        m_db->exec(QStringLiteral("INSERT INTO RECURSOS (ID, DESCRIPCION) VALUES (2, 'Sala 2')"));
    }
    // Closes the database before the next init() opens a new one.
    void cleanup() { m_db.reset(); }

    void storesWithNewIdsAndWritesOnlyWhatChanged()
    {
        paciente(*m_db, 500, QStringLiteral("Peña Ruiz, Ana"));
        // The store works on the shared connection; the resource and the loaded range must be set
        // before appointments are created or looked up.
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        st.aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 10));
        // The new appointment already has an identifier before anything is stored. The reference
        // stays usable only until the store's list changes.
        Cita &c = st.nuevaCita(dt(2024, 6, 10, 9), dt(2024, 6, 10, 9, 30));
        const int id = c.id;
        QVERIFY(id > 0);
        c.descripcion = QStringLiteral("Revisión");
        c.notas = QStringLiteral("línea 1\nlínea 2");
        c.ficha = 500;
        c.servicio = QStringLiteral("S01");
        c.categoria = 3;
        c.expediente = 77;
        c.userField[9] = QStringLiteral("u9");
        // Writes every changed appointment and clears its 'cambiada' flag, as the next line
        // checks.
        st.grabaCambios();
        QVERIFY(!st.cita(id)->cambiada);
        // The identifier came from the counter: the next one is above it.
        QVERIFY(m_db->newId(QStringLiteral("AGENDA")) > id);

        // Invoiced meanwhile (the invoicing writes this column alone); then the appointment is
        // moved here: the invoice must survive the move.
        m_db->exec(QStringLiteral("UPDATE AGENDA SET FACTURA = 999 WHERE ID = ?"), {id});
        // Edits through cita() do not mark the appointment. The flag is set by hand three lines
        // down, and grabaCambios writes only flagged appointments.
        st.cita(id)->inicio = dt(2024, 6, 11, 10);
        st.cita(id)->fin = dt(2024, 6, 11, 10, 45);
        st.cita(id)->cambiada = true;
        st.grabaCambios();
        // The row must hold the new times, the FACTURA written behind the store's back (999), and
        // every field set earlier. RECURSOID is 1, taken from setResourceID.
        const auto r = m_db->exec(
            QStringLiteral(
                "SELECT F_INICIO, F_FIN, FACTURA, NOTAS, SERVICIO, EXPEDIENTE, USERFIELD9, RECURSOID "
                "FROM AGENDA WHERE ID = ?"),
            {id});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][0].toDateTime(), dt(2024, 6, 11, 10));
        QCOMPARE(r.rows[0][1].toDateTime(), dt(2024, 6, 11, 10, 45));
        QCOMPARE(r.rows[0][2].toInt(), 999);
        QCOMPARE(dbText(r.rows[0][3]), QStringLiteral("línea 1\nlínea 2"));
        QCOMPARE(dbText(r.rows[0][4]), QStringLiteral("S01"));
        QCOMPARE(r.rows[0][5].toInt(), 77);
        QCOMPARE(dbText(r.rows[0][6]), QStringLiteral("u9"));
        QCOMPARE(r.rows[0][7].toInt(), 1);

        // A reload brings the clinic's display texts along.
        st.recarga();
        // The reload reads the row again. The patient's name is joined in from CLIENTES, and the
        // invoice comes back as 999.
        QVERIFY(st.cita(id));
        QCOMPARE(st.cita(id)->nomFicha, QStringLiteral("Peña Ruiz, Ana"));
        QCOMPARE(st.cita(id)->factura, 999);
    }

    // An annotation in SEGUIMIENTO whose IDAGENDA points to the appointment and has PASAR_AGENDA
    // set must take its time and texts on a store, and must vanish when the appointment is
    // deleted.
    void linkedAnnotationsFollowTheAppointment()
    {
        inserta(*m_db, 900001, 1, dt(2024, 6, 10, 9), dt(2024, 6, 10, 9, 30));
        m_db->exec(
            QStringLiteral("INSERT INTO SEGUIMIENTO (ID, DESCRIPCION, IDAGENDA, PASAR_AGENDA, F_INICIO) "
                           "VALUES (800001, 'vieja', 900001, 1, ?)"),
            {dt(2024, 6, 10, 9)});
        // Only appointment 900001 exists; the annotation is written straight into the table and is
        // not loaded through the store.
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        st.aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 10));
        Cita *c = st.cita(900001);
        QVERIFY(c);
        c->inicio = dt(2024, 6, 12, 16, 45);
        c->fin = dt(2024, 6, 12, 17, 15);
        c->descripcion = QStringLiteral("nueva");
        c->notas = QStringLiteral("n");
        c->categoria = 4;
        c->cambiada = true;
        // The annotation's F_INICIO becomes the appointment's new start (12 June, 16:45). Its
        // DESCRIPCION, CATEGORIA and NOTAS become the appointment's values.
        st.grabaCambios();
        auto r = m_db->exec(QStringLiteral(
            "SELECT F_INICIO, DESCRIPCION, CATEGORIA, NOTAS FROM SEGUIMIENTO WHERE ID = 800001"));
        QCOMPARE(r.rows[0][0].toDateTime(), dt(2024, 6, 12, 16, 45));
        QCOMPARE(dbText(r.rows[0][1]), QStringLiteral("nueva"));
        QCOMPARE(r.rows[0][2].toInt(), 4);
        QCOMPARE(dbText(r.rows[0][3]), QStringLiteral("n"));

        // Deletion is also a flag: the row is removed on the next grabaCambios, and the
        // appointment leaves memory too, so cita() then returns null.
        st.cita(900001)->borrada = true;
        st.grabaCambios();
        QVERIFY(!st.cita(900001));
        QCOMPARE(cuenta(*m_db), 0);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM SEGUIMIENTO WHERE ID = 800001")).toInt(),
                 0);
    }

    // One week is asked for, but the store loads a wider window. Its start and end are checked
    // here with edge cases on both borders.
    void loadingWindowTakesWhatTheViewsShow()
    {
        // June 2024 begins on a Saturday: its month grid starts on Monday 27 May.
        inserta(*m_db, 1, 1, dt(2024, 5, 20, 23, 30), dt(2024, 5, 21, 0, 0)); // first day, up to midnight
        // The window end is exclusive: 15 July is ventanaHasta, so this 14 July appointment is
        // held and the 15 July one below is not.
        inserta(*m_db, 2, 1, dt(2024, 7, 14, 8), dt(2024, 7, 14, 9));         // last day of the window
        inserta(*m_db, 3, 1, dt(2024, 7, 15, 8), dt(2024, 7, 15, 9));         // the day after it
        inserta(*m_db, 4, 2, dt(2024, 6, 10, 8), dt(2024, 6, 10, 9));         // another resource
        // Weekly since January, until the end of the year: repeats into the window.
        inserta(*m_db, 5, 1, dt(2024, 1, 1, 12), dt(2024, 1, 1, 13), 2, dt(2024, 12, 31, 0));
        // Weekly, ended before the window.
        inserta(*m_db, 6, 1, dt(2024, 1, 2, 12), dt(2024, 1, 2, 13), 2, dt(2024, 2, 1, 0));
        // Expected load: 1 (start day, inclusive), 2 (last day) and 5 (a repetition begun in
        // January still running). Not loaded: 3 (past the end), 4 (resource 2) and 6 (repetition
        // ended on 1 February).
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        // Returns true because it had to read. The window becomes 20 May to 15 July, which covers
        // the 27 May – 7 July month grid and more.
        QVERIFY(st.aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 16)));
        QCOMPARE(st.ventanaDesde(), QDate(2024, 5, 20));
        QCOMPARE(st.ventanaHasta(), QDate(2024, 7, 15));
        QList<int> ids;
        for (const Cita &c : st.citas())
            ids << c.id;
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int>{1, 2, 5}));
        // Any view of June reads nothing more; past the window's end it moves.
        QVERIFY(!st.aseguraRango(QDate(2024, 5, 27), QDate(2024, 7, 7)));
        // A week starting on the exclusive end forces a new read, which brings in appointment 3.
        QVERIFY(st.aseguraRango(QDate(2024, 7, 15), QDate(2024, 7, 21)));
        QVERIFY(st.cita(3));
        // The repeated appointment is drawn every Monday of the week shown.
        const auto oc = st.ocurrencias(dt(2024, 7, 1, 0), dt(2024, 7, 8, 0));
        int lunes = 0;
        for (const Ocurrencia &o : oc)
            if (st.citas()[o.indice].id == 5) {
                QCOMPARE(o.inicio, dt(2024, 7, 1, 12));
                QVERIFY(o.repetida);
                ++lunes;
            }
        QCOMPARE(lunes, 1);
    }

    // Moves one store week by week across and back over the window's borders. After each step it
    // must show the same occurrences as a store loaded from scratch for that week.
    void steppingPastTheWindowHoldsWhatAFreshLoadHolds()
    {
        // Every day from March to August one at 10:00 and one ending at midnight; repeated ones of
        // several kinds, some ending on the way.
        int id = 1;
        // Two appointments a day for six months: one at 10:00 and one ending exactly at next
        // midnight, to test the day-boundary rule on every window edge.
        for (QDate d(2024, 3, 1); d < QDate(2024, 9, 1); d = d.addDays(1)) {
            inserta(*m_db, id++, 1, QDateTime(d, QTime(10, 0)), QDateTime(d, QTime(10, 30)));
            inserta(*m_db, id++, 1, QDateTime(d, QTime(23, 0)), QDateTime(d.addDays(1), QTime(0, 0)));
        }
        inserta(*m_db, 9001, 1, dt(2024, 1, 1, 12), dt(2024, 1, 1, 13), 2, dt(2024, 12, 31, 0)); // weekly
        inserta(*m_db, 9002, 1, dt(2024, 2, 5, 9), dt(2024, 2, 5, 10), 1,
                dt(2024, 5, 20, 0)); // daily, ends mid-way
        inserta(*m_db, 9003, 1, dt(2024, 6, 12, 9), dt(2024, 6, 12, 10), 3,
                dt(2025, 1, 1, 0)); // monthly by weekday
        inserta(*m_db, 9004, 1, dt(2024, 4, 3, 15), dt(2024, 4, 3, 16), 7, dt(2024, 8, 1, 0),
                10);                                                     // every 10 days
        inserta(*m_db, 9005, 2, dt(2024, 6, 10, 8), dt(2024, 6, 10, 9)); // another resource
        // This store is stepped through every week. A 'fresca' store is built anew at each step
        // for comparison.
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        // Renders occurrences as sorted "id@start" strings, so two stores compare equal no matter
        // what order their lists are in.
        auto ocurre = [](const TVpZeosDataStore &s, const QDate &a, const QDate &b) {
            QStringList out;
            for (const Ocurrencia &o : s.ocurrencias(QDateTime(a, QTime(0, 0)), QDateTime(b, QTime(0, 0))))
                out << QStringLiteral("%1@%2")
                           .arg(s.citas()[o.indice].id)
                           .arg(o.inicio.toString(Qt::ISODate));
            out.sort();
            return out;
        };
        // Week by week forward from May to August, then back to March.
        QVector<QDate> lunes;
        // Forward from 6 May to 19 August, then back from 19 August to 4 March, so the window
        // moves in both directions past its earlier positions.
        for (QDate d(2024, 5, 6); d < QDate(2024, 8, 20); d = d.addDays(7))
            lunes << d;
        for (QDate d(2024, 8, 19); d >= QDate(2024, 3, 4); d = d.addDays(-7))
            lunes << d;
        int lecturas = 0;
        for (const QDate &l : lunes) {
            // Counts the steps that really read. More than ten (checked after the loop) proves the
            // window moved rather than loading everything once.
            if (st.aseguraRango(l, l.addDays(6))) ++lecturas;
            // Whatever was read, the held window must cover the whole shown week, with its
            // exclusive end past Sunday.
            QVERIFY(st.ventanaDesde() <= l && st.ventanaHasta() > l.addDays(6));
            TVpZeosDataStore fresca(*m_db);
            fresca.setResourceID(1);
            fresca.aseguraRango(l, l.addDays(6));
            QCOMPARE(ocurre(st, l, l.addDays(7)), ocurre(fresca, l, l.addDays(7)));
            // Nothing outside the window is held, and nothing is held twice.
            QSet<int> ids;
            for (const Cita &c : st.citas()) {
                QVERIFY2(!ids.contains(c.id), qPrintable(QString::number(c.id)));
                ids.insert(c.id);
                const QDateTime a(st.ventanaDesde(), QTime(0, 0)), b(st.ventanaHasta(), QTime(0, 0));
                QVERIFY(c.recursoId == 1);
                // Each held appointment either starts inside [window start, window end) or is a
                // repetition begun earlier that has no end or ends on or after the window start.
                QVERIFY((c.inicio >= a && c.inicio < b) ||
                        (c.repetir > 0 && c.inicio < a && (!c.repetirFin.isValid() || c.repetirFin >= a)));
            }
            // Repeated moves must not keep widening the window; its span stays at most 120 days.
            QVERIFY(st.ventanaDesde().daysTo(st.ventanaHasta()) <=
                    120); // the window does not grow without end
        }
        QVERIFY(lecturas > 10);
        // A change not stored is dropped by the next read, as by a reload.
        const QDate l = st.ventanaHasta();
        st.citas().first().descripcion = QStringLiteral("sin grabar");
        st.citas().first().cambiada = true;
        const int idCambiada = st.citas().first().id;
        QVERIFY(st.aseguraRango(l, l.addDays(6)));
        // After that read the edited appointment may have left the window. If it is still held, it
        // comes back from the database with no pending change.
        if (const Cita *c = st.cita(idCambiada)) QVERIFY(!c->cambiada);
    }

    // Each row is an appointment that must be refused. 'texto' is the translation key of the
    // message expected in the exception.
    void badAppointmentsAreRefusedAndNothingIsStored_data()
    {
        QTest::addColumn<QDateTime>("inicio");
        QTest::addColumn<QDateTime>("fin");
        QTest::addColumn<int>("repetir");
        QTest::addColumn<QDateTime>("hasta");
        QTest::addColumn<int>("intervalo");
        QTest::addColumn<int>("texto");
        const QDateTime none;
        QTest::newRow("end before start")
            << dt(2024, 6, 10, 10) << dt(2024, 6, 10, 9) << 0 << none << 0 << 6301;
        QTest::newRow("zero length") << dt(2024, 6, 10, 10) << dt(2024, 6, 10, 10) << 0 << none << 0 << 6302;
        QTest::newRow("crossing midnight")
            << dt(2024, 6, 10, 23) << dt(2024, 6, 11, 1) << 0 << none << 0 << 6303;
        QTest::newRow("repetition without end")
            << dt(2024, 6, 10, 9) << dt(2024, 6, 10, 10) << 1 << none << 0 << 6305;
        QTest::newRow("repetition ending before")
            << dt(2024, 6, 10, 9) << dt(2024, 6, 10, 10) << 2 << dt(2024, 6, 1, 0) << 0 << 6306;
        QTest::newRow("custom without interval")
            << dt(2024, 6, 10, 9) << dt(2024, 6, 10, 10) << 7 << dt(2024, 7, 1, 0) << 0 << 6307;
    }
    // A valid appointment and a bad one are stored together; the bad one must make grabaCambios
    // throw and write nothing at all.
    void badAppointmentsAreRefusedAndNothingIsStored()
    {
        QFETCH(QDateTime, inicio);
        QFETCH(QDateTime, fin);
        QFETCH(int, repetir);
        QFETCH(QDateTime, hasta);
        QFETCH(int, intervalo);
        QFETCH(int, texto);
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        st.aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 10));
        // Appointments made by nuevaCita start marked as changed, so this one is part of the same
        // store without setting the flag.
        st.nuevaCita(dt(2024, 6, 10, 8), dt(2024, 6, 10, 8, 30)); // a sound one stored with it
        Cita &c = st.nuevaCita(inicio, fin);
        c.repetir = repetir;
        c.repetirFin = hasta;
        c.intervalo = intervalo;
        try {
            st.grabaCambios();
            QFAIL("stored");
        } catch (const CitaInvalida &e) {
            // The exception names the offending appointment by id and carries the translated text
            // for its fault.
            QCOMPARE(e.mensaje, buscaTraduccion(texto));
            QCOMPARE(e.id, c.id);
        }
        // Zero rows: the valid appointment was not written either, so a store is all or nothing.
        QCOMPARE(cuenta(*m_db), 0);
        // Nothing lost: both are still in memory, changed, ready to be put right.
        QCOMPARE(st.citas().size(), 2);
        QVERIFY(st.citas()[0].cambiada && st.citas()[1].cambiada);
    }

    // The patient exists when the appointment is made but is removed before the store, so the
    // check against CLIENTES has to happen at store time.
    void patientDeletedMeanwhileIsRefused()
    {
        paciente(*m_db, 501, QStringLiteral("Gil, Luis"));
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        st.aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 10));
        Cita &c = st.nuevaCita(dt(2024, 6, 10, 9), dt(2024, 6, 10, 10));
        c.ficha = 501;
        c.nomFicha = QStringLiteral("Gil, Luis");
        m_db->exec(QStringLiteral("DELETE FROM CLIENTES WHERE ID = 501"));
        try {
            st.grabaCambios();
            QFAIL("stored");
        } catch (const CitaInvalida &e) {
            // The translated message is formatted with the patient's name.
            QCOMPARE(e.mensaje, buscaTraduccion(6309).arg(QStringLiteral("Gil, Luis")));
        }
        QCOMPARE(cuenta(*m_db), 0);
        QVERIFY(st.citas()[0].cambiada);
    }

    // 'desde' and 'rangoFin' bound the asked range, with an exclusive end. 'dias' lists the dates
    // expected in it.
    void repetitions_data()
    {
        QTest::addColumn<QDateTime>("inicio");
        QTest::addColumn<int>("repetir");
        QTest::addColumn<int>("intervalo");
        QTest::addColumn<QDateTime>("hasta");
        QTest::addColumn<QDateTime>("desde");
        QTest::addColumn<QDateTime>("rangoFin");
        QTest::addColumn<QList<QDate>>("dias");
        const QDateTime none;
        QTest::newRow("daily until the 12th")
            << dt(2024, 6, 10, 9) << 1 << 0 << dt(2024, 6, 12, 0) << dt(2024, 6, 1, 0) << dt(2024, 7, 1, 0)
            << QList<QDate>{{2024, 6, 10}, {2024, 6, 11}, {2024, 6, 12}};
        QTest::newRow("weekly, range in the middle")
            << dt(2024, 1, 1, 9) << 2 << 0 << dt(2024, 12, 31, 0) << dt(2024, 6, 10, 0) << dt(2024, 6, 24, 0)
            << QList<QDate>{{2024, 6, 10}, {2024, 6, 17}};
        // Monthly by date from 31 January falls back to the month's last day: 29 February, 31
        // March, 30 April.
        QTest::newRow("monthly by date from the 31st")
            << dt(2024, 1, 31, 9) << 4 << 0 << dt(2024, 4, 30, 0) << dt(2024, 1, 1, 0) << dt(2025, 1, 1, 0)
            << QList<QDate>{{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}};
        QTest::newRow("monthly, second Tuesday")
            << dt(2024, 6, 11, 9) << 3 << 0 << dt(2024, 8, 31, 0) << dt(2024, 6, 1, 0) << dt(2024, 9, 1, 0)
            << QList<QDate>{{2024, 6, 11}, {2024, 7, 9}, {2024, 8, 13}};
        // Yearly from 29 February 2020 falls on 28 February in the non-leap years 2021 and 2022.
        QTest::newRow("yearly by date")
            << dt(2020, 2, 29, 9) << 6 << 0 << dt(2022, 12, 31, 0) << dt(2020, 1, 1, 0) << dt(2030, 1, 1, 0)
            << QList<QDate>{{2020, 2, 29}, {2021, 2, 28}, {2022, 2, 28}};
        // Every three days from 10 June gives 10, 13, 16, 19 and 22. The range starts on the 12th
        // and the repetition ends on the 20th, leaving 13, 16 and 19.
        QTest::newRow("every three days")
            << dt(2024, 6, 10, 9) << 7 << 3 << dt(2024, 6, 20, 0) << dt(2024, 6, 12, 0) << dt(2024, 7, 1, 0)
            << QList<QDate>{{2024, 6, 13}, {2024, 6, 16}, {2024, 6, 19}};
        // A repetition with no end runs until the asked range stops it: 10 and 11 June, since 12
        // June is the exclusive end.
        QTest::newRow("old row without end: cut at the range")
            << dt(2020, 6, 10, 9) << 1 << 0 << none << dt(2024, 6, 10, 0) << dt(2024, 6, 12, 0)
            << QList<QDate>{{2024, 6, 10}, {2024, 6, 11}};
    }
    // Tests the free function ocurrenciasCita directly on an appointment that is not in any store
    // or database.
    void repetitions()
    {
        QFETCH(QDateTime, inicio);
        QFETCH(int, repetir);
        QFETCH(int, intervalo);
        QFETCH(QDateTime, hasta);
        QFETCH(QDateTime, desde);
        QFETCH(QDateTime, rangoFin);
        QFETCH(QList<QDate>, dias);
        Cita c;
        c.inicio = inicio;
        c.fin = inicio.addSecs(1800);
        c.repetir = repetir;
        c.intervalo = intervalo;
        c.repetirFin = hasta;
        QList<QDate> got;
        // Each pair is (start, end). Every occurrence keeps the original time of day and the
        // 30-minute (1800 s) length.
        for (const auto &o : ocurrenciasCita(c, desde, rangoFin)) {
            QCOMPARE(o.first.time(), inicio.time());
            QCOMPARE(o.first.secsTo(o.second), 1800);
            got << o.first.date();
        }
        QCOMPARE(got, dias);
    }

    // Solapes lists the appointments of the same resource that overlap a candidate, counting
    // repeated ones, but never the candidate itself.
    void overlapsNameTheOtherAppointment()
    {
        inserta(*m_db, 10, 1, dt(2024, 6, 10, 10), dt(2024, 6, 10, 10, 30));
        inserta(*m_db, 11, 1, dt(2024, 6, 10, 11), dt(2024, 6, 10, 12));
        inserta(*m_db, 12, 2, dt(2024, 6, 10, 11), dt(2024, 6, 10, 12)); // other resource
        inserta(*m_db, 13, 1, dt(2024, 6, 3, 12), dt(2024, 6, 3, 13), 2, dt(2024, 6, 30, 0)); // Mondays 12-13
        // No range is loaded here before solapes is called.
        TVpZeosDataStore st(*m_db);
        st.setResourceID(1);
        Cita c;
        c.id = 99;
        c.recursoId = 1;
        auto ids = [&]() {
            QList<int> out;
            for (const Solape &s : st.solapes(c))
                out << s.id;
            std::sort(out.begin(), out.end());
            return out;
        };
        // Intervals are half-open: 10:00–10:30 ends where this one starts, so only 11:00–12:00
        // overlaps.
        c.inicio = dt(2024, 6, 10, 10, 30); // touches 10 at its end: no overlap
        c.fin = dt(2024, 6, 10, 11, 15);
        QCOMPARE(ids(), QList<int>{11});
        // 10 June is a Monday, so the candidate now reaches appointment 13's 12:00–13:00
        // occurrence as well.
        c.fin = dt(2024, 6, 10, 12, 30); // reaches the repeated Monday appointment too
        QCOMPARE(ids(), (QList<int>{11, 13}));
        c.inicio = dt(2024, 6, 11, 12); // a Tuesday: free
        c.fin = dt(2024, 6, 11, 13);
        QVERIFY(ids().isEmpty());
        // Repeated daily from Tuesday, the repetition falls on the next Monday's 12:00.
        c.repetir = 1;
        c.repetirFin = dt(2024, 6, 17, 0);
        QCOMPARE(ids(), QList<int>{13});
        // The overlap carries the other appointment's description, "cita 13" as written by
        // inserta.
        QCOMPARE(st.solapes(c).first().descripcion, QStringLiteral("cita 13"));
    }

    // Each row gives the start of the search, the length wanted in minutes, and the expected slot.
    // An invalid expected value means no slot is found.
    void nextFreeSlot_data()
    {
        QTest::addColumn<QDateTime>("desde");
        QTest::addColumn<int>("minutos");
        QTest::addColumn<QDateTime>("esperado");
        // Monday 10 June 2024: busy 8:00-9:00, 9:15-10:00, 10:00-19:45.
        QTest::newRow("15 min between two") << dt(2024, 6, 10, 7) << 15 << dt(2024, 6, 10, 9);
        // No 30-minute gap exists on 10 June after 9:00–9:15. Resource 2's appointment on the 11th
        // is ignored, so 8:00 on the 11th is free.
        QTest::newRow("30 min: next day") << dt(2024, 6, 10, 7) << 30 << dt(2024, 6, 11, 8);
        // Searches start on the 15-minute grid: 8:07 rounds up to 8:15.
        QTest::newRow("rounded up to the grid") << dt(2024, 6, 11, 8, 7) << 30 << dt(2024, 6, 11, 8, 15);
        // From Friday 19:50 no 30-minute slot fits that day, and the weekend is skipped, leaving
        // Monday at 8:00.
        QTest::newRow("Friday evening: Monday") << dt(2024, 6, 14, 19, 50) << 30 << dt(2024, 6, 17, 8);
        // From 9:30 the first free 15-minute slot on 10 June is 19:45–20:00, after the long busy
        // block ends.
        QTest::newRow("the last quarter of the day")
            << dt(2024, 6, 10, 9, 30) << 15 << dt(2024, 6, 10, 19, 45);
        // 780 minutes cannot fit in any working day, so the search gives an invalid QDateTime.
        QTest::newRow("longer than a working day") << dt(2024, 6, 10, 7) << 13 * 60 << QDateTime();
    }
    void nextFreeSlot()
    {
        QFETCH(QDateTime, desde);
        QFETCH(int, minutos);
        QFETCH(QDateTime, esperado);
        inserta(*m_db, 20, 1, dt(2024, 6, 10, 8), dt(2024, 6, 10, 9));
        inserta(*m_db, 21, 1, dt(2024, 6, 10, 9, 15), dt(2024, 6, 10, 10));
        inserta(*m_db, 22, 1, dt(2024, 6, 10, 10), dt(2024, 6, 10, 19, 45));
        inserta(*m_db, 23, 2, dt(2024, 6, 11, 8), dt(2024, 6, 11, 20)); // other resource
        TVpZeosDataStore st(*m_db);
        // siguienteHueco takes the resource, the start, the length and the grid in minutes
        // directly. It needs no setResourceID or loaded range.
        QCOMPARE(st.siguienteHueco(1, desde, minutos, 15), esperado);
    }
};

// Two workstations on one server: the second to store a change of an appointment the first
// changed or deleted meanwhile is told, and the first one's change stays.
class TestAgendaPuestos : public QObject
{
    Q_OBJECT
    DbLocation m_loc;

private slots:
    // The server database is built once for all tests of this class. A failure to create it is
    // turned into a test failure rather than an escaping exception.
    void initTestCase()
    {
        try {
            m_loc = makeServerTestDatabase(QStringLiteral("qagenda"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
    // Removes the database file at m_loc.path once all tests here have run.
    void cleanupTestCase() { QFile::remove(m_loc.path); }

    // A holds the fresh row while B holds a stale copy of 700, so B's store must be detected as a
    // conflict.
    void secondWorkstationIsToldNothingOverwritten()
    {
        // Two connections to one server stand for two workstations.
        Database a(QStringLiteral("puestoA")), b(QStringLiteral("puestoB"));
        a.open(m_loc);
        b.open(m_loc);
        inserta(a, 700, 1, dt(2024, 6, 10, 9), dt(2024, 6, 10, 9, 30));
        inserta(a, 701, 1, dt(2024, 6, 10, 11), dt(2024, 6, 10, 11, 30));
        // Both stores load 10 June before either changes anything, so each holds the same starting
        // state.
        TVpZeosDataStore sa(a), sb(b);
        for (TVpZeosDataStore *s : {&sa, &sb}) {
            s->setResourceID(1);
            s->aseguraRango(QDate(2024, 6, 10), QDate(2024, 6, 10));
        }
        // A moves 700 to the next day; B, still holding the old state, moves it elsewhere.
        sa.cita(700)->inicio = dt(2024, 6, 11, 9);
        sa.cita(700)->fin = dt(2024, 6, 11, 9, 30);
        sa.cita(700)->cambiada = true;
        sa.grabaCambios();
        sb.cita(700)->inicio = dt(2024, 6, 10, 15);
        sb.cita(700)->fin = dt(2024, 6, 10, 15, 30);
        sb.cita(700)->cambiada = true;
        // B also changed 701 in the same store: all or nothing.
        sb.cita(701)->descripcion = QStringLiteral("B");
        sb.cita(701)->cambiada = true;
        // B's store holds a stale change of 700 and a harmless change of 701. The conflict must
        // reject both.
        try {
            sb.grabaCambios();
            QFAIL("B overwrote A");
        } catch (const ConflictoCita &e) {
            QCOMPARE(e.id, 700);
            QVERIFY(!e.borrada);
            // A changed conflict carries borrada false and a message formatted with the
            // appointment's description.
            QCOMPARE(e.mensaje, buscaTraduccion(6310).arg(QStringLiteral("cita 700")));
        }
        // A's move stays in the database, and 701 still has its original description, because B's
        // store was all or nothing.
        QCOMPARE(a.scalar(QStringLiteral("SELECT F_INICIO FROM AGENDA WHERE ID = 700")).toDateTime(),
                 dt(2024, 6, 11, 9));
        QCOMPARE(dbText(a.scalar(QStringLiteral("SELECT DESCRIPCION FROM AGENDA WHERE ID = 701"))),
                 QStringLiteral("cita 701"));
        // The refused change is kept in memory, still flagged as changed.
        QVERIFY(sb.cita(700)->cambiada); // B's change is still there to redo

        // Reloaded, B sees A's move and may change it again.
        sb.recarga();
        QCOMPARE(sb.cita(700)->inicio, dt(2024, 6, 11, 9));
        sb.cita(700)->inicio = dt(2024, 6, 11, 15);
        sb.cita(700)->fin = dt(2024, 6, 11, 15, 30);
        sb.cita(700)->cambiada = true;
        sb.grabaCambios();
        QCOMPARE(a.scalar(QStringLiteral("SELECT F_INICIO FROM AGENDA WHERE ID = 700")).toDateTime(),
                 dt(2024, 6, 11, 15));
    }

    // Covers both mixes of deletion and change between the two workstations, in each order.
    void deletedOnOneChangedOnTheOther()
    {
        Database a(QStringLiteral("puestoA2")), b(QStringLiteral("puestoB2"));
        a.open(m_loc);
        b.open(m_loc);
        inserta(a, 710, 1, dt(2024, 7, 10, 9), dt(2024, 7, 10, 9, 30));
        inserta(a, 711, 1, dt(2024, 7, 10, 10), dt(2024, 7, 10, 10, 30));
        TVpZeosDataStore sa(a), sb(b);
        for (TVpZeosDataStore *s : {&sa, &sb}) {
            s->setResourceID(1);
            s->aseguraRango(QDate(2024, 7, 10), QDate(2024, 7, 10));
        }
        // A deletes 710, B resizes it: B is told it is gone.
        sa.cita(710)->borrada = true;
        sa.grabaCambios();
        sb.cita(710)->fin = dt(2024, 7, 10, 10);
        sb.cita(710)->cambiada = true;
        try {
            sb.grabaCambios();
            QFAIL("stored over a deleted appointment");
        } catch (const ConflictoCita &e) {
            // The conflict is flagged as a deletion, and no row is brought back.
            QVERIFY(e.borrada);
        }
        QCOMPARE(cuenta(a, QStringLiteral("ID = 710")), 0);
        // A resizes 711, B deletes it: B is told, the appointment stays.
        sa.cita(711)->fin = dt(2024, 7, 10, 11);
        sa.cita(711)->cambiada = true;
        sa.grabaCambios();
        // Reloading takes in A's first resize of 711. A's second resize, just below, makes B's
        // copy stale again.
        sb.recarga(); // drops B's refused change of 710
        sb.cita(711)->borrada = true;
        sa.cita(711)->fin = dt(2024, 7, 10, 11, 30);
        sa.cita(711)->cambiada = true;
        sa.grabaCambios();
        // B's delete of the stale 711 is refused, and the row is still there.
        QVERIFY_THROWS_EXCEPTION(ConflictoCita, sb.grabaCambios());
        QCOMPARE(cuenta(a, QStringLiteral("ID = 711")), 1);
        // After another reload B's copy matches the database, so the same deletion now goes
        // through.
        sb.recarga();
        sb.cita(711)->borrada = true;
        sb.grabaCambios();
        QCOMPARE(cuenta(a, QStringLiteral("ID = 711")), 0);
    }
};

// Runs both test classes in turn and ORs their results, so the exit code is non-zero if either
// fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int r = 0;
    {
        TestAgendaStore t;
        r |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAgendaPuestos t;
        r |= QTest::qExec(&t, argc, argv);
    }
    return r;
}

#include "test_agenda_store.moc"
