/*
 * Sends pending invoice records to the tax agency's SOAP service and stores its verdict.
 * ajustesEnvio reads the address, certificate path and key from the database, and
 * compruebaCertificado checks the PKCS#12 file. enviaPendientes takes up to kRegistrosPorSobre
 * pending records, posts the envelope through the given poster (postSoap does it with curl), reads
 * the reply with interpretaRespuesta and updates each record in one transaction. The wait the
 * agency asks for is kept in g_proximo, which proximoEnvio returns.
 */
#include "sales/envio_registros.h"

#include "data/database.h"
#include "data/traduccion.h"
#include "sales/registros.h"
#include "sales/registros_xml.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QXmlStreamReader>
#include <curl/curl.h>

namespace {

// curl write callback. It appends every chunk to the QByteArray given as WRITEDATA and returns the
// full count, since a smaller return makes curl abort the transfer.
size_t alCuerpo(char *p, size_t tam, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(p, qsizetype(tam * n));
    return tam * n;
}

QString texto(int id)
{
    return buscaTraduccion(id);
}

/// The invoices of some records for a message: the first ten numbers, and how many more.
QString facturasDe(const QVector<RegistroFactura> &rs)
{
    // Only ten numbers are listed. For example, 13 records give ten numbers followed by text 7366
    // filled with 3.
    QStringList n;
    for (const RegistroFactura &r : rs) {
        if (n.size() == 10) break;
        n << r.numSerie;
    }
    QString s = n.join(QStringLiteral(", "));
    if (rs.size() > n.size()) s += texto(7366).arg(rs.size() - n.size());
    return s;
}

} // namespace

AjustesEnvio ajustesEnvio(Database &db)
{
    // The key comes from row 1 of CLAVE_CERTIFICADO by subquery, next to the first company row by
    // ID. Without a company row the default settings are returned.
    const Database::Result r = db.exec(QStringLiteral(
        "SELECT FIRST 1 E.VF_DIRECCION, E.VF_CERTIFICADO, (SELECT C.CLAVE FROM CLAVE_CERTIFICADO C "
        "WHERE C.ID = 1) FROM EMPRESA E ORDER BY E.ID"));
    AjustesEnvio a;
    if (r.rows.isEmpty()) return a;
    a.direccion = dbText(r.rows[0].value(0)).trimmed();
    // An empty address falls back to kDireccionPruebas.
    if (a.direccion.isEmpty()) a.direccion = QString::fromLatin1(kDireccionPruebas);
    a.certificado = dbText(r.rows[0].value(1)).trimmed();
    a.clave = dbText(r.rows[0].value(2));
    return a;
}

RespuestaAgencia interpretaRespuesta(const QByteArray &xml)
{
    RespuestaAgencia r;
    QXmlStreamReader x(xml);
    RespuestaLinea linea;
    bool enLinea = false, hayRespuesta = false, enFalta = false;
    QString falta;
    // Elements are matched by local name, so namespace prefixes in the reply do not matter.
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QStringView n = x.name();
            if (n == QLatin1String("RespuestaRegFactuSistemaFacturacion")) {
                hayRespuesta = true;
            } else if (n == QLatin1String("Fault")) {
                enFalta = true;
            } else if (enFalta && n == QLatin1String("faultstring")) {
                // faultstring is read only after a Fault element has been seen.
                falta = x.readElementText().trimmed();
            } else if (n == QLatin1String("RespuestaLinea")) {
                // Each response line starts empty and is added to r.lineas at its end element.
                enLinea = true;
                linea = RespuestaLinea();
            } else if (n == QLatin1String("TiempoEsperaEnvio")) {
                r.tiempoEspera = x.readElementText().trimmed().toInt();
            } else if (n == QLatin1String("EstadoEnvio")) {
                r.estadoEnvio = x.readElementText().trimmed();
            } else if (n == QLatin1String("CSV")) {
                r.csv = x.readElementText().trimmed();
            } else if (enLinea) {
                // Both names fill numSerie, so cancellation lines are matched by invoice number
                // too.
                if (n == QLatin1String("NumSerieFactura") || n == QLatin1String("NumSerieFacturaAnulada"))
                    linea.numSerie = x.readElementText().trimmed();
                else if (n == QLatin1String("TipoOperacion"))
                    linea.anulacion = x.readElementText().trimmed() == QLatin1String("Anulacion");
                else if (n == QLatin1String("EstadoRegistro"))
                    linea.estado = x.readElementText().trimmed();
                else if (n == QLatin1String("CodigoErrorRegistro"))
                    linea.codigo = x.readElementText().trimmed().toInt();
                else if (n == QLatin1String("DescripcionErrorRegistro"))
                    linea.descripcion = x.readElementText().trimmed();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("RespuestaLinea")) {
            enLinea = false;
            r.lineas.push_back(linea);
        }
    }
    // A parse error wins over a SOAP fault, which wins over a missing response or status. valida
    // is set only when all three checks pass.
    if (x.hasError()) {
        r.error = texto(7360).arg(x.errorString());
        return r;
    }
    if (enFalta) {
        r.error = texto(7361).arg(falta);
        return r;
    }
    if (!hayRespuesta || r.estadoEnvio.isEmpty()) {
        r.error = texto(7362);
        return r;
    }
    r.valida = true;
    return r;
}

QString compruebaCertificado(const AjustesEnvio &a, const QDateTime &ahora)
{
    // Each failure returns its own text: no path, a file that won't open, an import refused with
    // that key, expiry or start date outside ahora. Dates are shown as dd/MM/yyyy, and empty text
    // means the certificate is usable.
    if (a.certificado.isEmpty()) return texto(7355);
    QFile f(a.certificado);
    if (!f.open(QIODevice::ReadOnly)) return texto(7356).arg(a.certificado);
    QSslKey clave;
    QSslCertificate cert;
    QList<QSslCertificate> cadena;
    if (!QSslCertificate::importPkcs12(&f, &clave, &cert, &cadena, a.clave.toUtf8()))
        return texto(7357).arg(a.certificado);
    if (cert.expiryDate() < ahora)
        return texto(7358).arg(a.certificado, cert.expiryDate().toString(QStringLiteral("dd/MM/yyyy")));
    if (cert.effectiveDate() > ahora)
        return texto(7359).arg(a.certificado, cert.effectiveDate().toString(QStringLiteral("dd/MM/yyyy")));
    return QString();
}

bool postSoap(const AjustesEnvio &a, const QByteArray &cuerpo, QByteArray *respuesta, QString *error)
{
    // The static local runs curl's global setup once per process. If that fails, every later call
    // fails too.
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!iniciado) {
        *error = QStringLiteral("the HTTP library did not start");
        return false;
    }
    CURL *c = curl_easy_init();
    if (!c) {
        *error = QStringLiteral("the HTTP library did not start");
        return false;
    }
    // These byte arrays stay alive until after curl_easy_perform, because the options set below
    // point at their data.
    const QByteArray url = a.direccion.toUtf8(), cert = a.certificado.toUtf8(), clave = a.clave.toUtf8(),
                     ca = a.ca.toUtf8();
    curl_slist *cab = nullptr;
    cab = curl_slist_append(cab, "Content-Type: text/xml; charset=UTF-8");
    cab = curl_slist_append(cab, "SOAPAction: \"\"");
    char textoError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only https is allowed for the request.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);
    curl_easy_setopt(c, CURLOPT_SSLCERT, cert.constData());
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, clave.constData());
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // The total timeout is at least 5 seconds. For example, segundos 0 gives 5 and segundos 30
    // gives 30.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(std::max(5, a.segundos)));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // Timeouts are handled without signals, which lets the call run outside the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, textoError);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, alCuerpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, respuesta);
    const CURLcode rc = curl_easy_perform(c);
    long http = 0;
    // The HTTP status is read before the handle is cleaned up.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &http);
    curl_slist_free_all(cab);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) {
        *error =
            QStringLiteral("the agency could not be reached at %1: %2")
                .arg(a.direccion, QString::fromUtf8(textoError[0] ? textoError : curl_easy_strerror(rc)));
        return false;
    }
    // A SOAP fault comes with status 500 and is read as the agency's answer.
    if (http != 200 && http != 500) {
        *error = QStringLiteral("the agency's service answered HTTP %1").arg(http);
        return false;
    }
    return true;
}

int registrosPendientes(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM REGISTROS WHERE ESTADO = 'Pendiente'")).toInt();
}

namespace {
QDateTime g_proximo;
}

QDateTime proximoEnvio()
{
    return g_proximo;
}

void guardaAjustesEnvio(Database &db, bool activo, const QString &direccion, const QString &certificado,
                        const QString &clave)
{
    // The settings and the key are stored together in one transaction. The UPDATE has no WHERE, so
    // it sets every EMPRESA row. The key goes to ID 1, which is where ajustesEnvio reads it.
    db.transaction([&] {
        db.exec(QStringLiteral("UPDATE EMPRESA SET VF_MODO = ?, VF_DIRECCION = ?, VF_CERTIFICADO = ?"),
                {activo ? 1 : 0, direccion.trimmed(), certificado.trimmed()});
        db.exec(
            QStringLiteral("UPDATE OR INSERT INTO CLAVE_CERTIFICADO (ID, CLAVE) VALUES (1, ?) MATCHING (ID)"),
            {clave});
    });
}

ResultadoEnvio enviaPendientes(Database &db, const AjustesEnvio &a, const Poster &poster)
{
    ResultadoEnvio res;
    QVector<RegistroFactura> rs = leeRegistros(db, QStringLiteral("ESTADO = 'Pendiente'"));
    // At most kRegistrosPorSobre records go in one envelope; the rest wait for a later call.
    if (rs.size() > kRegistrosPorSobre) rs.resize(kRegistrosPorSobre);
    if (rs.isEmpty()) return res;
    // Used when no verdict came back. Every record in the batch gets the reason (cut to 500
    // characters) and one more attempt, and res.error names the invoices.
    auto fallo = [&](const QString &motivo) {
        // Nothing was answered: every record waits, with the reason and one more attempt.
        db.transaction([&] {
            for (const RegistroFactura &r : rs)
                db.exec(QStringLiteral(
                            "UPDATE REGISTROS SET DESCRIPCION_ERROR = ?, INTENTOS = COALESCE(INTENTOS, 0) "
                            "+ 1, F_ENVIO = CURRENT_TIMESTAMP WHERE ID = ?"),
                        {motivo.left(500), r.id});
        });
        res.error = texto(7364).arg(facturasDe(rs), motivo);
        return res;
    };
    const QString cert = compruebaCertificado(a);
    if (!cert.isEmpty()) return fallo(cert);
    QByteArray respuesta;
    QString error;
    // The envelope is built from the issuer and the batch. The poster is a parameter, so the
    // sending can be replaced.
    if (!poster(a, mensajeSoap(obligadoEmision(db), rs), &respuesta, &error)) return fallo(error);
    const RespuestaAgencia r = interpretaRespuesta(respuesta);
    res.espera = r.tiempoEspera;
    // The wait is recorded even when the reply turns out invalid, because it is stored before
    // valida is checked.
    if (r.tiempoEspera > 0) g_proximo = QDateTime::currentDateTime().addSecs(r.tiempoEspera);
    if (!r.valida) return fallo(r.error);
    res.enviados = rs.size();
    db.transaction([&] {
        for (const RegistroFactura &reg : rs) {
            // Clase 'N' marks a cancellation. A reply line must match both number and kind, so an
            // issue and a cancellation of the same invoice are not confused.
            const bool anulacion = reg.clase == QLatin1Char('N');
            const RespuestaLinea *l = nullptr;
            for (const RespuestaLinea &x : r.lineas)
                if (x.numSerie == reg.numSerie && x.anulacion == anulacion) {
                    l = &x;
                    break;
                }
            // A record the agency did not name: accepted when the whole envelope was, else it
            // waits for the next send.
            QString estado =
                l ? l->estado : (r.estadoEnvio == QLatin1String("Correcto") ? r.estadoEnvio : QString());
            // Any other state, including the empty one of an unnamed record in an envelope that
            // was not Correcto, leaves the record pending. It gets text 7363 and one more attempt.
            if (estado != QLatin1String("Correcto") && estado != QLatin1String("AceptadoConErrores") &&
                estado != QLatin1String("Incorrecto")) {
                db.exec(QStringLiteral(
                            "UPDATE REGISTROS SET DESCRIPCION_ERROR = ?, INTENTOS = COALESCE(INTENTOS, 0) "
                            "+ 1, F_ENVIO = CURRENT_TIMESTAMP WHERE ID = ?"),
                        {texto(7363), reg.id});
                continue;
            }
            if (estado == QLatin1String("Correcto")) {
                ++res.aceptados;
            } else {
                // Named with the agency's code and message, so the user knows which invoice to look at.
                const bool rechazado = estado == QLatin1String("Incorrecto");
                // The warning text depends on the verdict and the kind: 7365 for a rejected issue,
                // 7368 for a rejected cancellation, 7367 and 7369 for the same accepted with
                // errors.
                ++(rechazado ? res.rechazados : res.conErrores);
                const QString codigo = l && l->codigo ? QString::number(l->codigo) : QStringLiteral("-");
                const QString motivo = l ? l->descripcion : QString();
                res.avisos << texto(rechazado ? (anulacion ? 7368 : 7365) : (anulacion ? 7369 : 7367))
                                  .arg(reg.numSerie, codigo, motivo);
            }
            // The state is stored as answered. Code, description (cut to 500) and CSV (cut to 30)
            // are written, or typed nulls when absent; the CSV belongs to the whole envelope, so
            // every record in it gets the same one.
            db.exec(QStringLiteral(
                        "UPDATE REGISTROS SET ESTADO = ?, CODIGO_ERROR = ?, DESCRIPCION_ERROR = ?, CSV = ?, "
                        "F_ENVIO = CURRENT_TIMESTAMP, INTENTOS = COALESCE(INTENTOS, 0) + 1 WHERE ID = ?"),
                    {estado, l && l->codigo ? QVariant(l->codigo) : QVariant(QMetaType(QMetaType::Int)),
                     l && !l->descripcion.isEmpty() ? QVariant(l->descripcion.left(500))
                                                    : QVariant(QMetaType(QMetaType::QString)),
                     r.csv.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.csv.left(30)),
                     reg.id});
        }
    });
    return res;
}
