/*
 * Agenda operations on the shared data module Datos(). They cover follow-up annotations in
 * SEGUIMIENTO and the AGENDA rows they link to, one appointment store cached per database, moves
 * and deletions that undo themselves when a save is refused, company defaults, the list for one
 * day, reminders and tasks. Several functions read or change whatever row the ZSeg dataset holds,
 * so what they do depends on what was loaded there last. Multi-row writes run inside one
 * Transaccion, and any return before commit leaves nothing committed.
 */
#include "lib01_agenda.h"

#include "agenda/tvpzeosdatastore.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/lib01_ventas.h"

#include <QStringList>
#include <memory>

// Replaces whatever ZSeg held with the single annotation of this id; true when it exists.
bool buscaSeg(int id)
{
    Dataset *z = Datos()->ZSeg;
    z->reopen(QStringLiteral("SELECT * FROM SEGUIMIENTO WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}

// An id ≤ 0 means no appointment, so it reports success at once. After deleting the AGENDA row it
// sets IDAGENDA to -1 on the row ZSeg currently holds, and it returns false only when that row
// cannot be edited or posted.
bool borrarAnotacion(int idAgenda)
{
    if (idAgenda <= 0) return true;
    Datos()->db().exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {idAgenda});
    Dataset *z = Datos()->ZSeg;
    if (!z->isOpen() || z->isEmpty()) return true;
    if (!z->isEditing() && !z->edit()) return false;
    z->field(QStringLiteral("IDAGENDA")).setValue(-1);
    return z->post();
}

// Ids already gone are skipped and not counted, so a duplicate id counts once. If ZSeg holds one
// of the deleted annotations it is closed, so it does not keep showing a deleted row.
int borraIncidencias(const QVector<int> &ids)
{
    Database &db = Datos()->db();
    int hechas = 0;
    {
        Transaccion t(db);
        for (int id : ids) {
            const Database::Result r =
                db.exec(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = ?"), {id});
            if (r.rows.isEmpty()) continue; // gone meanwhile
            const int agenda = r.rows.first().value(0).toInt();
            if (agenda > 0) db.exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {agenda});
            db.exec(QStringLiteral("DELETE FROM SEGUIMIENTO WHERE ID = ?"), {id});
            ++hechas;
        }
        t.commit();
    }
    Dataset *z = Datos()->ZSeg;
    if (z->isOpen() && !z->isEmpty() && ids.contains(z->field(QStringLiteral("ID")).asInteger())) z->close();
    return hechas;
}

// ---------------------------------------------------------------- appointments

namespace {
// One store for the whole process, remembered together with the Database it was built on.
std::unique_ptr<TVpZeosDataStore> g_store;
Database *g_storeDb = nullptr;
} // namespace

// The store is rebuilt with resource 1 when the data module's database changes; otherwise the same
// store comes back with its loaded appointments.
TVpZeosDataStore &VpDataStore()
{
    Database *db = &Datos()->db();
    if (!g_store || g_storeDb != db) {
        g_store = std::make_unique<TVpZeosDataStore>(*db);
        g_storeDb = db;
        g_store->setResourceID(1);
    }
    return *g_store;
}

// The next VpDataStore call builds a fresh store.
void liberaVpDataStore()
{
    g_store.reset();
    g_storeDb = nullptr;
}

// Starts at the current time cut to the minute and lasts 30 minutes: 10:17:45 gives 10:17 to
// 10:47.
Cita &newEvent()
{
    TVpZeosDataStore &st = VpDataStore();
    const QDateTime ahora = QDateTime::currentDateTime();
    const QDateTime inicio(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute()));
    return st.nuevaCita(inicio, inicio.addSecs(30 * 60));
}

Cita &newEventCli(int ficha)
{
    Cita &c = newEvent();
    c.ficha = ficha;
    c.nomFicha = NomFic(ficha);
    return c;
}

// Null when the store has no resource or the appointment cannot be loaded.
Cita *LoadEvent(int id)
{
    TVpZeosDataStore &st = VpDataStore();
    if (st.resourceID() <= 0 || !st.cargaCita(id)) return nullptr;
    return st.cita(id);
}

// An empty string means saved. A validation refusal keeps the store as it is, while a conflict or
// a database error reloads it, and a database error is prefixed with translated text 32.
QString grabaCitas(TVpZeosDataStore &st)
{
    try {
        st.grabaCambios();
        return QString();
    } catch (const CitaInvalida &e) {
        return e.mensaje;
    } catch (const ConflictoCita &e) {
        st.recarga();
        return e.mensaje;
    } catch (const DbError &e) {
        st.recarga();
        return buscaTraduccion(32) + QLatin1Char('\n') + e.message();
    }
}

// The old times and flag are kept so that a refusal can undo the move. A changed generation means
// the store was reloaded and already holds the database state, so nothing is restored then.
QString mueveCita(TVpZeosDataStore &st, int id, const QDateTime &inicio, const QDateTime &fin)
{
    Cita *c = st.cita(id);
    if (!c) return QString();
    const QDateTime i0 = c->inicio, f0 = c->fin;
    const bool cambiada0 = c->cambiada;
    c->inicio = inicio;
    c->fin = fin;
    c->cambiada = true;
    const int gen = st.generacion();
    const QString m = grabaCitas(st);
    if (!m.isEmpty() && st.generacion() == gen) {
        // Refused before writing (not reloaded): the appointment goes back where it was.
        if (Cita *x = st.cita(id)) {
            x->inicio = i0;
            x->fin = f0;
            x->cambiada = cambiada0;
        }
    }
    return m;
}

// Same pattern as mueveCita: the deletion mark is cleared again only when the save was refused
// without a reload.
QString borraCita(TVpZeosDataStore &st, int id)
{
    Cita *c = st.cita(id);
    if (!c) return QString();
    c->borrada = true;
    const int gen = st.generacion();
    const QString m = grabaCitas(st);
    if (!m.isEmpty() && st.generacion() == gen)
        if (Cita *x = st.cita(id)) x->borrada = false;
    return m;
}

// Each overlap becomes «who» dd/MM HH:mm–HH:mm, where who joins the description and patient with "
// · ", for example «Limpieza · Paciente 7» 03/03 10:00–10:30. The parts are put into translated
// text 6312.
QString avisoSolapes(TVpZeosDataStore &st, int id)
{
    const Cita *c = st.cita(id);
    if (!c) return QString();
    QStringList partes;
    try {
        for (const Solape &s : st.solapes(*c)) {
            QString quien = s.descripcion;
            if (!s.nomFicha.isEmpty())
                quien += (quien.isEmpty() ? QString() : QStringLiteral(" · ")) + s.nomFicha;
            partes << QStringLiteral("«%1» %2 %3–%4")
                          .arg(quien, s.inicio.toString(QStringLiteral("dd/MM")),
                               s.inicio.toString(QStringLiteral("HH:mm")),
                               s.fin.toString(QStringLiteral("HH:mm")));
        }
    } catch (const DbError &) {
        return QString(); // a warning only: a failed look-up stays silent
    }
    if (partes.isEmpty()) return QString();
    return buscaTraduccion(6312).arg(partes.join(QStringLiteral(", ")));
}

// Ordered by id; a database error gives an empty list.
QVector<Recurso> recursosAgenda()
{
    QVector<Recurso> out;
    try {
        for (const auto &r :
             Datos()->db().exec(QStringLiteral("SELECT ID, DESCRIPCION FROM RECURSOS ORDER BY ID")).rows)
            out.append({r.value(0).toInt(), dbText(r.value(1))});
    } catch (const DbError &) {
    }
    return out;
}

namespace {
// Falls back to the default when ZEmp is missing, closed or empty, lacks the field, or holds null.
int valorEmpresa(const char *campo, int porDefecto)
{
    Dataset *emp = Datos()->ZEmp;
    if (!emp || !emp->isOpen() || emp->isEmpty() || !emp->hasField(QLatin1String(campo))) return porDefecto;
    const Field f = emp->field(QLatin1String(campo));
    return f.isNull() ? porDefecto : f.asInteger();
}
} // namespace

// Only 1 to 7 is kept; 0 or 9 give 1.
int diasDefAgenda()
{
    const int d = valorEmpresa("DIAS_DEF", 1);
    return d >= 1 && d <= 7 ? d : 1;
}

// Only 10, 15, 20, 30 or 60 minutes are accepted; 25 gives 30.
int granularidadAgenda()
{
    const int g = valorEmpresa("GRANULARITY", 30);
    return (g == 10 || g == 15 || g == 20 || g == 30 || g == 60) ? g : 30;
}

// Rows of one day and resource in start order; a null COLOR becomes -1, and a database error gives
// an empty list.
QVector<FilaListaAgenda> listaDiaAgenda(int recurso, const QDate &dia)
{
    QVector<FilaListaAgenda> out;
    try {
        const auto r = Datos()->db().exec(
            QStringLiteral(
                "SELECT ID, INICIO, FIN, DESCRIPCION, NOM_FICHA, NOM_SERVICIO, NUM_FACTURA, COLOR, FICHA, "
                "ID_FACTURA, ID_SERVICIO, ID_SEGURO FROM VAGENDA WHERE FECHA = ? AND ID_RECURSO = ? ORDER BY "
                "INICIO"),
            {dia, recurso});
        for (const auto &x : r.rows) {
            FilaListaAgenda f;
            f.id = x.value(0).toInt();
            f.inicio = x.value(1).toDateTime();
            f.fin = x.value(2).toDateTime();
            f.descripcion = dbText(x.value(3));
            f.paciente = dbText(x.value(4));
            f.servicio = dbText(x.value(5));
            f.factura = dbText(x.value(6));
            f.color = x.value(7).isNull() ? -1 : x.value(7).toInt();
            f.ficha = x.value(8).toInt();
            f.idFactura = x.value(9).toInt();
            f.idServicio = dbText(x.value(10));
            f.idSeguro = x.value(11).toInt();
            out.append(f);
        }
    } catch (const DbError &) {
    }
    return out;
}

// Copies the annotation onto the given day at its own hour and minute, 30 minutes long: a 16:45:30
// annotation gives 16:45 to 17:15. It returns 0, committing nothing, when the annotation is
// missing.
int insertaAnotacion(Database &db, int idAnotacion, const QDateTime &fechaAgenda)
{
    Transaccion t(db);
    const auto a =
        db.exec(QStringLiteral("SELECT F_INICIO, DESCRIPCION, NOTAS, CATEGORIA, NOMBRE, GRUPO_ORIGEN, "
                               "IDAGENDA FROM VSEGUIMIENTO WHERE ID = ?"),
                {idAnotacion});
    if (a.rows.isEmpty()) return 0;
    const Database::Row &r = a.rows.first();
    const QTime hora = r.value(0).toDateTime().time();
    const QDateTime inicio(fechaAgenda.date(), QTime(hora.hour(), hora.minute()));
    const QVariantList valores{inicio,
                               inicio.addSecs(30 * 60),
                               dbText(r.value(1)),
                               dbText(r.value(2)),
                               r.value(3).isNull() ? QVariant(0) : r.value(3),
                               dbText(r.value(4)),
                               r.value(5).isNull() ? QString() : QString::number(r.value(5).toInt())};
    const int enlazada = r.value(6).isNull() ? -1 : r.value(6).toInt();
    int id = enlazada;
    // A link to an AGENDA row that no longer exists is treated as no link, so a new row with a new
    // id is inserted.
    const bool existe =
        enlazada > 0 &&
        !db.exec(QStringLiteral("SELECT 1 FROM AGENDA WHERE ID = ?"), {enlazada}).rows.isEmpty();
    if (existe) {
        db.exec(QStringLiteral(
                    "UPDATE AGENDA SET F_INICIO = ?, F_FIN = ?, DESCRIPCION = ?, NOTAS = ?, CATEGORIA = ?, "
                    "USERFIELD0 = ?, USERFIELD1 = ?, RECURSOID = 1, REVISION = COALESCE(REVISION, 0) + 1 "
                    "WHERE ID = ?"),
                QVariantList(valores) << enlazada);
    } else {
        id = db.newId(QStringLiteral("AGENDA"));
        db.exec(
            QStringLiteral("INSERT INTO AGENDA (F_INICIO, F_FIN, DESCRIPCION, NOTAS, CATEGORIA, USERFIELD0, "
                           "USERFIELD1, ID, RECURSOID, REVISION, FICHA, FACTURA, TODOELDIA, REPETIR) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0)"),
            QVariantList(valores) << id);
    }
    // The link is written back inside the same transaction, so the annotation and its appointment
    // are committed together.
    db.exec(QStringLiteral("UPDATE SEGUIMIENTO SET IDAGENDA = ? WHERE ID = ?"), {id, idAnotacion});
    t.commit();
    return id;
}

void insertaAnotacion(int idAnotacion, const QDateTime &fechaAgenda)
{
    if (insertaAnotacion(Datos()->db(), idAnotacion, fechaAgenda) <= 0) return;
    // The loaded annotation, when it is this one, shows its link.
    Dataset *z = Datos()->ZSeg;
    // Refreshing only when not editing keeps unsaved changes in ZSeg.
    if (z->isOpen() && !z->isEmpty() && z->field(QStringLiteral("ID")).asInteger() == idAnotacion &&
        !z->isEditing())
        z->refresh();
}

QVector<Recordatorio> recordatoriosPendientes(const QDateTime &ahora)
{
    QVector<Recordatorio> out;
    // Reminders reach at most a week ahead; the start index narrows the read.
    const auto r = Datos()->db().exec(
        QStringLiteral(
            "SELECT A.ID, A.F_INICIO, A.DESCRIPCION, A.AVISAR_CON, A.AVISAR_UNIDADES, A.SNOOZETIME, "
            "(SELECT FIRST 1 F.NOMBRE FROM VFICHAS F WHERE F.ID = A.FICHA AND A.FICHA > 0) "
            "FROM AGENDA A WHERE A.F_INICIO >= ? AND A.F_INICIO <= ? AND A.AVISO = 1 ORDER BY A.F_INICIO, "
            "A.ID"),
        {ahora.addSecs(-3600), ahora.addDays(8)});
    for (const auto &x : r.rows) {
        const QDateTime inicio = x.value(1).toDateTime();
        // The warning lead is AVISAR_CON units of days (2), hours (1) or minutes (anything else),
        // and a negative value counts as 0. A start at 10:00 with 15 minutes is due from 9:45.
        const qint64 antes = qint64(std::max(0, x.value(3).toInt())) * (x.value(4).toInt() == 2   ? 86400
                                                                        : x.value(4).toInt() == 1 ? 3600
                                                                                                  : 60);
        if (inicio.addSecs(-antes) > ahora) continue;
        const QDateTime pospuesto = x.value(5).toDateTime();
        // Snoozed until a later time: left out for now.
        if (pospuesto.isValid() && pospuesto > ahora) continue;
        out.append({x.value(0).toInt(), inicio, dbText(x.value(2)), dbText(x.value(6))});
    }
    return out;
}

void descartaRecordatorio(int id)
{
    // With AVISO at 0 the reminder query no longer returns the row.
    Datos()->db().exec(QStringLiteral("UPDATE AGENDA SET AVISO = 0 WHERE ID = ?"), {id});
}

void posponeRecordatorio(int id, const QDateTime &hasta)
{
    Datos()->db().exec(QStringLiteral("UPDATE AGENDA SET SNOOZETIME = ? WHERE ID = ?"), {hasta, id});
}

// At most 250 tasks. The hasta day is included because the bound is the next midnight, and tasks
// without a due date come last.
QVector<Tarea> tareasRecurso(int recurso, bool completadas, bool todasFechas, const QDate &hasta)
{
    QString sql =
        QStringLiteral("SELECT FIRST 250 ID, RECURSOID, DESCRIPCION, DETALLES, COMPLETADO, F_VENCIMIENTO, "
                       "F_CREACION, F_COMPLETADO, PRIORIDAD, CATEGORIA FROM TAREAS WHERE RECURSOID = ?");
    QVariantList p{recurso};
    if (!completadas) sql += QStringLiteral(" AND COALESCE(COMPLETADO, 0) = 0");
    if (!todasFechas) {
        sql += QStringLiteral(" AND (F_VENCIMIENTO IS NULL OR F_VENCIMIENTO < ?)");
        p << QDateTime(hasta.addDays(1), QTime(0, 0));
    }
    sql += QStringLiteral(" ORDER BY F_VENCIMIENTO NULLS LAST, ID");
    QVector<Tarea> out;
    for (const auto &x : Datos()->db().exec(sql, p).rows) {
        Tarea t;
        t.id = x.value(0).toInt();
        t.recursoId = x.value(1).toInt();
        t.descripcion = dbText(x.value(2));
        t.detalles = dbText(x.value(3));
        t.completado = x.value(4).toInt() == 1;
        t.vencimiento = x.value(5).toDateTime();
        t.creacion = x.value(6).toDateTime();
        t.completadoEn = x.value(7).toDateTime();
        t.prioridad = x.value(8).toInt();
        t.categoria = x.value(9).toInt();
        out.append(t);
    }
    return out;
}

void grabaTarea(Tarea &t)
{
    Database &db = Datos()->db();
    auto fecha = [](const QDateTime &d) {
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDateTime>());
    };
    // Completion time is stamped on first completion and cleared when the task is not complete.
    if (t.completado && !t.completadoEn.isValid()) t.completadoEn = QDateTime::currentDateTime();
    if (!t.completado) t.completadoEn = QDateTime();
    Transaccion tr(db);
    // A new task (id ≤ 0) gets its id and creation time written back into t; an update leaves
    // creation time and resource untouched.
    if (t.id <= 0) {
        const int id = db.newId(QStringLiteral("TAREAS"));
        const QDateTime creada = QDateTime::currentDateTime();
        db.exec(QStringLiteral(
                    "INSERT INTO TAREAS (ID, RECURSOID, DESCRIPCION, DETALLES, COMPLETADO, F_VENCIMIENTO, "
                    "F_CREACION, F_COMPLETADO, PRIORIDAD, CATEGORIA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, t.recursoId, t.descripcion.left(255), t.detalles, t.completado ? 1 : 0,
                 fecha(t.vencimiento), creada, fecha(t.completadoEn), t.prioridad, t.categoria});
        tr.commit();
        t.id = id;
        t.creacion = creada;
        return;
    }
    db.exec(
        QStringLiteral("UPDATE TAREAS SET DESCRIPCION = ?, DETALLES = ?, COMPLETADO = ?, F_VENCIMIENTO = ?, "
                       "F_COMPLETADO = ?, PRIORIDAD = ?, CATEGORIA = ? WHERE ID = ?"),
        {t.descripcion.left(255), t.detalles, t.completado ? 1 : 0, fecha(t.vencimiento),
         fecha(t.completadoEn), t.prioridad, t.categoria, t.id});
    tr.commit();
}

void borraTarea(int id)
{
    Datos()->db().exec(QStringLiteral("DELETE FROM TAREAS WHERE ID = ?"), {id});
}
