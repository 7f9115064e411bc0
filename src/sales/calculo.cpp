// The calculation engine of quotes and invoices and the product rule of their lines.
//
// Precision: products and single operations run in double, one step at a time, and every
// rounding multiplies a double by its factor in double. Decimal amounts such as 0.525 are not
// exact in binary, and it is that last multiplication in double that lands them on the exact
// half (52.5) so the tie goes to the even cent as a person checking the invoice expects; in
// extended precision the representation error survives and 0.525 would round up. Sums of more
// than two terms are carried in extended precision and stored as a double before rounding:
// that keeps the small errors of the terms from adding up.
#include "calculo.h"

#include "lib01_ventas.h"

#include "data/dataset.h"
#include "data/libengine.h"
#include "data/tdatos.h"

#include <QSet>

std::function<void()> refrescoFactura;
std::function<void()> refrescoPresupuesto;

namespace {

using Largo = long double;

double aCentimos(double x)
{
    return redondea(x, 100);
}

// Suspends the bound controls of a document and, whatever happens, returns to the remembered
// line and resumes them. A line the engine could not store is put back as it was, so the
// return does not try to store it again.
class DocumentoEnCalculo
{
public:
    DocumentoEnCalculo(Dataset *cab, Dataset *lin) : m_cab(cab), m_lin(lin), m_marca(lin->bookmark())
    {
        m_cab->disableControls();
        m_lin->disableControls();
    }
    ~DocumentoEnCalculo()
    {
        try {
            if (m_lin->isEditing()) m_lin->cancel();
            if (m_marca != 0) m_lin->gotoBookmark(m_marca);
        } catch (...) {
            // Returning to the line is a courtesy; the controls must come back regardless.
        }
        m_lin->enableControls();
        m_cab->enableControls();
    }
    DocumentoEnCalculo(const DocumentoEnCalculo &) = delete;
    DocumentoEnCalculo &operator=(const DocumentoEnCalculo &) = delete;

private:
    Dataset *m_cab;
    Dataset *m_lin;
    quint64 m_marca;
};

// The header columns the engine reads and writes, looked up once per recalculation.
struct CamposCabecera
{
    explicit CamposCabecera(Dataset *c)
    {
        auto f = [c](const char *n) { return c->field(QString::fromLatin1(n)); };
        const char *const baseN[] = {"BASE1", "BASE2", "BASE3", "BASE4"};
        const char *const ivaN[] = {"IVA1", "IVA2", "IVA3", "IVA4"};
        const char *const reN[] = {"RE1", "RE2", "RE3", "RE4"};
        const char *const basedN[] = {"BASED1", "BASED2", "BASED3", "BASED4"};
        const char *const impivaN[] = {"IMPIVA1", "IMPIVA2", "IMPIVA3", "IMPIVA4"};
        const char *const impreN[] = {"IMPRE1", "IMPRE2", "IMPRE3", "IMPRE4"};
        for (int k = 0; k < 4; ++k) {
            base[k] = f(baseN[k]);
            iva[k] = f(ivaN[k]);
            re[k] = f(reN[k]);
            based[k] = f(basedN[k]);
            impiva[k] = f(impivaN[k]);
            impre[k] = f(impreN[k]);
        }
        baseTotal = f("BASE");
        baseDes = f("BASEDES");
        impivaTotal = f("IMPIVA");
        impdto = f("IMPDTO");
        impirpf = f("IMPIRPF");
        total = f("TOTAL");
        dto = f("DTO");
        gasto1 = f("GASTO1");
        gasto2 = f("GASTO2");
        irpf = f("IRPF");
        recargo = f("RECARGO");
    }

    TotalesDocumento entradas() const
    {
        TotalesDocumento t;
        for (int k = 0; k < 4; ++k) {
            t.iva[k] = iva[k].asFloat();
            t.re[k] = re[k].asFloat();
        }
        t.dto = dto.asFloat();
        t.gasto1 = gasto1.asFloat();
        t.gasto2 = gasto2.asFloat();
        t.irpf = irpf.asFloat();
        t.recargo = recargo.asInteger() == 1;
        return t;
    }

    void escribe(const TotalesDocumento &t)
    {
        baseTotal.setValue(t.baseTotal);
        for (int k = 0; k < 4; ++k)
            base[k].setValue(t.base[k]);
        baseDes.setValue(t.baseDes);
        for (int k = 3; k >= 0; --k) {
            based[k].setValue(t.based[k]);
            impiva[k].setValue(t.impiva[k]);
        }
        impivaTotal.setValue(t.impivaTotal);
        for (int k = 0; k < 4; ++k)
            impre[k].setValue(t.impre[k]);
        impdto.setValue(t.impdto);
        impirpf.setValue(t.impirpf);
        total.setValue(t.total);
    }

    std::array<Field, 4> base, iva, re, based, impiva, impre;
    Field baseTotal, baseDes, impivaTotal, impdto, impirpf, total, dto, gasto1, gasto2, irpf, recargo;
};

void avisaVentana(Dataset *cab)
{
    if (!cab->isOpen() || cab->isEmpty()) return;
    const QString tipo = cab->field(QStringLiteral("TIPO")).asString();
    if (tipo == QLatin1String("FV") && refrescoFactura)
        refrescoFactura();
    else if (tipo == QLatin1String("PV") && refrescoPresupuesto)
        refrescoPresupuesto();
}

// Product rule of a line whose ARTICULO changed: copy what the catalogue says, then recalculate.
void aplicaArticulo(Dataset *cab, Dataset *lin, const QString &codigo, void (*recalcula)())
{
    if (!lin->isOpen()) return;
    if (!lin->isEditing() && !lin->edit()) return;
    Database::Result r;
    try {
        r = Datos()->db().exec(
            QStringLiteral("SELECT DESCRIPCION, TEXTO, IVA, PVP, SERVICIO FROM ARTICULOS WHERE ARTICULO = ?"),
            {codigo});
    } catch (const DbError &e) {
        // A code longer than the column cannot name a product; the engine refuses to compare it.
        if (e.sqlCode() != -802) throw;
    }
    if (!r.rows.isEmpty()) {
        const Database::Row &p = r.rows.first();
        const bool sujetoIva =
            cab->isOpen() && !cab->isEmpty() && cab->field(QStringLiteral("IVA")).asInteger() == 1;
        lin->field(QStringLiteral("DESCRIPCION")).setValue(p.value(0));
        lin->field(QStringLiteral("TEXTO")).setValue(p.value(1));
        lin->field(QStringLiteral("IVA")).setValue(sujetoIva ? p.value(2) : QVariant());
        lin->field(QStringLiteral("PVP")).setValue(p.value(3));
        lin->field(QStringLiteral("SERVICIO")).setValue(p.value(4));
    } else {
        for (const char *c : {"DESCRIPCION", "TEXTO", "IVA", "PVP", "TOTAL", "SERVICIO"})
            lin->field(QString::fromLatin1(c)).clear();
    }
    recalcula();
}

} // namespace

void calculaTotales(TotalesDocumento &t)
{
    const double d = t.dto;
    t.baseTotal = double(Largo(t.base[0]) + t.base[1] + t.base[2] + t.base[3]);
    const double base = t.baseTotal;
    // The discount acts on the lines only; the two extra charges are added whole.
    t.baseDes = double(Largo(base) + t.gasto1 + t.gasto2 - base * d / 100);
    for (int k = 3; k >= 0; --k) {
        t.based[k] = t.base[k] - t.base[k] * d / 100;
        t.impiva[k] = aCentimos(t.iva[k] * t.based[k] / 100);
    }
    t.impivaTotal = double(Largo(t.impiva[0]) + t.impiva[1] + t.impiva[2] + t.impiva[3]);
    for (int k = 0; k < 3; ++k)
        t.impre[k] = t.recargo ? t.re[k] * t.based[k] / 100 : 0.0;
    t.impre[3] = 0.0;
    t.impdto = aCentimos(d * base / 100);
    // The withholding base includes the extra charges.
    t.impirpf = aCentimos(t.irpf * t.baseDes / 100);
    const Largo suma = Largo(t.baseDes) + t.impiva[3] + t.impre[3] + t.impiva[2] + t.impre[2] + t.impiva[1] +
                       t.impre[1] + t.impiva[0] + t.impre[0] - t.impirpf;
    t.total = aCentimos(double(suma));
}

double totalLinea(double pvp, double dto, double unidades, double factor)
{
    const double neto = dto != 0 ? redondea(pvp - pvp * dto / 100, factor) : pvp;
    return unidades != 0 ? redondea(neto * unidades, factor) : neto;
}

int grupoIva(double ivaLinea, const std::array<double, 4> &ivaCabecera)
{
    for (int k = 3; k >= 0; --k)
        if (ivaLinea == ivaCabecera[k]) return k + 1;
    return 0;
}

void calculaDocumento(Dataset *cab, Dataset *lin)
{
    if (!cab || !lin || !cab->isOpen() || !lin->isOpen() || cab->isEmpty()) return;
    // Writing ORDEN and TOTAL runs no rule that recalculates, but a rule added later might;
    // one pass over a document at a time is all that makes sense.
    static QSet<const Dataset *> enCurso;
    if (enCurso.contains(cab)) return;
    enCurso.insert(cab);
    struct Libera
    {
        const Dataset *c;
        ~Libera() { enCurso.remove(c); }
    } libera{cab};

    if (lin->isEditing() && !lin->post()) return;
    {
        DocumentoEnCalculo enCalculo(cab, lin);
        if (!cab->edit()) return;
        CamposCabecera cabecera(cab);
        TotalesDocumento t = cabecera.entradas();
        cabecera.baseTotal.setValue(0.0);
        for (int k = 3; k >= 0; --k)
            cabecera.base[k].setValue(0.0);

        const double factor = Datos()->factorPrecio();
        int n = 0;
        if (lin->first()) {
            Field orden = lin->field(QStringLiteral("ORDEN"));
            Field pvp = lin->field(QStringLiteral("PVP"));
            Field dto = lin->field(QStringLiteral("DTO"));
            Field unidades = lin->field(QStringLiteral("UNIDADES"));
            Field iva = lin->field(QStringLiteral("IVA"));
            Field total = lin->field(QStringLiteral("TOTAL"));
            do {
                ++n;
                if (!lin->edit()) break;
                orden.setValue(n);
                // Empty units count as 0: the line is worth its net unit price.
                if (!pvp.isEmpty())
                    total.setValue(totalLinea(pvp.asFloat(), dto.asFloat(), unidades.asFloat(), factor));
                if (!lin->post()) break;
                const int g = grupoIva(iva.asFloat(), t.iva);
                if (g > 0) t.base[g - 1] += total.asFloat();
                calculaTotales(t);
                cabecera.escribe(t);
            } while (lin->next());
        }
        // Without lines the totals still follow from the zero bases, so the extra charges show.
        if (n == 0) {
            calculaTotales(t);
            cabecera.escribe(t);
        }
    }
    avisaVentana(cab);
}

void calculo()
{
    calculaDocumento(Datos()->ZCab, Datos()->ZLin);
}

void calculoPresupuestos()
{
    calculaDocumento(Datos()->ZPres, Datos()->ZLinPres);
}

void setArticulo(const QString &codigo)
{
    aplicaArticulo(Datos()->ZCab, Datos()->ZLin, codigo, calculo);
}

void setArticuloPres(const QString &codigo)
{
    aplicaArticulo(Datos()->ZPres, Datos()->ZLinPres, codigo, calculoPresupuestos);
}
