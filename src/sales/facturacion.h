#pragma once
// Documents made from other records: a quote turned into an invoice, a document copied with a
// fresh number, appointments and an insurer's pending services invoiced. Each writes its header
// and lines in one transaction on the connection it is given; the windows call the wrappers
// that work on the data module's connection and report a database failure (text 32).
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class Database;
class Dataset;

/// A request to invoice appointments: what the invoicing dialog or the pending-services list
/// hands to hazFacturaAgen.
struct Facturar
{
    QString candidatos;     ///< comma-separated CLIENTES ids offered as payer
    QDate fecha;            ///< FECHA of the invoice
    QString serie;          ///< "A" or "B"
    int pagador = 0;        ///< ORIGEN of the invoice (a patient or an insurer)
    int paciente = 0;       ///< PACIENTE of the invoice; selects the appointments
    QString nombrePaciente; ///< shown in the dialog
    QString servicio;       ///< product code of the appointment's service
    QString nombreServicio; ///< shown in the dialog
    qint64 importe = 0;     ///< price proposed for the lines × 10000; 0 = none
    int formaPago = 0;      ///< FORMAPAGO (an FPAGO id)
    QString citas;          ///< comma-separated AGENDA ids
};

/// The address text of a document: the parts that are not empty, one per line (a carriage
/// return alone between them); the province after " - " when there is a postal code, on a line
/// of its own otherwise; then the country on its own line.
QString textoDireccion(const QString &domicilio, const QString &domicilio2, const QString &poblacion,
                       const QString &cdPostal, const QString &provincia, const QString &pais);
/// The address text of the document header held in cab (province and country by name).
QString direccionDocumento(Dataset &cab);

/// Turns a quote into an invoice of the series on the date, on db: the header and lines copied,
/// a new number drawn, and the quote pointed at the invoice (PASA_A) in the same transaction.
/// When pres holds that quote, its pending changes (and those of linPres) are saved with it and
/// the link is set in it. Returns the invoice's ID; 0 when the quote does not exist or was
/// converted already (here or by another workstation). Throws DbError after rolling back.
int convierteFactura(Database &db, int idPresupuesto, const QString &serie, const QDate &fecha,
                     Dataset *pres = nullptr, Dataset *linPres = nullptr);
/// convierteFactura on the data module's quote (ZPres/ZLinPres); false when the quote is gone or
/// converted, or the database refused (text 32 shown, nothing written).
bool hazFactura(int idPresupuesto, const QString &serie, const QDate &fecha);

/// Copies document idOrigen (quote or invoice) and its lines with a new number of its kind and
/// series, today's date, a due date from its payment method, and no PDF; everything else as it
/// was. Returns the new ID; 0 when the source is gone. Throws DbError after rolling back.
int duplicaDocumento(Database &db, int idOrigen);
/// duplicaDocumento of the current record of cab on the data module's connection. Returns the
/// new ID, 0 when there is no source or the database refused (text 32 shown).
int dupRecVen(Dataset &cab);

/// Writes one invoice of the request's patient's appointments among its list, billed to the
/// payer, and marks them invoiced. Returns the invoice's ID; 0 when there is no payer or no
/// appointment of that patient still to invoice. Throws DbError after rolling back.
int facturaCitas(Database &db, const Facturar &f);
/// facturaCitas on the data module's connection; false when nothing was invoiced or the database
/// refused (text 32 shown).
bool hazFacturaAgen(const Facturar &f);
/// The patients of the appointments of a key list (distinct, in id order).
QList<int> pacientesDeCitas(Database &db, const QString &citas);
/// One invoice per patient of the appointments, each billed to the payer with its own payment
/// method. Returns the IDs of the invoices made.
QList<int> facturaServicios(Database &db, int pagador, const QString &citas, const QString &serie,
                            const QDate &fecha);

/// The payers offered for a request: (ID, NOMBRE) of the CLIENTES ids of a key list, in list
/// order as the database gives them.
QList<QPair<int, QString>> candidatosPagador(const QString &ids);
/// FORMAPAGO of a customer; 0 when it has none or does not exist.
int formaPagoCliente(int id);
/// The request that invoices one appointment from the agenda: the patient and its insurer as
/// payers, the service and its price with VAT. An empty request (no appointments) when the
/// appointment does not exist.
Facturar peticionDeCita(int idCita);
