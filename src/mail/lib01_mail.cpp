#include "mail/lib01_mail.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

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
    while (n.startsWith(QLatin1Char('-')))
        n.remove(0, 1);
    return n.trimmed();
}

} // namespace

SmtpServidor servidorDeRuta(int ruta, const QString &host, const QString &puerto)
{
    SmtpServidor s;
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
    if (!e || !e->isOpen() || e->isEmpty()) return a;
    auto txt = [e](const char *c) { return e->field(QString::fromLatin1(c)).asString(); };
    a.ruta = e->field(QStringLiteral("OUTLOOK")).asInteger();
    a.servidor = servidorDeRuta(a.ruta, txt("SMTP"), txt("SMTP_PUERTO"));
    a.servidor.usuario = txt("SMTP_USER").trimmed();
    a.servidor.clave = txt("SMTP_PASS");
    a.remitente = a.servidor.usuario;
    a.remitenteCombinacion = txt("EMAIL_ENVIO").trimmed();
    return a;
}

bool abreClienteCorreo(const QString &direccion, const QString &nombre, const QString &asunto,
                       const QString &cuerpo, const QString &adjunto)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (programa.isEmpty()) {
        mensaje(buscaTraduccion(6510));
        return false;
    }
    QStringList args{QStringLiteral("--utf8")};
    if (!asunto.isEmpty()) args << QStringLiteral("--subject") << asunto;
    if (!cuerpo.isEmpty()) args << QStringLiteral("--body") << cuerpo;
    if (!adjunto.isEmpty() && QFileInfo(adjunto).isFile())
        args << QStringLiteral("--attach") << QFileInfo(adjunto).absoluteFilePath();
    const QString n = nombreSeguro(nombre);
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
    if (mime.isEmpty()) {
        mensaje(error);
        return false;
    }
    BusyBegin(QStringLiteral("Enviando ..."));
    const ResultadoSmtp r = enviaSmtpEsperando(servidor, m.remitente, m.destinatario, mime);
    BusyEnd();
    if (r.ok) return true;
    if (r.fase == FaseSmtp::Cancelado) return false;
    mensaje(r.mensaje(servidor));
    return false;
}

void enviaMail(const QString &direccion, const QString &nombre, const QString &adjunto)
{
    const QString dir = direccion.trimmed();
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
    while (ventanaCorreo()(m)) {
        if (SendMail(a.servidor, m)) return;
    }
}
