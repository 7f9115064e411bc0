#pragma once
// The record rules of quotes and invoices (ZPres, ZCab) and their lines (ZLinPres, ZLin).
class TDatos;

/// Installs the rules of the sales documents and their lines: identities, numbering, due dates
/// from the form of payment, and the recalculation that typing an amount starts.
void instalaReglasVentas(TDatos &datos);
