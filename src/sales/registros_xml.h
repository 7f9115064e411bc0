#pragma once
// Invoice records as the agency's XML: the RegFactuSistemaFacturacion envelope of up to 1 000
// records, alone (an export file) or inside the SOAP message that sends it.
#include "sales/registros.h"

#include <QByteArray>

/// Records per envelope, as the agency's schema allows.
inline constexpr int kRegistrosPorSobre = 1000;

/// Who is obliged to issue (the envelope's header): the issuer of the records.
struct ObligadoEmision
{
    QString nombre;
    QString nif;
};

/// The RegFactuSistemaFacturacion document of the records (at most kRegistrosPorSobre; the rest
/// are left out: the caller cuts them into envelopes).
QByteArray sobreRegistros(const ObligadoEmision &obligado, const QVector<RegistroFactura> &registros);
/// The same envelope as the body of a SOAP 1.1 message.
QByteArray mensajeSoap(const ObligadoEmision &obligado, const QVector<RegistroFactura> &registros);

/// The issuer of the records in the database (from the settings); nif empty when not valid.
ObligadoEmision obligadoEmision(Database &db);

/// The agency's verification address of an issued invoice, for its QR code: nif, numserie, fecha
/// (dd-mm-yyyy) and importe, URL-encoded. pruebas selects the test service.
QString urlCotejo(const QString &nif, const QString &numSerie, const QDate &fecha, double importe,
                  bool pruebas = false);
