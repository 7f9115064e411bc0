/*
 * Numbers, opens, creates and deletes sales documents (VENTAS headers with their LIN_VEN lines)
 * held in the data module's datasets. A kind and series select a counter column, and
 * numeraDocumento draws from it. For a counter that must have no gaps, numeraDocumento requires an
 * open transaction, joins the invoice to the chain on commit, and registers an undo that clears
 * the number again on rollback. abreDocumento keeps the header and lines datasets in step,
 * nuevaFac and nuevoPres start empty documents with the company's rates, and the small lookups
 * read one value by id.
 */
#include "lib01_ventas.h"

#include "data/dataset.h"
#include "data/libengine.h"
#include "data/tdatos.h"
#include "sales/registros.h"

#include <QPointer>

// Uses the same mapping as numeroSiguiente. An unknown kind or series gives an empty column, which
// nextCab turns into 0.
static QString columnaContador(const QString &tipo, const QString &serie)
{
    if (tipo == QLatin1String("PV")) return QStringLiteral("PRESUPUESTO");
    if (tipo != QLatin1String("FV")) return QString();
    if (serie == QLatin1String("A")) return QStringLiteral("FACTURA_A");
    if (serie == QLatin1String("B")) return QStringLiteral("FACTURA_B");
    if (serie == QLatin1String("R")) return QStringLiteral("FACTURA_R");
    if (serie == QLatin1String("P")) return QStringLiteral("PROFORMA");
    return QString();
}

bool numeroSinHuecos(const QString &tipo, const QString &serie)
{
    return contadorSinHuecos(columnaContador(tipo, serie));
}

int nextCab(const QString &tipo, const QString &serie)
{
    const QString col = columnaContador(tipo, serie);
    return col.isEmpty() ? 0 : Datos()->incrementaContador(col);
}

bool numeraDocumento(Dataset &cab)
{
    const QString tipo = cab.field(QStringLiteral("TIPO")).asString();
    const QString serie = cab.field(QStringLiteral("SERIE")).asString();
    Field numero = cab.field(QStringLiteral("NUMERO"));
    // A document that already has a number keeps it; only NUMDOCU is rebuilt.
    if (numero.isEmpty()) {
        Database &db = Datos()->db();
        if (numeroSinHuecos(tipo, serie)) {
            // Outside a transaction a gapless number is refused: NUMDOCU is cleared and false is
            // returned, with nothing drawn from the counter.
            if (!db.inTransaction()) {
                cab.field(QStringLiteral("NUMDOCU")).clear();
                return false;
            }
            numero.setValue(nextCab(tipo, serie));
            // Issuing: the invoice's record joins the chain when this store commits.
            registraAlConfirmar(db, serie, numero.asInteger());
            // The counter goes back with the transaction; so must the number on the document.
            QPointer<Dataset> ds(&cab);
            const QVariant id = cab.field(QStringLiteral("ID")).value();
            const QVariant dado = numero.value();
            // The undo runs after the rollback. By then the dataset may have been closed or
            // destroyed, which the QPointer and isOpen checks cover.
            db.alDeshacer([ds, id, dado] {
                if (!ds || !ds->isOpen()) return;
                const int pos = ds->recNo();
                // When the dataset is not editing, the record is found again by ID; if it is gone,
                // nothing changes.
                if (!ds->isEditing() && !ds->locate(QStringLiteral("ID"), id)) return;
                // The number is cleared only if it is still the one drawn here, so a number given
                // since then is kept.
                if (ds->field(QStringLiteral("NUMERO")).value() != dado) return;
                const bool editando = ds->isEditing();
                ds->field(QStringLiteral("NUMERO")).clear();
                ds->field(QStringLiteral("NUMDOCU")).clear();
                // A record found by locate is posted and the cursor goes back where it was. A
                // record being edited is left in edit mode for its own post.
                if (!editando) {
                    ds->post();
                    ds->setRecNo(pos);
                }
            });
        } else {
            numero.setValue(nextCab(tipo, serie));
        }
    }
    // Example: series A and number 42 give "A-" followed by 42 padded by padCeros to five places.
    cab.field(QStringLiteral("NUMDOCU")).setValue(formaNumDocu(serie, numero.asLongLong()));
    return true;
}

QString formaNumDocu(const QString &serie, qlonglong numero)
{
    return serie + QLatin1Char('-') + padCeros(QString::number(numero), 5);
}

static bool abreDocumento(Dataset *cab, Dataset *lin, const QString &where)
{
    cab->reopen(QStringLiteral("SELECT * FROM VENTAS WHERE ") + where);
    // With no header the lines are opened for ID -1, so they come back empty instead of keeping
    // the previous document's lines.
    const QString id = cab->isEmpty() ? QStringLiteral("-1") : cab->field(QStringLiteral("ID")).asString();
    lin->reopen(QStringLiteral("SELECT * FROM LIN_VEN WHERE ORIGEN = ") + sqlInteger(id) +
                QStringLiteral(" ORDER BY ORDEN"));
    return !cab->isEmpty();
}

bool buscaFacturaV(int id)
{
    return abreDocumento(Datos()->ZCab, Datos()->ZLin, QStringLiteral("ID = ") + QString::number(id));
}

bool buscaPresupuestoV(int id)
{
    return abreDocumento(Datos()->ZPres, Datos()->ZLinPres, QStringLiteral("ID = ") + QString::number(id));
}

bool buscaPresupuestoDesdeFactura(int idFactura)
{
    // Finds the quote whose PASA_A points at the invoice; the lines follow whichever header is
    // current.
    return abreDocumento(Datos()->ZPres, Datos()->ZLinPres,
                         QStringLiteral("PASA_A = ") + QString::number(idFactura));
}

bool borraDocumento(int id)
{
    Database &db = Datos()->db();
    Transaccion t(db);
    // A non-empty text from avisoBorrarFactura is thrown as a DbError inside the transaction, so
    // nothing is deleted.
    const QString emitida = avisoBorrarFactura(db, id);
    if (!emitida.isEmpty()) throw DbError(0, emitida);
    // The lines are removed before the header. The result tells whether a header row was deleted.
    db.exec(QStringLiteral("DELETE FROM LIN_VEN WHERE ORIGEN = ?"), {id});
    const int n = db.exec(QStringLiteral("DELETE FROM VENTAS WHERE ID = ?"), {id}).affected;
    t.commit();
    return n > 0;
}

static void tiposDeEmpresa(Dataset *cab)
{
    Dataset *e = Datos()->ZEmp;
    auto emp = [e](const char *c) {
        // With the company dataset closed or empty, every rate is left NULL.
        return e->isOpen() && !e->isEmpty() ? e->field(QString::fromLatin1(c)).value() : QVariant();
    };
    cab->field(QStringLiteral("IVA1")).setValue(emp("IVA_GENERAL"));
    cab->field(QStringLiteral("IVA2")).setValue(emp("IVA_REDUCIDO"));
    cab->field(QStringLiteral("IVA3")).setValue(emp("IVA_SUPERREDUCIDO"));
    cab->field(QStringLiteral("IVA4")).setValue(0.0);
    cab->field(QStringLiteral("RE1")).setValue(emp("RE_GENERAL"));
    cab->field(QStringLiteral("RE2")).setValue(emp("RE_REDUCIDO"));
    cab->field(QStringLiteral("RE3")).setValue(emp("RE_SUPERREDUCIDO"));
    cab->field(QStringLiteral("RE4")).setValue(0.0);
}

void nuevaFac()
{
    TDatos *d = Datos();
    // Reopening on ID -1 empties the header and lines before the new record is appended.
    d->ZCab->reopen(QStringLiteral("SELECT * FROM VENTAS WHERE ID = -1"));
    d->ZLin->reopen(QStringLiteral("SELECT * FROM LIN_VEN WHERE ORIGEN = -1 ORDER BY ORDEN"));
    Dataset *c = d->ZCab;
    // No identity could be drawn: the error has been shown and there is no document to fill.
    if (!c->append()) abortSilently();
    c->field(QStringLiteral("TIPO")).setValue(QStringLiteral("FV"));
    c->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    for (const char *f : {"COBRADO", "PROFORMA", "RECTIFICATIVA", "IVA", "RECARGO"})
        c->field(QString::fromLatin1(f)).setValue(0);
    c->field(QStringLiteral("SERIE")).setValue(QStringLiteral("A"));
    tiposDeEmpresa(c);
    Dataset *e = d->ZEmp;
    // IRPF comes from the company row and, like the rates, is NULL when that row is not available.
    c->field(QStringLiteral("IRPF"))
        .setValue(e->isOpen() && !e->isEmpty() ? e->field(QStringLiteral("IRPF")).value() : QVariant());
    for (const char *f : {"GASTO1", "GASTO2", "BASE_PRODUCTOS", "BASE_SERVICIOS"})
        c->field(QString::fromLatin1(f)).setValue(0.0);
}

void nuevoPres()
{
    TDatos *d = Datos();
    d->ZPres->reopen(QStringLiteral("SELECT * FROM VENTAS WHERE ID = -1"));
    d->ZLinPres->reopen(QStringLiteral("SELECT * FROM LIN_VEN WHERE ORIGEN = -1 ORDER BY ORDEN"));
    Dataset *c = d->ZPres;
    if (!c->append()) abortSilently();
    c->field(QStringLiteral("TIPO")).setValue(QStringLiteral("PV"));
    c->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    c->field(QStringLiteral("COBRADO")).setValue(0);
    c->field(QStringLiteral("FACTURADO")).setValue(0);
    // Quotes start in series P; their counter is PRESUPUESTO whatever the series.
    c->field(QStringLiteral("SERIE")).setValue(QStringLiteral("P"));
    tiposDeEmpresa(c);
}

static QString numDocuDonde(const char *col, int id)
{
    // Reads the first NUMDOCU whose column equals id. col is only ever passed a literal column
    // name from this file.
    return dbText(Datos()->db().scalar(
        QStringLiteral("SELECT FIRST 1 NUMDOCU FROM VENTAS WHERE %1 = ?").arg(QLatin1String(col)), {id}));
}

QString numeroFacturaV(int id)
{
    return numDocuDonde("ID", id);
}
QString numeroPresupuestoV(int idFactura)
{
    return numDocuDonde("PASA_A", idFactura);
}
QString NumFac(int id)
{
    // A non-positive id returns empty without running a query.
    return id <= 0 ? QString() : numeroFacturaV(id);
}

QString NomFic(int id)
{
    if (id <= 0) return QString();
    return dbText(Datos()->db().scalar(QStringLiteral("SELECT NOMBRE FROM VFICHAS WHERE ID = ?"), {id}));
}

QString nombreProvincia(int id)
{
    return dbText(
        Datos()->db().scalar(QStringLiteral("SELECT DESCRIPCION FROM PROVINCIAS WHERE ID = ?"), {id}));
}

QString nombrePais(const QString &id)
{
    return dbText(Datos()->db().scalar(QStringLiteral("SELECT DESCRIPCION FROM PAISES WHERE ID = ?"), {id}));
}
