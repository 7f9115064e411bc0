#pragma once
// Shared routines that find, create and fill remittances. An invoice is in a remittance when its
// REMESA holds the remittance's ID; being there also means collected on the remittance's date
// (COBRADO 1, F_COBRO = the remittance's FECHA), so putting it in and taking it out change the
// three columns together.
#include <QList>
#include <QString>

class Database;
class QDate;

/// Opens ZRemesa on an empty selection and appends a remittance dated today with the business
/// code "000" (its ID comes on the first store).
void nuevaRemesa();
/// Reloads ZRemesa on the remittance with that id; true when found.
bool buscaRemesa(int id);

/// What a batch of invoices did to a remittance.
struct ResultadoRemesa
{
    int hechas = 0;  ///< invoices changed, each committed on its own
    int idFallo = 0; ///< the invoice the batch stopped at (0: none)
    QString error;   ///< why it stopped, naming the invoice; empty when every invoice went through
    bool ok() const { return error.isEmpty(); }
};

/// Puts the invoices, in the order given, into remittance idRemesa: REMESA, COBRADO 1 and F_COBRO
/// the remittance's date, one transaction per invoice. An invoice that is already collected or in
/// a remittance (this one included: a second workstation was quicker), that is no invoice, or
/// whose total is not above zero stops the batch with a message naming it; those before it stay.
/// A database failure stops it the same way (the message is the database's).
ResultadoRemesa agregaFacturasRemesa(Database &db, int idRemesa, const QList<int> &idsFacturas);

/// Takes the invoices out of remittance idRemesa and back to pending collection (REMESA, COBRADO
/// and F_COBRO cleared), one transaction per invoice. An invoice not in this remittance stops the
/// batch with a message naming it.
ResultadoRemesa quitaFacturasRemesa(Database &db, int idRemesa, const QList<int> &idsFacturas);

/// Deletes the remittance and gives its invoices back to pending collection, in one transaction:
/// an invoice never points at a remittance that is gone. Throws DbError (nothing changed).
void borraRemesa(Database &db, int idRemesa);

/// Moves the collection date of the remittance's invoices to fecha, the remittance's new date.
/// Runs inside the caller's transaction when there is one (the store of the remittance's row).
void ajustaCobrosRemesa(Database &db, int idRemesa, const QDate &fecha);
