/*
 * Fills and checks the header of a quote or invoice and saves it with its lines. copiaCliente
 * writes the customer's columns into the header, then calls ponDireccion, which rebuilds DIRECCION
 * from the address columns just written. resumenTexto and compruebaValor only compute a text and
 * touch no data. grabaDocumento posts the lines, then the header, checks an invoice about to be
 * issued, and only then passes both to grabaDatosCache.
 */
#include "sales/documento_venta.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/facturacion.h"
#include "sales/registros.h"

#include <QLocale>

void copiaCliente(Dataset &cab, Dataset &cli, bool factura)
{
    // Nothing changes when there is no current customer. The header is put into edit only if it is
    // not already, and a refused edit stops the copy.
    if (!cli.isOpen() || cli.isEmpty()) return;
    if (!cab.isEditing() && !cab.edit()) return;
    // A column the customer dataset lacks yields a null QVariant, and pon writes that value into
    // the header column.
    auto de = [&cli](const char *c) {
        return cli.hasField(QLatin1String(c)) ? cli.field(QLatin1String(c)).value() : QVariant();
    };
    auto pon = [&cab](const char *c, const QVariant &v) { cab.field(QLatin1String(c)).setValue(v); };
    // A value counts as given when it is not null and not just blanks. For example, a PROVINCIA of
    // "  " leaves the header's province as it was.
    auto dado = [](const QVariant &v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); };
    pon("NOMBRE", de("NOMBRE"));
    pon("CIF", de("CIF"));
    pon("NOMBREFISCAL", factura ? de("NOMBRE") : de("NOMBREFISCAL"));
    pon("DOMICILIO", de("DOMICILIO"));
    pon("POBLACION", de("POBLACION"));
    pon("CDPOSTAL", de("CDPOSTAL"));
    if (dado(de("PROVINCIA"))) pon("PROVINCIA", de("PROVINCIA"));
    if (dado(de("PAIS"))) pon("PAIS", de("PAIS"));
    // For a quote the payment method is always copied, even when empty. For an invoice it is
    // copied only when given.
    if (!factura || dado(de("FORMAPAGO"))) pon("FORMAPAGO", de("FORMAPAGO"));
    pon("BANCO", de("BANCO"));
    pon("CUENTA", factura ? de("IBAN") : de("CUENTA"));
    pon("DTO", de("DESCUENTO"));
    if (!factura) {
        pon("RECARGO", de("RECARGO"));
        pon("IVA", de("IVA"));
    }
    // The address text is built last because it is made from the address columns written above.
    ponDireccion(cab);
}

void ponDireccion(Dataset &cab)
{
    if (!cab.isOpen() || cab.isEmpty()) return;
    cab.field(QStringLiteral("DIRECCION")).setValue(direccionDocumento(cab));
}

QString resumenTexto(const QString &textoPlano)
{
    const QString t = textoPlano.trimmed();
    // For example, "A" gives empty text and "Hola" gives "Hola...": short texts still get the
    // ellipsis.
    if (t.size() <= 1) return QString();
    return t.left(25) + QStringLiteral("...");
}

QString compruebaValor(Dataset &ds, const QString &campo, const QString &texto)
{
    // A discount is checked by value. It is parsed in the current locale first and then in C form,
    // so both "12,5" and "12.5" can pass. Empty text is accepted, and anything outside 0 to 100
    // gets text 5800.
    if (campo == QLatin1String("DTO")) {
        const QString t = texto.trimmed();
        if (t.isEmpty()) return QString();
        bool ok = false;
        double v = QLocale().toDouble(t, &ok);
        if (!ok) v = t.toDouble(&ok);
        if (!ok || v < 0 || v > 100) return buscaTraduccion(QStringLiteral("5800"));
        return QString();
    }
    // Other columns are only length-checked: string, non-blob columns with a size. Text 5801 is
    // filled with the label (or name) and the size. Columns the dataset lacks always pass.
    if (ds.hasField(campo)) {
        const FieldDef &d = ds.fieldDef(ds.fieldIndex(campo));
        if (d.type == QMetaType::QString && d.size > 0 && !d.isBlob && texto.size() > d.size)
            return buscaTraduccion(QStringLiteral("5801"))
                .arg(d.label.isEmpty() ? d.name : d.label)
                .arg(d.size);
    }
    return QString();
}

bool grabaDocumento(Dataset &cab, Dataset &lin)
{
    // Lines are posted before the header. A refusal of either returns false before anything is
    // saved.
    if (lin.isEditing() && !lin.post()) return false;
    if (cab.isEditing() && !cab.post()) return false;
    // An invoice about to be issued is checked before anything is written, so the user reads
    // why and the document stays as it is; the store checks again under the chain's lock.
    if (cab.isOpen() && !cab.isEmpty() && cab.field(QStringLiteral("NUMERO")).isEmpty() &&
        serieConRegistro(cab.field(QStringLiteral("TIPO")).asString(),
                         cab.field(QStringLiteral("SERIE")).asString())) {
        Database &db = Datos()->db();
        // The issue check runs only when registrosActivos says records are kept. Otherwise the
        // invoice is saved without it.
        if (registrosActivos(db)) {
            const QString error = compruebaEmision(db, datosEmision(cab));
            if (!error.isEmpty()) {
                mensaje(error);
                return false;
            }
        }
    }
    // Header and lines go to grabaDatosCache together in one call.
    return grabaDatosCache({&cab, &lin});
}
