#include "treasury/reglas_tesoreria.h"

#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "treasury/bancos.h"
#include "treasury/lib01_remesas.h"

void reglaCuenta(Field &f, const QString &text, const std::function<QString()> &pais)
{
    // The masked edit gives its bare hyphens for an account left blank: no account.
    bool vacia = true;
    for (const QChar c : text)
        if (c.isLetterOrNumber()) vacia = false;
    if (vacia && !text.isEmpty()) {
        f.setAsString(QString());
        return;
    }
    f.setAsString(text);
    if (text == QLatin1String(kCuentaVacia)) return;
    bool ok = false;
    const int p = pais().trimmed().toInt(&ok);
    const QString iso = ok ? buscaISOPais(p) : QStringLiteral("ES");
    f.dataset()->field(QStringLiteral("IBAN")).setValue(Generar_IBAN(iso, text));
}

void reglaIdFiscal(Field &f, const QString &text)
{
    const ComprobacionIdFiscal c = compruebaIdFiscal(text);
    if (!c.valido)
        Reglas::confirmaDato(false, buscaTraduccion(QStringLiteral("5640")).arg(text.trimmed(), c.esperado));
    f.setAsString(text);
}

void instalaReglasTesoreria(TDatos &datos)
{
    TDatos *d = &datos;
    d->ZCuentas->defineField(QStringLiteral("CUENTA")).editFormat = QLatin1String(kMascaraCuenta);
    d->ZCuentas->onSetText(QStringLiteral("CUENTA"),
                           [](Field &f, const QString &text) { reglaCuenta(f, text, Reglas::paisEmpresa); });
    // The invoices of a remittance are collected on its date: a new date moves theirs in the
    // transaction that stores it.
    d->ZRemesa->beforeWrite = [d](Dataset &ds) {
        if (ds.state() != DsState::Edit) return;
        ajustaCobrosRemesa(d->db(), ds.field(QStringLiteral("ID")).asInteger(),
                           ds.field(QStringLiteral("FECHA")).value().toDate());
    };
}
