#pragma once
// The SMTP conversation, on libcurl: STARTTLS or SMTPS, login, one message per call. A session
// keeps its connection between messages, so a merge run logs in once.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

enum class SmtpSeguridad {
    StartTls, ///< plain connection upgraded with STARTTLS (ports 587 and 25)
    Smtps     ///< TLS from the first byte (port 465)
};

struct SmtpServidor
{
    QString host;
    int puerto = 587;
    SmtpSeguridad seguridad = SmtpSeguridad::StartTls;
    QString usuario; ///< empty: no login
    QString clave;   ///< never logged, never shown
    /// A file of extra trusted certificates (a private CA); empty: the system's store.
    QString certificadosCa;
    /// Seconds to wait for a connection or for any reply of the server.
    int espera = 30;
    /// STARTTLS: -1 decides by host (below), 0 uses it when offered, 1 requires it.
    int cifrado = -1;

    /// Encryption is required for every server except one on this machine: a password never
    /// crosses the network in the clear.
    bool cifradoObligatorio() const;
    QString descripcion() const { return host + QLatin1Char(':') + QString::number(puerto); }
};

/// The step of the conversation a failure happened in.
enum class FaseSmtp {
    Ninguna,
    Conexion,
    Tls,
    Certificado,
    Login,
    MailFrom,
    RcptTo,
    Data,
    Logout,
    Espera,
    Cancelado
};

struct ResultadoSmtp
{
    bool ok = false;
    FaseSmtp fase = FaseSmtp::Ninguna;
    int codigo = 0;    ///< the server's last reply code, 0 when there was none
    QString respuesta; ///< the server's own reply text to the failed step (code, status and text)
    QString detalle;   ///< libcurl's description of the failure
    /// The message for the user: "SMTP ERROR: MailTo:" and the server's reply for refused
    /// steps, a translated sentence naming the server for the others.
    QString mensaje(const SmtpServidor &srv) const;
};

/// One SMTP session on one server. Not thread-safe: use it from one thread at a time.
class SesionSmtp
{
public:
    explicit SesionSmtp(const SmtpServidor &srv);
    ~SesionSmtp();
    SesionSmtp(const SesionSmtp &) = delete;
    SesionSmtp &operator=(const SesionSmtp &) = delete;

    /// Sends one MIME message to the recipients. cancelar, when set, stops the transfer at the
    /// next chance; progreso receives (bytes sent, total) on the calling thread.
    ResultadoSmtp envia(const QString &remitente, const QStringList &destinatarios, const QByteArray &mime,
                        const std::atomic_bool *cancelar = nullptr,
                        const std::function<void(qint64, qint64)> &progreso = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// Sends one message on a worker thread while this thread waits in a local event loop that
/// keeps windows painting (user input is held back). seguir, when given, is called on this
/// thread about ten times a second with (bytes sent, total) and cancels the send by returning
/// false.
ResultadoSmtp enviaSmtpEsperando(const SmtpServidor &srv, const QString &remitente,
                                 const QString &destinatario, const QByteArray &mime,
                                 const std::function<bool(qint64, qint64)> &seguir = {});
