#pragma once
// Look-ups the record rules share.
#include <QString>

/// Reloads ZProvincia with the provinces of a country; true when it has any.
bool buscaProvincias(const QString &pais);
/// ISO2 code of a country id ("ES" when unknown).
QString buscaISOPais(int pais);
/// Days of a form of payment (0 for none or unknown).
int diasFPago(int fpago);
/// The account text that stands for "no account typed" in the masked account edit.
inline const char *kCuentaVacia = "   -   -  -          ";
/// The edit mask of a domestic account: bank, branch, check digits and number, the hyphens
/// stored with the value.
inline const char *kMascaraCuenta = "9999-9999-99-9999999999;1;_";
