// Mail merge throughput: 1 000 personalised messages, each with a 100 KB PDF, merged, encoded
// and sent over one SMTP session to a local server (aiosmtpd, discarding what it gets), next to
// the floor: the same messages, already encoded, sent by a bare libcurl loop on one handle to
// the same server in the same run.
//   bench_correo [messages]
#include "data/traduccion.h"
#include "mail/combinacion.h"
#include "mail/mime.h"
#include "mail/smtp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <curl/curl.h>

namespace {

// Read cursor over one encoded message for the upload callback. datos points into mensajes, which
// must stay unchanged until curl_easy_perform returns.
struct Lectura
{
    const QByteArray *datos;
    qint64 pos = 0;
};

// Copies at most size * n bytes from pos and advances pos. At the end it returns 0, which ends the
// upload. A 150 000-byte message read into 65 536-byte buffers gives 65 536, 65 536, 18 928, then
// 0.
size_t lee(char *buf, size_t size, size_t n, void *user)
{
    auto *l = static_cast<Lectura *>(user);
    const qint64 k = qMin<qint64>(qint64(size * n), l->datos->size() - l->pos);
    memcpy(buf, l->datos->constData() + l->pos, size_t(k));
    l->pos += k;
    return size_t(k);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));
    QTemporaryDir dir;
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(QUELMAR_SOURCE_DIR "/tests/mail/smtp_peer.py"), QStringLiteral("--dir"),
                dir.path(), QStringLiteral("--discard")});
    QByteArray linea;
    // Reads the peer's output until a whole line arrives. If nothing comes within 10 s, the
    // partial line gives port 0 and the program exits with 1.
    while (!linea.endsWith('\n') && peer.waitForReadyRead(10000))
        linea += peer.readAll();
    // Skips the first five characters of that line and reads the rest as the port number.
    const int puerto = linea.mid(5).trimmed().toInt();
    if (puerto <= 0) {
        std::fprintf(stderr, "the SMTP peer did not start (python3-aiosmtpd)\n");
        return 1;
    }

    // A 100 KB "PDF" of varied bytes.
    QByteArray pdf("%PDF-1.4\n");
    // Because 131 is odd, the bytes run through all 256 values before repeating: i = 0 gives 7, i
    // = 1 gives 138.
    for (int i = 0; pdf.size() < 100 * 1024; ++i)
        pdf += char((i * 131 + 7) % 256);
    const QString ruta = dir.filePath(QStringLiteral("factura.pdf"));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QStringList campos;
    // The field names read from Fields.xml are what hazMerge uses to fill in the bracketed
    // placeholders of the template.
    leeCamposXml(QStringLiteral(QUELMAR_INSTALL_DIR "/Fields.xml"), &campos, nullptr);
    const QString plantilla =
        QStringLiteral("<p>Estimado/a <b>[Ficha.Nombre]</b>:</p><p>Le enviamos la factura "
                       "[Facturas.Nº documento] de [Facturas.Total], con fecha "
                       "[Facturas.Fecha].</p><p>Un saludo,<br/>Clínica</p>");
    SmtpServidor srv;
    srv.host = QStringLiteral("127.0.0.1");
    srv.puerto = puerto;

    // The program's path: merge, encode (attachment read from disk), send on one session.
    std::vector<QByteArray> mensajes;
    mensajes.reserve(size_t(n));
    // Timing starts before the session is opened, so connecting and closing the session both count
    // in programa.
    QElapsedTimer t;
    t.start();
    {
        SesionSmtp sesion(srv);
        for (int i = 0; i < n; ++i) {
            FilaMerge fila;
            fila.nombre = QStringLiteral("Paciente %1 Núñez").arg(i);
            // Pads to four digits: i = 7 gives F-2026-0007.
            fila.facturaNumero = QStringLiteral("F-2026-%1").arg(i, 4, 10, QLatin1Char('0'));
            fila.facturaFecha = QDate(2026, 3, 1);
            fila.conFactura = true;
            fila.facturaTotal = 100 + i;
            fila.texto = plantilla;
            // fila.texto starts as the template and is used as the HTML body after hazMerge.
            hazMerge(fila, campos);
            MensajeCorreo m;
            m.remitente = QStringLiteral("citas@clinica.es");
            m.destinatario = QStringLiteral("p%1@example.org").arg(i);
            m.nombreDestinatario = fila.nombre;
            m.asunto = QStringLiteral("Su factura %1").arg(fila.facturaNumero);
            m.html = fila.texto;
            m.adjuntos << ruta;
            const QByteArray mime = construyeMime(m);
            const ResultadoSmtp r = sesion.envia(m.remitente, {m.destinatario}, mime);
            // Any refused message stops the run before the floor is measured.
            if (!r.ok) {
                std::fprintf(stderr, "message %d: %s\n", i, qPrintable(r.mensaje(srv)));
                return 1;
            }
            // Keeps each encoded message so that the floor sends exactly the same bytes.
            mensajes.push_back(mime);
        }
    }
    const double programa = t.nsecsElapsed() / 1e6;

    // The floor: the same bytes, already encoded, one libcurl handle, nothing else.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL *c = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(puerto);
    t.restart();
    for (int i = 0; i < n; ++i) {
        // Reset clears the previous message's options but keeps the single handle made above.
        curl_easy_reset(c);
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<citas@clinica.es>");
        const QByteArray to = "<p" + QByteArray::number(i) + "@example.org>";
        // A new recipient list is built for each message and freed right after the transfer,
        // whatever its result.
        curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        // A fresh cursor at position 0 for each message; it lives on the stack until perform
        // returns.
        Lectura l{&mensajes[size_t(i)]};
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, lee);
        curl_easy_setopt(c, CURLOPT_READDATA, &l);
        // Tells libcurl the upload size ahead of time.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mensajes[size_t(i)].size()));
        const CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(rcpt);
        if (rc != CURLE_OK) {
            std::fprintf(stderr, "floor message %d: %s\n", i, curl_easy_strerror(rc));
            return 1;
        }
    }
    const double suelo = t.nsecsElapsed() / 1e6;
    curl_easy_cleanup(c);

    // Closing the peer's input and waiting at most 3 s; the peer's exit is not checked.
    peer.closeWriteChannel();
    peer.waitForFinished(3000);
    // Only the first message's size is printed; the others differ by the length of their names and
    // numbers.
    std::printf("messages: %d, each %lld bytes encoded (100 KB PDF attached)\n", n,
                static_cast<long long>(mensajes.front().size()));
    std::printf("merge + encode + send (program):  %8.1f ms total, %6.2f ms/message\n", programa,
                programa / n);
    std::printf("bare libcurl loop (floor):        %8.1f ms total, %6.2f ms/message\n", suelo, suelo / n);
    // A ratio above 1 means the program's path is slower than the bare libcurl loop.
    std::printf("ratio program/floor: %.2f\n", programa / suelo);
    return 0;
}
