#pragma once
// The arithmetic of quotes and invoices, kept apart from the datasets so it can be checked on
// its own, and the engine that runs it over a header and its lines.
#include <array>
#include <functional>

class Dataset;

/// The amounts of a document header. Index 0..3 stands for the VAT groups 1..4.
struct TotalesDocumento
{
    // inputs
    std::array<double, 4> base{}; ///< BASE1..BASE4, the sums of the line totals of each group
    std::array<double, 4> iva{};  ///< IVA1..IVA4 (percent)
    std::array<double, 4> re{};   ///< RE1..RE4 (percent)
    double dto = 0;               ///< DTO, document discount (percent)
    double gasto1 = 0;            ///< GASTO1
    double gasto2 = 0;            ///< GASTO2
    double irpf = 0;              ///< IRPF, withholding (percent)
    bool recargo = false;         ///< RECARGO is 1
    // results
    double baseTotal = 0;           ///< BASE
    double baseDes = 0;             ///< BASEDES
    std::array<double, 4> based{};  ///< BASED1..BASED4
    std::array<double, 4> impiva{}; ///< IMPIVA1..IMPIVA4
    double impivaTotal = 0;         ///< IMPIVA
    std::array<double, 4> impre{};  ///< IMPRE1..IMPRE4
    double impdto = 0;              ///< IMPDTO
    double impirpf = 0;             ///< IMPIRPF
    double total = 0;               ///< TOTAL
};

/// Derives the result members of t from its inputs. VAT, discount, withholding and the total
/// are taken to cents, halves to the even cent; the discounted bases and surcharges are not
/// rounded.
void calculaTotales(TotalesDocumento &t);

/// Amount of a line: the unit price less its discount (rounded to factor when there is a
/// discount) times the units, rounded to factor. Zero units give the net unit price.
double totalLinea(double pvp, double dto, double unidades, double factor);

/// VAT group (1..4) of a line rate: the first header rate equal to it, testing IVA4, IVA3,
/// IVA2, IVA1 in that order; 0 when none is equal.
int grupoIva(double ivaLinea, const std::array<double, 4> &ivaCabecera);

/// Recalculates the document held in a header dataset and its line dataset: numbers the lines,
/// computes their totals, groups them and writes the header amounts. Nothing reaches the
/// database; the header is left in edit.
void calculaDocumento(Dataset *cab, Dataset *lin);

/// Set by the invoice and quote windows while they are open: called after every recalculation
/// of a document of their kind so they refresh what depends on the amounts.
extern std::function<void()> refrescoFactura;
extern std::function<void()> refrescoPresupuesto;
