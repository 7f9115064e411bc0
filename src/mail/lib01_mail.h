#pragma once
// Single messages: the route the settings choose (the desktop's mail program or our own SMTP
// sending), the compose window hand-over and the send itself.
#include "mail/mime.h"
#include "mail/smtp.h"

#include <functional>

/// Values of the settings' mail route (EMPRESA.OUTLOOK). Below 3 (also empty or 0) the
/// desktop's mail program composes the message; from 3 up the program sends it itself.
enum RutaCorreo {
    kRutaEscritorio = 1,
    kRutaEscritorioSimple = 2,
    kRutaSmtp587 = 3,   ///< preset: a public web-mail provider, port 587
    kRutaSmtp25 = 4,    ///< preset: another provider, port 25
    kRutaSmtpPropio = 5 ///< the clinic's own server: host, port and TLS as configured
};

struct AjustesCorreo
{
    int ruta = 0;
    SmtpServidor servidor;
    QString remitente;            ///< SMTP_USER: sender of single messages
    QString remitenteCombinacion; ///< EMAIL_ENVIO: sender of merge messages
    bool escritorio() const { return ruta < kRutaSmtp587; }
};

/// The server a route sends through: the presets ignore host and port as stored (they are
/// fixed choices); the own server takes them as typed, port 465 meaning TLS from the start.
SmtpServidor servidorDeRuta(int ruta, const QString &host, const QString &puerto);

/// The mail settings of the settings row (ZEmp).
AjustesCorreo leeAjustesCorreo();

/// Hands a message to the desktop's mail program (xdg-email), which opens its compose window.
/// A missing attachment is left out. False, after a message, when no mail program can be run.
bool abreClienteCorreo(const QString &direccion, const QString &nombre, const QString &asunto = {},
                       const QString &cuerpo = {}, const QString &adjunto = {});

/// The compose window: shows the message, lets the user change subject, body and attachment,
/// and returns true on OK. The windows layer installs it; without one nothing is composed.
using VentanaCorreo = std::function<bool(MensajeCorreo &)>;
void setVentanaCorreo(VentanaCorreo ventana);

/// Sends one message over SMTP, with the busy indicator "Enviando ..." meanwhile. Problems are
/// shown to the user (the login refusal as text 617 and the server's reply, refused steps as
/// "SMTP ERROR: ..." and the reply). True only when the server accepted the message.
bool SendMail(const SmtpServidor &servidor, const MensajeCorreo &m);

/// The one routine behind every single-message mail button: an empty address does nothing, an
/// invalid one is reported; then the route of the settings. With our own sending the compose
/// window opens again with the text as it was while a send fails, until it is sent or cancelled.
void enviaMail(const QString &direccion, const QString &nombre, const QString &adjunto);

/// The file of a stored document: the program folder, "Data/Doc/", the year of its date and its
/// file name. Empty when the document does not exist.
QString archivoDocumento(int docId);

/// Mails a quote ("PV") or invoice ("FV") as PDF to its customer: the PDF is rendered into the
/// document store (the same store row each time: the document remembers it in PDF), then
/// enviaMail with the customer's EMAIL, the header's NOMBRE and the file. A customer without
/// address gets a warning; nothing is sent.
void enviaDocumentoVenta(int id, const QString &tipo);
