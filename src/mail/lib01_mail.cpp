/*
 * Mail helpers: choosing the SMTP server from the route setting, reading the mail settings from
 * the company row in ZEmp, opening the desktop composer through xdg-email, sending a built MIME
 * message over SMTP, and mailing a sales document as a PDF. enviaMail picks the desktop composer
 * or the in-program compose window according to the settings. That window is a callable held in a
 * function-local static and set by setVentanaCorreo; if none has been set, the in-program route
 * does nothing. enviaDocumentoVenta renders and links the PDF, finds its file with
 * archivoDocumento and hands it to enviaMail.
 */
#include "mail/lib01_mail.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "reports/informes.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Built on first use and kept for the life of the program.
VentanaCorreo &ventanaCorreo()
{
    static VentanaCorreo v;
    return v;
}

// A display name as one mailto recipient: without the characters that would split it into
// several or end the address, and without leading dashes a command line would read as options.
QString nombreSeguro(const QString &nombre)
{
    QString n;
    for (QChar c : nombre)
        if (!QStringLiteral("<>\",;\r\n\t").contains(c) && c.unicode() >= 32) n += c;
    n = n.trimmed();
    // "--Jane" becomes "Jane".
    while (n.startsWith(QLatin1Char('-')))
        n.remove(0, 1);
    return n.trimmed();
}

} // namespace

SmtpServidor servidorDeRuta(int ruta, const QString &host, const QString &puerto)
{
    SmtpServidor s;
    // Two routes use a fixed host and port. Any other route uses the settings: the port falls back
    // to 587 when empty, non-numeric or out of range, and port 465 switches to implicit TLS.
    switch (ruta) {
    case kRutaSmtp587:
        s.host = QStringLiteral("smtp.gmail.com");
        s.puerto = 587;
        break;
    case kRutaSmtp25:
        s.host = QStringLiteral("smtp-mail.outlook.com");
        s.puerto = 25;
        break;
    default:
        s.host = host.trimmed();
        s.puerto = puerto.trimmed().toInt();
        if (s.puerto <= 0 || s.puerto > 65535) s.puerto = 587;
        if (s.puerto == 465) s.seguridad = SmtpSeguridad::Smtps;
        break;
    }
    return s;
}

AjustesCorreo leeAjustesCorreo()
{
    AjustesCorreo a;
    Dataset *e = Datos() ? Datos()->ZEmp : nullptr;
    // With no company row the defaults are returned.
    if (!e || !e->isOpen() || e->isEmpty()) return a;
    auto txt = [e](const char *c) { return e->field(QString::fromLatin1(c)).asString(); };
    a.ruta = e->field(QStringLiteral("OUTLOOK")).asInteger();
    a.servidor = servidorDeRuta(a.ruta, txt("SMTP"), txt("SMTP_PUERTO"));
    a.servidor.usuario = txt("SMTP_USER").trimmed();
    a.servidor.clave = txt("SMTP_PASS");
    // The sender is the SMTP login; the merge sender comes from its own column.
    a.remitente = a.servidor.usuario;
    a.remitenteCombinacion = txt("EMAIL_ENVIO").trimmed();
    return a;
}

bool abreClienteCorreo(const QString &direccion, const QString &nombre, const QString &asunto,
                       const QString &cuerpo, const QString &adjunto)
{
    // xdg-email must be on the PATH; if it is not, the user gets a message and the call returns
    // false.
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (programa.isEmpty()) {
        mensaje(buscaTraduccion(6510));
        return false;
    }
    QStringList args{QStringLiteral("--utf8")};
    if (!asunto.isEmpty()) args << QStringLiteral("--subject") << asunto;
    if (!cuerpo.isEmpty()) args << QStringLiteral("--body") << cuerpo;
    // The attachment is added only when the file exists, and it is passed as an absolute path.
    if (!adjunto.isEmpty() && QFileInfo(adjunto).isFile())
        args << QStringLiteral("--attach") << QFileInfo(adjunto).absoluteFilePath();
    const QString n = nombreSeguro(nombre);
    // Builds "Jane <jane@x>", or the bare address when the cleaned name is empty.
    args << (n.isEmpty() ? direccion : n + QStringLiteral(" <") + direccion + QLatin1Char('>'));
    // No shell between us and the program: the texts reach it as they are, one argument each.
    if (!QProcess::startDetached(programa, args)) {
        mensaje(buscaTraduccion(6510));
        return false;
    }
    return true;
}

void setVentanaCorreo(VentanaCorreo ventana)
{
    ventanaCorreo() = std::move(ventana);
}

bool SendMail(const SmtpServidor &servidor, const MensajeCorreo &m)
{
    if (servidor.host.isEmpty()) {
        mensaje(buscaTraduccion(6511));
        return false;
    }
    QString error;
    const QByteArray mime = construyeMime(m, &error);
    // An empty MIME means the build failed, and construyeMime gave the reason.
    if (mime.isEmpty()) {
        mensaje(error);
        return false;
    }
    BusyBegin(QStringLiteral("Enviando ..."));
    const ResultadoSmtp r = enviaSmtpEsperando(servidor, m.remitente, m.destinatario, mime);
    BusyEnd();
    if (r.ok) return true;
    // A cancelled send returns false without a message.
    if (r.fase == FaseSmtp::Cancelado) return false;
    mensaje(r.mensaje(servidor));
    return false;
}

void enviaMail(const QString &direccion, const QString &nombre, const QString &adjunto)
{
    const QString dir = direccion.trimmed();
    // An empty address does nothing and gives no message.
    if (dir.isEmpty()) return;
    if (!direccionValida(dir)) {
        mensaje(buscaTraduccion(6500).arg(dir));
        return;
    }
    const AjustesCorreo a = leeAjustesCorreo();
    if (a.escritorio()) {
        abreClienteCorreo(dir, nombre, {}, {}, adjunto);
        return;
    }
    if (!ventanaCorreo()) return;
    MensajeCorreo m;
    m.remitente = a.remitente;
    m.destinatario = dir;
    m.nombreDestinatario = nombre;
    if (!adjunto.isEmpty() && QFileInfo(adjunto).isFile()) m.adjuntos << adjunto;
    // The window returns true to send. After a failed send it comes back with the same message so
    // the user can edit and retry; returning false ends the loop.
    while (ventanaCorreo()(m)) {
        if (SendMail(a.servidor, m)) return;
    }
}

QString archivoDocumento(int docId)
{
    if (docId <= 0 || !Datos() || !TInformes::instance()) return {};
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT FECHA, NOMBRE, EXT FROM DOCUMENTOS WHERE ID = ?"), {docId});
    if (r.rows.isEmpty()) return {};
    QDate fecha = r.rows[0][0].toDate();
    // A row without a valid date uses the current year's folder.
    if (!fecha.isValid()) fecha = QDate::currentDate();
    QString nombre = dbText(r.rows[0][1]).trimmed();
    // An empty name becomes the id plus the extension: 57 and ".pdf" give "57.pdf".
    if (nombre.isEmpty()) nombre = QString::number(docId) + dbText(r.rows[0][2]).trimmed();
    return TInformes::instance()->carpetaPrograma() + QStringLiteral("Data/Doc/") +
           QString::number(fecha.year()) + QLatin1Char('/') + nombre;
}

void enviaDocumentoVenta(int id, const QString &tipo)
{
    TInformes *inf = TInformes::instance();
    if (!Datos() || !inf) return;
    Database &db = Datos()->db();
    const auto cab =
        db.exec(QStringLiteral(
                    "SELECT V.NOMBRE, C.EMAIL, V.PDF FROM VENTAS V LEFT JOIN CLIENTES C ON C.ID = V.ORIGEN "
                    "WHERE V.ID = ? AND V.TIPO = ?"),
                {id, tipo});
    if (cab.rows.isEmpty()) return;
    const QString nombre = dbText(cab.rows[0][0]).trimmed();
    const QString email = dbText(cab.rows[0][1]).trimmed();
    if (email.isEmpty()) {
        Aviso(buscaTraduccion(6513));
        return;
    }
    if (!direccionValida(email)) {
        mensaje(buscaTraduccion(6500).arg(email));
        return;
    }
    const int doc = inf->generaPDF(id, tipo);
    if (doc <= 0) return; // the report module said why
    // The document keeps its store row, so the next PDF of it replaces the file instead of
    // adding a row. Only this column is written: the open window's other columns stay its own.
    if (cab.rows[0][2].toInt() != doc) {
        Transaccion t(db);
        db.exec(QStringLiteral("UPDATE VENTAS SET PDF = ? WHERE ID = ?"), {doc, id});
        t.commit();
    }
    // The file is checked to exist before it is mailed, so a PDF that never reached the store
    // gives a message naming the path.
    const QString archivo = archivoDocumento(doc);
    if (!QFileInfo(archivo).isFile()) {
        mensaje(buscaTraduccion(6502).arg(archivo));
        return;
    }
    enviaMail(email, nombre, archivo);
}
