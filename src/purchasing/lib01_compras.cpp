/*
 * Looks up and creates supplier, contact, expense and product rows in the shared datasets of
 * Datos(), and works out an expense's amounts. Each busca function reopens one dataset on a
 * single-key statement and says whether a row came back. Each nuevo function reopens its dataset
 * on a statement meant to match nothing, then appends a blank row. calculoGastos reads an
 * expense's bases, rates and charges from ZGasto, passes them through calculaImportesGasto and
 * writes the derived amounts back.
 */
#include "lib01_compras.h"

#include "data/libengine.h"
#include "data/tdatos.h"

#include <cmath>

namespace {

// Products are keyed by their code; the code is typed text, so it only reaches the statement
// quoted.
QString sqlArticulo(const QString &codigo)
{
    return QStringLiteral("SELECT * FROM ARTICULOS WHERE ARTICULO = ") + sqlQuote(codigo);
}

bool reabre(Dataset *ds, const QString &sql)
{
    // True only when the reopened dataset holds at least one row; errors from reopen reach the
    // caller.
    ds->reopen(sql);
    return !ds->isEmpty();
}

double settingsValue(const char *column)
{
    Dataset *e = Datos()->ZEmp;
    // With no settings row, every rate read through here is 0, so a new expense then starts with
    // zero rates.
    if (!e->isOpen() || e->isEmpty()) return 0;
    return e->field(QString::fromLatin1(column)).asFloat();
}

double centimos(double x)
{
    // Every amount stored by calculaImportesGasto passes through here with the factor 100.
    return redondea(x, 100);
}

// Keeps bound controls quiet while the amounts are rewritten, and wakes them even when a
// value cannot be read.
class ControlsOff
{
public:
    explicit ControlsOff(Dataset *ds) : m_ds(ds) { m_ds->disableControls(); }
    // Copying is deleted so that enableControls runs exactly once for each disableControls.
    ~ControlsOff() { m_ds->enableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    Dataset *m_ds;
};

} // namespace

// ---------------------------------------------------------------- suppliers

bool buscaProve(int id)
{
    return reabre(Datos()->ZProve,
                  QStringLiteral("SELECT * FROM PROVEEDORES WHERE ID = ") + QString::number(id));
}

void nuevoProve()
{
    Dataset *z = Datos()->ZProve;
    z->reopen(QStringLiteral("SELECT * FROM PROVEEDORES WHERE ID = -1"));
    z->append();
}

QString codigoProve(int id)
{
    // The lookup moves ZProve to that supplier, replacing whatever row it held; an unknown id
    // gives an empty string.
    if (!buscaProve(id)) return QString();
    return Datos()->ZProve->field(QStringLiteral("CODIGO")).asString();
}

// ---------------------------------------------------------------- other contacts

bool buscaOtros(int id)
{
    return reabre(Datos()->ZOtros, QStringLiteral("SELECT * FROM OTROS WHERE ID = ") + QString::number(id));
}

bool buscaContacto(const QString &idOrg)
{
    // ID_ORG is text and is quoted through sqlQuote, while the numeric ids are appended as
    // numbers.
    return reabre(Datos()->ZOtros, QStringLiteral("SELECT * FROM OTROS WHERE ID_ORG = ") + sqlQuote(idOrg));
}

void nuevoOtros()
{
    Dataset *z = Datos()->ZOtros;
    z->reopen(QStringLiteral("SELECT * FROM OTROS WHERE ID = -1"));
    z->append();
    // Both flags start at 0 on every new contact.
    z->field(QStringLiteral("ES_OPORTUNIDAD")).setValue(0);
    z->field(QStringLiteral("ES_CONTACTO")).setValue(0);
}

// ---------------------------------------------------------------- expenses

bool buscaGasto(int id)
{
    return reabre(Datos()->ZGasto, QStringLiteral("SELECT * FROM GASTOS WHERE ID = ") + QString::number(id));
}

void nuevoGasto()
{
    Dataset *z = Datos()->ZGasto;
    z->reopen(QStringLiteral("SELECT * FROM GASTOS WHERE ID = -1"));
    z->append();
    z->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    // A new expense is dated today, has TIPO "FC" and is not paid; the fourth rate slot gets 0 for
    // both VAT and RE.
    z->field(QStringLiteral("TIPO")).setValue(QStringLiteral("FC"));
    z->field(QStringLiteral("PAGADO")).setValue(0);
    // Values, not typed texts: the rates alone must not start a calculation.
    z->field(QStringLiteral("IVA1")).setValue(settingsValue("IVA_GENERAL"));
    z->field(QStringLiteral("IVA2")).setValue(settingsValue("IVA_REDUCIDO"));
    z->field(QStringLiteral("IVA3")).setValue(settingsValue("IVA_SUPERREDUCIDO"));
    z->field(QStringLiteral("IVA4")).setValue(0.0);
    z->field(QStringLiteral("RE1")).setValue(settingsValue("RE_GENERAL"));
    z->field(QStringLiteral("RE2")).setValue(settingsValue("RE_REDUCIDO"));
    z->field(QStringLiteral("RE3")).setValue(settingsValue("RE_SUPERREDUCIDO"));
    z->field(QStringLiteral("RE4")).setValue(0.0);
}

void calculaImportesGasto(ImportesGasto &g)
{
    // For example, with a base total of 100, charges of 10 and 0 and a discount of 5, nearbyint
    // gives 50000 and baseDes = (1100000 - 50000) / 10000 = 105.
    g.baseTotal = g.base[0] + g.base[1] + g.base[2] + g.base[3];
    // The discount rate is taken to four decimals and applies to the bases only, not to the
    // two extra charges.
    g.baseDes =
        ((g.baseTotal + g.gasto1 + g.gasto2) * 10000 - g.baseTotal * std::nearbyint(g.dto * 10000) / 100) /
        10000;
    double suma = 0;
    // Each slot's VAT is rounded with centimos before it is summed, so the total equals the sum of
    // the slot amounts shown.
    for (int k = 3; k >= 0; --k) {
        g.based[k] = g.base[k];
        g.impiva[k] = centimos(g.iva[k] * g.based[k] / 100);
        suma += g.impiva[k];
    }
    // A sum of cent amounts is itself a cent amount; rounding only drops the binary noise.
    g.impivaTotal = centimos(suma);
    // impdto uses dto as stored, not truncated to four decimals, and on the bases only: 5 on 100
    // gives 5.
    g.impdto = centimos(g.dto * g.baseTotal / 100);
    // The withholding applies to baseDes, so it includes the two extra charges.
    g.impirpf = centimos(g.irpf * g.baseDes / 100);
    // The RE amounts are the ones read from the record, not computed here. With baseDes 105, VAT
    // 21 and withholding 15 (15.75), the total is 105 + 21 - 15.75 = 110.25.
    g.total = centimos(g.baseDes + g.impiva[3] + g.impre[3] + g.impiva[2] + g.impre[2] + g.impiva[1] +
                       g.impre[1] + g.impiva[0] + g.impre[0] - g.impirpf);
}

void calculoGastos()
{
    Dataset *z = Datos()->ZGasto;
    // Without a current row, or when edit is refused, nothing is written.
    if (!z->isOpen() || z->recNo() < 0) return;
    if (!z->isEditing() && !z->edit()) return;
    // The controls are silenced only after the record is in edit, and wake when quiet leaves
    // scope, even if a field read throws.
    ControlsOff quiet(z);
    auto num = [z](const QString &name) { return z->field(name).asFloat(); };
    auto put = [z](const QString &name, double v) { z->field(name).setValue(v); };

    ImportesGasto g;
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        g.base[k] = num(QStringLiteral("BASE") + n);
        g.iva[k] = num(QStringLiteral("IVA") + n);
        g.impre[k] = num(QStringLiteral("IMPRE") + n);
    }
    g.dto = num(QStringLiteral("DTO"));
    g.irpf = num(QStringLiteral("IRPF"));
    g.gasto1 = num(QStringLiteral("GASTO1"));
    g.gasto2 = num(QStringLiteral("GASTO2"));

    calculaImportesGasto(g);

    put(QStringLiteral("BASE"), g.baseTotal);
    put(QStringLiteral("BASEDES"), g.baseDes);
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        put(QStringLiteral("BASED") + n, g.based[k]);
        put(QStringLiteral("IMPIVA") + n, g.impiva[k]);
    }
    put(QStringLiteral("IMPIVA"), g.impivaTotal);
    put(QStringLiteral("IMPDTO"), g.impdto);
    put(QStringLiteral("IMPIRPF"), g.impirpf);
    put(QStringLiteral("TOTAL"), g.total);
}

// ---------------------------------------------------------------- products

bool buscaArticulo(const QString &codigo)
{
    return reabre(Datos()->ZArticulos, sqlArticulo(codigo));
}

bool buscaProducto(const QString &codigo)
{
    return reabre(Datos()->ZArt, sqlArticulo(codigo));
}

double buscaProductoPrecio(const QString &codigo)
{
    // A product that is not found and a product priced at 0 both return 0.
    if (!buscaProducto(codigo)) return 0;
    // A money value carries four decimals.
    return redondea(Datos()->ZArt->field(QStringLiteral("TOTAL")).asFloat(), 10000);
}

bool existeArticulo(const QString &codigo)
{
    // An empty code, or one longer than kLargoArticulo, is refused without querying the database.
    if (codigo.isEmpty() || codigo.size() > kLargoArticulo) return false;
    const auto r = Datos()->db().exec(
        QStringLiteral("SELECT FIRST 1 ARTICULO FROM ARTICULOS WHERE ARTICULO = ?"), {codigo});
    // The bound parameter carries the code, so it needs no quoting here.
    return !r.rows.isEmpty();
}

void nuevoProducto()
{
    Dataset *z = Datos()->ZArt;
    // A code no product carries, so the statement keeps its usual shape and matches nothing.
    z->reopen(sqlArticulo(QStringLiteral("zzzzzzzzzzzzzzzzzzz")));
    z->append();
}
