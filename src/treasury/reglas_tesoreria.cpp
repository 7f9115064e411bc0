#include "treasury/reglas_tesoreria.h"

#include "data/reglas.h"
#include "data/tdatos.h"
#include "treasury/bancos.h"

void reglaCuenta(Field &f, const QString &text, const std::function<QString()> &pais)
{
    f.setAsString(text);
    if (text == QLatin1String(kCuentaVacia)) return;
    bool ok = false;
    const int p = pais().trimmed().toInt(&ok);
    const QString iso = ok ? buscaISOPais(p) : QStringLiteral("ES");
    f.dataset()->field(QStringLiteral("IBAN")).setValue(Generar_IBAN(iso, text));
}

void instalaReglasTesoreria(TDatos &datos)
{
    TDatos *d = &datos;
    d->ZCuentas->onSetText(QStringLiteral("CUENTA"),
                           [](Field &f, const QString &text) { reglaCuenta(f, text, Reglas::paisEmpresa); });
}
