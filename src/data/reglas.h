#pragma once
// Look-ups and building blocks the record rules share: the data module's own rules and those
// each subsystem installs.
#include <QString>

class Dataset;
class Field;

/// Reloads ZProvincia with the provinces of a country; true when it has any.
bool buscaProvincias(const QString &pais);
/// ISO2 code of a country id ("ES" when unknown).
QString buscaISOPais(int pais);
/// Days of a form of payment (0 for none or unknown).
int diasFPago(int fpago);
/// The account text that stands for "no account typed" in the masked account edit.
inline const char *kCuentaVacia = "   -   -  -          ";

namespace Reglas {

/// Refuses a store whose field is empty: shows caption + suffix (text ids; "... es un dato
/// obligatorio") and aborts silently.
void exige(Dataset &ds, const char *field, const char *caption, const char *suffix = "273");
/// The row has no ID yet.
bool idVacio(Dataset &ds);
/// Gives the row a new ID from a counter of NEW_ID.
void ponId(Dataset &ds, const QString &contador);
/// Country of the company settings (ZEmp), empty when not loaded.
QString paisEmpresa();
/// A new country: the province is cleared and ZProvincia reloaded with that country's ones.
void pais(Field &f);
/// A text typed into a document amount stores it and recalculates; with soloSiCambia only when
/// it differs from the stored one.
void recalculo(Dataset *ds, const char *field, bool soloSiCambia, void (*recalcula)());

} // namespace Reglas
