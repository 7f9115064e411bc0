#pragma once
// Follow-up annotations: the checks before one is stored, the start-time list of the annotation
// window, and the store that writes the annotation and its agenda mirror together.
#include <QDateTime>
#include <QString>
#include <QStringList>

class Dataset;

/// The start-time list: 97 entries from 00:00 to 24:00 every 15 minutes ("hh:mm").
QStringList horasSeguimiento();

/// A time with its minutes rounded down to a quarter, seconds dropped (09:07 -> 09:00).
QTime Quarter(const QTime &t);

/// What the window holds before a store, for the checks.
struct ValoresSeguimiento
{
    QString asunto;
    QDate fechaInicio;
    QString horaInicio; ///< the time list's text
    bool pasarAgenda = false;
    QDate fechaAgenda;
};

/// Why the annotation may not be stored, or empty: empty subject (text 180), no start date or a
/// start time that is not a time (text 270 + text 272), mirrored without agenda date (text 342 +
/// text 272).
QString validaSeguimiento(const ValoresSeguimiento &v);

/// The start date-time of the annotation from the window's date and time text (invalid when the
/// text is not a time; "24:00" is the next day's midnight).
QDateTime inicioSeguimiento(const QDate &fecha, const QString &hora);

/// Stores the annotation held in seg (a dataset over SEGUIMIENTO on its current row) together with
/// its agenda mirror, in one transaction on seg's connection: the row is stored; then, with
/// PASAR_AGENDA 1, the mirroring appointment is created or rewritten and linked (IDAGENDA);
/// otherwise the appointment it had is deleted and IDAGENDA becomes -1. All or nothing: on any
/// failure the database keeps what it had, the row stays in edit with the user's values, and
/// the failure has been shown (after the transaction). True when stored.
bool grabaSeguimiento(Dataset *seg);

/// Prepares a new annotation in ZSeg (buscaSeg(-1) and a new row): created and starting now,
/// not mirrored (IDAGENDA -1, PASAR_AGENDA 0), of the record origen (none when 0) and kind
/// grupo. False when the new row was refused.
bool nuevoSeg(int origen, int grupo);

/// Reloads the follow-up list ZSeguimiento on the annotations of one record; true when it has
/// rows. A failed read leaves the list closed and shows the error.
bool abreSeguimiento(int origen);
