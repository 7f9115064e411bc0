/*
 * Installs the record rules on the shared dataset ZCli as callbacks for a new row, for a store and
 * for text typed into single fields. A store requires the naming field for the kind of row and the
 * country, rebuilds NOMBRE for a patient and, on an insert only, hands out ID, CODIGO and
 * HISTORIA. Typed history numbers, postal codes, tax ids and accounts are checked against the
 * column length, padded or used to fill related fields. A change of PAIS is passed to pais.
 */
#include "patients/reglas_clientes.h"

#include "data/libengine.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "patients/lib01_clientes.h"
#include "treasury/bancos.h"
#include "treasury/reglas_tesoreria.h"

using namespace Reglas;

void instalaReglasClientes(TDatos &datos)
{
    TDatos *d = &datos;
    d->ZCli->onNewRecord = [](Dataset &ds) {
        ds.field(QStringLiteral("ACTIVO")).setValue(1);
        ds.field(QStringLiteral("IVA")).setValue(1);
        ds.field(QStringLiteral("RECARGO")).setValue(0);
        ds.field(QStringLiteral("PAIS")).setValue(paisEmpresa());
    };
    d->ZCli->beforePost = [d](Dataset &ds) {
        // Only SEGURO 1 is an insurer, named by NOMBRE. Any other value is treated as a patient,
        // required to have APE, with NOMBRE built from it.
        const bool seguro = ds.field(QStringLiteral("SEGURO")).asInteger() == 1;
        if (seguro)
            exige(ds, "NOMBRE", "51");
        else
            exige(ds, "APE", "255");
        exige(ds, "PAIS", "253");
        if (!seguro) {
            const QString ape = ds.field(QStringLiteral("APE")).asString();
            const QString nom = ds.field(QStringLiteral("NOM")).asString();
            // Example: APE "A B" and NOM "C" give "A B, C"; with NOM empty, NOMBRE is just "A B".
            ds.field(QStringLiteral("NOMBRE"))
                .setValue(nom.isEmpty() ? ape : ape + QStringLiteral(", ") + nom);
        }
        // The numbering below runs only on the first store; an edited row keeps its ID, CODIGO and
        // HISTORIA.
        if (ds.state() != DsState::Insert) return;
        ponId(ds, QStringLiteral("CONTADOR"));
        // CODIGO takes a value from the history counter, padded to d->digitos(); that value is
        // used up even when the store is aborted below.
        ds.field(QStringLiteral("CODIGO")).setValue(padCeros(QString::number(nextHist()), d->digitos()));
        Field hist = ds.field(QStringLiteral("HISTORIA"));
        // A typed number is padded to 7 and must not belong to a stored patient; if it does, the
        // message is shown and abortSilently stops the store.
        if (!hist.isEmpty()) {
            const QString h = padCeros(hist.asString(), 7);
            hist.setValue(h);
            if (buscaHistoria(h)) {
                mensaje(buscaTraduccion(QStringLiteral("2000")) + buscaTraduccion(QStringLiteral("296")));
                abortSilently();
            }
        } else {
            // With no number typed, the counter is advanced a second time. Example: with the
            // counter at 41, CODIGO takes 42 and HISTORIA takes 43, padded to 7.
            hist.setValue(padCeros(QString::number(nextHist()), 7));
        }
    };
    d->ZCli->onSetText(QStringLiteral("HISTORIA"), [](Field &f, const QString &text) {
        // Longer than the column: said with the field's name before any look-up.
        if (!cabeEnCampo(f, text)) abortSilently();
        f.setAsString(text);
        // An empty number, or one of 7 or more characters, is kept as typed without a look-up
        // here; the store rule still checks it.
        if (text.isEmpty() || text.size() >= 7) return;
        const QString h = padCeros(text, 7);
        f.setAsString(h);
        // Here a taken number only warns; the store rule then refuses it.
        if (buscaHistoria(h))
            mensaje(buscaTraduccion(QStringLiteral("2000")) + buscaTraduccion(QStringLiteral("296")));
    });
    d->ZCli->onSetText(QStringLiteral("CDPOSTAL"), [](Field &f, const QString &text) {
        if (!cabeEnCampo(f, text)) abortSilently();
        f.setAsString(text);
        Dataset *ds = f.dataset();
        // POBLACION is overwritten whenever the code is set, and it becomes empty when
        // buscaCdPostal finds nothing.
        ds->field(QStringLiteral("POBLACION")).setValue(buscaCdPostal(text));
        // A code that does not start with two digits names no province: leave it empty rather
        // than fail half-way through the typing.
        const QString pre = text.left(2);
        bool ok = pre.size() == 2 && pre.at(0).isDigit() && pre.at(1).isDigit();
        // Example: "28001" gives PROVINCIA 28; "A2" or a single "0" clears it.
        const int prov = ok ? pre.toInt(&ok) : 0;
        if (ok)
            ds->field(QStringLiteral("PROVINCIA")).setValue(prov);
        else
            ds->field(QStringLiteral("PROVINCIA")).clear();
    });
    // A bare DNI number gets its letter; then the whole id is checked.
    d->ZCli->onSetText(QStringLiteral("CIF"),
                       [](Field &f, const QString &text) { reglaIdFiscal(f, text + calcNif(text)); });
    contacto(d->ZCli);
    d->ZCli->defineField(QStringLiteral("CUENTA")).editFormat = QLatin1String(kMascaraCuenta);
    d->ZCli->onSetText(QStringLiteral("CUENTA"), [](Field &f, const QString &text) {
        Dataset *ds = f.dataset();
        // PAIS is read whenever reglaCuenta calls the callback, not when the rule is installed, so
        // the row's current country is the one used.
        reglaCuenta(f, text, [ds] { return ds->field(QStringLiteral("PAIS")).asString(); });
    });
    d->ZCli->onChange(QStringLiteral("PAIS"), pais);
}
