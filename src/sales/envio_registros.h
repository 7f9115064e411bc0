#pragma once
// Sending the invoice records to the agency: the records wait in REGISTROS ("Pendiente") until
// an envelope of up to 1 000 of them is accepted or refused by the agency's SOAP service over
// HTTPS with the clinic's client certificate. Nothing leaves the queue unless the agency
// answered for it: a network failure, a reply that is not the agency's, a certificate that does
// not load leave every record waiting, with the reason.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Database;

/// The agency's service addresses offered in the settings (the user may type another).
inline const char *const kDireccionPruebas =
    "https://prewww1.aeat.es/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";
inline const char *const kDireccionProduccion =
    "https://www1.agenciatributaria.gob.es/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";

/// How to reach the agency.
struct AjustesEnvio
{
    QString direccion;
    QString certificado; ///< PKCS#12 file
    QString clave;       ///< its password: kept in memory only, never logged
    QString ca;          ///< extra trusted authority (a local test peer); empty: the system's
    int segundos = 60;   ///< time limit of one send
};

/// The sending settings of the database (endpoint, certificate file and password).
AjustesEnvio ajustesEnvio(Database &db);

/// The agency's answer for one record.
struct RespuestaLinea
{
    QString numSerie;
    bool anulacion = false;
    QString estado; ///< "Correcto", "AceptadoConErrores", "Incorrecto"
    int codigo = 0;
    QString descripcion;
};

/// The agency's answer to one envelope.
struct RespuestaAgencia
{
    bool valida = false;  ///< an answer of the agency's service was read
    QString error;        ///< why not, or the SOAP fault
    QString estadoEnvio;  ///< "Correcto", "ParcialmenteCorrecto", "Incorrecto"
    int tiempoEspera = 0; ///< seconds the agency asks to wait before the next send
    QString csv;
    QVector<RespuestaLinea> lineas;
};

/// Reads the agency's reply (SOAP envelope with RespuestaRegFactuSistemaFacturacion, or a fault).
RespuestaAgencia interpretaRespuesta(const QByteArray &xml);

/// Checks the certificate before anything is sent: empty when it loads with its password and is
/// in force today, otherwise the message for the user (never the password).
QString compruebaCertificado(const AjustesEnvio &a, const QDateTime &ahora = QDateTime::currentDateTime());

/// Result of one send.
struct ResultadoEnvio
{
    int enviados = 0;
    int aceptados = 0;
    int conErrores = 0;
    int rechazados = 0;
    int espera = 0;     ///< seconds to wait before the next send
    QString error;      ///< the send failed as a whole: the records wait (message naming their invoices)
    QStringList avisos; ///< one message per record rejected or accepted with errors, naming its invoice
};

/// POSTs a SOAP message with the client certificate; the HTTP body or an error (curl's text).
bool postSoap(const AjustesEnvio &a, const QByteArray &cuerpo, QByteArray *respuesta, QString *error);

/// How an envelope travels: postSoap, or a caller's wrapper (a window runs it on a worker thread).
using Poster = std::function<bool(const AjustesEnvio &, const QByteArray &, QByteArray *, QString *)>;

/// Sends the oldest waiting records (at most 1 000, pending and those whose previous send did not
/// get through) and stores each record's state and the agency's code and message. A record the
/// agency did not answer for stays pending. The database work runs on the caller's connection;
/// only the post goes through poster.
ResultadoEnvio enviaPendientes(Database &db, const AjustesEnvio &a, const Poster &poster = postSoap);

/// When the agency allows the next send (the waiting time of its last answer in this run).
QDateTime proximoEnvio();

/// Stores the sending settings: mode (records kept and sent, or off), endpoint, certificate file
/// and its password (in a table of its own: the settings row is a data source of every report).
void guardaAjustesEnvio(Database &db, bool activo, const QString &direccion, const QString &certificado,
                        const QString &clave);

/// Records still waiting to be sent (pending), for the status bar.
int registrosPendientes(Database &db);
