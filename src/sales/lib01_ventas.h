#pragma once
// Numbering, opening and creating sales documents (quotes and invoices share VENTAS).
#include <QString>

class Dataset;

/// Draws the next number of a kind ("FV", "PV") and series. Quotes and proformas are drawn in
/// a transaction of their own (written at once); invoice series A, B and R only inside the
/// transaction that stores the invoice (std::logic_error otherwise), so they stay correlative.
/// An unknown kind or invoice series gives 0 and moves no counter.
int nextCab(const QString &tipo, const QString &serie);
/// True when the kind and series number without gaps (invoices A, B and R).
bool numeroSinHuecos(const QString &tipo, const QString &serie);
/// Gives the document in the current record of cab its number when it has none, and composes
/// NUMDOCU. An invoice of a gap-free series is numbered only when a transaction is open (the
/// store's): before that it keeps no number and false is returned. A number drawn inside a
/// transaction that is then undone is taken off the document again, so the retry draws anew.
bool numeraDocumento(Dataset &cab);
/// The printable number: series, "-", number padded with zeros to 5 digits.
QString formaNumDocu(const QString &serie, qlonglong numero);
bool buscaFacturaV(int id);
bool buscaPresupuestoV(int id);
bool buscaPresupuestoDesdeFactura(int idFactura);
/// Deletes a sales document (quote or invoice) together with its lines, in one transaction.
/// False when no document had that id. Throws DbError when the database refuses; nothing is
/// deleted then. Shows nothing: the caller asks before and reports after.
bool borraDocumento(int id);
/// Reload the invoice (quote) cursors empty and append a new document with its defaults.
/// Abandons silently (Abort) when the new row could not get its identity; the error was shown.
void nuevaFac();
void nuevoPres();
QString numeroFacturaV(int id);
QString numeroPresupuestoV(int idFactura);
QString NumFac(int id);
QString NomFic(int id);
/// Names of a province and a country for address texts; empty when unknown.
QString nombreProvincia(int id);
QString nombrePais(const QString &id);

/// Recalculates the invoice held in ZCab/ZLin.
void calculo();
/// Recalculates the quote held in ZPres/ZLinPres.
void calculoPresupuestos();
/// Product rule of an invoice line / a quote line whose ARTICULO changed.
void setArticulo(const QString &codigo);
void setArticuloPres(const QString &codigo);
