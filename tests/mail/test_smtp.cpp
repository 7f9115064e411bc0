// SMTP sending against a real server on 127.0.0.1: what arrives, and each way a server refuses.
#include "data/traduccion.h"
#include "mail/lib01_mail.h"
#include "mail/mime.h"
#include "mail/smtp.h"
#include "peersmtp.h"
#include "testkit.h"

#include <QElapsedTimer>
#include <QTest>

class TestSmtp : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;

    // A server description pointing at the local test server on the given port, with a wait of 5.
    SmtpServidor local(int puerto)
    {
        SmtpServidor s;
        s.host = QStringLiteral("127.0.0.1");
        s.puerto = puerto;
        s.espera = 5;
        return s;
    }
    // A minimal valid message with sender, recipient, subject and text, and no attachments. The
    // recipient can be overridden.
    MensajeCorreo sencillo(const QString &para = QStringLiteral("paciente@example.org"))
    {
        MensajeCorreo m;
        m.remitente = QStringLiteral("clinica@example.com");
        m.destinatario = para;
        m.asunto = QStringLiteral("Cita");
        m.texto = QStringLiteral("Hola");
        return m;
    }
    ResultadoSmtp envia(const SmtpServidor &s, const MensajeCorreo &m)
    {
        QString error;
        // A helper that returns a value cannot use QVERIFY, so a MIME build failure stops the run
        // with the builder's error text.
        const QByteArray mime = construyeMime(m, &error);
        if (mime.isEmpty()) qFatal("%s", qPrintable(error));
        // A new session is opened for each call, so every envia is a separate connection.
        SesionSmtp sesion(s);
        return sesion.envia(m.remitente, {m.destinatario}, mime);
    }

    // Returns the translation up to its first '%'. For a text "abc %1 def" it gives "abc ", so
    // messages with filled-in parts can be checked by their fixed start.
    static QString antes(int id) { return buscaTraduccion(id).section(QLatin1Char('%'), 0, 0); }

private slots:
    void initTestCase()
    {
        QVERIFY(TextTable::instance().load(
            qEnvironmentVariable("QUELMAR_INSTALL", QStringLiteral(QUELMAR_INSTALL_DIR)) +
            QStringLiteral("/texts/textos_es.xml")));
    }
    void direcciones_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("valida");
        QTest::newRow("plain") << "ana.lopez@clinica.es" << true;
        QTest::newRow("plus tag") << "a+b@mail.example.com" << true;
        // A domain with a non-ASCII letter is accepted. A domain without a dot, as in the next
        // rows, is not.
        QTest::newRow("idn domain") << "info@clínica.es" << true;
        QTest::newRow("no at") << "ana.clinica.es" << false;
        QTest::newRow("no domain dot") << "ana@localhost" << false;
        QTest::newRow("blank inside") << "ana lopez@clinica.es" << false;
        QTest::newRow("two ats") << "a@b@clinica.es" << false;
        // A CRLF followed by an SMTP command inside the address must be refused, just like a bare
        // trailing newline.
        QTest::newRow("angle injection") << "a@b.es>\r\nRCPT TO:<x@y.es" << false;
        QTest::newRow("newline") << "a@b.es\n" << false;
        QTest::newRow("double dot") << "a..b@clinica.es" << false;
        QTest::newRow("empty") << "" << false;
    }
    void direcciones()
    {
        QFETCH(QString, dir);
        QFETCH(bool, valida);
        QCOMPARE(direccionValida(dir), valida);
    }

    // Header injection and vanished attachments are refused before any connection.
    void mensajeRechazado()
    {
        auto conAsunto = [&](const QString &a) {
            MensajeCorreo m = sencillo();
            m.asunto = a;
            return compruebaMensaje(m);
        };
        // Both CRLF and a lone LF in the subject are refused with message 6501, as is a lone CR in
        // the recipient's name.
        QCOMPARE(conAsunto(QStringLiteral("Hola\r\nBcc: todos@example.org")), buscaTraduccion(6501));
        QCOMPARE(conAsunto(QStringLiteral("Hola\nX")), buscaTraduccion(6501));
        MensajeCorreo m = sencillo();
        m.nombreDestinatario = QStringLiteral("Ana\rBcc: x@y.es");
        QCOMPARE(compruebaMensaje(m), buscaTraduccion(6501));
        m = sencillo();
        m.adjuntos << m_tmp.filePath(QStringLiteral("no-existe.pdf"));
        // A missing attachment is reported with its path, both by the check and by construyeMime,
        // which returns empty bytes.
        QCOMPARE(compruebaMensaje(m), buscaTraduccion(6502).arg(m.adjuntos.first()));
        QString error;
        QVERIFY(construyeMime(m, &error).isEmpty());
        QCOMPARE(error, buscaTraduccion(6502).arg(m.adjuntos.first()));
        QCOMPARE(compruebaMensaje(sencillo(QStringLiteral("sin-arroba"))),
                 buscaTraduccion(6500).arg(QStringLiteral("sin-arroba")));
    }

    // Read back by another parser: UTF-8 subject and names, body, attachment bytes and names.
    void mensajeLlegaEntero()
    {
        PeerSmtp peer;
        QVERIFY(peer.puerto() > 0);
        QByteArray binario;
        // i*7 mod 256 takes every byte value, since 7 and 256 share no factor. For example, i = 37
        // gives 259 % 256 = 3. The 40000 bytes therefore include NUL and high bytes.
        for (int i = 0; i < 40000; ++i)
            binario += char(i * 7 % 256);
        const QString pdf = m_tmp.filePath(QStringLiteral("F-2014-0001.pdf"));
        // A file name with spaces and non-ASCII characters has to come back unchanged as the
        // attachment name.
        const QString txt = m_tmp.filePath(QStringLiteral("informe año €.txt"));
        for (auto [ruta, datos] : {std::pair{pdf, binario}, std::pair{txt, QByteArray("línea\n")}}) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(datos);
        }
        MensajeCorreo m = sencillo();
        m.nombreRemitente = QStringLiteral("Clínica Núñez");
        m.nombreDestinatario = QStringLiteral("José \"Pepe\" Muñoz");
        // The subject is long and non-ASCII, and ends with three characters outside the BMP. It
        // must arrive exactly as given.
        m.asunto = QStringLiteral("Factura nº 7 — año 2024: señora Ñandú, ¿recibió el documento? ") +
                   QString(3, QChar(0x1F600));
        m.texto = QStringLiteral("Estimada señora:\nAdjunto la factura.\n\n.\nUn saludo");
        m.adjuntos << pdf << txt;
        const ResultadoSmtp r = envia(local(peer.puerto()), m);
        QVERIFY2(r.ok, qPrintable(r.mensaje(local(peer.puerto()))));
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 1);
        const QJsonObject o = rec.first();
        QCOMPARE(o.value(QStringLiteral("subject")).toString(), m.asunto);
        QCOMPARE(o.value(QStringLiteral("from")).toString(),
                 QStringLiteral("Clínica Núñez <clinica@example.com>"));
        QVERIFY(o.value(QStringLiteral("to")).toString().contains(QStringLiteral("Muñoz")));
        QVERIFY(o.value(QStringLiteral("to")).toString().endsWith(QStringLiteral("<paciente@example.org>")));
        QCOMPARE(o.value(QStringLiteral("mail_from")).toString(), m.remitente);
        QCOMPARE(o.value(QStringLiteral("rcpt_tos")).toArray().first().toString(), m.destinatario);
        QCOMPARE(o.value(QStringLiteral("content_type")).toString(), QStringLiteral("multipart/mixed"));
        // The server announces SIZE, so the sender declares it.
        QVERIFY(o.value(QStringLiteral("mail_options"))
                    .toArray()
                    .first()
                    .toString()
                    .startsWith(QStringLiteral("SIZE=")));
        const QJsonArray partes = o.value(QStringLiteral("parts")).toArray();
        // Three parts: the body, then the two attachments in the order they were added.
        QCOMPARE(partes.size(), 3);
        QCOMPARE(partes[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text/plain"));
        QCOMPARE(QString::fromUtf8(PeerSmtp::datos(partes[0].toObject())),
                 QStringLiteral("Estimada señora:\r\nAdjunto la factura.\r\n\r\n.\r\nUn saludo"));
        QCOMPARE(partes[1].toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("F-2014-0001.pdf"));
        QCOMPARE(partes[1].toObject().value(QStringLiteral("type")).toString(),
                 QStringLiteral("application/pdf"));
        QCOMPARE(PeerSmtp::datos(partes[1].toObject()), binario);
        QCOMPARE(partes[2].toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("informe año €.txt"));
        QCOMPARE(PeerSmtp::datos(partes[2].toObject()), QByteArray("línea\n"));
    }

    // A session keeps its connection: the messages of a merge run share one login.
    void sesionVariosMensajesConLogin()
    {
        // The test server accepts only this user and password.
        PeerSmtp peer({QStringLiteral("--auth"), QStringLiteral("clinica:s3cr3t")});
        SmtpServidor s = local(peer.puerto());
        s.usuario = QStringLiteral("clinica");
        s.clave = QStringLiteral("s3cr3t");
        // One session sends all three messages. Each message is built here without an error
        // pointer.
        SesionSmtp sesion(s);
        for (const char *to : {"uno@example.org", "dos@example.org", "tres@example.org"}) {
            MensajeCorreo m = sencillo(QString::fromLatin1(to));
            const ResultadoSmtp r = sesion.envia(m.remitente, {m.destinatario}, construyeMime(m));
            QVERIFY2(r.ok, qPrintable(r.mensaje(s)));
        }
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 3);
        QCOMPARE(rec[2].value(QStringLiteral("rcpt_tos")).toArray().first().toString(),
                 QStringLiteral("tres@example.org"));
    }

    void serverRefuses_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("fase");
        QTest::addColumn<QString>("empieza");
        QTest::addColumn<QString>("contiene");
        // Each row gives the server options, the password to log in with, the phase expected to
        // fail, how the shown text must start, and what it must contain.
        QTest::newRow("recipient") << QStringList{"--refuse-rcpt", "paciente@example.org"} << ""
                                   << int(FaseSmtp::RcptTo) << "SMTP ERROR: MailTo:550"
                                   << "User unknown";
        QTest::newRow("sender") << QStringList{"--refuse-from", "clinica@example.com"} << ""
                                << int(FaseSmtp::MailFrom) << "SMTP ERROR: MailFrom:553"
                                << "Sender address rejected";
        // A wrong password against the server's "clinica:bueno". The expected start is message 617
        // followed by the server code 535.
        QTest::newRow("login") << QStringList{"--auth", "clinica:bueno"} << "malo-Xy7" << int(FaseSmtp::Login)
                               << buscaTraduccion(617) + ": 535"
                               << "credentials invalid";
        QTest::newRow("closed mid-DATA") << QStringList{"--drop-data"} << "" << int(FaseSmtp::Data)
                                         << "SMTP ERROR: MailData:" << buscaTraduccion(6504);
        QTest::newRow("silent server")
            << QStringList{"--silent"} << "" << int(FaseSmtp::Espera) << antes(6507) << "";
    }
    // The user learns which step failed and the server's own words; nothing arrived; the password
    // appears nowhere.
    void serverRefuses()
    {
        QFETCH(QStringList, opciones);
        QFETCH(QString, clave);
        QFETCH(int, fase);
        QFETCH(QString, empieza);
        QFETCH(QString, contiene);
        PeerSmtp peer(opciones);
        QVERIFY(peer.puerto() > 0);
        SmtpServidor s = local(peer.puerto());
        // Only the silent server needs the wait to run out; a refused login is answered slowly.
        s.espera = opciones.contains(QStringLiteral("--silent")) ? 1 : 10;
        if (!clave.isEmpty()) {
            s.usuario = QStringLiteral("clinica");
            s.clave = clave;
        }
        QElapsedTimer t;
        t.start();
        const ResultadoSmtp r = envia(s, sencillo());
        QVERIFY(!r.ok);
        QCOMPARE(int(r.fase), fase);
        const QString texto = r.mensaje(s);
        QVERIFY2(texto.startsWith(empieza), qPrintable(texto));
        QVERIFY2(texto.contains(contiene), qPrintable(texto));
        // The wrong password must appear in neither the shown text nor the stored detail.
        if (!clave.isEmpty()) QVERIFY(!texto.contains(clave) && !r.detalle.contains(clave));
        QVERIFY(peer.recibidos().isEmpty());
        QVERIFY(t.elapsed() < 15000);
    }

    // STARTTLS and SMTPS: an unknown certificate stops the send; a trusted one lets it through.
    void tls()
    {
        QString cert, key;
        // Creates a certificate and key under the temporary directory for the TLS servers.
        QVERIFY(creaCertificado(m_tmp.path(), &cert, &key));
        {
            PeerSmtp peer({QStringLiteral("--starttls"), cert, key});
            SmtpServidor s = local(peer.puerto());
            s.host = QStringLiteral("localhost");
            const ResultadoSmtp r = envia(s, sencillo());
            // With no trusted certificates set, the send stops at the certificate phase and
            // nothing is delivered. Trusting the same certificate through certificadosCa then lets
            // the retry through.
            QCOMPARE(int(r.fase), int(FaseSmtp::Certificado));
            QVERIFY(r.mensaje(s).startsWith(antes(6505)));
            QVERIFY(peer.recibidos().isEmpty());
            s.certificadosCa = cert;
            const ResultadoSmtp r2 = envia(s, sencillo());
            QVERIFY2(r2.ok, qPrintable(r2.mensaje(s)));
            QCOMPARE(peer.recibidos().size(), 1);
        }
        {
            PeerSmtp peer({QStringLiteral("--smtps"), cert, key});
            // The own route with port 465 yields SMTPS. The port is then pointed at the test
            // server.
            SmtpServidor s =
                servidorDeRuta(kRutaSmtpPropio, QStringLiteral("localhost"), QStringLiteral("465"));
            QCOMPARE(s.seguridad, SmtpSeguridad::Smtps);
            s.puerto = peer.puerto();
            s.espera = 5;
            QCOMPARE(int(envia(s, sencillo()).fase), int(FaseSmtp::Certificado));
            s.certificadosCa = cert;
            const ResultadoSmtp r = envia(s, sencillo());
            QVERIFY2(r.ok, qPrintable(r.mensaje(s)));
            QCOMPARE(peer.recibidos().size(), 1);
        }
    }

    // A server that offers no encryption, where it is required, never sees the password or
    // the message.
    void cifradoExigido()
    {
        PeerSmtp peer({QStringLiteral("--auth"), QStringLiteral("clinica:s3cr3t")});
        SmtpServidor s = local(peer.puerto());
        s.usuario = QStringLiteral("clinica");
        s.clave = QStringLiteral("s3cr3t");
        // Encryption is required, but this server offers only login, so the send stops at the TLS
        // phase. The password and message are never sent.
        s.cifrado = 1;
        const ResultadoSmtp r = envia(s, sencillo());
        QCOMPARE(int(r.fase), int(FaseSmtp::Tls));
        QVERIFY(r.mensaje(s).startsWith(antes(6506)));
        QVERIFY(peer.recibidos().isEmpty());
    }

    // Settings: the presets are fixed; the own server takes what was typed; only this
    // machine may be spoken to without encryption.
    void ajustes()
    {
        // Preset routes ignore the typed host and port: "x" and "1" still give port 587.
        QCOMPARE(servidorDeRuta(kRutaSmtp587, QStringLiteral("x"), QStringLiteral("1")).puerto, 587);
        QCOMPARE(servidorDeRuta(kRutaSmtp25, QString(), QString()).puerto, 25);
        const SmtpServidor propio =
            servidorDeRuta(kRutaSmtpPropio, QStringLiteral(" mail.clinica.es "), QStringLiteral("2525"));
        QCOMPARE(propio.host, QStringLiteral("mail.clinica.es"));
        QCOMPARE(propio.puerto, 2525);
        QCOMPARE(propio.seguridad, SmtpSeguridad::StartTls);
        QVERIFY(propio.cifradoObligatorio());
        // Each loopback form, as name, IPv4 or IPv6, may be used without encryption.
        for (const char *h : {"127.0.0.1", "localhost", "::1"}) {
            SmtpServidor s;
            s.host = QString::fromLatin1(h);
            QVERIFY(!s.cifradoObligatorio());
        }
    }

    // The waiting thread stays live and can stop a send that hangs.
    void cancelar()
    {
        PeerSmtp peer({QStringLiteral("--silent")});
        SmtpServidor s = local(peer.puerto());
        // The long wait means only the cancel callback can end the send quickly.
        s.espera = 30;
        int vueltas = 0;
        QElapsedTimer t;
        t.start();
        const ResultadoSmtp r =
            enviaSmtpEsperando(s, QStringLiteral("a@example.com"), QStringLiteral("b@example.com"),
                               construyeMime(sencillo()), [&](qint64, qint64) { return ++vueltas < 3; });
        QCOMPARE(int(r.fase), int(FaseSmtp::Cancelado));
        QVERIFY(vueltas >= 3);
        QVERIFY(t.elapsed() < 10000);
    }

    // SendMail shows the failure and says false; on success it says true.
    void sendMail()
    {
        // A local ScriptedSink captures what SendMail shows.
        ScriptedSink sink;
        PeerSmtp peer({QStringLiteral("--refuse-rcpt"), QStringLiteral("nadie@example.org")});
        const SmtpServidor s = local(peer.puerto());
        // A refused recipient gives false and exactly one shown message starting with the server's
        // refusal.
        QVERIFY(!SendMail(s, sencillo(QStringLiteral("nadie@example.org"))));
        QCOMPARE(sink.shown.size(), size_t(1));
        QVERIFY(sink.last().startsWith(QStringLiteral("SMTP ERROR: MailTo:550")));
        sink.clear();
        MensajeCorreo inyectado = sencillo();
        // A subject with a header injected is refused with message 6501.
        inyectado.asunto = QStringLiteral("x\r\nBcc: todos@example.org");
        QVERIFY(!SendMail(s, inyectado));
        QCOMPARE(sink.last(), buscaTraduccion(6501));
        sink.clear();
        // A valid message gives true, shows nothing, and the server receives exactly one message.
        QVERIFY(SendMail(s, sencillo()));
        QVERIFY(sink.shown.empty());
        QCOMPARE(peer.recibidos().size(), 1);
    }
};

QTEST_MAIN(TestSmtp)
#include "test_smtp.moc"
