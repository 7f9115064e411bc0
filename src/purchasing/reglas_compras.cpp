/*
 * Installs the record rules of four shared datasets in TDatos: defaults when a record is appended,
 * required fields and new identities before a store, and handlers that derive one field from
 * another as the user types. Suppliers and other contacts share the country, fiscal id and contact
 * handlers. Products keep PVP and TOTAL consistent through the IVA percent. Expenses rerun
 * calculoGastos when an amount they depend on changes. Some lambdas keep the TDatos address, so
 * datos must outlive every use of these datasets' rules.
 */
#include "purchasing/reglas_compras.h"

#include "data/libengine.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "purchasing/lib01_compras.h"
#include "treasury/reglas_tesoreria.h"

using namespace Reglas;

void instalaReglasCompras(TDatos &datos)
{
    // The beforePost of ZProve and the TOTAL handler of ZArt capture this pointer, not a copy of
    // datos.
    TDatos *d = &datos;
    d->ZProve->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa());
    };
    // The required-field checks come first. Only a record in Insert state gets an ID and a CODIGO,
    // so storing an edited supplier leaves both as they were.
    d->ZProve->beforePost = [d](Dataset &ds) {
        exige(ds, "NOMBRE", "51");
        exige(ds, "PAIS", "253");
        if (ds.state() != DsState::Insert) return;
        ponId(ds, QStringLiteral("CONTADOR"));
        // CODIGO is the next PROVEEDORES number from TDatos, passed through padCeros with
        // d->digitos() as the width.
        ds.field(QStringLiteral("CODIGO"))
            .setValue(padCeros(QString::number(d->nuevoId(QStringLiteral("PROVEEDORES"))), d->digitos()));
    };
    // The account is typed through the same mask as a patient's.
    d->ZProve->defineField(QStringLiteral("CUENTA")).editFormat = QLatin1String(kMascaraCuenta);
    // The country is read through a lambda when the account is typed, so reglaCuenta sees the
    // record's PAIS at that moment, not at install time.
    d->ZProve->onSetText(QStringLiteral("CUENTA"), [](Field &f, const QString &text) {
        Dataset *ds = f.dataset();
        reglaCuenta(f, text, [ds] { return ds->field(QStringLiteral("PAIS")).asString(); });
    });
    d->ZProve->onChange(QStringLiteral("PAIS"), pais);
    d->ZProve->onSetText(QStringLiteral("CIF"), reglaIdFiscal);
    contacto(d->ZProve);

    d->ZOtros->onNewRecord = [](Dataset &ds) { ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa()); };
    // Other contacts need only a NOMBRE and get an ID on insert. Unlike suppliers, they get no
    // CODIGO and no required PAIS.
    d->ZOtros->beforePost = [](Dataset &ds) {
        exige(ds, "NOMBRE", "51");
        if (ds.state() == DsState::Insert) ponId(ds, QStringLiteral("CONTADOR"));
    };
    d->ZOtros->onChange(QStringLiteral("PAIS"), pais);
    d->ZOtros->onSetText(QStringLiteral("CIF"), reglaIdFiscal);
    contacto(d->ZOtros);

    // ---- products
    d->ZArt->onNewRecord = [](Dataset &ds) {
        // A new product starts with these four fields at 0 and ACTIVO at 1.
        for (const char *c : {"SERVICIO", "COLOR", "BONO", "UNI_BONO"})
            ds.field(QString::fromLatin1(c)).setValue(0);
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        // IVA takes the company's IVA_GENERAL only when ZEmp is open, has a row and that field is
        // filled. Otherwise IVA is left untouched.
        Dataset *e = Datos()->ZEmp;
        if (e->isOpen() && !e->isEmpty() && !e->field(QStringLiteral("IVA_GENERAL")).isEmpty())
            ds.field(QStringLiteral("IVA")).setValue(e->field(QStringLiteral("IVA_GENERAL")).asFloat());
    };
    // The typed text is stored first, then TOTAL is recomputed from the stored PVP and IVA, to
    // cents. For example, PVP 10 and IVA 21 give 10 × 1.21 = 12.10.
    auto totalDesdePvp = [](Field &f, const QString &text) {
        f.setAsString(text);
        Dataset *ds = f.dataset();
        const double pvp = ds->field(QStringLiteral("PVP")).asFloat();
        const double iva = ds->field(QStringLiteral("IVA")).asFloat();
        ds->field(QStringLiteral("TOTAL")).setValue(redondea(pvp * (1 + iva / 100), 100));
    };
    d->ZArt->onSetText(QStringLiteral("PVP"), totalDesdePvp);
    d->ZArt->onSetText(QStringLiteral("IVA"), totalDesdePvp);
    // Typing TOTAL works the other way: PVP = TOTAL / (1 + IVA/100), rounded with
    // d->factorPrecio(). For example, TOTAL 12.10 at IVA 21 gives 10.
    d->ZArt->onSetText(QStringLiteral("TOTAL"), [d](Field &f, const QString &text) {
        f.setAsString(text);
        Dataset *ds = f.dataset();
        const double total = ds->field(QStringLiteral("TOTAL")).asFloat();
        const double iva = ds->field(QStringLiteral("IVA")).asFloat();
        ds->field(QStringLiteral("PVP")).setValue(redondea(total / (1 + iva / 100), d->factorPrecio()));
    });
    d->ZArt->beforePost = [](Dataset &ds) {
        exige(ds, "ARTICULO", "101");
        exige(ds, "DESCRIPCION", "70");
    };

    // ---- expenses
    for (const char *c : {"BASE1", "BASE2", "BASE3", "BASE4", "IVA1", "IVA2", "IVA3", "IRPF"})
        recalculo(d->ZGasto, c, false, calculoGastos);
    d->ZGasto->beforePost = [](Dataset &ds) {
        exige(ds, "REFERENCIA", "43", "272");
        // An empty due date takes the document's FECHA. The expense ID comes from the VVEN_GAS
        // counter, and only on insert.
        if (ds.field(QStringLiteral("F_VENCIMIENTO")).isEmpty())
            ds.field(QStringLiteral("F_VENCIMIENTO")).setValue(ds.field(QStringLiteral("FECHA")).value());
        if (ds.state() == DsState::Insert) ponId(ds, QStringLiteral("VVEN_GAS"));
    };
}
