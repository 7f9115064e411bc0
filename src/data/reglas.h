#pragma once
// Look-ups and building blocks the record rules share: the data module's own rules and those
// each subsystem installs.
#include <QString>

class Dataset;
class Field;
struct FieldDef;

/// False, after telling the user "<the field's label> is too long", when the text is longer
/// than the text column can hold; true when it fits (numbers, dates and blobs always do). A
/// look-up of such a text would only make the engine refuse it, and a store would fail.
bool cabeEnCampo(const Field &f, const QString &text);
bool cabeEnCampo(const FieldDef &d, const QString &text);

/// Column widths of the codes the look-ups compare with (the schema's VARCHAR sizes): a longer
/// text names no row, and the engine refuses it as a parameter.
inline constexpr int kLargoPais = 5;      ///< PAISES.ID, PAIS of the addresses
inline constexpr int kLargoCdPostal = 10; ///< CDPOSTAL.CDPOSTAL
inline constexpr int kLargoHistoria = 10; ///< CLIENTES.HISTORIA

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
/// A typed value that does not look right is said at the field and the user decides (ids of
/// other countries and unusual numbers exist): when not plausible, asks pregunta; no refuses the
/// text silently, so the control keeps it.
void confirmaDato(bool plausible, const QString &pregunta);
/// The checks of typed contact data every record of a person or firm gets: EMAIL looks like
/// addresses, TELEFONOS, MOVIL and FAX like phone numbers (a question when they do not).
void contacto(Dataset *ds);

} // namespace Reglas
