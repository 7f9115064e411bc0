/*
 * Sends an already built MIME message over SMTP through libcurl's easy interface and turns a
 * failure into text for the user. SesionSmtp owns one curl handle. Its envia sets the handle up
 * from the SmtpServidor and uploads the bytes. It uses libcurl's trace, gathered in Traza, to
 * learn which command the server refused and what it replied, mapping that to a FaseSmtp, which
 * ResultadoSmtp::mensaje puts into words. enviaSmtpEsperando runs a session on a worker thread
 * while the calling thread runs a local event loop that polls progress and can cancel through a
 * shared atomic flag.
 */
#include "mail/smtp.h"

#include "data/traduccion.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <curl/curl.h>

namespace {

struct IniciaCurl
{
    IniciaCurl() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void iniciaCurl()
{
    // A function-local static, so curl_global_init runs only once, on the first session, even when
    // sessions start on several threads.
    static IniciaCurl una;
}

// What the conversation has said so far, gathered from libcurl's trace. Only the verb of each
// command is kept: the arguments of AUTH and the login exchange carry the credentials.
struct Traza
{
    QByteArray verbo;     // last command sent
    QByteArray respuesta; // the reply lines to it
    int codigo = 0;
    // The first refusal (4xx or 5xx) and the command it answered: libcurl says QUIT after a
    // refusal, and the "221 Bye" to that is not what the user needs to read.
    QByteArray verboError;
    QByteArray respuestaError;
    int codigoError = 0;
};

int trazaCurl(CURL *, curl_infotype tipo, char *datos, size_t n, void *user)
{
    auto *t = static_cast<Traza *>(user);
    if (tipo == CURLINFO_HEADER_OUT) {
        const QByteArray linea = QByteArray(datos, int(n)).trimmed();
        const int blanco = linea.indexOf(' ');
        const QByteArray verbo = (blanco < 0 ? linea : linea.left(blanco)).toUpper();
        static const QList<QByteArray> conocidos = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                                    "RCPT", "DATA", "QUIT",     "RSET", "NOOP"};
        // Anything else is a continuation of the login exchange: it stays under AUTH.
        if (conocidos.contains(verbo)) {
            t->verbo = verbo;
            t->respuesta.clear();
            t->codigo = 0;
        }
    } else if (tipo == CURLINFO_HEADER_IN) {
        QByteArray linea = QByteArray(datos, int(n)).trimmed();
        if (linea.size() >= 3) {
            // Reply lines start with a three-digit code. In a multi-line reply such as "250-first"
            // then "250 last", the dash is turned into a blank and the lines are joined as "250
            // first 250 last".
            const int codigo = linea.left(3).toInt();
            // A reply after the message body follows the 354 of DATA: keep only the final one.
            if (codigo != t->codigo) t->respuesta.clear();
            t->codigo = codigo;
            if (linea.size() > 3 && linea.at(3) == '-') linea[3] = ' ';
            if (!t->respuesta.isEmpty()) t->respuesta += ' ';
            t->respuesta += linea;
            // The first refusal fixes the verb and code. Later lines of that same refusal keep
            // extending respuestaError, while refusals to other commands or with other codes leave
            // it alone.
            if (codigo >= 400) {
                if (t->codigoError == 0) {
                    t->verboError = t->verbo;
                    t->codigoError = codigo;
                }
                if (t->verboError == t->verbo && t->codigoError == codigo) t->respuestaError = t->respuesta;
            }
        }
    }
    return 0;
}

struct Lectura
{
    const QByteArray *datos;
    qint64 pos = 0;
};

size_t leeCurl(char *buf, size_t size, size_t nitems, void *user)
{
    auto *l = static_cast<Lectura *>(user);
    // Copies at most what libcurl's buffer holds and what remains of the message. Returning 0 once
    // pos reaches the end tells libcurl the upload is complete.
    const qint64 n = qMin<qint64>(qint64(size * nitems), l->datos->size() - l->pos);
    memcpy(buf, l->datos->constData() + l->pos, size_t(n));
    l->pos += n;
    return size_t(n);
}

struct Progreso
{
    const std::atomic_bool *cancelar = nullptr;
    const std::function<void(qint64, qint64)> *f = nullptr;
};

int progresoCurl(void *user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *p = static_cast<Progreso *>(user);
    if (p->f && *p->f) (*p->f)(qint64(ulnow), qint64(ultotal));
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which envia reports as
    // Cancelado.
    return p->cancelar && p->cancelar->load() ? 1 : 0;
}

FaseSmtp faseDeVerbo(const QByteArray &verbo)
{
    if (verbo == "MAIL") return FaseSmtp::MailFrom;
    if (verbo == "RCPT") return FaseSmtp::RcptTo;
    if (verbo == "DATA") return FaseSmtp::Data;
    if (verbo == "AUTH") return FaseSmtp::Login;
    if (verbo == "QUIT") return FaseSmtp::Logout;
    if (verbo == "STARTTLS") return FaseSmtp::Tls;
    // EHLO, HELO, any unlisted verb and the absence of any command so far all count as connection
    // failures.
    return FaseSmtp::Conexion;
}

} // namespace

bool SmtpServidor::cifradoObligatorio() const
{
    // An explicit setting of 0 or 1 decides. A negative one leaves it to the host: only
    // "localhost" or a loopback address literal may go unencrypted. A host name fails setAddress,
    // so encryption is required for it.
    if (cifrado >= 0) return cifrado == 1;
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost")) return false;
    QHostAddress a;
    return !(a.setAddress(h) && a.isLoopback());
}

QString ResultadoSmtp::mensaje(const SmtpServidor &srv) const
{
    // The server's reply is preferred over libcurl's own error text whenever there is one.
    const QString r = respuesta.isEmpty() ? detalle : respuesta;
    switch (fase) {
    case FaseSmtp::Ninguna:
        return {};
    case FaseSmtp::MailFrom:
        return QStringLiteral("SMTP ERROR: MailFrom:") + r;
    case FaseSmtp::RcptTo:
        return QStringLiteral("SMTP ERROR: MailTo:") + r;
    case FaseSmtp::Data:
        return QStringLiteral("SMTP ERROR: MailData:") +
               (codigo >= 400 ? respuesta
                              : buscaTraduccion(6504) + QStringLiteral(" (") + detalle + QLatin1Char(')'));
    case FaseSmtp::Logout:
        return QStringLiteral("SMTP ERROR: Logout:") + r;
    case FaseSmtp::Login:
        return buscaTraduccion(617) + QStringLiteral(": ") + r;
    case FaseSmtp::Certificado:
        return buscaTraduccion(6505).arg(srv.host) + QStringLiteral(" (") + detalle + QLatin1Char(')');
    case FaseSmtp::Tls:
        return buscaTraduccion(6506).arg(srv.descripcion()) + QStringLiteral(" (") + r + QLatin1Char(')');
    case FaseSmtp::Espera:
        return buscaTraduccion(6507).arg(srv.descripcion()).arg(srv.espera);
    case FaseSmtp::Cancelado:
        return buscaTraduccion(6508);
    case FaseSmtp::Conexion:
        return buscaTraduccion(6509).arg(srv.descripcion()) + QStringLiteral(" (") + r + QLatin1Char(')');
    }
    return r;
}

struct SesionSmtp::Impl
{
    SmtpServidor srv;
    CURL *curl = nullptr;
};

SesionSmtp::SesionSmtp(const SmtpServidor &srv) : d(new Impl)
{
    iniciaCurl();
    d->srv = srv;
    // curl_easy_init can fail and leave curl null; envia then reports a Conexion failure without
    // contacting any server.
    d->curl = curl_easy_init();
}

SesionSmtp::~SesionSmtp()
{
    if (d->curl) curl_easy_cleanup(d->curl);
}

ResultadoSmtp SesionSmtp::envia(const QString &remitente, const QStringList &destinatarios,
                                const QByteArray &mime, const std::atomic_bool *cancelar,
                                const std::function<void(qint64, qint64)> &progreso)
{
    ResultadoSmtp res;
    CURL *c = d->curl;
    const SmtpServidor &srv = d->srv;
    if (!c) {
        res.fase = FaseSmtp::Conexion;
        res.detalle = QStringLiteral("curl_easy_init");
        return res;
    }
    // Clears every option of an earlier send on this handle, so nothing from a previous call
    // carries over.
    curl_easy_reset(c);

    QUrl url;
    url.setScheme(srv.seguridad == SmtpSeguridad::Smtps ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(srv.host.trimmed());
    url.setPort(srv.puerto);
    const QByteArray urlBytes = url.toEncoded();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for timeouts, which matters because sessions run off the
    // main thread in enviaSmtpEsperando.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // CURLUSESSL_ALL fails the send when the server will not start TLS; CURLUSESSL_TRY goes on in
    // plain text.
    if (srv.seguridad == SmtpSeguridad::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         long(srv.cifradoObligatorio() ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray ca = srv.certificadosCa.toLocal8Bit();
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    const QByteArray usuario = srv.usuario.toUtf8();
    const QByteArray clave = srv.clave.toUtf8();
    if (!usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData());
    }
    // espera, at least 1 second, bounds three things: connecting, each wait for a server reply,
    // and any stretch moving fewer than 1 byte per second. All of them end as
    // CURLE_OPERATION_TIMEDOUT, reported as Espera.
    const long espera = long(qMax(1, srv.espera));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, espera);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, espera);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, espera);

    const QByteArray desde = '<' + remitente.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, desde.constData());
    curl_slist *rcpt = nullptr;
    QList<QByteArray> rcptBytes;
    for (const QString &to : destinatarios) {
        rcptBytes << ('<' + to.toUtf8() + '>');
        rcpt = curl_slist_append(rcpt, rcptBytes.last().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);

    // lectura, prog, traza and errbuf live on this stack frame and are used by libcurl only during
    // curl_easy_perform.
    Lectura lectura{&mime};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leeCurl);
    curl_easy_setopt(c, CURLOPT_READDATA, &lectura);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mime.size()));

    Progreso prog{cancelar, &progreso};
    // Progress callbacks are off by default; without this line the cancel flag would never be
    // checked.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresoCurl);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &prog);

    // The trace is how we learn the server's own reply to the step that failed; it goes to
    // our callback only, never to stderr.
    Traza traza;
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, trazaCurl);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &traza);
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    // The buffers above die with this call: leave no pointers to them in the handle.
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    // A refusal seen anywhere wins over the last reply. A refused RCPT followed by QUIT reports
    // the RCPT's code and text, not the 221.
    const bool rechazo = traza.codigoError != 0;
    res.codigo = rechazo ? traza.codigoError : traza.codigo;
    res.respuesta = QString::fromUtf8(rechazo ? traza.respuestaError : traza.respuesta);
    res.detalle = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    if (rc == CURLE_OK) {
        res.ok = true;
        return res;
    }
    const FaseSmtp faseVerbo = faseDeVerbo(rechazo ? traza.verboError : traza.verbo);
    switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK:
        res.fase = FaseSmtp::Cancelado;
        break;
    case CURLE_LOGIN_DENIED:
        res.fase = FaseSmtp::Login;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        res.fase = FaseSmtp::Certificado;
        break;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        res.fase = FaseSmtp::Tls;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        res.fase = FaseSmtp::Espera;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        res.fase = FaseSmtp::Conexion;
        break;
    default:
        // A refused command, or a connection that closed under one (a 554 greeting counts as
        // a connection failure).
        res.fase = faseVerbo;
        break;
    }
    return res;
}

ResultadoSmtp enviaSmtpEsperando(const SmtpServidor &srv, const QString &remitente,
                                 const QString &destinatario, const QByteArray &mime,
                                 const std::function<bool(qint64, qint64)> &seguir)
{
    ResultadoSmtp res;
    // The worker writes enviados and total while the timer on this thread reads them, hence the
    // atomics. total starts as the message size until libcurl reports its own.
    std::atomic_bool cancelar{false};
    std::atomic<qint64> enviados{0}, total{mime.size()};
    // Everything is captured by reference; the locals stay alive because this function waits for
    // the thread before returning.
    QThread *hilo = QThread::create([&] {
        SesionSmtp s(srv);
        res = s.envia(remitente, {destinatario}, mime, &cancelar, [&](qint64 n, qint64 t) {
            enviados = n;
            if (t > 0) total = t;
        });
    });
    QEventLoop bucle;
    QObject::connect(hilo, &QThread::finished, &bucle, &QEventLoop::quit);
    QTimer reloj;
    reloj.setInterval(100);
    QObject::connect(&reloj, &QTimer::timeout, &bucle, [&] {
        // Every 100 ms the caller's seguir sees bytes sent and the total. A false answer raises
        // the flag that progresoCurl hands to libcurl on its next call.
        if (seguir && !seguir(enviados.load(), total.load())) cancelar = true;
    });
    hilo->start();
    reloj.start();
    // exec is skipped when the thread has already ended. While waiting, user input events are held
    // back, but other events such as the timer still run.
    if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
    // wait ensures the thread has ended before res is read and the thread object is deleted.
    hilo->wait();
    delete hilo;
    return res;
}
