#pragma once
// Shared routines of follow-up annotations.
#include <QDateTime>
#include <QString>
#include <QVector>

/// Reloads ZSeg on the annotation with that id; true when found. With -1 ZSeg is left open and
/// empty, ready for a new annotation.
bool buscaSeg(int id);

/// Removes the agenda appointment that mirrors the current annotation of ZSeg: when idAgenda
/// is greater than 0 the appointment is deleted and the annotation stored with IDAGENDA -1.
/// A database error on the delete propagates (DbError); false when the annotation's store was
/// refused or failed (its message has been shown). Callers that delete several annotations
/// run it inside one transaction of their own.
bool borrarAnotacion(int idAgenda);

/// Deletes follow-up incidents together with the agenda appointments that mirror them, all or
/// nothing, in one transaction. Ids no longer in the database are skipped; returns how many
/// incidents were deleted. Throws DbError when the database refuses; nothing is deleted then.
/// Shows nothing: the caller asks before and reports after. ZSeg is closed when it held one of
/// the incidents, so nothing deleted stays loaded.
int borraIncidencias(const QVector<int> &ids);

// ---------------------------------------------------------------- appointments

class TVpZeosDataStore;
struct Cita;

/// The program's agenda data store, on the data module's connection; resource 1 is current
/// until a window chooses another. Created on first use.
TVpZeosDataStore &VpDataStore();
/// Forgets the data store (the data module is closing or was replaced).
void liberaVpDataStore();

/// A new appointment of the current resource starting now (to the minute) and ending 30
/// minutes later, with its id from NEW_ID; not stored yet.
Cita &newEvent();
/// As newEvent, for a patient: its id and display name.
Cita &newEventCli(int ficha);
/// Loads that appointment alone into the data store; null when it no longer exists.
Cita *LoadEvent(int id);

/// Stores the data store's changes. Empty on success; otherwise the message to show: a refused
/// appointment keeps its changes (so a dialog can stay open with them), a change another
/// workstation made meanwhile or a database error reloads the schedule from the database.
QString grabaCitas(TVpZeosDataStore &st);

/// A move or resize from a view: the appointment takes the new times and is stored at once.
/// Empty on success; otherwise the message, and the schedule holds what the database holds.
QString mueveCita(TVpZeosDataStore &st, int id, const QDateTime &inicio, const QDateTime &fin);

/// Deletes an appointment (with its linked annotations) at once; empty on success, otherwise the
/// message, as grabaCitas.
QString borraCita(TVpZeosDataStore &st, int id);

/// The non-blocking warning after a store: the other appointments of the resource that the
/// appointment overlaps, named with their times; empty when none.
QString avisoSolapes(TVpZeosDataStore &st, int id);

/// A resource of the agenda: id and name.
struct Recurso
{
    int id = 0;
    QString nombre;
};
/// The resources in id order (none when the query fails).
QVector<Recurso> recursosAgenda();

/// Days the day view shows side by side (DIAS_DEF, 1 to 7; 1 when unset) and minutes per row
/// (GRANULARITY; 30 unless it is 10, 15, 20, 30 or 60), from the settings row.
int diasDefAgenda();
int granularidadAgenda();

/// The list page's rows: VAGENDA of one day and resource, by start.
struct FilaListaAgenda
{
    int id = 0;
    QDateTime inicio, fin;
    QString descripcion, paciente, servicio, factura;
    int color = -1, ficha = 0, idFactura = 0, idSeguro = 0;
    QString idServicio;
};
QVector<FilaListaAgenda> listaDiaAgenda(int recurso, const QDate &dia);

/// Mirrors a follow-up annotation in the agenda: its appointment (created with an id from
/// NEW_ID when the annotation has none or it is gone) starts on the agenda date at the
/// annotation's hour and minute, lasts 30 minutes, is on resource 1 and carries the subject,
/// notes, category, the annotated record's name and its origin group; the annotation is linked
/// to it. One transaction: both or neither. Nothing when the annotation does not exist. Throws
/// DbError. An appointment changed meanwhile on a workstation's agenda is then refused there as
/// changed by another.
void insertaAnotacion(int idAnotacion, const QDateTime &fechaAgenda);
/// The same on a given connection, joining the caller's transaction when one is open; returns
/// the appointment's id, 0 when the annotation does not exist. Leaves the datasets alone.
class Database;
int insertaAnotacion(Database &db, int idAnotacion, const QDateTime &fechaAgenda);

/// An appointment whose reminder is due.
struct Recordatorio
{
    int id = 0;
    QDateTime inicio;
    QString descripcion, nomFicha;
};
/// The appointments (any resource) with a reminder whose time has come at `ahora`: AVISO set,
/// the start less AVISAR_CON (minutes, hours or days by AVISAR_UNIDADES 0, 1, 2) reached, not
/// snoozed past `ahora`, and not started more than an hour ago. By start.
QVector<Recordatorio> recordatoriosPendientes(const QDateTime &ahora);
/// Dismisses a reminder (AVISO 0) or puts it off until `hasta` (SNOOZETIME). Reminders are the
/// workstation's business, not a change of the appointment: they do not raise its revision.
void descartaRecordatorio(int id);
void posponeRecordatorio(int id, const QDateTime &hasta);

/// A task of a resource (TAREAS).
struct Tarea
{
    int id = 0; ///< 0 for a new one
    int recursoId = 0;
    QString descripcion, detalles;
    bool completado = false;
    QDateTime vencimiento, creacion, completadoEn;
    int prioridad = 0, categoria = 0;
};
/// The resource's tasks for the task list: at most 250, by due date (none last); completed ones
/// only when asked; without todasFechas only those due by `hasta` (or with no due date).
QVector<Tarea> tareasRecurso(int recurso, bool completadas, bool todasFechas, const QDate &hasta);
/// Stores a task (a new one gets its id from NEW_ID and its creation date); its completion date
/// follows the done flag. Throws DbError.
void grabaTarea(Tarea &t);
/// Deletes a task. Throws DbError.
void borraTarea(int id);
