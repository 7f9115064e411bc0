/*
 * Wires the sales datasets to their record rules: quotes (ZPres) and invoices (ZCab) share the
 * identity, numbering and due-date rules, and their lines (ZLinPres, ZLin) get an identity, a link
 * to their header, a default unit and recalculation. The rules are callbacks kept on the datasets,
 * so instalaReglasVentas must run before the datasets are edited, and each hook assigned with =
 * replaces any earlier one.
 */
#include "sales/reglas_ventas.h"

#include "data/reglas.h"
#include "data/tdatos.h"
#include "sales/lib01_ventas.h"

using namespace Reglas;

namespace {

// A new form of payment moves the due date by its days from the document's date.
void reglaDiasFPago(Dataset *ds)
{
    ds->onChange(QStringLiteral("FORMAPAGO"), [](Field &f) {
        Dataset *d = f.dataset();
        // When diasFPago gives 0 or less the due date is cleared; otherwise it is FECHA plus the
        // days, so 30 days from 10 January gives 9 February.
        const int dias = diasFPago(f.isNull() ? 0 : f.asInteger());
        Field venc = d->field(QStringLiteral("F_VENCIMIENTO"));
        if (dias <= 0)
            venc.clear();
        else
            venc.setValue(d->field(QStringLiteral("FECHA")).asDate().addDays(dias));
    });
}

} // namespace

void instalaReglasVentas(TDatos &datos)
{
    TDatos *d = &datos;
    d->ZCab->onNewRecord = [](Dataset &ds) { ponId(ds, QStringLiteral("VENTAS")); };
    d->ZPres->onNewRecord = d->ZCab->onNewRecord;
    auto numera = [](Dataset &ds) { numeraDocumento(ds); };
    // On an invoice, the series first sets the RECTIFICATIVA or PROFORMA flag, an empty due date
    // takes the document date, and only then is the document numbered; quotes get the numbering
    // alone.
    d->ZCab->beforePost = [numera](Dataset &ds) {
        const QString serie = ds.field(QStringLiteral("SERIE")).asString();
        if (serie == QLatin1String("R")) ds.field(QStringLiteral("RECTIFICATIVA")).setValue(1);
        if (serie == QLatin1String("P")) ds.field(QStringLiteral("PROFORMA")).setValue(1);
        if (ds.field(QStringLiteral("F_VENCIMIENTO")).isEmpty())
            ds.field(QStringLiteral("F_VENCIMIENTO")).setValue(ds.field(QStringLiteral("FECHA")).value());
        numera(ds);
    };
    d->ZPres->beforePost = numera;
    // Invoices of the correlative series get their number only here, inside the store.
    d->ZCab->beforeWrite = numera;
    d->ZPres->beforeWrite = numera;
    reglaDiasFPago(d->ZCab);
    reglaDiasFPago(d->ZPres);
    d->ZCab->onChange(QStringLiteral("SERIE"), [](Field &f) {
        // Changing the series also drops any link to an origin document.
        f.dataset()->field(QStringLiteral("NUMDOCU_ORIGEN")).clear();
        f.dataset()->field(QStringLiteral("IDFAC_ORIGEN")).clear();
        // A number belongs to the counter of its series: keeping it under another letter would
        // give a second A-00005 one day. The next store draws one from the new series.
        f.dataset()->field(QStringLiteral("NUMERO")).clear();
    });
    // The header's DTO and IRPF rerun the whole document's calculation: calculo for invoices,
    // calculoPresupuestos for quotes.
    recalculo(d->ZCab, "DTO", true, calculo);
    recalculo(d->ZCab, "IRPF", true, calculo);
    recalculo(d->ZPres, "DTO", false, calculoPresupuestos);
    recalculo(d->ZPres, "IRPF", false, calculoPresupuestos);

    // A new line gets its own ID and one unit, and is linked through ORIGEN to its header's ID
    // only when the header is open and has a row.
    auto nuevaLinea = [](Dataset &ds, Dataset *cab) {
        ponId(ds, QStringLiteral("LIN_VEN"));
        if (cab->isOpen() && !cab->isEmpty())
            ds.field(QStringLiteral("ORIGEN")).setValue(cab->field(QStringLiteral("ID")).value());
        ds.field(QStringLiteral("UNIDADES")).setValue(1.0);
    };
    d->ZLin->onNewRecord = [d, nuevaLinea](Dataset &ds) { nuevaLinea(ds, d->ZCab); };
    d->ZLinPres->onNewRecord = [d, nuevaLinea](Dataset &ds) { nuevaLinea(ds, d->ZPres); };
    d->ZLin->onChange(QStringLiteral("ARTICULO"), [](Field &f) { setArticulo(f.asString()); });
    d->ZLinPres->onChange(QStringLiteral("ARTICULO"), [](Field &f) { setArticuloPres(f.asString()); });
    // Invoice lines also recalculate on DESCRIPCION, which quote lines do not.
    for (const char *c : {"DESCRIPCION", "UNIDADES", "PVP", "DTO", "IVA"})
        recalculo(d->ZLin, c, true, calculo);
    for (const char *c : {"UNIDADES", "PVP", "DTO", "IVA"})
        recalculo(d->ZLinPres, c, false, calculoPresupuestos);
    // An invoice line posted without TEXTO takes its DESCRIPCION; quote lines have no such rule.
    d->ZLin->beforePost = [](Dataset &ds) {
        if (ds.field(QStringLiteral("TEXTO")).isEmpty())
            ds.field(QStringLiteral("TEXTO")).setValue(ds.field(QStringLiteral("DESCRIPCION")).value());
    };
}
