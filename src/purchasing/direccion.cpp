/*
 * Builds the multi-line DIRECCION text of a record from its separate address columns, naming the
 * province through its id.
 */
#include "direccion.h"

#include "data/dataset.h"
#include "sales/lib01_ventas.h"

QString componeDireccion(const QString &domicilio, const QString &domicilio2, const QString &poblacion,
                         const QString &cdpostal, const QString &provincia)
{
    QString d;
    for (const QString *p : {&domicilio, &domicilio2, &poblacion, &cdpostal}) {
        if (p->isEmpty()) continue;
        if (!d.isEmpty()) d += QLatin1Char('\n');
        d += *p;
    }
    // A province id that names nothing adds no dangling separator.
    if (!provincia.isEmpty()) {
        // The " - " joins the province to the postal code line, because the postal code is the
        // loop's last line. Domicile "C/ Mayor 1", code "28001" and province "Madrid" give "C/
        // Mayor 1\n28001 - Madrid"; without a code, the province takes a line of its own.
        if (!d.isEmpty()) d += cdpostal.isEmpty() ? QStringLiteral("\n") : QStringLiteral(" - ");
        d += provincia;
    }
    return d;
}

void rehaceDireccion(Dataset *ds)
{
    auto texto = [ds](const char *c) {
        const QString n = QLatin1String(c);
        // A column the dataset lacks counts as empty, so its line is simply left out.
        return ds->hasField(n) ? ds->field(n).asString().trimmed() : QString();
    };
    Field prov = ds->field(QStringLiteral("PROVINCIA"));
    // A null PROVINCIA gives an empty name, so no province part is added.
    const QString nombre = prov.isNull() ? QString() : nombreProvincia(prov.asInteger());
    ds->field(QStringLiteral("DIRECCION"))
        .setValue(componeDireccion(texto("DOMICILIO"), texto("DOMICILIO2"), texto("POBLACION"),
                                   texto("CDPOSTAL"), nombre));
}
