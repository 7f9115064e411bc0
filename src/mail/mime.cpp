#include "mail/mime.h"

#include "data/traduccion.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

bool esAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t'))) return false;
    return true;
}

bool tieneSaltos(const QString &s)
{
    for (QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar(0x85) || c.unicode() == 0)
            return true;
    return false;
}

// Domain in ACE form ("xn--") so the envelope and headers stay ASCII.
QString dominioAce(const QString &dominio)
{
    return QString::fromLatin1(QUrl::toAce(dominio));
}

QByteArray direccionAscii(const QString &direccion)
{
    const int at = direccion.lastIndexOf(QLatin1Char('@'));
    return (direccion.left(at) + QLatin1Char('@') + dominioAce(direccion.mid(at + 1))).toLatin1();
}

// "Name" <addr>: a name of plain printable ASCII without specials goes as it is, quoted;
// anything else as encoded words.
QByteArray buzon(const QString &nombre, const QString &direccion)
{
    const QByteArray addr = '<' + direccionAscii(direccion) + '>';
    const QString n = nombre.trimmed();
    if (n.isEmpty()) return addr;
    if (esAscii(n) && !n.contains(QLatin1Char('"')) && !n.contains(QLatin1Char('\\')))
        return '"' + n.toLatin1() + "\" " + addr;
    return codificaCabecera(n) + ' ' + addr;
}

QByteArray base64Lineas(const QByteArray &datos)
{
    const QByteArray b = datos.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (int i = 0; i < b.size(); i += 76) {
        out += b.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// Text bodies normalised to CRLF line ends before encoding, as the wire form of text requires.
QByteArray textoCrlf(const QString &t)
{
    QString s = t;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s.toUtf8();
}

QByteArray frontera()
{
    return "=_q_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

QByteArray parteTexto(const QByteArray &subtipo, const QString &texto)
{
    return "Content-Type: text/" + subtipo + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           base64Lineas(textoCrlf(texto));
}

// RFC 2231 form of a file name, plus the encoded-word form older readers look for.
QByteArray parametroNombre(const QByteArray &param, const QString &nombre)
{
    if (esAscii(nombre) && !nombre.contains(QLatin1Char('"')) && !nombre.contains(QLatin1Char('\\')))
        return param + "=\"" + nombre.toLatin1() + '"';
    return param + "*=UTF-8''" + QUrl::toPercentEncoding(nombre) + ";\r\n " + param + "=\"" +
           codificaCabecera(nombre).replace("\r\n ", "") + '"';
}

} // namespace

bool direccionValida(const QString &direccion)
{
    static const QRegularExpression local(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+$"));
    const int at = direccion.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == direccion.size() - 1 || direccion.size() > 254) return false;
    const QString l = direccion.left(at);
    if (!local.match(l).hasMatch() || l.startsWith(QLatin1Char('.')) || l.endsWith(QLatin1Char('.')) ||
        l.contains(QLatin1String("..")))
        return false;
    const QString ace = dominioAce(direccion.mid(at + 1));
    static const QRegularExpression dominio(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}["
                       "A-Za-z0-9])?)+$"));
    return !ace.isEmpty() && dominio.match(ace).hasMatch();
}

QString compruebaMensaje(const MensajeCorreo &m)
{
    if (!direccionValida(m.remitente))
        return buscaTraduccion(6500).arg(m.remitente.isEmpty() ? QStringLiteral("—") : m.remitente);
    if (!direccionValida(m.destinatario))
        return buscaTraduccion(6500).arg(m.destinatario.isEmpty() ? QStringLiteral("—") : m.destinatario);
    if (tieneSaltos(m.asunto) || tieneSaltos(m.nombreRemitente) || tieneSaltos(m.nombreDestinatario))
        return buscaTraduccion(6501);
    for (const QString &ruta : m.adjuntos) {
        QFileInfo fi(ruta);
        if (!fi.exists() || !fi.isFile()) return buscaTraduccion(6502).arg(ruta);
        if (!fi.isReadable()) return buscaTraduccion(6503).arg(ruta);
    }
    return {};
}

QByteArray codificaCabecera(const QString &texto)
{
    if (esAscii(texto) && !texto.contains(QLatin1String("=?"))) return texto.toLatin1();
    // Encoded words of at most 75 characters; a character's UTF-8 bytes never split across two.
    const int maxBytes = 45; // base64 of 45 bytes is 60 characters + 12 of "=?UTF-8?B??="
    QByteArray out;
    QByteArray trozo;
    auto vuelca = [&] {
        if (trozo.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + trozo.toBase64() + "?=";
        trozo.clear();
    };
    for (int i = 0; i < texto.size(); ++i) {
        int n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QByteArray c = texto.mid(i, n).toUtf8();
        if (trozo.size() + c.size() > maxBytes) vuelca();
        trozo += c;
        i += n - 1;
    }
    vuelca();
    return out;
}

QByteArray construyeMime(const MensajeCorreo &m, QString *error)
{
    const QString fallo = compruebaMensaje(m);
    if (!fallo.isEmpty()) {
        if (error) *error = fallo;
        return {};
    }
    QByteArray cuerpo;
    const bool conTexto = !m.texto.isEmpty() || m.html.isEmpty();
    if (conTexto && !m.html.isEmpty()) {
        const QByteArray f = frontera();
        cuerpo = "Content-Type: multipart/alternative; boundary=\"" + f + "\"\r\n\r\n--" + f + "\r\n" +
                 parteTexto("plain", m.texto) + "--" + f + "\r\n" + parteTexto("html", m.html) + "--" + f +
                 "--\r\n";
    } else if (!m.html.isEmpty()) {
        cuerpo = parteTexto("html", m.html);
    } else {
        cuerpo = parteTexto("plain", m.texto);
    }

    const QByteArray f = frontera();
    QByteArray out;
    out += "From: " + buzon(m.nombreRemitente, m.remitente) + "\r\n";
    out += "To: " + buzon(m.nombreDestinatario, m.destinatario) + "\r\n";
    out += "Subject: " + codificaCabecera(m.asunto) + "\r\n";
    out +=
        "Date: " + QLocale::c()
                       .toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "))
                       .toLatin1();
    {
        const int off = QDateTime::currentDateTime().offsetFromUtc() / 60;
        out += QString::asprintf("%c%02d%02d\r\n", off < 0 ? '-' : '+', qAbs(off) / 60, qAbs(off) % 60)
                   .toLatin1();
    }
    const QString dominio = m.remitente.mid(m.remitente.lastIndexOf(QLatin1Char('@')) + 1);
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' +
           dominioAce(dominio).toLatin1() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + f + "\"\r\n\r\n";
    out += "--" + f + "\r\n" + cuerpo;

    static const QMimeDatabase tipos;
    for (const QString &ruta : m.adjuntos) {
        QFile file(ruta);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = buscaTraduccion(6503).arg(ruta) + QStringLiteral(" (") + file.errorString() +
                         QLatin1Char(')');
            return {};
        }
        const QByteArray datos = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            if (error)
                *error = buscaTraduccion(6503).arg(ruta) + QStringLiteral(" (") + file.errorString() +
                         QLatin1Char(')');
            return {};
        }
        const QString nombre = QFileInfo(ruta).fileName();
        QByteArray tipo = tipos.mimeTypeForFile(ruta).name().toLatin1();
        if (tipo.isEmpty()) tipo = "application/octet-stream";
        out += "--" + f + "\r\nContent-Type: " + tipo + "; " + parametroNombre("name", nombre) +
               "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
               parametroNombre("filename", nombre) + "\r\n\r\n" + base64Lineas(datos);
    }
    out += "--" + f + "--\r\n";
    return out;
}
