/*
 * Helpers behind the follow-up annotation window: the quarter-hour time list and rounding, the
 * parsing of the chosen start, the checks before storing, and the store itself. grabaSeguimiento
 * posts the dataset row and then creates, rewrites or removes the mirroring agenda appointment,
 * all inside one Transaccion on the row's own connection. It writes IDAGENDA back into the dataset
 * only after the commit. nuevoSeg and abreSeguimiento prepare the data module's ZSeg and
 * ZSeguimiento for the window.
 */
#include "agenda/seguimiento.h"

#include "agenda/lib01_agenda.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

QStringList horasSeguimiento()
{
    QStringList l;
    l.reserve(97);
    // The bound is inclusive, so m reaches 1440 and gives the 97th entry "24:00" (1440/60 = 24,
    // 1440%60 = 0), which inicioSeguimiento turns into the next day's midnight.
    for (int m = 0; m <= 24 * 60; m += 15)
        l << QStringLiteral("%1:%2")
                 .arg(m / 60, 2, 10, QLatin1Char('0'))
                 .arg(m % 60, 2, 10, QLatin1Char('0'));
    return l;
}

QTime Quarter(const QTime &t)
{
    if (!t.isValid()) return t;
    // Integer division floors: minute 44 gives 44/15 = 2, times 15 = 30, so 09:44 becomes 09:30;
    // an invalid time is returned unchanged.
    return QTime(t.hour(), t.minute() / 15 * 15);
}

QDateTime inicioSeguimiento(const QDate &fecha, const QString &hora)
{
    if (!fecha.isValid()) return QDateTime();
    const QString h = hora.trimmed();
    // QTime cannot hold 24:00, so the last entry of the list is mapped by hand before any parse.
    if (h == QLatin1String("24:00")) return QDateTime(fecha.addDays(1), QTime(0, 0));
    QTime t = QTime::fromString(h, QStringLiteral("HH:mm"));
    // The second try accepts a one-digit hour typed by hand, such as 9:15.
    if (!t.isValid()) t = QTime::fromString(h, QStringLiteral("H:mm"));
    if (!t.isValid()) return QDateTime();
    return QDateTime(fecha, t);
}

QString validaSeguimiento(const ValoresSeguimiento &v)
{
    if (v.asunto.trimmed().isEmpty()) return buscaTraduccion(180);
    if (!inicioSeguimiento(v.fechaInicio, v.horaInicio).isValid())
        return buscaTraduccion(270) + buscaTraduccion(272);
    if (v.pasarAgenda && !v.fechaAgenda.isValid()) return buscaTraduccion(342) + buscaTraduccion(272);
    return QString();
}

bool grabaSeguimiento(Dataset *seg)
{
    // With no dataset, a closed one or no current row, nothing is shown or touched.
    if (!seg || !seg->isOpen() || seg->recNo() < 0) return false;
    Database &db = *seg->database();
    const QString kIdAgenda = QStringLiteral("IDAGENDA");
    int enlace = -1;
    bool guardada = false;
    QString fallo;
    try {
        // The post, the new mirror and the unlink all share this transaction; only t.commit()
        // below makes them last.
        Transaccion t(db);
        if (seg->isEditing() && !seg->post()) return false; // the rule or the error handler spoke
        const int id = seg->field(QStringLiteral("ID")).asInteger();
        // A null link counts as -1, the same value nuevoSeg writes for an annotation that is not
        // mirrored.
        const int antes = seg->field(kIdAgenda).isNull() ? -1 : seg->field(kIdAgenda).asInteger();
        if (seg->field(QStringLiteral("PASAR_AGENDA")).asInteger() == 1) {
            enlace = insertaAnotacion(db, id, seg->field(QStringLiteral("F_AGENDA")).value().toDateTime());
            // A zero id means the just-posted annotation was not found; raising it as a DbError
            // sends it through the same catch and message as any database failure.
            if (enlace <= 0) throw DbError(-913, buscaTraduccion(QStringLiteral("5351")).arg(id));
        } else if (antes > 0) {
            // Mirroring switched off: the old appointment is deleted and the link cleared in the
            // table itself, while enlace stays -1 for the dataset.
            db.exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {antes});
            db.exec(QStringLiteral("UPDATE SEGUIMIENTO SET IDAGENDA = -1 WHERE ID = ?"), {id});
        } else {
            // Nothing mirrored before or now: the link is kept as it was read (0 or -1).
            enlace = antes;
        }
        t.commit();
        guardada = true;
    } catch (const DbError &e) {
        fallo = e.message();
    }
    if (!guardada) {
        // Undone with the transaction: the row is again the user's unsaved edit.
        if (!seg->isEditing()) seg->edit();
        MostrarError(buscaTraduccion(32), fallo);
        return false;
    }
    // The dataset learns the link only after the commit, so a failed store never shows a link the
    // database lacks.
    seg->setStoredValue(kIdAgenda, enlace);
    return true;
}

bool nuevoSeg(int origen, int grupo)
{
    buscaSeg(-1);
    Dataset *z = Datos()->ZSeg;
    if (!z->append()) return false;
    const QDateTime ahora = QDateTime::currentDateTime();
    z->field(QStringLiteral("F_CREACION")).setValue(ahora);
    z->field(QStringLiteral("F_INICIO")).setValue(ahora);
    z->field(QStringLiteral("IDAGENDA")).setValue(-1);
    z->field(QStringLiteral("PASAR_AGENDA")).setValue(0);
    z->field(QStringLiteral("GRUPO_ORIGEN")).setValue(grupo);
    // An origin of 0 or less leaves ORIGEN unset.
    if (origen > 0) z->field(QStringLiteral("ORIGEN")).setValue(origen);
    return true;
}

bool abreSeguimiento(int origen)
{
    Dataset *z = Datos()->ZSeguimiento;
    try {
        // The record id is formatted as a number straight into the statement.
        z->reopen(QStringLiteral("SELECT * FROM VSEG_FICHA WHERE ORIGEN = ") + QString::number(origen));
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
        return false;
    }
    // False both for a list with no rows and, above, for a failed read.
    return !z->isEmpty();
}
