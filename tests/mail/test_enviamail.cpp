// enviaMail end to end: the route the settings choose (the desktop's mail program through a
// recording xdg-email, or our own sending to a real SMTP server), the compose window, and an
// invoice mailed as PDF from the store.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/lib01_mail.h"
#include "mail/tfmail.h"
#include "mail/ui/ventanas_correo.h"
#include "peersmtp.h"
#include "reports/informes.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"
#include "sales/tffacturaventa.h"
#include "testkit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

class TestEnviaMail : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    QTemporaryDir m_bin;
    QByteArray m_path;

    QString registro() const { return m_bin.filePath(QStringLiteral("args")); }
    // What the fake xdg-email was called with, one entry per argument; empty when not called.
    QStringList llamada()
    {
        // The fake program writes its arguments to a temporary file and then renames it, so the
        // record appears complete; waiting for it to exist is enough. With no call this waits
        // about two seconds before giving up.
        QFile f(registro());
        // The program is started detached: give it a moment to write.
        for (int i = 0; i < 100 && !f.exists(); ++i)
            QTest::qWait(20);
        // A short extra pause after the file appears, so a late second call could still replace it
        // before it is read.
        QTest::qWait(50);
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Each argument ends in a NUL, so the split leaves one empty entry at the end. For
        // example, "a\0b\0" gives ["a", "b", ""], and removeLast leaves ["a", "b"].
        QStringList out = QString::fromUtf8(f.readAll()).split(QChar(0));
        out.removeLast();
        return out;
    }
    void ajustes(const QString &outlook, int puerto = 0)
    {
        // The OUTLOOK value is spliced in as SQL text, so a row can pass the literal NULL as well
        // as a number. The port goes in as a bound value.
        fx.datos->db().exec(QStringLiteral("UPDATE EMPRESA SET OUTLOOK = ") + outlook +
                                QStringLiteral(", SMTP = '127.0.0.1', SMTP_PUERTO = ?, SMTP_USER = "
                                               "'clinica@example.com', SMTP_PASS = 'pw-no-mostrar'"),
                            {QString::number(puerto)});
        // The company dataset is refreshed so that code reading ZEmp sees the settings just
        // written.
        fx.datos->ZEmp->refresh();
    }
    QString archivo(const QString &nombre, const QByteArray &datos)
    {
        // Writes the given bytes to a file in the fixture's directory and returns its full path,
        // so tests can make attachments that exist.
        const QString ruta = fx.dir.filePath(nombre);
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(datos);
        return ruta;
    }

private slots:
    void initTestCase()
    {
        // The text table is loaded first so that buscaTraduccion gives the Spanish texts that the
        // expected messages are built from.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        // A desktop mail program that only writes down its arguments.
        QFile s(m_bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"" +
            registro().toUtf8() + "\"\n");
        s.close();
        // Only the owner may execute the script. Without the execute bit the PATH lookup would
        // skip it.
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        // The temporary directory goes in front of the existing PATH, so the fake xdg-email is
        // found before any real one. cleanupTestCase puts back the saved value.
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void init()
    {
        fx.abre();
        // Opening the data module reloads the text table from the settings; the test's own.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        // Removes any record left by an earlier test, so an empty llamada() means this test made
        // no call.
        QFile::remove(registro());
    }
    void cleanup()
    {
        // Passes an empty compose hook, so a hook that captured this test's locals is not kept
        // into the next test.
        setVentanaCorreo({});
        fx.cierra();
    }

    void rutaEscritorio_data()
    {
        QTest::addColumn<QString>("outlook");
        QTest::addColumn<bool>("conAdjunto");
        // "NULL", "0", "1" and "2" are all expected to take the desktop route. The second column
        // says whether the attachment file exists on disk.
        QTest::newRow("empty setting") << "NULL" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("2, attachment gone") << "2" << false;
    }
    // The desktop program gets the recipient with its name and the attachment when it exists.
    void rutaEscritorio()
    {
        QFETCH(QString, outlook);
        QFETCH(bool, conAdjunto);
        ajustes(outlook);
        const QString pdf = fx.dir.filePath(QStringLiteral("F-2014-0001.pdf"));
        // Removed first so that rows without an attachment really have no file. The expected
        // argument list then has no --attach.
        QFile::remove(pdf);
        if (conAdjunto) archivo(QStringLiteral("F-2014-0001.pdf"), "%PDF-1.4");
        bool ventana = false;
        // The hook records whether a compose window was asked for. The desktop route must not ask
        // for one.
        setVentanaCorreo([&](MensajeCorreo &) { return ventana = true; });
        enviaMail(QStringLiteral("ana@example.org"), QStringLiteral("-Ana \"Núñez\", <x>"), pdf);
        QStringList esperado{QStringLiteral("--utf8")};
        if (conAdjunto) esperado << QStringLiteral("--attach") << pdf;
        esperado << QStringLiteral("Ana Núñez x <ana@example.org>");
        QCOMPARE(llamada(), esperado);
        QVERIFY(!ventana);
        QVERIFY(fx.sink->shown.empty());
    }

    // An empty address does nothing on either route; a malformed one says so and goes nowhere.
    void direccionVaciaOMala()
    {
        // "1" is a desktop setting and "5" is own sending. Port 25 is given but nothing is
        // listening, because neither address may lead to a connection.
        for (const char *outlook : {"1", "5"}) {
            ajustes(QLatin1String(outlook), 25);
            int ventanas = 0;
            setVentanaCorreo([&](MensajeCorreo &) { return ++ventanas, false; });
            // An address of only blanks counts as empty and must show nothing.
            enviaMail(QStringLiteral("  "), QStringLiteral("Ana"), QString());
            QVERIFY(fx.sink->shown.empty());
            enviaMail(QStringLiteral("ana.example.org"), QStringLiteral("Ana"), QString());
            // Message 6500 is shown with the malformed address filled in.
            QCOMPARE(fx.sink->last(), buscaTraduccion(6500).arg(QStringLiteral("ana.example.org")));
            QCOMPARE(ventanas, 0);
            QVERIFY(llamada().isEmpty());
            // The sink is emptied so the second setting starts counting from zero.
            fx.sink->clear();
        }
    }

    // Own sending: a refusal is shown and the compose window comes back with the text as typed;
    // cancelling then sends nothing; the password never shows.
    void rutaPropiaReintentaSinPerderTexto()
    {
        // The test server refuses this one recipient, so the own route fails at RCPT.
        PeerSmtp peer({QStringLiteral("--refuse-rcpt"), QStringLiteral("ana@example.org")});
        ajustes(QStringLiteral("5"), peer.puerto());
        QList<MensajeCorreo> vistas;
        // On the first call the hook fills in subject and text and confirms. On the second call it
        // cancels. The copies in vistas show what each window was given.
        setVentanaCorreo([&](MensajeCorreo &m) {
            vistas << m;
            if (vistas.size() > 1) return false;
            m.asunto = QStringLiteral("Su cita del martes");
            m.texto = QStringLiteral("Le esperamos a las 10.");
            return true;
        });
        enviaMail(QStringLiteral("ana@example.org"), QStringLiteral("Ana Núñez"), QString());
        QCOMPARE(vistas.size(), 2);
        QCOMPARE(vistas[0].remitente, QStringLiteral("clinica@example.com"));
        QCOMPARE(vistas[1].asunto, QStringLiteral("Su cita del martes"));
        QCOMPARE(vistas[1].texto, QStringLiteral("Le esperamos a las 10."));
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        // Only one failure message is shown for the refusal. The cancel after it adds none.
        QVERIFY(fx.sink->last().startsWith(QStringLiteral("SMTP ERROR: MailTo:550")));
        QVERIFY(!fx.sink->last().contains(QStringLiteral("pw-no-mostrar")));
        QVERIFY(peer.recibidos().isEmpty());
        QVERIFY(llamada().isEmpty());
    }

    // The real compose window, registered as the program does: typed into and confirmed, the
    // message arrives; the recipient shows as name [address] and cannot be changed.
    void ventanaCompone()
    {
        PeerSmtp peer;
        ajustes(QStringLiteral("3"), 0);
        // The preset is fixed; point the own server at the test server instead.
        ajustes(QStringLiteral("5"), peer.puerto());
        // Installs the real TFMail window as the compose step instead of a test hook.
        registraVentanasCorreo();
        const QString adj = archivo(QStringLiteral("informe.pdf"), QByteArray(3000, 'x'));
        QString para;
        bool soloLectura = false;
        // enviaMail blocks in the modal window. The zero-delay timer fires inside that window's
        // event loop, which lets it find the window through activeModalWidget.
        QTimer::singleShot(0, this, [&] {
            auto *w = qobject_cast<TFMail *>(QApplication::activeModalWidget());
            QVERIFY(w);
            para = w->Para->text();
            // The recipient field must be disabled and the attachment field read-only, so neither
            // can be edited from the window.
            soloLectura = !w->Para->isEnabled() && w->FileName->isReadOnly();
            QCOMPARE(w->FileName->text(), adj);
            w->Subject->setText(QStringLiteral("Informe médico"));
            w->Msg->setPlainText(QStringLiteral("Adjunto su informe.\nSaludos"));
            w->btOk->click();
        });
        enviaMail(QStringLiteral("ana@example.org"), QStringLiteral("Ana Núñez"), adj);
        QCOMPARE(para, QStringLiteral("Ana Núñez [ana@example.org]"));
        QVERIFY(soloLectura);
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 1);
        QCOMPARE(rec[0].value(QStringLiteral("subject")).toString(), QStringLiteral("Informe médico"));
        // Two parts: the text body, then the single attachment under its file name.
        const QJsonArray partes = rec[0].value(QStringLiteral("parts")).toArray();
        QCOMPARE(partes.size(), 2);
        QCOMPARE(partes[1].toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("informe.pdf"));
        // Cancel sends nothing.
        QTimer::singleShot(0, this, [] {
            if (auto *w = qobject_cast<TFMail *>(QApplication::activeModalWidget())) w->btNo->click();
        });
        enviaMail(QStringLiteral("ana@example.org"), QStringLiteral("Ana Núñez"), QString());
        QCOMPARE(peer.recibidos().size(), 1);
        QVERIFY(fx.sink->shown.empty());
    }

    // An invoice leaves as the PDF of the store, attached under its file name; mailing it again
    // reuses the store row.
    void facturaEnPdf()
    {
        PeerSmtp peer;
        ajustes(QStringLiteral("5"), peer.puerto());
        // The report definitions are copied into the fixture's Data/Reports, where the PDF for the
        // invoice is built from.
        QDir().mkpath(fx.dir.filePath(QStringLiteral("Data/Reports")));
        const QDir origen(QStringLiteral(QUELMAR_INSTALL_DIR "/reports"));
        for (const QString &f : origen.entryList({QStringLiteral("*.xml")}))
            QFile::copy(origen.filePath(f), fx.dir.filePath(QStringLiteral("Data/Reports/") + f));
        TInformes informes(fx.datos.get(), fx.dir.path());
        // Customer 901 has an address and customer 902 has none, for the warning case at the end.
        fx.datos->db().exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, IVA, RECARGO, EMAIL) "
                           "VALUES (901, 'Ana Núñez', 0, 1, 1, 0, 'ana@example.org')"));
        fx.datos->db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, IVA, RECARGO) "
                                           "VALUES (902, 'Sin correo', 0, 1, 1, 0)"));
        // Builds and stores a one-line invoice of 45 × 1 for the given customer and returns its
        // ID. It calls qFatal because a lambda that returns an int cannot use QVERIFY.
        auto factura = [&](int cliente) {
            nuevaFac();
            Dataset *cab = fx.datos->ZCab;
            cab->field(QStringLiteral("ORIGEN")).setValue(cliente);
            cab->field(QStringLiteral("NOMBRE"))
                .setValue(cliente == 901 ? QStringLiteral("Ana Núñez") : QStringLiteral("Sin correo"));
            Dataset *l = fx.datos->ZLin;
            l->append();
            l->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Sesión"));
            l->field(QStringLiteral("PVP")).setText(QStringLiteral("45"));
            l->field(QStringLiteral("UNIDADES")).setText(QStringLiteral("1"));
            calculo();
            if (!grabaDatosCache({cab, l})) qFatal("invoice not stored");
            return cab->field(QStringLiteral("ID")).asInteger();
        };
        const int id = factura(901);
        // The hook only sets a subject and confirms. Recipient and attachment come from the
        // invoice.
        setVentanaCorreo([](MensajeCorreo &m) {
            m.asunto = QStringLiteral("Factura");
            return true;
        });
        enviaDocumentoVenta(id, QStringLiteral("FV"));
        // If anything was shown, the failure message lists every shown text joined by '|'.
        QVERIFY2(fx.sink->shown.empty(), qPrintable(fx.sink->texts().join(QLatin1Char('|'))));
        // VENTAS.PDF holds the id of the stored document made for this invoice.
        const int doc =
            fx.datos->db().scalar(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {id}).toInt();
        QVERIFY(doc > 0);
        QFile enDisco(archivoDocumento(doc));
        QVERIFY(enDisco.open(QIODevice::ReadOnly));
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 1);
        QCOMPARE(rec[0].value(QStringLiteral("to")).toString(),
                 QStringLiteral("Ana Núñez <ana@example.org>"));
        const QJsonObject adj = rec[0].value(QStringLiteral("parts")).toArray()[1].toObject();
        // The attachment is named after the document id. For example, document 12 is sent as
        // "12.PDF".
        QCOMPARE(adj.value(QStringLiteral("filename")).toString(),
                 QString::number(doc) + QStringLiteral(".PDF"));
        const QByteArray bytes = PeerSmtp::datos(adj);
        QVERIFY(bytes.startsWith("%PDF"));
        // The mailed bytes must equal the file kept on disk for that document.
        QCOMPARE(bytes, enDisco.readAll());

        // The DOCUMENTOS count is taken before the second send. An equal count afterwards shows
        // the stored row was reused.
        const int filas = fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt();
        enviaDocumentoVenta(id, QStringLiteral("FV"));
        QCOMPARE(peer.recibidos().size(), 2);
        QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), filas);

        // A customer without address: a warning, no PDF made, nothing sent.
        const int otra = factura(902);
        enviaDocumentoVenta(otra, QStringLiteral("FV"));
        // The warning for a customer without an address is message 6513. Neither the document
        // count nor the received count changes.
        QCOMPARE(fx.sink->last(), buscaTraduccion(6513));
        QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), filas);
        QCOMPARE(peer.recibidos().size(), 2);
        refrescoFactura = nullptr;
    }

    // The compose window in both languages, for a look.
    void capturas()
    {
        // Each language reloads its text table before building the window, so labels are taken in
        // that language.
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFMail w;
            MensajeCorreo m;
            m.destinatario = QStringLiteral("ana@example.org");
            m.nombreDestinatario = QStringLiteral("Ana Núñez");
            m.adjuntos << QStringLiteral("/home/clinica/Data/Doc/2026/1234.PDF");
            w.carga(m);
            w.show();
            // Processes pending events so the window is laid out before grab() renders it to a PNG
            // in the working directory.
            QCoreApplication::processEvents();
            w.grab().save(
                QDir::current().filePath(QStringLiteral("tfmail_%1.png").arg(QLatin1String(idioma))));
        }
        // Spanish is loaded back for any test that runs after this one.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
    }
};

QTEST_MAIN(TestEnviaMail)
#include "test_enviamail.moc"
