#pragma once
// The agenda's data store: the appointments of one resource over a loading window of at least
// 31 days, mapped onto table AGENDA, and the rules every store of an appointment follows (one
// transaction, no change of another workstation overwritten, linked follow-up annotations kept
// in step). No widgets: the views and the appointment dialog work on what it holds.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <array>
#include <memory>
#include <stdexcept>

class Database;

/// Repetition kinds as REPETIR numbers them.
enum class Repeticion {
    Ninguna = 0,
    Diaria = 1,
    Semanal = 2,
    MensualPorDia = 3,   ///< the same weekday of the same week of the month (2nd Tuesday)
    MensualPorFecha = 4, ///< the same day of the month (clamped to the month's last day)
    AnualPorDia = 5,
    AnualPorFecha = 6,
    Personalizada = 7 ///< every INTERVALO days
};

/// One appointment as the agenda holds it in memory.
struct Cita
{
    int id = 0;
    int recursoId = 0;
    QDateTime inicio, fin;
    QString descripcion, notas;
    int categoria = 0;
    bool todoElDia = false;
    bool aviso = false;
    int avisarCon = 15;
    int avisarUnidades = 0;
    QDateTime snoozeTime;
    QString pathSonido;
    int repetir = 0;
    QDateTime repetirFin;
    int intervalo = 0;
    bool completado = false;
    int ficha = 0;
    QString servicio;
    int factura = 0;
    int expediente = 0;
    std::array<QString, 10> userField;
    /// Looked up when loaded: the patient's display name and the invoice number.
    QString nomFicha, numFactura;

    bool cambiada = false;
    bool borrada = false;
    bool enBase = false; ///< read from the database (an update), not new (an insert)
    int revision = 0;    ///< REVISION as read; the store expects the row still to have it
    /// The appointment as read, so a store writes only what changed (shared, cheap to hold).
    std::shared_ptr<const Cita> original;

    Repeticion repeticion() const { return Repeticion(repetir); }
    /// The column values of AGENDA this appointment stands for (ID and REVISION excluded).
    QVariantMap columnas() const;
};

/// One drawn occurrence of an appointment: the appointment itself or one of its repetitions.
struct Ocurrencia
{
    int indice = -1; ///< position in TVpZeosDataStore::citas()
    QDateTime inicio, fin;
    bool repetida = false; ///< a repetition, not the stored start
};

/// Another appointment of the same resource that overlaps one being stored.
struct Solape
{
    int id = 0;
    QDateTime inicio, fin;
    QString descripcion, nomFicha;
};

/// An appointment the store refuses (bad times, a repetition without end, a patient that no
/// longer exists). Nothing was stored; the appointments keep their changes.
class CitaInvalida : public std::runtime_error
{
public:
    CitaInvalida(int id, const QString &mensaje);
    int id;
    QString mensaje;
};

/// Another workstation changed or deleted an appointment after it was read here. Nothing was
/// stored; the appointments keep their changes until the caller reloads.
class ConflictoCita : public std::runtime_error
{
public:
    ConflictoCita(int id, bool borrada, const QString &mensaje);
    int id;
    bool borrada; ///< the other workstation deleted it
    QString mensaje;
};

/// Why the store refuses an appointment, or empty when it may be stored: end before start,
/// no length, a day crossed, a repetition without end or ending before it starts, a category
/// outside 0 to 9.
QString validaCita(const Cita &c);

/// The occurrences of an appointment (itself and its repetitions) that overlap [desde, hasta).
/// A repetition without end is cut at hasta, so an old row without one never runs away.
QVector<QPair<QDateTime, QDateTime>> ocurrenciasCita(const Cita &c, const QDateTime &desde,
                                                     const QDateTime &hasta);

class TVpZeosDataStore
{
public:
    explicit TVpZeosDataStore(Database &db);

    /// The resource whose appointments are held; changing it empties the schedule.
    void setResourceID(int id);
    int resourceID() const { return m_recurso; }

    /// Next identifier of a table's counter (NEW_ID).
    int newId(const QString &tabla);

    /// Makes sure the days [desde, hasta] are loaded: when they lie outside the loaded window, the
    /// window moves to span from a week before the month grid of desde (six weeks from the Monday
    /// on or before the 1st) to a week after it, at least 31 days and at least up to a week after
    /// hasta, so the day, week and month views of one date read once. A range that reaches just
    /// past either end of the window (the next or the previous week) instead grows the window on
    /// that side just to the range, reading only the days it adds, and trims the other side to
    /// where a fresh window for desde would end. Returns whether it read. Appointments
    /// changed and not stored are dropped by a read (it then reloads the whole window).
    bool aseguraRango(const QDate &desde, const QDate &hasta);
    /// Whether the days [desde, hasta] lie inside the loaded window (aseguraRango reads nothing).
    bool tiene(const QDate &desde, const QDate &hasta) const
    {
        return m_desde.isValid() && desde >= m_desde && hasta < m_hasta;
    }
    /// Reloads the current window (after another window changed appointments).
    void recarga();
    /// Forgets what is held: the next aseguraRango reads again.
    void invalida();
    QDate ventanaDesde() const { return m_desde; }
    QDate ventanaHasta() const { return m_hasta; } ///< first day after the window

    /// Changes whenever the schedule's appointments are replaced, added, removed or reordered, so
    /// a view can tell its layout is stale.
    int generacion() const { return m_gen; }

    QVector<Cita> &citas() { return m_citas; }
    const QVector<Cita> &citas() const { return m_citas; }
    /// The appointment with that id in the schedule, or null.
    Cita *cita(int id);

    /// Adds a new appointment with an id from NEW_ID on the current resource, marked changed.
    Cita &nuevaCita(const QDateTime &inicio, const QDateTime &fin);
    /// Empties the schedule and loads only that appointment; false when it no longer exists or
    /// the query fails.
    bool cargaCita(int id);

    /// Occurrences of the schedule's appointments (deleted ones left out) overlapping
    /// [desde, hasta), in start order.
    QVector<Ocurrencia> ocurrencias(const QDateTime &desde, const QDateTime &hasta) const;

    /// Stores every deleted and changed appointment of the schedule in one transaction, all or
    /// nothing: deleted rows go with their linked annotations, changed rows write only the
    /// columns that changed and rewrite their linked annotations. Throws CitaInvalida or
    /// ConflictoCita (nothing stored), DbError from the database (rolled back). Afterwards the
    /// deleted appointments leave the schedule and the rest is sorted by start.
    void grabaCambios();

    /// The other appointments of the appointment's resource that overlap it (repetitions on
    /// both sides included, all-day appointments left out), read from the database.
    QVector<Solape> solapes(const Cita &c);

    /// The first free interval of `minutos` minutes of resource `recurso` from `desde` on, on a
    /// weekday within the working hours, starting on a multiple of `granularidad` minutes;
    /// searched over `dias` days. An invalid date-time when there is none.
    QDateTime siguienteHueco(int recurso, const QDateTime &desde, int minutos, int granularidad = 15,
                             const QTime &abre = QTime(8, 0), const QTime &cierra = QTime(20, 0),
                             int dias = 366);

private:
    /// Appointments of resource `recurso` starting in [desde, hasta), plus its repeated ones that
    /// began earlier and may repeat into it.
    /// Without repetidas, only the appointments starting in [desde, hasta).
    QVector<Cita> lee(int recurso, const QDateTime &desde, const QDateTime &hasta, bool repetidas = true);
    /// Whether any appointment held has changes not stored (or is new).
    bool hayPendientes() const;
    Database &m_db;
    int m_recurso = 0;
    QDate m_desde, m_hasta;
    QVector<Cita> m_citas;
    int m_gen = 0;
};
