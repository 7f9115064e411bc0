#pragma once
// Numbering, opening and creating sales documents (quotes and invoices share VENTAS).
#include <QString>

/// Draws the next number of a kind ("FV", "PV") and series; writes the counter at once.
/// An unknown kind or invoice series gives 0 and moves no counter.
int nextCab(const QString &tipo, const QString &serie);
/// The printable number: series, "-", number padded with zeros to 5 digits.
QString formaNumDocu(const QString &serie, qlonglong numero);
bool buscaFacturaV(int id);
bool buscaPresupuestoV(int id);
bool buscaPresupuestoDesdeFactura(int idFactura);
/// Deletes a sales document (quote or invoice) together with its lines, in one transaction.
/// False when no document had that id. Throws DbError when the database refuses; nothing is
/// deleted then. Shows nothing: the caller asks before and reports after.
bool borraDocumento(int id);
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
