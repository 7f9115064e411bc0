#pragma once
// Direct-debit order as an ISO 20022 XML message (pain.008.001.08, SEPA Core), beside the flat
// "19154" file: the same remittance, gathered the same way, for banks that take only XML.
//
// Unlike the flat writer, which marks missing data with "<--" and goes on, this one checks the
// whole order first and writes nothing when anything would make the bank reject it: the user
// gets one message naming every invoice to correct. Text is reduced to the EPC basic Latin set.
#include "tnormasepa.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

/// Namespace of the message; banks pick the schema by it.
inline constexpr const char *kNamespacePain008 = "urn:iso:std:iso:20022:tech:xsd:pain.008.001.08";

/// A postal address as the database holds it. It is written structured (street, postal code,
/// town, region, country) with a second street line as an address line (hybrid form); without a
/// town it is left out, since the rules no longer accept an address without town and country.
struct SepaDireccion
{
    QString calle;
    QString calle2;
    QString cdPostal;
    QString poblacion;
    QString provincia;
    QString pais; ///< ISO 3166 alpha-2
};

/// One debit of the XML order.
struct SepaXmlAdeudo
{
    QString factura;   ///< invoice number; names the debit in messages
    QString endToEnd;  ///< end-to-end id handed to the debtor
    QString mandato;   ///< mandate id (EnDeCrypt of the debtor's tax id)
    QDate fechaFirma;  ///< mandate signature date
    QString secuencia; ///< FRST, RCUR, OOFF or FNAL
    QDate fechaCobro;  ///< requested collection date; debits are grouped by it and the sequence
    double importe = 0.0;
    QString nombre;
    SepaDireccion direccion;
    QString iban;
    QString bic; ///< optional; "NOTPROVIDED" is written when empty
    QString concepto;
};

/// Everything one XML file holds.
struct SepaXmlOrden
{
    QString idMensaje;
    QDateTime creacion;
    QString presentador; ///< initiating party
    QString acreedor;    ///< creditor name
    SepaDireccion direccionAcreedor;
    QString ibanAcreedor;
    QString bicAcreedor;
    QString cif;    ///< creditor tax id; with `pais` and `sufijo` it gives the creditor identifier
    QString pais;   ///< creditor country, ISO 3166 alpha-2
    QString sufijo; ///< creditor business code, "000" when empty
    QList<SepaXmlAdeudo> adeudos;
};

// ---------------------------------------------------------------------------------------------
// What the gathering reads for the XML on top of the flat file's data

/// One invoice of the remittance with what the XML needs besides the flat file's fields.
struct RemesaFacturaXml
{
    RemesaFactura factura;
    SepaDireccion direccion;   ///< the invoice's address, else the patient's
    QDate fechaAlta;           ///< the patient's registration date
    QDate primerCobro;         ///< date of the first remitted invoice under the same tax id
    bool cobradaAntes = false; ///< an earlier remittance already collected under the same tax id
};

struct RemesaDatosXml
{
    RemesaEmpresa empresa;
    RemesaCabecera remesa;
    int idRemesa = 0;
    QList<RemesaFacturaXml> facturas;
};

/// Builds the XML order from the gathered values. References, mandate ids and remittance
/// information are those of the flat file (construyeOrdenSepa with the same `textoFactura`,
/// `locale` and the time of `ahora`). Sequence type: RCUR when an earlier remittance collected
/// under the same mandate, FRST otherwise. Signature date: the patient's registration date when
/// it is not after the collection date, else the date of the first remitted invoice of the
/// mandate, else the invoice's own date. The creditor BIC and a debtor's BIC come from the bank
/// table for Spanish IBANs only.
SepaXmlOrden construyeOrdenSepaXml(const RemesaDatosXml &datos, const QString &textoFactura,
                                   const QLocale &locale, const QDateTime &ahora);

/// Checks `orden` and writes it to `fichero` as pain.008.001.08 in UTF-8. Nothing is written
/// when a check fails (the messages name each invoice) and the file only appears under its
/// name when complete; a remittance without debits answers text "439". Missing towns only warn:
/// that address is left out.
SepaResultado escribeFicheroSepaXml(const SepaXmlOrden &orden, const QString &fichero);

// ---------------------------------------------------------------------------------------------
// Helpers

/// The text reduced to the EPC basic Latin set (a–z A–Z 0–9 / - ? : ( ) . , ' + space): composed
/// characters lose their accents, a few letters and signs are spelled out ("ß" "ss", "€" "EUR",
/// "&" "+"), control characters and runs of blanks become one space, anything else "?".
QString textoLatinSepa(const QString &texto);

/// Whether the text may stand as an identifier of the message: 1 to 35 characters of the basic
/// Latin set, not beginning or ending with "/" and without "//".
bool idSepaValido(const QString &id);

/// Why a creditor identifier cannot be built from these values, or empty text when it can. A
/// Spanish one needs a correct DNI, NIE or CIF.
QString compruebaAcreedorSepa(const QString &cif, const QString &pais, const QString &sufijo);
