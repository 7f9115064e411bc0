/*
 * Builds and sends SMS appointment reminders through an HTTP gateway and records each attempt in
 * the SMS table. movilSms normalises numbers, codificaSms percent-encodes each value of the query
 * consultaSms builds, and enviaSMS posts it with libcurl on a worker thread while the calling GUI
 * thread's event loop keeps turning. enviaPendientes creates or refreshes an SMS row in its own
 * transaction before each request and records the gateway's answer in a second one; reenviaSms
 * resends rows already stored. Both loops stop at the first DbError and report progress through
 * avance, while smsPendientes, smsEnviados and AjustesSms::leer read the lists and settings they
 * use.
 */
#include "agenda/sms.h"

#include "data/database.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringConverter>
#include <QThread>
#include <QUrl>
#include <curl/curl.h>

QString calcTxtSms(const QString &plantilla, const QDate &fecha)
{
    QString s = plantilla;
    return s.replace(QLatin1String("[fecha]"), fecha.toString(QStringLiteral("dd/MM/yyyy")));
}

QByteArray codificaSms(const QString &valor)
{
    // When the Windows-1252 codec is unavailable, the value falls back to Latin-1.
    QStringEncoder enc("Windows-1252");
    const QByteArray bytes = enc.isValid() ? QByteArray(enc.encode(valor)) : valor.toLatin1();
    static const QByteArray reservados("\"#%&+/:;<=>?@[\\]^_`{|}~");
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // b <= 32 catches controls and space, b >= 127 catches DEL and every byte above: 'á' is
        // byte 0xE1 in Windows-1252 and becomes %E1, a space becomes %20.
        if (b <= 32 || b >= 127 || reservados.contains(ch)) {
            out += '%';
            // QByteArray::number gives lowercase and possibly one digit; toUpper and
            // rightJustified make two uppercase digits, so byte 10 gives "a", then "A", then "0A".
            out += QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray consultaSms(const QString &movil, const QString &texto, const QString &usuario,
                       const QString &clave)
{
    // Each value, the password included, is encoded; the literal keys and separators between them
    // are left as written.
    return "usu=" + codificaSms(usuario) + "&con=" + codificaSms(clave) +
           "&acc=enviar&txt=" + codificaSms(texto) + "&des=" + codificaSms(movil);
}

QString movilSms(const QString &numero)
{
    QString d;
    for (const QChar c : numero) {
        // A '+' is accepted only before any digit and becomes "00", so "+34 612 34 56 78" collects
        // as 0034612345678; any character other than a digit, space, dot or dash rejects the whole
        // number.
        if (c.isDigit())
            d += c;
        else if (c == QLatin1Char('+') && d.isEmpty())
            d += QStringLiteral("00");
        else if (c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return QString();
    }
    // The country prefix is removed only when 9 digits remain: 0034612345678 (13 digits) and
    // 34612345678 (11) both become 612345678.
    if (d.startsWith(QLatin1String("0034")) && d.size() == 13)
        d = d.mid(4);
    else if (d.startsWith(QLatin1String("34")) && d.size() == 11)
        d = d.mid(2);
    // Anything other than 9 digits after the prefix is removed is rejected.
    if (d.size() != 9) return QString();
    // Mobiles: 6xx xxx xxx, and since 2011 also 71 to 74.
    if (d.startsWith(QLatin1Char('6'))) return d;
    // d has exactly 9 characters here, so at(1) exists.
    if (d.startsWith(QLatin1Char('7')) && d.at(1) >= QLatin1Char('1') && d.at(1) <= QLatin1Char('4'))
        return d;
    return QString();
}

bool direccionSmsSegura(const QString &url)
{
    const QUrl u(url.trimmed());
    // An unparsable address or one without a host is refused before its scheme is looked at.
    if (!u.isValid() || u.host().isEmpty()) return false;
    if (u.scheme() == QLatin1String("https")) return true;
    // The password goes in the query string: plain http only to this machine (a local relay).
    return u.scheme() == QLatin1String("http") &&
           (u.host() == QLatin1String("127.0.0.1") || u.host() == QLatin1String("localhost") ||
            u.host() == QLatin1String("::1"));
}

namespace {

// libcurl's write callback appends each chunk to the QByteArray given as WRITEDATA; returning the
// full size tells libcurl the chunk was taken, while any other count would abort the transfer.
size_t recibe(char *p, size_t size, size_t n, void *ud)
{
    auto *out = static_cast<QByteArray *>(ud);
    out->append(p, qsizetype(size * n));
    return size * n;
}

RespuestaSms peticion(const QByteArray &url, int timeoutMs)
{
    // A function-local static runs curl_global_init once, on the first request; if it failed,
    // every later request reports "libcurl".
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    RespuestaSms r;
    CURL *c = iniciado ? curl_easy_init() : nullptr;
    if (!c) {
        r.error = QStringLiteral("libcurl");
        return r;
    }
    QByteArray cuerpo;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // The POST has an empty body: the values travel in the URL's query string.
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &cuerpo);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    // The connection phase gets at most 10 seconds, and never more than the whole timeout.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(timeoutMs, 10000)));
    // The request runs on a worker thread, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L); // a redirect would carry the password elsewhere
    // Only http and https may be fetched, whatever scheme the address names.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode res = curl_easy_perform(c);
    if (res == CURLE_OK)
        r.cuerpo = QString::fromUtf8(cuerpo); // the gateway's answer, whatever its status code
    else
        r.error = QString::fromLatin1(curl_easy_strerror(res)); // never the address: it holds the password
    curl_easy_cleanup(c);
    return r;
}

} // namespace

RespuestaSms enviaSMS(const QString &endpoint, const QString &movil, const QString &mensaje,
                      const QString &usuario, const QString &clave, int timeoutMs)
{
    QString base = endpoint.trimmed();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const QByteArray url = base.toUtf8() + "pasarela_sms/?" + consultaSms(movil, mensaje, usuario, clave);
    RespuestaSms r;
    // The request runs on its own thread; the caller's event loop keeps the windows alive.
    QThread *hilo = QThread::create([&] { r = peticion(url, timeoutMs); });
    // A local event loop runs only on the application's main thread; on any other thread the call
    // just blocks in wait().
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop bucle;
        QObject::connect(hilo, &QThread::finished, &bucle, &QEventLoop::quit);
        hilo->start();
        // The loop is skipped when the request already ended; ExcludeUserInputEvents lets windows
        // repaint but keeps clicks and keys from starting other work meanwhile.
        if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        hilo->start();
    }
    // wait() also covers the non-GUI path and the gap between finished and the thread's real end,
    // so the thread object is deleted only once the thread is over.
    hilo->wait();
    delete hilo;
    return r;
}

QVector<SmsPendiente> smsPendientes(const QDate &dia)
{
    QVector<SmsPendiente> out;
    // The SQL leaves out appointments that already have any SMS row, accepted or not; rows whose
    // number movilSms rejects are skipped below, and the kept ones carry the raw number.
    const auto r = Datos()->db().exec(
        QStringLiteral(
            "SELECT ID, FICHA, NOM_FICHA, MOVIL, INICIO FROM VAGENDA WHERE FECHA = ? "
            "AND ID NOT IN (SELECT DISTINCT ANOTACION FROM SMS) AND MOVIL IS NOT NULL ORDER BY INICIO"),
        {dia});
    for (const auto &x : r.rows) {
        const QString movil = dbText(x.value(3));
        if (movilSms(movil).isEmpty()) continue;
        out.append(
            {x.value(0).toInt(), x.value(1).toInt(), dbText(x.value(2)), movil, x.value(4).toDateTime()});
    }
    return out;
}

AjustesSms AjustesSms::leer()
{
    AjustesSms a;
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT URL_SMS, USR_SMS, PASS_SMS, TEXTO_SMS FROM EMPRESA"));
    // With no EMPRESA row every setting stays empty, which intento then records as not configured.
    if (r.rows.isEmpty()) return a;
    a.url = dbText(r.rows[0].value(0));
    a.usuario = dbText(r.rows[0].value(1));
    a.clave = dbText(r.rows[0].value(2));
    a.texto = dbText(r.rows[0].value(3));
    return a;
}

namespace {

// One attempt: the answer (or why there is none) and whether the gateway accepted it.
QPair<QString, bool> intento(const AjustesSms &a, const QString &movil, const QString &texto)
{
    // Missing credentials or text are recorded as the answer without any request being made.
    if (a.usuario.isEmpty() || a.clave.isEmpty() || a.texto.isEmpty())
        return {QStringLiteral("Opción no configurada"), false};
    // An unsafe address is refused locally, so the password never leaves over plain http to
    // another host.
    if (!direccionSmsSegura(a.url)) return {buscaTraduccion(6351), false};
    const RespuestaSms r = enviaSMS(a.url, movil, texto, a.usuario, a.clave, a.timeoutMs);
    if (!r.error.isEmpty()) return {buscaTraduccion(6352).arg(r.error), false};
    return {r.cuerpo, r.aceptado()};
}

void anota(Database &db, int idSms, const QString &respuesta, bool aceptado)
{
    // Each attempt adds 1 to ENVIADO or to ERRONEO, COALESCE makes a null counter start from 0,
    // and the answer is cut to 255 characters.
    db.exec(
        aceptado
            ? QStringLiteral("UPDATE SMS SET RESPUESTA = ?, ENVIADO = COALESCE(ENVIADO, 0) + 1 WHERE ID = ?")
            : QStringLiteral("UPDATE SMS SET RESPUESTA = ?, ERRONEO = COALESCE(ERRONEO, 0) + 1 WHERE ID = ?"),
        {respuesta.left(255), idSms});
}

} // namespace

ResultadoEnvio enviaPendientes(const QVector<SmsPendiente> &filas, const AjustesSms &ajustes,
                               const std::function<bool(int, int)> &avance)
{
    ResultadoEnvio res;
    Database &db = Datos()->db();
    // The template's [fecha] is filled with today's date, and the same text goes to every row.
    const QString texto = calcTxtSms(ajustes.texto, QDate::currentDate());
    for (const SmsPendiente &f : filas) {
        try {
            // The row of the first attempt is stored before the request, so an attempt whose
            // answer never comes is still on record.
            int id =
                db.scalar(QStringLiteral("SELECT FIRST 1 ID FROM SMS WHERE ANOTACION = ?"), {f.cita}).toInt();
            {
                Transaccion t(db);
                // A row left by an earlier attempt for this appointment is reused and only its
                // text refreshed; otherwise a new row starts with both counters at 0.
                if (id <= 0) {
                    id = db.newId(QStringLiteral("SMS"));
                    db.exec(QStringLiteral(
                                "INSERT INTO SMS (ID, FECHA, FICHA, NOMBRE, ANOTACION, ENVIADO, ERRONEO, "
                                "TEXTO) VALUES (?, CURRENT_DATE, ?, ?, ?, 0, 0, ?)"),
                            {id, f.ficha, f.nombre.left(100), f.cita, texto.left(200)});
                } else {
                    db.exec(QStringLiteral("UPDATE SMS SET TEXTO = ? WHERE ID = ?"), {texto.left(200), id});
                }
                t.commit();
            }
            // The request runs outside any transaction, so no lock is held while waiting for the
            // gateway; the text sent is the same 200 characters that were stored.
            const auto [respuesta, ok] = intento(ajustes, f.movil, texto.left(200));
            {
                Transaccion t(db);
                anota(db, id, respuesta, ok);
                t.commit();
            }
            ++res.procesados;
            // Exactly one of the two counters grows for each processed row.
            ++(ok ? res.aceptados : res.fallidos);
        } catch (const DbError &e) {
            res.error = e.message();
            return res;
        }
        // A false from avance stops the loop only after the current row is fully recorded.
        if (avance && !avance(res.procesados, filas.size())) break;
    }
    return res;
}

ResultadoEnvio reenviaSms(const QVector<int> &idsSms, const AjustesSms &ajustes,
                          const std::function<bool(int, int)> &avance)
{
    ResultadoEnvio res;
    Database &db = Datos()->db();
    for (int id : idsSms) {
        try {
            const auto r = db.exec(QStringLiteral("SELECT TEXTO, MOVIL FROM SMS WHERE ID = ?"), {id});
            if (r.rows.isEmpty()) continue; // deleted meanwhile
            // The stored text and number are sent as they are, without passing through movilSms.
            const auto [respuesta, ok] =
                intento(ajustes, dbText(r.rows[0].value(1)), dbText(r.rows[0].value(0)));
            // Only the record of the answer runs in a transaction; the read and the request do
            // not.
            Transaccion t(db);
            anota(db, id, respuesta, ok);
            t.commit();
            ++res.procesados;
            ++(ok ? res.aceptados : res.fallidos);
        } catch (const DbError &e) {
            res.error = e.message();
            return res;
        }
        if (avance && !avance(res.procesados, idsSms.size())) break;
    }
    return res;
}

QVector<SmsEnviado> smsEnviados(const QDate &dia)
{
    QVector<SmsEnviado> out;
    const auto r =
        Datos()->db().exec(QStringLiteral("SELECT ID, NOMBRE, MOVIL, TEXTO, RESPUESTA, ENVIADO, ERRONEO "
                                          "FROM SMS WHERE FECHA = ? ORDER BY NOMBRE"),
                           {dia});
    for (const auto &x : r.rows)
        out.append({x.value(0).toInt(), dbText(x.value(1)), dbText(x.value(2)), dbText(x.value(3)),
                    dbText(x.value(4)), x.value(5).toInt(), x.value(6).toInt()});
    return out;
}
