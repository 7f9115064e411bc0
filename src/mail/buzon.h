#pragma once
// The user's local mail store as desktop mail programs keep it: Maildir folders (with their
// Maildir++ and KMail subfolders) and mbox files (with Thunderbird's ".sbd" subfolders). Read
// only: nothing here ever writes into the store.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct CarpetaCorreo
{
    enum Tipo { Contenedor, Maildir, Mbox };
    QString nombre;
    QString ruta; ///< the Maildir folder or the mbox file
    Tipo tipo = Contenedor;
    QList<CarpetaCorreo> hijas;
};

/// Folders that are not mail (calendars, notes, tasks, feeds, contacts, settings) are left out
/// of the tree by name.
bool carpetaOculta(const QString &nombre);

/// The folder tree under a root folder (or a single mbox file). Unreadable parts are left out.
CarpetaCorreo leeArbolCorreo(const QString &raiz);

struct CabeceraCorreo
{
    QString de, para, asunto;
    QDateTime fecha;
};

/// One open folder: its messages listed at once (file names or mbox offsets), their headers read
/// only when asked for, so the first screen of a big folder shows without reading it all.
class BuzonCorreo
{
public:
    /// Lists the messages of a Maildir folder (oldest first by delivery name) or an mbox file.
    /// A file that is not an mbox gives false and a message naming it.
    bool abre(const CarpetaCorreo &carpeta, QString *error);
    int cuenta() const { return m_tipo == CarpetaCorreo::Mbox ? m_rangos.size() : m_archivos.size(); }
    /// Headers of message i (read and kept the first time).
    const CabeceraCorreo &cabecera(int i);
    /// The whole message i as stored (mbox quoting of "From " lines undone); empty with *error
    /// when it can no longer be read (the store changed underneath).
    QByteArray mensaje(int i, QString *error = nullptr) const;
    /// Reads the headers of every message not read yet (for sorting by a column).
    void leeTodasLasCabeceras();

private:
    QByteArray bytesCabecera(int i) const;
    CarpetaCorreo::Tipo m_tipo = CarpetaCorreo::Contenedor;
    QString m_ruta;
    QStringList m_archivos;
    QVector<QPair<qint64, qint64>> m_rangos; ///< mbox: start and length of each message
    QVector<std::optional<CabeceraCorreo>> m_cabeceras;
};

struct AdjuntoCorreo
{
    QString nombre; ///< as the message names it (decoded); never used as a path as it stands
    QString tipo;   ///< MIME type
    QByteArray datos;
};

struct MensajeCorreo
{
    CabeceraCorreo cabecera;
    QString cuerpo; ///< the text part, or the HTML part as plain text
    QList<AdjuntoCorreo> adjuntos;
};

/// Parses a whole message: headers (encoded words decoded), the body text and the attachments.
/// Malformed input gives what could be read, never a failure.
MensajeCorreo parseaMensaje(const QByteArray &bruto);
/// Headers only (what the item list shows).
CabeceraCorreo parseaCabecera(const QByteArray &bruto);

/// A name for an attachment saved to disk: the last path component of what the message says,
/// without control characters or leading dots; "adjunto" when nothing is left.
QString nombreSeguroAdjunto(const QString &nombre);
