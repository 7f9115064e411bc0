#pragma once
// The record rules of the company's bank accounts (ZCuentas), and the account rule every
// record with a bank account shares.
#include <QString>
#include <functional>

class Field;
class TDatos;

/// An account typed: kept as typed, and the IBAN of the same record derived with the ISO code
/// of the country pais() gives ("ES" when it names none). The empty account mask derives nothing.
void reglaCuenta(Field &f, const QString &text, const std::function<QString()> &pais);

/// A tax id typed (DNI, NIE or company CIF): a wrong check character is a question, not a
/// silent store; yes keeps it as typed (foreign ids exist), no refuses the text.
void reglaIdFiscal(Field &f, const QString &text);

/// Installs the rules of ZCuentas: the IBAN derived from a typed account, with the company's
/// country; the account is typed through its mask.
void instalaReglasTesoreria(TDatos &datos);
