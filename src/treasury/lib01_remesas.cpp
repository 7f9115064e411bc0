/*
 * Creates, finds and fills remittances of sales invoices. nuevaRemesa and buscaRemesa work on the
 * shared ZRemesa dataset, while the batch routines use a Database directly. The batch routines run
 * one transaction per invoice and stop at the first failure, so earlier invoices stay committed.
 * Adding an invoice reads the remittance date, checks the invoice with motivoRechazo, then runs a
 * guarded UPDATE; if that UPDATE changes no row, the check runs again to name the reason. Removing
 * an invoice and deleting a remittance clear REMESA, COBRADO and F_COBRO together.
 */
#include "lib01_remesas.h"

#include "data/database.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QDate>

void nuevaRemesa()
{
    Dataset *z = Datos()->ZRemesa;
    // Opening on a selection meant to match nothing gives the table's columns, ready for a new row
    // to be appended.
    z->reopen(QStringLiteral("SELECT * FROM REMESA WHERE ID = -1"));
    z->append();
    z->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    z->field(QStringLiteral("SUFIJO")).setValue(QStringLiteral("000"));
}

bool buscaRemesa(int id)
{
    Dataset *z = Datos()->ZRemesa;
    z->reopen(QStringLiteral("SELECT * FROM REMESA WHERE ID = ") + QString::number(id));
    // True as soon as the query returned a row for that id.
    return !z->isEmpty();
}

namespace {

QString nombreFactura(const Database::Row &r, int id)
{
    // Column 0 is NUMDOCU; a blank number falls back to the id, so NUMDOCU "  " with id 42 names
    // the invoice "42".
    const QString n = dbText(r.value(0)).trimmed();
    return n.isEmpty() ? QString::number(id) : n;
}

// Why the invoice cannot go into the remittance, read in the transaction that would change it;
// empty when it can.
QString motivoRechazo(Database &db, int idRemesa, int id)
{
    const Database::Result r =
        db.exec(QStringLiteral("SELECT NUMDOCU, TIPO, COALESCE(REMESA, 0), COALESCE(COBRADO, 0), TOTAL "
                               "FROM VENTAS WHERE ID = ?"),
                {id});
    // A missing row and a row whose TIPO is not FV share one message built from the id, since
    // there may be no number to show.
    if (r.rows.isEmpty() || dbText(r.rows.first().value(1)) != QLatin1String("FV"))
        return buscaTraduccion(QStringLiteral("6800")).arg(id);
    const Database::Row &f = r.rows.first();
    const QString numero = nombreFactura(f, id);
    // The COALESCE in the query turns NULL into 0, so 0 means no remittance and not collected. The
    // checks run in order: this remittance, another remittance, already collected, then the total.
    const int remesa = f.value(2).toInt();
    if (remesa == idRemesa) return buscaTraduccion(QStringLiteral("6801")).arg(numero);
    if (remesa != 0) return buscaTraduccion(QStringLiteral("6802")).arg(numero).arg(remesa);
    if (f.value(3).toInt() != 0) return buscaTraduccion(QStringLiteral("6803")).arg(numero);
    // Written as a negated comparison, so a zero or negative total is rejected, and so is NaN.
    if (!(f.value(4).toDouble() > 0))
        return buscaTraduccion(QStringLiteral("6804"))
            .arg(numero, QString::number(f.value(4).toDouble(), 'f', 2));
    return QString();
}

QString textoError(const DbError &e, Database &db, int id)
{
    QString numero = QString::number(id);
    // Looking up the number can fail too; that failure is swallowed, so the caller still gets the
    // original error with the bare id.
    try {
        const QString n = dbText(db.scalar(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id}));
        if (!n.trimmed().isEmpty()) numero = n.trimmed();
    } catch (const DbError &) {
    }
    return buscaTraduccion(QStringLiteral("6805")).arg(numero, e.message());
}

} // namespace

ResultadoRemesa agregaFacturasRemesa(Database &db, int idRemesa, const QList<int> &idsFacturas)
{
    ResultadoRemesa res;
    for (const int id : idsFacturas) {
        try {
            // Each invoice has its own transaction; returning before commit() leaves this invoice
            // uncommitted, while earlier ones stay committed.
            Transaccion t(db);
            // The date is read inside each invoice's transaction, so a date changed between two
            // invoices is picked up.
            const Database::Result rem =
                db.exec(QStringLiteral("SELECT FECHA FROM REMESA WHERE ID = ?"), {idRemesa});
            const QDate fecha = rem.rows.isEmpty() ? QDate() : rem.rows.first().value(0).toDate();
            if (!fecha.isValid()) {
                // Nothing is marked paid without the date it was paid on.
                res.idFallo = id;
                // 6806 when the remittance row is missing, 6808 when it exists but has no valid
                // date.
                res.error =
                    buscaTraduccion(QLatin1String(rem.rows.isEmpty() ? "6806" : "6808")).arg(idRemesa);
                return res;
            }
            QString motivo = motivoRechazo(db, idRemesa, id);
            // The condition repeats the check: a workstation that put the invoice elsewhere after
            // the read above leaves nothing to update (or waits and conflicts), never a second
            // remittance.
            if (motivo.isEmpty()) {
                const Database::Result u =
                    db.exec(QStringLiteral(
                                "UPDATE VENTAS SET REMESA = ?, COBRADO = 1, F_COBRO = ? WHERE ID = ? "
                                "AND TIPO = 'FV' AND COALESCE(REMESA, 0) = 0 AND COALESCE(COBRADO, 0) = 0"),
                            {idRemesa, fecha, id});
                // An affected count other than 1 means the guard failed; motivoRechazo names the
                // reason as it stands now. If it still finds none, the generic 6809 message is
                // used.
                if (u.affected != 1) motivo = motivoRechazo(db, idRemesa, id);
                if (motivo.isEmpty() && u.affected != 1)
                    motivo = buscaTraduccion(QStringLiteral("6809")).arg(id);
            }
            if (!motivo.isEmpty()) {
                res.idFallo = id;
                res.error = motivo;
                return res;
            }
            t.commit();
            // Only committed invoices count: a batch of five that fails on the third returns
            // hechas 2 and idFallo the third id.
            ++res.hechas;
        } catch (const DbError &e) {
            res.idFallo = id;
            res.error = textoError(e, db, id);
            return res;
        }
    }
    return res;
}

ResultadoRemesa quitaFacturasRemesa(Database &db, int idRemesa, const QList<int> &idsFacturas)
{
    ResultadoRemesa res;
    for (const int id : idsFacturas) {
        try {
            Transaccion t(db);
            const Database::Result u =
                db.exec(QStringLiteral("UPDATE VENTAS SET REMESA = NULL, COBRADO = 0, F_COBRO = NULL "
                                       "WHERE ID = ? AND REMESA = ?"),
                        {id, idRemesa});
            if (u.affected != 1) {
                const Database::Result r =
                    db.exec(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id});
                res.idFallo = id;
                res.error =
                    buscaTraduccion(QStringLiteral("6807"))
                        .arg(r.rows.isEmpty() ? QString::number(id) : nombreFactura(r.rows.first(), id))
                        .arg(idRemesa);
                return res;
            }
            t.commit();
            ++res.hechas;
        } catch (const DbError &e) {
            res.idFallo = id;
            res.error = textoError(e, db, id);
            return res;
        }
    }
    return res;
}

void borraRemesa(Database &db, int idRemesa)
{
    Transaccion t(db);
    // The invoices are released before the row is deleted, both in one transaction.
    db.exec(QStringLiteral("UPDATE VENTAS SET REMESA = NULL, COBRADO = 0, F_COBRO = NULL WHERE REMESA = ?"),
            {idRemesa});
    db.exec(QStringLiteral("DELETE FROM REMESA WHERE ID = ?"), {idRemesa});
    t.commit();
}

void ajustaCobrosRemesa(Database &db, int idRemesa, const QDate &fecha)
{
    // Only FV rows are changed; an invalid date is stored as NULL, clearing F_COBRO. This runs in
    // no transaction of its own.
    db.exec(QStringLiteral("UPDATE VENTAS SET F_COBRO = ? WHERE REMESA = ? AND TIPO = 'FV'"),
            {fecha.isValid() ? QVariant(fecha) : QVariant(), idRemesa});
}
