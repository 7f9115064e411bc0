#pragma once
// SMS reminders of appointments through the clinic's HTTP gateway: composing the text, the
// gateway's request, the pending list and the sending loops that record every attempt in SMS.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

/// The template with every "[fecha]" (exactly so written) replaced by the date as dd/mm/yyyy.
QString calcTxtSms(const QString &plantilla, const QDate &fecha);

/// A value percent-encoded byte by byte from its Windows-1252 form, as the gateway reads it:
/// controls, space, bytes 127-255 and " # % & + / : ; < = > ? @ [ \ ] ^ _ ` { | } ~ become %XX.
QByteArray codificaSms(const QString &valor);

/// The request's query string: usu, con, acc=enviar, txt, des, in that order.
QByteArray consultaSms(const QString &movil, const QString &texto, const QString &usuario,
                       const QString &clave);

/// The number as a Spanish mobile (9 digits beginning with 6 or with 71 to 74), with any +34 or
/// 0034 prefix and spaces, dots or dashes removed; empty when it is not one.
QString movilSms(const QString &numero);

/// Whether an address may carry the gateway password: https, or http to this machine only.
bool direccionSmsSegura(const QString &url);

/// What one request to the gateway gave.
struct RespuestaSms
{
    QString cuerpo; ///< the body of the HTTP answer (empty when none came)
    QString error;  ///< why no answer came (timeout, connection closed, refused), else empty
    bool aceptado() const { return cuerpo.startsWith(QLatin1String("#000-OK")); }
};

/// One message through the gateway at `endpoint` (the clinic's base address; the request goes
/// to endpoint + "pasarela_sms/?" + the query string, as an empty POST). Runs on a worker
/// thread; when called on a thread with an event loop, that loop keeps running (windows paint)
/// until the answer comes. The password is never written to the log.
RespuestaSms enviaSMS(const QString &endpoint, const QString &movil, const QString &mensaje,
                      const QString &usuario, const QString &clave, int timeoutMs = 20000);

/// A pending reminder: an appointment of the day whose patient has a mobile and no SMS row.
struct SmsPendiente
{
    int cita = 0;
    int ficha = 0;
    QString nombre, movil;
    QDateTime inicio;
};
/// The appointments of a day whose patient's mobile is a Spanish mobile (movilSms) and that have
/// no SMS row yet, by start.
QVector<SmsPendiente> smsPendientes(const QDate &dia);

/// Counters of one sending loop.
struct ResultadoEnvio
{
    int procesados = 0;
    int aceptados = 0;
    int fallidos = 0;
    QString error; ///< a database error that ended the loop early, else empty
};

/// Settings the loops send with (from EMPRESA); "Opción no configurada" is recorded when the
/// user, password or text is empty, and a local explanation when the address is not safe.
struct AjustesSms
{
    QString url, usuario, clave, texto;
    int timeoutMs = 20000; ///< how long one request may take
    static AjustesSms leer();
};

/// Sends the reminders of these pending appointments in order: each gets its SMS row (created
/// on the first attempt), the composed text, the gateway's answer and one more accepted or
/// failed attempt, each row stored on its own. `avance(hechos, total)` is called after each row;
/// returning false stops the loop there. Stops at a database error (in ResultadoEnvio::error).
ResultadoEnvio enviaPendientes(const QVector<SmsPendiente> &filas, const AjustesSms &ajustes,
                               const std::function<bool(int, int)> &avance = {});
/// Sends stored reminders again (their own text and number).
ResultadoEnvio reenviaSms(const QVector<int> &idsSms, const AjustesSms &ajustes,
                          const std::function<bool(int, int)> &avance = {});

/// A recorded reminder of the recorded page.
struct SmsEnviado
{
    int id = 0;
    QString nombre, movil, texto, respuesta;
    int enviado = 0, erroneo = 0;
};
/// The reminders recorded on a day (FECHA), by patient name.
QVector<SmsEnviado> smsEnviados(const QDate &dia);
