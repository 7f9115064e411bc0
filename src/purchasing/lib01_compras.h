#pragma once
// Shared routines that find and create suppliers, other contacts, expenses and products, and
// the amounts of an expense document.
#include <QString>

/// Reloads ZProve on the supplier with that id; true when found (it is then the current row).
bool buscaProve(int id);
/// Opens ZProve on an empty selection and appends a new supplier (the record rules give its
/// defaults; ID and CODIGO come on the first store).
void nuevoProve();
/// CODIGO of the supplier, loaded as buscaProve does (ZProve is repositioned); empty when absent.
QString codigoProve(int id);

/// Reloads ZOtros on the other contact with that id; true when found.
bool buscaOtros(int id);
/// Reloads ZOtros on the contact that mirrors the desktop mail client entry idOrg (ID_ORG).
bool buscaContacto(const QString &idOrg);
/// Opens ZOtros on an empty selection and appends a contact that is neither an opportunity
/// nor a contact yet.
void nuevoOtros();

/// Reloads ZGasto on the expense with that id; true when found.
bool buscaGasto(int id);
/// Opens ZGasto on an empty selection and appends an unpaid expense ("FC") dated today with the
/// company's VAT and surcharge rates in the first three groups and 0 in the fourth.
void nuevoGasto();

/// Width of a product code (ARTICULOS.ARTICULO): a longer code names no product.
inline constexpr int kLargoArticulo = 20;

/// Reloads the read-only ZArticulos on the product with that code; true when found.
bool buscaArticulo(const QString &codigo);
/// Reloads the editable ZArt on the product with that code; true when found.
bool buscaProducto(const QString &codigo);
/// TOTAL (price with VAT) of the product, to four decimals; 0 when there is no such product.
/// Reloads ZArt on that code.
double buscaProductoPrecio(const QString &codigo);
/// True when a product has that code; an empty code is false without asking the database.
/// Touches no shared dataset.
bool existeArticulo(const QString &codigo);
/// Opens ZArt on an empty selection and appends a new product with the record rules' defaults.
void nuevoProducto();

/// The amounts of an expense document. Inputs are what the user typed or what is stored; the
/// rest is derived by calculaImportesGasto. Index 0..3 stands for the groups 1..4.
struct ImportesGasto
{
    // inputs
    double base[4] = {0, 0, 0, 0};  ///< BASE1..BASE4
    double iva[4] = {0, 0, 0, 0};   ///< IVA1..IVA4 (percent)
    double impre[4] = {0, 0, 0, 0}; ///< IMPRE1..IMPRE4 (surcharge amounts, taken as stored)
    double dto = 0;                 ///< DTO (percent)
    double irpf = 0;                ///< IRPF (percent)
    double gasto1 = 0, gasto2 = 0;  ///< GASTO1, GASTO2
    // results
    double baseTotal = 0;            ///< BASE
    double baseDes = 0;              ///< BASEDES
    double based[4] = {0, 0, 0, 0};  ///< BASED1..BASED4
    double impiva[4] = {0, 0, 0, 0}; ///< IMPIVA1..IMPIVA4
    double impivaTotal = 0;          ///< IMPIVA
    double impdto = 0;               ///< IMPDTO
    double impirpf = 0;              ///< IMPIRPF
    double total = 0;                ///< TOTAL
};

/// Derives the result members from the inputs. Tax amounts and the total are taken to cents,
/// halves to the even cent.
void calculaImportesGasto(ImportesGasto &g);

/// Recalculates the expense held in ZGasto (puts it into edit when it is browsing).
void calculoGastos();
