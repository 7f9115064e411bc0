// Sending invoice records to a local HTTPS peer started by the test, which demands a client
// certificate (authority, server and client certificates made here with openssl) and answers as
// the agency would: accepted, partly rejected, a longer wait, or something that is not its reply.
// The queue's states are what is checked: nothing leaves it unless the peer answered for it.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/envio_registros.h"
#include "sales/registros.h"
#include "testkit.h"

#include <QProcess>
#include <QtTest>

namespace {

// Python HTTPS peer that initTestCase writes to disk and runs with the temporary folder as its
// only argument. Each POST appends one line to "peticiones" and rereads "modo", so the test can
// count requests and switch replies without restarting it. "basura" answers non-XML, "ajena"
// answers XML without a SOAP envelope, and "falta" answers a SOAP fault with status 500. Any other
// mode echoes every NumSerieFactura found in the request as a reply line; "rechazo" marks the
// first one Incorrecto with code 1100, and "espera" raises the wait from 60 to 120. The port is
// written to puerto.tmp and then renamed to puerto, so a reader never sees a half-written number.
const char *const kPeer = R"PY(
import http.server, ssl, sys, os, re
carpeta = sys.argv[1]
def modo():
    with open(os.path.join(carpeta, "modo")) as f:
        return f.read().strip()
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def do_POST(self):
        cuerpo = self.rfile.read(int(self.headers["Content-Length"])).decode("utf-8")
        with open(os.path.join(carpeta, "peticiones"), "a") as f:
            f.write("x\n")
        m = modo()
        if m == "basura":
            r, codigo = "<html>proxy error", 200
        elif m == "ajena":
            r, codigo = "<?xml version='1.0'?><estado>ok</estado>", 200
        elif m == "falta":
            r, codigo = ("<env:Envelope xmlns:env='http://schemas.xmlsoap.org/soap/envelope/'><env:Body><env:Fault>"
                         "<faultcode>env:Client</faultcode><faultstring>Codigo[4102].XML no cumple el esquema</faultstring>"
                         "</env:Fault></env:Body></env:Envelope>"), 500
        else:
            espera = "120" if m == "espera" else "60"
            lineas, estado = "", "Correcto"
            for i, num in enumerate(re.findall(r"<sum1:IDFactura>\s*<sum1:IDEmisorFactura>[^<]*</sum1:IDEmisorFactura>\s*<sum1:NumSerieFactura>([^<]*)<", cuerpo)):
                est = "Correcto"
                extra = ""
                if m == "rechazo" and i == 0:
                    est, estado = "Incorrecto", "ParcialmenteCorrecto"
                    extra = "<tikR:CodigoErrorRegistro>1100</tikR:CodigoErrorRegistro><tikR:DescripcionErrorRegistro>Valor o tipo incorrecto</tikR:DescripcionErrorRegistro>"
                lineas += ("<tikR:RespuestaLinea><tikR:IDFactura><tik:IDEmisorFactura>B12345674</tik:IDEmisorFactura>"
                           "<tik:NumSerieFactura>%s</tik:NumSerieFactura></tikR:IDFactura><tikR:Operacion><tik:TipoOperacion>Alta"
                           "</tik:TipoOperacion></tikR:Operacion><tikR:EstadoRegistro>%s</tikR:EstadoRegistro>%s</tikR:RespuestaLinea>") % (num, est, extra)
            r = ("<env:Envelope xmlns:env='http://schemas.xmlsoap.org/soap/envelope/'><env:Body>"
                 "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR='urn:r' xmlns:tik='urn:i'><tikR:CSV>A-CSV1</tikR:CSV>"
                 "<tikR:TiempoEsperaEnvio>%s</tikR:TiempoEsperaEnvio><tikR:EstadoEnvio>%s</tikR:EstadoEnvio>%s"
                 "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>") % (espera, estado, lineas)
            codigo = 200
        b = r.encode("utf-8")
        self.send_response(codigo)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(b)))
        self.end_headers()
        self.wfile.write(b)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(os.path.join(carpeta, "servidor.pem"), os.path.join(carpeta, "servidor.key"))
ctx.verify_mode = ssl.CERT_REQUIRED
ctx.load_verify_locations(os.path.join(carpeta, "ca.pem"))
s = http.server.HTTPServer(("127.0.0.1", 0), H)
s.socket = ctx.wrap_socket(s.socket, server_side=True)
with open(os.path.join(carpeta, "puerto.tmp"), "w") as f:
    f.write(str(s.server_address[1]))
os.rename(os.path.join(carpeta, "puerto.tmp"), os.path.join(carpeta, "puerto"))
s.serve_forever()
)PY";

} // namespace

// One certificate set and one peer process are shared by every test function. m_dir holds the
// keys, the certificates, the script and the files the peer reads and writes, so initTestCase must
// succeed before any test can send.
class TstEnvioRegistros : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Lives from initTestCase to cleanupTestCase. Its request counter therefore grows across test
    // functions, which is why failuresNameTheInvoices compares differences rather than totals.
    QProcess m_peer;
    // Stays 0 until initTestCase has read the port that the peer chose and wrote to disk.
    int m_puerto = 0;

    QString ruta(const char *n) const { return m_dir.filePath(QString::fromLatin1(n)); }
    // Runs openssl inside m_dir so the relative file names in args resolve there. It returns true
    // only if openssl exits with code 0 within 60 seconds; a timeout or a missing binary counts as
    // failure.
    bool openssl(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    // Truncates the mode file and writes the new mode, which the peer reads on its next POST. A
    // failed QVERIFY here ends only this helper, but it is still recorded as a test failure.
    void modo(const char *m)
    {
        QFile f(ruta("modo"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m);
    }
    // Counts one line per POST the peer has received since it started. While the file does not
    // exist yet, no request has arrived, so the count is 0.
    int peticiones() const
    {
        QFile f(m_dir.filePath(QStringLiteral("peticiones")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }

private slots:
    // Builds a self-signed authority, signs a server certificate and a client certificate with it,
    // packs the client pair into PKCS#12, then starts the peer and waits for its port.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString s = QStringLiteral("-subj");
        // The two-day validity is what the expiry check in queueStates relies on when it asks
        // about a date five days ahead.
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                         "ca.pem", "-days", "2", s, "/CN=Prueba CA"}));
        // Both leaf certificates get this subjectAltName, so the server verifies whether the
        // address uses localhost or 127.0.0.1.
        QFile ext(ruta("san.ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        // The server certificate's CN is localhost and the client's is "cliente". Both are signed
        // by the same authority, which the peer loads to require and check client certificates.
        for (const char *n : {"servidor", "cliente"}) {
            const QString k = QString::fromLatin1(n);
            QVERIFY(
                openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", k + ".key", "-out", k + ".csr", s,
                         "/CN=" + (k == QLatin1String("servidor") ? QStringLiteral("localhost") : k)}));
            QVERIFY(openssl({"x509", "-req", "-in", k + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", k + ".pem", "-days", "2", "-extfile", "san.ext"}));
        }
        // The client key and certificate go into cliente.p12 under the password the tests treat as
        // correct; the wrong-password cases depend on this.
        QVERIFY(openssl({"pkcs12", "-export", "-in", "cliente.pem", "-inkey", "cliente.key", "-out",
                         "cliente.p12", "-passout", "pass:s3cr3t"}));
        // The peer opens the mode file on every request and would fail if it were missing, so the
        // mode is written before the peer starts.
        modo("acepta");
        QFile py(ruta("peer.py"));
        QVERIFY(py.open(QIODevice::WriteOnly));
        py.write(kPeer);
        py.close();
        // The peer's only argument is the folder, from which it reads its certificates and mode
        // and to which it writes its port and requests.
        m_peer.start(QStringLiteral("/usr/bin/python3"), {ruta("peer.py"), m_dir.path()});
        QVERIFY(m_peer.waitForStarted());
        // Polls at most 100 times at 100 ms, about ten seconds, for the renamed port file. qWait
        // keeps events flowing while it waits.
        for (int i = 0; i < 100 && !QFileInfo::exists(ruta("puerto")); ++i)
            QTest::qWait(100);
        QFile p(ruta("puerto"));
        // If the port file never appeared, the peer's stderr becomes the failure message.
        QVERIFY2(p.open(QIODevice::ReadOnly), m_peer.readAllStandardError().constData());
        m_puerto = p.readAll().toInt();
        QVERIFY(m_puerto > 0);
    }
    // Kills the peer and waits for it, so the process is gone before m_dir and the files it uses
    // are removed.
    void cleanupTestCase()
    {
        m_peer.kill();
        m_peer.waitForFinished();
    }

    // The queue through network failure, a bad password, a reply that is not the agency's, a
    // partial rejection and a longer wait.
    void queueStates()
    {
        // Each test function gets its own database in its own folder; only the peer and the
        // certificates are shared.
        QTemporaryDir dir;
        ScriptedSink sink;
        TDatos datos(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.database = makeTestDatabase(dir);
        cfg.textFolder = installDir() + QStringLiteral("/texts");
        datos.abrir(cfg);
        Database &db = datos.db();
        // Inserts invoice n of series A with a zero-padded NUMDOCU, for example n = 3 gives
        // "A-00003", and registers its record in the same transaction. The sale and its record are
        // therefore stored together or not at all.
        auto emite = [&db](int n) {
            db.transaction([&] {
                const int id = db.newId(QStringLiteral("VENTAS"));
                db.exec(QStringLiteral(
                            "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, TOTAL, BASED4, "
                            "IVA4) VALUES (?, 'FV', 'A', ?, ?, CURRENT_DATE, 10, 10, 0)"),
                        {id, n, QStringLiteral("A-%1").arg(n, 5, 10, QLatin1Char('0'))});
                registraEmision(db, id);
            });
        };
        for (int n = 1; n <= 3; ++n)
            emite(n);
        // Returns the ESTADO of every record in ID order, joined by commas. Each value is trimmed
        // so trailing blanks do not break the comparison.
        auto estados = [&db] {
            QStringList out;
            for (const auto &r : db.exec(QStringLiteral("SELECT ESTADO FROM REGISTROS ORDER BY ID")).rows)
                out << dbText(r.value(0)).trimmed();
            return out.join(QLatin1Char(','));
        };
        // The settings as stored: the password kept out of the settings row reports read.
        guardaAjustesEnvio(db, true, QStringLiteral("https://x.example/"), ruta("cliente.p12"),
                           QStringLiteral("s3cr3t"));
        AjustesEnvio a = ajustesEnvio(db);
        QCOMPARE(a.clave, QStringLiteral("s3cr3t"));
        QCOMPARE(a.certificado, ruta("cliente.p12"));
        // Reloads the company row and checks that no field of it holds the password, which
        // ajustesEnvio still returned above.
        datos.ZEmp->refresh();
        for (int i = 0; i < datos.ZEmp->fieldCount(); ++i)
            QVERIFY(datos.ZEmp->field(i).asString() != QLatin1String("s3cr3t"));
        // The authority file and the timeout are set only in memory; they are not saved through
        // guardaAjustesEnvio.
        a.ca = ruta("ca.pem");
        a.segundos = 20;

        // Nobody listening: the records wait, with the reason.
        a.direccion = QStringLiteral("https://127.0.0.1:1/");
        // Port 1 on the loopback has no listener, so the send fails. Every record stays Pendiente,
        // and MIN(INTENTOS) of 1 shows that every record counted the attempt.
        ResultadoEnvio r = enviaPendientes(db, a);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(estados(), QStringLiteral("Pendiente,Pendiente,Pendiente"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT MIN(INTENTOS) FROM REGISTROS")).toInt(), 1);

        // A wrong password: refused before anything is sent, and the password is never told.
        a.direccion = QStringLiteral("https://localhost:%1/").arg(m_puerto);
        a.clave = QStringLiteral("otra");
        // The expected message is text 7357 filled with the certificate path. A request count of 0
        // shows the refusal happened before any connection. This absolute count holds because
        // queueStates is the first test to reach the peer.
        r = enviaPendientes(db, a);
        QVERIFY2(r.error.contains(buscaTraduccion(7357).arg(ruta("cliente.p12"))), qPrintable(r.error));
        QVERIFY(!r.error.contains(QStringLiteral("otra")));
        QCOMPARE(peticiones(), 0);
        a.clave = QStringLiteral("s3cr3t");
        // A certificate past its end date is refused the same way (this one is good for two days).
        QVERIFY(compruebaCertificado(a).isEmpty());
        // A check time five days ahead falls past the two-day certificate. Only the text before
        // the first '%' is compared, so the result does not depend on the arguments filled in.
        QVERIFY(compruebaCertificado(a, QDateTime::currentDateTime().addDays(5))
                    .startsWith(buscaTraduccion(7358).section(QLatin1Char('%'), 0, 0)));

        // Not the agency's reply: the records wait.
        modo("basura");
        // The peer received exactly this one request, and all three records still wait.
        r = enviaPendientes(db, a);
        QVERIFY2(r.error.contains(buscaTraduccion(7360).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(r.error));
        QCOMPARE(peticiones(), 1);
        QCOMPARE(registrosPendientes(db), 3);

        // The first record rejected with the agency's code and message, the others accepted.
        modo("rechazo");
        // The peer rejects the first invoice it finds in the request. That gives 3 sent, 1
        // rejected and 2 accepted, and a wait of 60 taken from TiempoEsperaEnvio.
        r = enviaPendientes(db, a);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.enviados, 3);
        QCOMPARE(r.rechazados, 1);
        QCOMPARE(r.aceptados, 2);
        QCOMPARE(r.espera, 60);
        QCOMPARE(estados(), QStringLiteral("Incorrecto,Correcto,Correcto"));
        // The first record by ID keeps the peer's error code and description, plus the CSV of the
        // whole reply.
        const auto fila =
            db.exec(QStringLiteral("SELECT FIRST 1 CODIGO_ERROR, DESCRIPCION_ERROR, CSV FROM REGISTROS "
                                   "ORDER BY ID"))
                .rows.first();
        QCOMPARE(fila.value(0).toInt(), 1100);
        QCOMPARE(dbText(fila.value(1)), QStringLiteral("Valor o tipo incorrecto"));
        QCOMPARE(dbText(fila.value(2)), QStringLiteral("A-CSV1"));

        // The rejected record is corrected: a new record of the invoice, chained and marked so.
        const int rechazado = db.scalar(QStringLiteral("SELECT MIN(ID) FROM REGISTROS")).toInt();
        // Returns the new record's ID. A second correction of the same rejected record throws
        // DbError, so a record is corrected only once.
        const int corregido = subsanaRegistro(db, rechazado);
        QVERIFY_THROWS_EXCEPTION(DbError, subsanaRegistro(db, rechazado));
        const RegistroFactura nuevo = leeRegistros(db, QStringLiteral("ID = ?"), {corregido}).first();
        QVERIFY(nuevo.subsanacion);
        QCOMPARE(nuevo.numSerie, QStringLiteral("A-00001"));
        // The corrected record keeps the invoice number A-00001, and verificaCadena finds no
        // broken link after it.
        QCOMPARE(verificaCadena(db).roto, 0);

        // Only what waits is sent next; the agency's waiting time is handed back.
        emite(4);
        modo("espera");
        r = enviaPendientes(db, a);
        QCOMPARE(r.enviados, 2);
        QCOMPARE(r.espera, 120);
        QCOMPARE(estados(), QStringLiteral("Corregido,Correcto,Correcto,Correcto,Correcto"));
        QCOMPARE(registrosPendientes(db), 0);
        QCOMPARE(enviaPendientes(db, a).enviados, 0);
    }
    // Each way a send fails, or the agency finds fault with a record, gives a message naming the
    // invoices; a failed send leaves every record waiting with the reason, a rejection only the
    // rejected record marked.
    void failuresNameTheInvoices_data()
    {
        // The certificate is a file name inside m_dir, or empty for none. "respuesta" is the peer
        // mode, "texto" the id of the expected message, and "peticiones" the expected number of
        // POSTs: 0 for failures found before connecting, 1 for those found in the reply.
        QTest::addColumn<QString>("certificado");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<int>("texto");
        QTest::addColumn<int>("peticiones");
        QTest::newRow("no certificate set") << ""
                                            << "s3cr3t"
                                            << "acepta" << 7355 << 0;
        QTest::newRow("certificate not readable") << "no-existe.p12"
                                                  << "s3cr3t"
                                                  << "acepta" << 7356 << 0;
        QTest::newRow("wrong password") << "cliente.p12"
                                        << "otra"
                                        << "acepta" << 7357 << 0;
        // A PEM certificate given where PKCS#12 is expected is reported with the same text as a
        // wrong password.
        QTest::newRow("not a PKCS#12 file") << "ca.pem"
                                            << "s3cr3t"
                                            << "acepta" << 7357 << 0;
        QTest::newRow("reply not XML") << "cliente.p12"
                                       << "s3cr3t"
                                       << "basura" << 7360 << 1;
        QTest::newRow("SOAP fault") << "cliente.p12"
                                    << "s3cr3t"
                                    << "falta" << 7361 << 1;
        QTest::newRow("XML not the agency's") << "cliente.p12"
                                              << "s3cr3t"
                                              << "ajena" << 7362 << 1;
        QTest::newRow("a record rejected") << "cliente.p12"
                                           << "s3cr3t"
                                           << "rechazo" << 7365 << 1;
    }
    void failuresNameTheInvoices()
    {
        QFETCH(QString, certificado);
        QFETCH(QString, clave);
        QFETCH(QString, respuesta);
        QFETCH(int, texto);
        QFETCH(int, peticiones);
        QTemporaryDir dir;
        ScriptedSink sink;
        TDatos datos(instalaReglasSubsistemas);
        ConexionConfig cfg;
        cfg.database = makeTestDatabase(dir);
        cfg.textFolder = installDir() + QStringLiteral("/texts");
        datos.abrir(cfg);
        Database &db = datos.db();
        for (int n = 1; n <= 2; ++n)
            db.transaction([&] {
                const int id = db.newId(QStringLiteral("VENTAS"));
                db.exec(QStringLiteral(
                            "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, TOTAL, BASED4, "
                            "IVA4) VALUES (?, 'FV', 'A', ?, ?, CURRENT_DATE, 10, 10, 0)"),
                        {id, n, QStringLiteral("A-%1").arg(n, 5, 10, QLatin1Char('0'))});
                registraEmision(db, id);
            });
        AjustesEnvio a;
        a.direccion = QStringLiteral("https://localhost:%1/").arg(m_puerto);
        // An empty name stays an empty QString instead of becoming m_dir's own path through
        // filePath.
        a.certificado = certificado.isEmpty() ? QString() : m_dir.filePath(certificado);
        a.clave = clave;
        a.ca = ruta("ca.pem");
        a.segundos = 20;
        modo(respuesta.toLatin1().constData());
        // The peer's counter includes earlier tests, so only the rise during this send is
        // compared.
        const int antes = this->peticiones();
        const ResultadoEnvio r = enviaPendientes(db, a);
        QCOMPARE(this->peticiones() - antes, peticiones);
        // Neither the right nor the wrong password may appear in any message.
        QVERIFY(!r.error.contains(QStringLiteral("s3cr3t")) && !r.error.contains(QStringLiteral("otra")));
        const QString motivo = buscaTraduccion(texto).section(QLatin1Char('%'), 0, 0);
        // Rejects an empty prefix and one equal to the bare id, so the "contains" and "startsWith"
        // checks below cannot pass trivially.
        QVERIFY(!motivo.isEmpty() && motivo != QString::number(texto));
        const auto filas =
            db.exec(QStringLiteral("SELECT ESTADO, DESCRIPCION_ERROR, INTENTOS FROM REGISTROS ORDER BY ID"))
                .rows;
        QCOMPARE(filas.size(), 2);
        if (texto == 7365) {
            // Sent: one rejected, named with the agency's code and message; the other accepted.
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            // Exactly one warning is expected: text 7365 filled with the rejected invoice number,
            // code 1100 and the peer's description.
            QCOMPARE(r.avisos,
                     QStringList{buscaTraduccion(7365).arg(QStringLiteral("A-00001"), QStringLiteral("1100"),
                                                           QStringLiteral("Valor o tipo incorrecto"))});
            QCOMPARE(dbText(filas[0].value(0)), QStringLiteral("Incorrecto"));
            QCOMPARE(dbText(filas[1].value(0)), QStringLiteral("Correcto"));
            return;
        }
        // Not sent: the message names both invoices and says why; both records wait with the reason.
        QVERIFY2(r.error.startsWith(buscaTraduccion(7364).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(r.error));
        QVERIFY2(r.error.contains(QStringLiteral("A-00001, A-00002")) && r.error.contains(motivo),
                 qPrintable(r.error));
        QVERIFY(r.avisos.isEmpty());
        // Each record stays Pendiente with a description starting with the reason and one attempt
        // counted.
        for (const auto &f : filas) {
            QCOMPARE(dbText(f.value(0)), QStringLiteral("Pendiente"));
            QVERIFY2(dbText(f.value(1)).startsWith(motivo), qPrintable(dbText(f.value(1))));
            QCOMPARE(f.value(2).toInt(), 1);
        }
        QCOMPARE(registrosPendientes(db), 2);
    }
};

QTEST_GUILESS_MAIN(TstEnvioRegistros)
#include "test_envio_registros.moc"
