/*
 * Holds one resource's appointments from table AGENDA in memory over a window of days, expands
 * repetitions into occurrences, writes edits back, and searches for overlaps and free slots.
 * selectCitas builds the column list and citaDeFila reads each row back by position, so both
 * depend on the order of kColumnas. aseguraRango, recarga, cargaCita and invalida decide which
 * window m_citas covers, and ocurrencias draws from it through ocurrenciasCita. grabaCambios
 * writes back what the cambiada, borrada and enBase flags mark, checking REVISION. Each method
 * here that replaces, adds, removes or reorders m_citas increments m_gen.
 */
#include "tvpzeosdatastore.h"

#include "data/database.h"
#include "data/fbfetch.h"
#include "data/traduccion.h"

#include <QSet>
#include <algorithm>

namespace {

// The order matters. citaDeFila reads column i+1 as kColumnas[i], after ID at position 0, and
// expects REVISION and the two looked-up texts at positions 31 to 33.
const char *const kColumnas[] = {"RECURSOID",  "F_INICIO",    "F_FIN",      "DESCRIPCION", "NOTAS",
                                 "CATEGORIA",  "TODOELDIA",   "AVISO",      "AVISAR_CON",  "AVISAR_UNIDADES",
                                 "SNOOZETIME", "PATH_SONIDO", "REPETIR",    "REPETIRFIN",  "INTERVALO",
                                 "COMPLETADO", "FICHA",       "SERVICIO",   "FACTURA",     "EXPEDIENTE",
                                 "USERFIELD0", "USERFIELD1",  "USERFIELD2", "USERFIELD3",  "USERFIELD4",
                                 "USERFIELD5", "USERFIELD6",  "USERFIELD7", "USERFIELD8",  "USERFIELD9"};

// An invalid date becomes a null QVariant of date-time type, not an invalid date value.
QVariant fecha(const QDateTime &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDateTime>());
}

// The select list of a load: every column, then the two looked-up display texts.
QString selectCitas()
{
    QString s = QStringLiteral("SELECT A.ID");
    for (const char *c : kColumnas)
        s += QStringLiteral(", A.") + QLatin1String(c);
    s += QStringLiteral(
        ", A.REVISION, (SELECT FIRST 1 F.NOMBRE FROM VFICHAS F WHERE F.ID = A.FICHA AND A.FICHA > 0)"
        ", (SELECT FIRST 1 V.NUMDOCU FROM VENTAS V WHERE V.ID = A.FACTURA AND A.FACTURA > 0)"
        " FROM AGENDA A ");
    return s;
}

// Reads by position, in the select order of selectCitas. The patient name and invoice number are
// kept only when the row links to a patient or invoice. The copy in original is taken after enBase
// is set, and it has no original of its own.
Cita citaDeFila(const PackedRow &r, const std::vector<FetchedColumn> &cols)
{
    auto v = [&](int i) { return r.value(i, cols[size_t(i)].type); };
    Cita c;
    c.id = v(0).toInt();
    c.recursoId = v(1).toInt();
    c.inicio = v(2).toDateTime();
    c.fin = v(3).toDateTime();
    c.descripcion = dbText(v(4));
    c.notas = dbText(v(5));
    c.categoria = v(6).toInt();
    c.todoElDia = v(7).toInt() == 1;
    c.aviso = v(8).toInt() == 1;
    // A null AVISAR_CON gives 15, the same default as a new Cita.
    c.avisarCon = v(9).isNull() ? 15 : v(9).toInt();
    c.avisarUnidades = v(10).toInt();
    c.snoozeTime = v(11).toDateTime();
    c.pathSonido = dbText(v(12));
    c.repetir = v(13).toInt();
    c.repetirFin = v(14).toDateTime();
    c.intervalo = v(15).toInt();
    c.completado = v(16).toInt() == 1;
    c.ficha = v(17).toInt();
    c.servicio = dbText(v(18));
    c.factura = v(19).toInt();
    c.expediente = v(20).toInt();
    for (int k = 0; k < 10; ++k)
        c.userField[size_t(k)] = dbText(v(21 + k));
    c.revision = v(31).toInt();
    c.nomFicha = c.ficha > 0 ? dbText(v(32)) : QString();
    c.numFactura = c.factura > 0 ? dbText(v(33)) : QString();
    c.enBase = true;
    c.original = std::make_shared<const Cita>(c);
    return c;
}

// The nth (1-5) given weekday of a month, or an invalid date when the month has no such day.
QDate enesimoDia(int anio, int mes, int dow, int n)
{
    QDate d(anio, mes, 1);
    // For example, the 2nd Tuesday (dow 2) of a month whose 1st is a Friday (5) is day 1 +
    // (2−5+7)%7 + 7 = day 12. A 5th Tuesday that runs into the next month fails the month check.
    d = d.addDays((dow - d.dayOfWeek() + 7) % 7 + 7 * (n - 1));
    return d.month() == mes ? d : QDate();
}

bool esEntreSemana(const QDate &d)
{
    return d.dayOfWeek() <= 5;
}

// Rounds up to the next multiple of gran minutes counted from midnight. For example, 9:07 with
// gran 15 is 32820 s; (32820 + 899) / 900 = 37, and 37 × 900 = 33300 s, which is 9:15. A time
// already on a step is unchanged.
QDateTime redondeaArriba(const QDateTime &t, int gran)
{
    const QDateTime dia(t.date(), QTime(0, 0));
    const qint64 s = dia.secsTo(t);
    const qint64 paso = qint64(gran) * 60;
    return dia.addSecs((s + paso - 1) / paso * paso);
}

} // namespace

QVariantMap Cita::columnas() const
{
    QVariantMap m;
    m.insert(QStringLiteral("RECURSOID"), recursoId);
    m.insert(QStringLiteral("F_INICIO"), fecha(inicio));
    m.insert(QStringLiteral("F_FIN"), fecha(fin));
    m.insert(QStringLiteral("DESCRIPCION"), descripcion);
    m.insert(QStringLiteral("NOTAS"), notas);
    m.insert(QStringLiteral("CATEGORIA"), categoria);
    m.insert(QStringLiteral("TODOELDIA"), todoElDia ? 1 : 0);
    m.insert(QStringLiteral("AVISO"), aviso ? 1 : 0);
    m.insert(QStringLiteral("AVISAR_CON"), avisarCon);
    m.insert(QStringLiteral("AVISAR_UNIDADES"), avisarUnidades);
    m.insert(QStringLiteral("SNOOZETIME"), fecha(snoozeTime));
    m.insert(QStringLiteral("PATH_SONIDO"), pathSonido);
    m.insert(QStringLiteral("REPETIR"), repetir);
    m.insert(QStringLiteral("REPETIRFIN"), fecha(repetirFin));
    m.insert(QStringLiteral("INTERVALO"), intervalo);
    m.insert(QStringLiteral("COMPLETADO"), completado ? 1 : 0);
    m.insert(QStringLiteral("FICHA"), ficha);
    m.insert(QStringLiteral("SERVICIO"), servicio);
    m.insert(QStringLiteral("FACTURA"), factura);
    m.insert(QStringLiteral("EXPEDIENTE"), expediente);
    for (int k = 0; k < 10; ++k)
        m.insert(QStringLiteral("USERFIELD%1").arg(k), userField[size_t(k)]);
    return m;
}

CitaInvalida::CitaInvalida(int id_, const QString &m)
    : std::runtime_error(m.toStdString()), id(id_), mensaje(m)
{
}

ConflictoCita::ConflictoCita(int id_, bool b, const QString &m)
    : std::runtime_error(m.toStdString()), id(id_), borrada(b), mensaje(m)
{
}

QString validaCita(const Cita &c)
{
    // Checks are made in order and the first failure is returned, so only one message comes back
    // per call.
    if (!c.inicio.isValid() || !c.fin.isValid()) return buscaTraduccion(6300);
    if (c.fin < c.inicio) return buscaTraduccion(6301);
    if (c.fin == c.inicio && !c.todoElDia) return buscaTraduccion(6302);
    // An appointment ends on the day it starts; midnight itself closes the day.
    const QDateTime finDia(c.inicio.date().addDays(1), QTime(0, 0));
    // For example, a start of 10:00 may end at 00:00 the next day but not at 00:01.
    if (c.fin > finDia) return buscaTraduccion(6303);
    if (c.repetir != 0) {
        if (c.repetir < 0 || c.repetir > 7) return buscaTraduccion(6304);
        if (!c.repetirFin.isValid()) return buscaTraduccion(6305);
        if (c.repetirFin.date() < c.inicio.date()) return buscaTraduccion(6306);
        if (c.repeticion() == Repeticion::Personalizada && c.intervalo <= 0) return buscaTraduccion(6307);
    }
    if (c.categoria < 0 || c.categoria > 9) return buscaTraduccion(6308);
    return QString();
}

QVector<QPair<QDateTime, QDateTime>> ocurrenciasCita(const Cita &c, const QDateTime &desde,
                                                     const QDateTime &hasta)
{
    QVector<QPair<QDateTime, QDateTime>> out;
    if (!c.inicio.isValid() || !c.fin.isValid()) return out;
    // A negative length is treated as zero.
    const qint64 dur = std::max<qint64>(0, c.inicio.secsTo(c.fin));
    auto solapa = [&](const QDateTime &i, const QDateTime &f) {
        // An interval overlaps when it starts before hasta and ends after desde. A zero-length one
        // counts when it lies in [desde, hasta), so an instant at exactly desde is kept.
        return i < hasta && (f > desde || (i == f && i >= desde));
    };
    const int kind = c.repetir;
    // A REPETIR outside 1 to 7 is treated as no repetition: only the stored interval is tested.
    if (kind <= 0 || kind > 7) {
        if (solapa(c.inicio, c.fin)) out.append({c.inicio, c.fin});
        return out;
    }
    // The last day an occurrence may start on: the repeat-until day, or the end of the range.
    QDate ultimo = hasta.date();
    if (c.repetirFin.isValid()) ultimo = std::min(ultimo, c.repetirFin.date());
    const QDate d0 = c.inicio.date();
    const QTime h0 = c.inicio.time();
    auto emite = [&](const QDate &d) {
        const QDateTime i(d, h0);
        const QDateTime f = i.addSecs(dur);
        if (solapa(i, f)) out.append({i, f});
    };
    // Which week of the month the start falls in; for example day 9 gives (8)/7 + 1 = 2. The "by
    // day" kinds use it to find the same weekday of the same week.
    const int semanaDelMes = (d0.day() - 1) / 7 + 1;
    switch (Repeticion(kind)) {
    case Repeticion::Diaria:
    case Repeticion::Semanal:
    case Repeticion::Personalizada: {
        const int paso = kind == 1 ? 1 : kind == 2 ? 7 : std::max(1, c.intervalo);
        // Skip straight to the first occurrence that can reach the range.
        const qint64 margen = dur / 86400 + 1;
        // Jumps straight to the first step that may overlap. For example, a weekly start on the
        // 1st, a range from the 30th and one hour of length give margen 1 and k = (29 − 1)/7 = 4,
        // so the loop starts on the 29th. That occurrence ends before the range and solapa drops
        // it.
        qint64 k = std::max<qint64>(0, (d0.daysTo(desde.date()) - margen) / paso);
        for (QDate d = d0.addDays(k * paso); d <= ultimo; d = d.addDays(paso))
            emite(d);
        break;
    }
    case Repeticion::MensualPorFecha:
    case Repeticion::MensualPorDia: {
        // Starts one month before desde's month, never before the first month. k counts months
        // from the start month, so addMonths(k) and the month grid stay in step.
        int k = std::max(0, (desde.date().year() - d0.year()) * 12 + desde.date().month() - d0.month() - 1);
        for (;; ++k) {
            const QDate mes = QDate(d0.year(), d0.month(), 1).addMonths(k);
            if (mes > ultimo) break;
            // For kind 4, addMonths clamps the day: a start on the 31st falls on the 30th in
            // 30-day months.
            const QDate d = kind == 4 ? d0.addMonths(k)
                                      : enesimoDia(mes.year(), mes.month(), d0.dayOfWeek(), semanaDelMes);
            if (d.isValid() && d <= ultimo) emite(d);
        }
        break;
    }
    case Repeticion::AnualPorFecha:
    case Repeticion::AnualPorDia: {
        // Starts one year before desde's year, like the monthly case. addYears clamps 29 February
        // to the 28th in other years.
        for (int k = std::max(0, desde.date().year() - d0.year() - 1);; ++k) {
            const QDate anio(d0.year() + k, d0.month(), 1);
            if (anio > ultimo) break;
            const QDate d = kind == 6 ? d0.addYears(k)
                                      : enesimoDia(anio.year(), anio.month(), d0.dayOfWeek(), semanaDelMes);
            if (d.isValid() && d <= ultimo) emite(d);
        }
        break;
    }
    default:
        break;
    }
    return out;
}

TVpZeosDataStore::TVpZeosDataStore(Database &db) : m_db(db) {}

void TVpZeosDataStore::setResourceID(int id)
{
    // Setting the same resource keeps what is held. A different one empties the list, invalidates
    // the window and increments the generation.
    if (id == m_recurso) return;
    m_recurso = id;
    ++m_gen;
    m_citas.clear();
    m_desde = m_hasta = QDate();
}

int TVpZeosDataStore::newId(const QString &tabla)
{
    return m_db.newId(tabla);
}

QVector<Cita> TVpZeosDataStore::lee(int recurso, const QDateTime &desde, const QDateTime &hasta,
                                    bool repetidas)
{
    // Appointments starting in the window, then repeated ones that began before it and have not
    // ended by its start; each half uses an index of its own. The plans are named: index
    // statistics are only as fresh as the last restore, and with stale ones the optimizer walks
    // the start-date index over every resource's appointments instead of this resource's.
    QString sql = selectCitas() +
                  QStringLiteral("WHERE A.RECURSOID = :RES AND A.F_INICIO >= :STIME AND A.F_INICIO < :ETIME "
                                 "PLAN (A INDEX (IX_AGENDA_RECURSO_INICIO))");
    // The two halves cannot return the same row: one needs F_INICIO ≥ STIME and the other F_INICIO
    // < STIME. The "+ 0" stops the second half's start-date comparison from using an index on that
    // column.
    if (repetidas)
        sql += QStringLiteral(" UNION ALL ") + selectCitas() +
               QStringLiteral("WHERE A.RECURSOID = :RES AND A.REPETIR > 0 AND A.F_INICIO + 0 < :STIME "
                              "AND (A.REPETIRFIN IS NULL OR A.REPETIRFIN >= :SDAY) "
                              "PLAN (A INDEX (IX_AGENDA_RECURSO_REPETIR))");
    QVariantMap p;
    p.insert(QStringLiteral("RES"), recurso);
    p.insert(QStringLiteral("STIME"), desde);
    p.insert(QStringLiteral("ETIME"), hasta);
    // SDAY is desde's midnight, so a repetition whose end date falls on desde's day, even earlier
    // than desde's time, is still read.
    if (repetidas) p.insert(QStringLiteral("SDAY"), QDateTime(desde.date(), QTime(0, 0)));
    const FetchResult fr = fetchPacked(m_db, sql, p);
    QVector<Cita> out;
    out.reserve(int(fr.rows.size()));
    for (const PackedRow &r : fr.rows)
        out.append(citaDeFila(r, fr.columns));
    // std::sort is not stable, so appointments with equal starts come back in no fixed order.
    std::sort(out.begin(), out.end(), [](const Cita &a, const Cita &b) { return a.inicio < b.inicio; });
    return out;
}

bool TVpZeosDataStore::aseguraRango(const QDate &desde, const QDate &hasta)
{
    // For example, if the 1st is a Wednesday (3), rejilla is two days earlier, a Monday. The fresh
    // window runs from a week before the earlier of desde and rejilla, to the later of rejilla +
    // 49 days and hasta + 8 days (exclusive).
    if (tiene(desde, hasta)) return false;
    // From the week before the month grid of desde (which starts on the Monday on or before the
    // 1st) to the week after the grid: the day, week and month views of a date read once.
    const QDate uno(desde.year(), desde.month(), 1);
    const QDate rejilla = uno.addDays(1 - uno.dayOfWeek());
    const QDate d = std::min(desde, rejilla).addDays(-7);
    const QDate h = std::max(rejilla.addDays(42 + 7), hasta.addDays(8));
    // A full reload happens when nothing is loaded, when the range neither overlaps nor touches
    // the window, or when unsaved changes are held. A reload drops those changes, so recarga runs
    // with the fresh bounds.
    if (!m_desde.isValid() || desde > m_hasta || hasta.addDays(1) < m_desde || hayPendientes()) {
        m_desde = d;
        m_hasta = h;
        recarga();
        return true;
    }
    // One step past an end: grow on that side by just the days missing (each step then reads as
    // little as it can), trim the other side to the fresh window's bounds, and read only the days
    // added.
    QDate nd = m_desde, nh = m_hasta;
    // If both conditions hold, the window takes the range on both sides, and the second branch's
    // min can trim nh back to the fresh window's end.
    if (hasta >= m_hasta) {
        nh = hasta.addDays(1);
        nd = std::max(nd, d);
    }
    if (desde < m_desde) {
        nd = desde;
        nh = std::min(nh, h);
    }
    const QDateTime a(nd, QTime(0, 0)), b(nh, QTime(0, 0));
    ++m_gen;
    try {
        QVector<Cita> nuevas;
        // The days added after the old end need only appointments that start there. Repetitions
        // from earlier that reach into those days are already held or belong to the older days.
        if (nh > m_hasta) nuevas += lee(m_recurso, QDateTime(std::max(m_hasta, nd), QTime(0, 0)), b, false);
        // Before the old start the repeated ones that began earlier are read again; held ones stay.
        if (nd < m_desde) nuevas += lee(m_recurso, a, QDateTime(std::min(m_desde, nh), QTime(0, 0)), true);
        // What a full read of [nd, nh) would hold: starting inside, or repeated from before into it.
        QVector<Cita> quedan;
        quedan.reserve(m_citas.size() + nuevas.size());
        QSet<int> ids;
        for (Cita &c : m_citas) {
            // An appointment is kept if it starts in [a, b), or if it repeats from before a and
            // its end date is a or later. This is the same rule lee applies, so the merged list
            // matches a full read.
            const bool dentro = c.inicio >= a && c.inicio < b;
            const bool repite =
                c.repetir > 0 && c.inicio < a && (!c.repetirFin.isValid() || c.repetirFin >= a);
            if (!dentro && !repite) continue;
            ids.insert(c.id);
            quedan.append(std::move(c));
        }
        for (Cita &c : nuevas)
            if (!ids.contains(c.id)) quedan.append(std::move(c));
        // Stable sort: appointments with equal starts keep the held-then-new order.
        std::stable_sort(quedan.begin(), quedan.end(),
                         [](const Cita &x, const Cita &y) { return x.inicio < y.inicio; });
        m_citas = std::move(quedan);
    } catch (const DbError &) {
        m_citas.clear(); // as a failed reload: empty rather than half filled
    }
    m_desde = nd;
    m_hasta = nh;
    return true;
}

bool TVpZeosDataStore::hayPendientes() const
{
    for (const Cita &c : m_citas)
        if (c.cambiada || c.borrada || !c.enBase) return true;
    return false;
}

void TVpZeosDataStore::recarga()
{
    // With no window there is nothing to reload, and the generation stays the same.
    if (!m_desde.isValid()) return;
    ++m_gen;
    try {
        m_citas = lee(m_recurso, QDateTime(m_desde, QTime(0, 0)), QDateTime(m_hasta, QTime(0, 0)));
    } catch (const DbError &) {
        // A failed load leaves the views empty rather than half filled.
        m_citas.clear();
    }
}

void TVpZeosDataStore::invalida()
{
    ++m_gen;
    m_citas.clear();
    m_desde = m_hasta = QDate();
}

Cita *TVpZeosDataStore::cita(int id)
{
    // Linear search; returns the first match. A deleted appointment is still found until
    // grabaCambios removes it.
    for (Cita &c : m_citas)
        if (c.id == id) return &c;
    return nullptr;
}

Cita &TVpZeosDataStore::nuevaCita(const QDateTime &inicio, const QDateTime &fin)
{
    Cita c;
    // The id is taken from the database counter at once, so it is reserved even if the appointment
    // is never stored.
    c.id = newId(QStringLiteral("AGENDA"));
    c.recursoId = m_recurso;
    c.inicio = inicio;
    c.fin = fin;
    c.cambiada = true;
    ++m_gen;
    m_citas.append(c);
    // The reference points into m_citas.
    return m_citas.last();
}

bool TVpZeosDataStore::cargaCita(int id)
{
    ++m_gen;
    m_citas.clear();
    // The window becomes invalid, so the next aseguraRango does a full reload. That reload drops
    // this appointment if it has unsaved changes.
    m_desde = m_hasta = QDate(); // the views reload from the database afterwards
    try {
        QVariantMap p;
        p.insert(QStringLiteral("ID"), id);
        const FetchResult fr = fetchPacked(m_db, selectCitas() + QStringLiteral("WHERE A.ID = :ID"), p);
        if (fr.rows.empty()) return false;
        m_citas.append(citaDeFila(fr.rows.front(), fr.columns));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QVector<Ocurrencia> TVpZeosDataStore::ocurrencias(const QDateTime &desde, const QDateTime &hasta) const
{
    QVector<Ocurrencia> out;
    for (int i = 0; i < m_citas.size(); ++i) {
        const Cita &c = m_citas[i];
        if (c.borrada) continue;
        // Same overlap rule as solapa in ocurrenciasCita, applied inline so a single appointment
        // needs no vector.
        if (c.repetir <= 0 || c.repetir > 7) { // one occurrence: no list to build
            if (c.inicio.isValid() && c.fin.isValid() && c.inicio < hasta &&
                (c.fin > desde || (c.inicio == c.fin && c.inicio >= desde)))
                out.append({i, c.inicio, c.fin, false});
            continue;
        }
        // indice is a position in m_citas. repetida marks any occurrence whose start differs from
        // the stored start.
        for (const auto &o : ocurrenciasCita(c, desde, hasta))
            out.append({i, o.first, o.second, o.first != c.inicio});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Ocurrencia &a, const Ocurrencia &b) { return a.inicio < b.inicio; });
    return out;
}

void TVpZeosDataStore::grabaCambios()
{
    // Refuse before writing anything: a bad appointment must not leave others half stored.
    for (const Cita &c : m_citas) {
        // Deleted appointments are not validated: their values are never written.
        if (!c.cambiada || c.borrada) continue;
        const QString m = validaCita(c);
        if (!m.isEmpty()) throw CitaInvalida(c.id, m);
    }
    struct Hecho
    {
        int indice;
    };
    QVector<Hecho> hechos;
    QVector<int> borradas;
    {
        Transaccion t(m_db);
        auto conflicto = [&](const Cita &c) {
            const bool sigue =
                m_db.exec(QStringLiteral("SELECT 1 FROM AGENDA WHERE ID = ?"), {c.id}).rows.size() > 0;
            const QString nombre = c.descripcion.isEmpty()
                                       ? c.inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                       : c.descripcion;
            throw ConflictoCita(c.id, !sigue, buscaTraduccion(sigue ? 6310 : 6311).arg(nombre));
        };
        // Runs backwards, so borradas fills with descending positions and the removals at the end
        // leave the earlier positions in place.
        for (int i = m_citas.size() - 1; i >= 0; --i) {
            const Cita &c = m_citas[i];
            if (c.borrada) {
                if (c.enBase) {
                    // The delete succeeds only if REVISION still equals the value read; a NULL
                    // revision counts as 0. If no row is affected, conflicto throws and reports
                    // whether the row is changed or gone.
                    const auto r = m_db.exec(
                        QStringLiteral("DELETE FROM AGENDA WHERE ID = ? AND COALESCE(REVISION, 0) = ?"),
                        {c.id, c.revision});
                    if (r.affected == 0) conflicto(c);
                    // Follow-up rows linked to the appointment are deleted with it.
                    m_db.exec(QStringLiteral("DELETE FROM SEGUIMIENTO WHERE IDAGENDA = ?"), {c.id});
                }
                borradas.append(i);
                continue;
            }
            if (!c.cambiada) continue;
            if (c.ficha > 0 &&
                m_db.exec(QStringLiteral("SELECT 1 FROM CLIENTES WHERE ID = ?"), {c.ficha}).rows.isEmpty())
                throw CitaInvalida(c.id, buscaTraduccion(6309).arg(c.nomFicha));
            const QVariantMap cols = c.columnas();
            if (!c.enBase) {
                // A new row starts at REVISION 1, which matches the value set in memory after
                // commit.
                QString campos = QStringLiteral("ID, REVISION"), marcas = QStringLiteral("?, 1");
                QVariantList vals{c.id};
                for (auto it = cols.begin(); it != cols.end(); ++it) {
                    campos += QStringLiteral(", ") + it.key();
                    marcas += QStringLiteral(", ?");
                    vals << it.value();
                }
                m_db.exec(QStringLiteral("INSERT INTO AGENDA (%1) VALUES (%2)").arg(campos, marcas), vals);
            } else {
                // Only what changed, so an invoice number set meanwhile by invoicing survives.
                QString sets;
                QVariantList vals;
                const QVariantMap antes = c.original ? c.original->columnas() : QVariantMap();
                for (auto it = cols.begin(); it != cols.end(); ++it) {
                    // Only columns that differ from original are written. For example, if only
                    // NOTAS changed, the statement is "UPDATE AGENDA SET NOTAS = ?, REVISION =
                    // COALESCE(REVISION, 0) + 1 WHERE ID = ? AND COALESCE(REVISION, 0) = ?". With
                    // no original, every column is written.
                    if (antes.value(it.key()) == it.value()) continue;
                    sets += it.key() + QStringLiteral(" = ?, ");
                    vals << it.value();
                }
                vals << c.id << c.revision;
                const auto r =
                    m_db.exec(QStringLiteral("UPDATE AGENDA SET %1REVISION = COALESCE(REVISION, 0) + 1 "
                                             "WHERE ID = ? AND COALESCE(REVISION, 0) = ?")
                                  .arg(sets),
                              vals);
                if (r.affected == 0) conflicto(c);
            }
            // Linked follow-up rows get the new start, description, notes and category, for both
            // inserts and updates.
            m_db.exec(QStringLiteral("UPDATE SEGUIMIENTO SET F_INICIO = ?, DESCRIPCION = ?, NOTAS = ?, "
                                     "CATEGORIA = ? WHERE IDAGENDA = ?"),
                      {c.inicio, c.descripcion, c.notas, c.categoria, c.id});
            hechos.append(Hecho{i});
        }
        t.commit();
    }
    // Memory is updated only after commit, so a throw leaves the flags and revisions as they were.
    // original is reset on the copy before it is shared, so snapshots never chain.
    for (const Hecho &h : hechos) {
        Cita &c = m_citas[h.indice];
        c.revision = c.enBase ? c.revision + 1 : 1;
        c.enBase = true;
        c.cambiada = false;
        Cita base = c;
        base.original.reset();
        c.original = std::make_shared<const Cita>(base);
    }
    ++m_gen;
    for (int i : borradas) // descending, so the positions still hold
        m_citas.removeAt(i);
    std::stable_sort(m_citas.begin(), m_citas.end(),
                     [](const Cita &a, const Cita &b) { return a.inicio < b.inicio; });
}

QVector<Solape> TVpZeosDataStore::solapes(const Cita &c)
{
    QVector<Solape> out;
    if (c.todoElDia || !c.inicio.isValid() || !c.fin.isValid()) return out;
    // The appointment's own occurrences over the span it can reach (a year at most).
    QDateTime hasta = c.repetir > 0 && c.repetirFin.isValid()
                          ? QDateTime(c.repetirFin.date().addDays(1), QTime(0, 0))
                          : c.fin;
    // A repetition is checked up to the day after its end date, capped at a year from the start.
    // Otherwise the check runs up to the appointment's end.
    hasta = std::min(hasta, c.inicio.addDays(366));
    const auto mias = ocurrenciasCita(c, c.inicio, hasta);
    if (mias.isEmpty()) return out;
    const QVector<Cita> otras = lee(c.recursoId, QDateTime(c.inicio.date(), QTime(0, 0)), hasta);
    for (const Cita &o : otras) {
        if (o.id == c.id || o.todoElDia) continue;
        // The schedule may hold a newer state of the other appointment than the database.
        const Cita *enMemoria = nullptr;
        // If the id appears more than once, the last copy in m_citas is used.
        for (const Cita &m : m_citas)
            if (m.id == o.id) enMemoria = &m;
        if (enMemoria && enMemoria->borrada) continue;
        const Cita &x = enMemoria ? *enMemoria : o;
        bool choca = false;
        for (const auto &m : mias) {
            for (const auto &oc : ocurrenciasCita(x, m.first, m.second))
                if (oc.first < m.second && oc.second > m.first) choca = true;
            if (choca) break;
        }
        if (choca) out.append({x.id, x.inicio, x.fin, x.descripcion, x.nomFicha});
    }
    return out;
}

QDateTime TVpZeosDataStore::siguienteHueco(int recurso, const QDateTime &desde, int minutos, int granularidad,
                                           const QTime &abre, const QTime &cierra, int dias)
{
    // Rejects a zero or negative length or step, and a working day shorter than the length asked
    // for.
    if (minutos <= 0 || granularidad <= 0 || abre.secsTo(cierra) < minutos * 60) return QDateTime();
    const qint64 largo = qint64(minutos) * 60;
    QDate dia = desde.date();
    const QDate fin = dia.addDays(dias);
    while (dia < fin) {
        // Reads 31 days at a time, so one query covers each stretch of the search.
        const QDate tramoFin = std::min(fin, dia.addDays(31));
        const QDateTime a(dia, QTime(0, 0)), b(tramoFin, QTime(0, 0));
        QVector<QPair<QDateTime, QDateTime>> ocupado;
        for (const Cita &c : lee(recurso, a, b)) {
            if (c.todoElDia) continue;
            ocupado += ocurrenciasCita(c, a, b);
        }
        // Pairs sort by start and then by end, so busy intervals are scanned in time order.
        std::sort(ocupado.begin(), ocupado.end());
        for (; dia < tramoFin; dia = dia.addDays(1)) {
            // Saturday (6) and Sunday (7) are skipped.
            if (!esEntreSemana(dia)) continue;
            const QDateTime cierreDia(dia, cierra);
            QDateTime t = std::max(QDateTime(dia, abre), desde);
            t = redondeaArriba(t, granularidad);
            // For example, with opening at 8:00, 30 minutes, a step of 15 and busy times 8:00–8:50
            // and 9:30–10:00: t goes 8:00 → 9:00, then the 30-minute gap before 9:30 fits, so 9:00
            // is returned. Intervals that start on a later day are skipped.
            for (const auto &o : ocupado) {
                if (o.second <= t || o.first.date() > dia) continue;
                if (t.secsTo(o.first) >= largo) break;
                t = redondeaArriba(std::max(t, o.second), granularidad);
            }
            // On desde's day after closing time, secsTo is negative and the search goes on to the
            // next day.
            if (t.secsTo(cierreDia) >= largo) return t;
        }
    }
    return QDateTime();
}
