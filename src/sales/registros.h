#pragma once
// The chained records of issued invoices: one registration record per invoice of the series A, B
// and R, written in the transaction that gives the invoice its number, and one annulment record
// per annulled invoice. Each record holds the hash of the record before it (one chain per issuer
// across every workstation), so a record changed afterwards breaks the chain where it was.
#include <QDate>
#include <QString>
#include <QVector>

class Database;
class Dataset;

/// One line of the tax breakdown of a registration record.
struct LineaDesglose
{
    QString clave;     ///< "S1" taxed, "E1" exempt (art. 20 of the VAT law), "N1" not subject
    double tipo = 0;   ///< VAT rate (percent), taxed lines only
    double base = 0;   ///< taxable base, or the exempt / not-subject amount
    double cuota = 0;  ///< VAT due
    double tipoRe = 0; ///< surcharge rate (percent), 0 when none
    double cuotaRe = 0;
};

/// A record as stored in REGISTROS: everything its hash and its XML are made of.
struct RegistroFactura
{
    int id = 0;
    QChar clase = QLatin1Char('A'); ///< 'A' registration, 'N' annulment
    int venta = 0;                  ///< VENTAS.ID of the invoice
    QString emisor;                 ///< issuer's tax id
    QString nombreEmisor;
    QString numSerie; ///< NUMDOCU
    QDate fecha;      ///< issue date
    QString tipoFactura;
    QString tipoRectificativa;
    QString rectificadaNumSerie;
    QDate rectificadaFecha;
    QString descripcion;
    QString destinatarioNif;
    QString destinatarioNombre;
    QVector<LineaDesglose> desglose;
    double cuotaTotal = 0;
    double importeTotal = 0;
    int anterior = 0; ///< previous record of the chain (0: first)
    QString anteriorNumSerie;
    QDate anteriorFecha;
    QString huellaAnterior;
    QString fechaHoraHuso; ///< generation time with its zone, e.g. 2024-01-01T19:20:30+01:00
    QString huella;
    bool subsanacion = false;
    QString estado;
    int codigoError = 0;
    QString descripcionError;
};

/// The text the hash of a record is taken over (fields joined with "&", as the agency gives).
QString textoHuella(const RegistroFactura &r);
/// SHA-256 of a text in UTF-8 as 64 upper-case hexadecimal digits.
QString sha256Hex(const QString &texto);
/// Amounts as the records write them: two decimals, a point, no thousands separator.
QString importeRegistro(double v);
/// The breakdown as stored in one column, and back.
QString desgloseATexto(const QVector<LineaDesglose> &d);
QVector<LineaDesglose> desgloseDeTexto(const QString &t);

/// The limit of a simplified invoice (an invoice without the customer's tax id), in euros.
inline constexpr double kLimiteSimplificada = 400.0;

/// True when the database keeps invoice records (the mode in the settings is not "off").
bool registrosActivos(Database &db);

/// What is checked of an invoice before it is issued.
struct DatosEmision
{
    int id = 0;
    QString serie;
    QString numDocu; ///< empty before the first store
    QString nombre;
    QString cif;
    QDate fecha;
    double importe = 0; ///< total before withholding
    int idOrigen = 0;   ///< the invoice a rectifying invoice corrects
};
/// The issue data of the invoice header held in cab.
DatosEmision datosEmision(Dataset &cab);
/// True when an invoice of that kind and series is issued with a record (invoices A, B, R).
bool serieConRegistro(const QString &tipo, const QString &serie);
/// Checks an invoice about to be issued: empty when it may be, otherwise the message for the
/// user naming the invoice (customer tax id not valid for a complete invoice, over the simplified
/// limit without one, a date in the future or before the last issued invoice of its series, a
/// rectifying invoice without the issued invoice it corrects, no valid issuer tax id).
QString compruebaEmision(Database &db, const DatosEmision &e, const QDate &hoy = QDate::currentDate());

/// Queues, in the transaction open on db, the record of the invoice that has just been given the
/// number of series serie: it is written when the transaction commits, after the invoice and its
/// lines, and a refusal undoes the whole store (DbError with the message for the user).
void registraAlConfirmar(Database &db, const QString &serie, int numero);
/// Writes the registration record of the stored invoice idVenta inside the transaction open on
/// db (subsanacion: again, as the correction of a rejected one, unchecked), chained to the issuer's last
/// record (whose head row it locks). Returns the record's ID; 0 when the document needs none (not an issued
/// series, records off, already registered). Throws DbError with the message for the user when the invoice
/// may not be issued.
int registraEmision(Database &db, int idVenta, bool subsanacion = false);
/// Corrects a registration record the agency rejected: a new record of the same invoice, chained
/// like any other and marked as a correction of a rejected record; the rejected one is kept as
/// "Corregido". Returns the new record's ID. Throws DbError (not a rejected registration).
int subsanaRegistro(Database &db, int idRegistro);
/// The same, when the agency refused the customer's identification: the invoice takes the customer
/// tax id cif (a valid Spanish one) and tax name given, and the correction record carries them, all in
/// one transaction. Allowed only while every registration record of the invoice was rejected: number,
/// date, lines and totals never change. Throws DbError with the message for the user naming the invoice.
int subsanaRegistro(Database &db, int idRegistro, const QString &cif, const QString &nombreFiscal);
/// The customer of the invoice of a record as the invoice holds it now (for the correction).
struct Destinatario
{
    QString cif;
    QString nombre;
};
Destinatario destinatarioDeRegistro(Database &db, int idRegistro);

/// The record of an issued invoice (0 when it has none).
int registroDeFactura(Database &db, int idVenta);
/// Annuls issued invoice idVenta: an annulment record chained like the others, and the invoice
/// marked ANULADA, in one transaction. Returns the annulment record's ID. Throws DbError with the
/// message for the user (not issued, already annulled).
int anulaFactura(Database &db, int idVenta);
/// Issues a rectifying invoice (series R) of issued invoice idVenta that reverses it whole: the
/// lines with their units negated, linked through IDFAC_ORIGEN / NUMDOCU_ORIGEN, with the reason.
/// Returns the new invoice's ID. Throws DbError.
int rectificaFactura(Database &db, int idVenta, const QString &motivo,
                     const QDate &fecha = QDate::currentDate());
/// The message that refuses to delete an issued invoice (empty when it may be deleted).
QString avisoBorrarFactura(Database &db, int idVenta);

/// The states a record goes through, as REGISTROS.ESTADO stores them: waiting to be sent, accepted,
/// accepted with errors, rejected, and rejected then corrected by a new record.
QStringList estadosRegistro();
/// A state as the user reads it, in the user's language (an unknown state as it is stored).
QString textoEstadoRegistro(const QString &estado);

/// Reads records in chain order (ID order), from ID desde on, at most limite (0: all).
QVector<RegistroFactura> leeRegistros(Database &db, const QString &donde = QString(),
                                      const QVariantList &params = {});

/// Result of checking the chain.
struct Verificacion
{
    int registros = 0;
    int roto = 0;   ///< ID of the first record that does not hold (0: the chain holds)
    QString motivo; ///< why it does not hold
};
/// Recomputes the hash of every record and follows the links; stops at the first broken one.
Verificacion verificaCadena(const QVector<RegistroFactura> &registros);
Verificacion verificaCadena(Database &db);
