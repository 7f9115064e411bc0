#pragma once
// One e-mail message as the program sends it, and its MIME form. We build the MIME text
// ourselves: the program sends one shape of message (a text or HTML body and file attachments),
// and owning the encoder lets every header value be checked for line breaks before it is written.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct MensajeCorreo
{
    QString remitente;          ///< sender address
    QString nombreRemitente;    ///< sender display name, may be empty
    QString destinatario;       ///< one recipient address
    QString nombreDestinatario; ///< recipient display name, may be empty
    QString asunto;
    QString texto;        ///< plain-text body
    QString html;         ///< HTML body; with texto both go as alternatives
    QStringList adjuntos; ///< full paths of files to attach
};

/// Whether text is one plain address: an ASCII local part without blanks or specials, "@" and a
/// domain of dot-separated labels (international domains are accepted and sent in ACE form).
bool direccionValida(const QString &direccion);

/// What is wrong with the message before anything is sent: an invalid sender or recipient
/// address, a line break in the subject or a display name (it would forge headers), an
/// attachment that does not exist or cannot be read. Empty when it can be sent. Texts are
/// translated and name what failed.
QString compruebaMensaje(const MensajeCorreo &m);

/// The message in MIME form (CRLF line ends, multipart/mixed, base64 bodies). Attachments are
/// read here; on a failure it returns an empty array and the reason in *error.
QByteArray construyeMime(const MensajeCorreo &m, QString *error = nullptr);

/// A header value as RFC 2047 encoded words when it is not plain ASCII, folded to short lines.
QByteArray codificaCabecera(const QString &texto);
