// The local mail store read as the desktop-mail window reads it (Maildir with Maildir++
// subfolders, mbox with Thunderbird subfolders, broken mbox), messages with encoded headers
// and attachments, and vCard contacts imported into the other contacts.
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/buzon.h"
#include "mail/vcard.h"
#include "testkit.h"

#include <QDir>
#include <QtTest>

namespace {

// Creates the parent folders first, so a deep path such as a Maildir subfolder's cur/ file needs
// no separate mkpath. A failed open fails the running test through QVERIFY, but that only returns
// from this helper, so the caller goes on.
void escribe(const QString &ruta, const QByteArray &datos)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// Builds one message that needs every header and body decoder at once: an RFC 2047 encoded From, a
// quoted-printable Latin-1 body, and a base64 attachment named with the RFC 2231 filename*= form.
// The subject is pasted in as given, so callers pass it already encoded.
QByteArray mensajeConAdjunto(const QByteArray &asunto, const QByteArray &nombreAdjunto,
                             const QByteArray &adjunto)
{
    // The Content-Type's name="x.pdf" is expected to lose to the filename* parameter. The soft
    // break "=\r\n" joins "2026." to " Saludos." into one line. The Date's +0100 makes 10:15 local
    // equal to 09:15 UTC.
    return "From: =?UTF-8?Q?Jos=C3=A9_Mu=C3=B1oz?= <jose@example.org>\r\n"
           "To: recepcion@clinica.es\r\n"
           "Subject: " +
           asunto +
           "\r\n"
           "Date: Tue, 3 Mar 2026 10:15:00 +0100 (CET)\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XyZ\"\r\n"
           "\r\n"
           "preamble\r\n"
           "--XyZ\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "Adjunto el informe de la resonancia, a=F1o 2026.=\r\n"
           " Saludos.\r\n"
           "--XyZ\r\n"
           "Content-Type: application/pdf; name=\"x.pdf\"\r\n"
           "Content-Disposition: attachment; filename*=UTF-8''" +
           nombreAdjunto +
           "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           adjunto.toBase64() +
           "\r\n"
           "--XyZ--\r\n";
}

// Walks the tree depth first and keeps the order each hijas list holds. A parent comes before its
// children, and the root's own name is left out. Example: Pacientes with the child Garcia yields
// "Pacientes", then "Pacientes/Garcia".
QStringList nombres(const CarpetaCorreo &c, const QString &prefijo = QString())
{
    QStringList out;
    for (const CarpetaCorreo &h : c.hijas) {
        out << prefijo + h.nombre;
        out += nombres(h, prefijo + h.nombre + QLatin1Char('/'));
    }
    return out;
}

} // namespace

// Every slot shares the one temporary dir, which is deleted with the test object, so each test
// works under a name of its own inside it.
class TestCorreo : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The expected error texts come from buscaTraduccion, so the same Spanish table must be
        // loaded before any test compares them.
        QVERIFY(TextTable::instance().load(installDir() + QStringLiteral("/texts/textos_es.xml")));
    }

    void maildirConSubcarpetas()
    {
        const QString raiz = dir.filePath(QStringLiteral("Maildir"));
        const QByteArray m1 = mensajeConAdjunto(
            "=?UTF-8?B?UmVzb25hbmNpYSDDsWFuZMO6?=", "informe%20RM%20%C3%B1.pdf", "%PDF-1.4 informe");
        // ":2,S" is the Maildir info suffix of a seen message in cur/. Its name sorts after the
        // one in new/, and the test expects it second.
        escribe(raiz + "/cur/1700000002.M1P1.host:2,S", m1);
        escribe(raiz + "/new/1700000001.M1P1.host", "From: a@b\nSubject: primero\n\ncuerpo\n");
        // Maildir++ subfolders are dot-prefixed directories at the root, with dots marking depth.
        // ".Pacientes.Garcia" must appear as Pacientes/Garcia, with a Pacientes level even though
        // no ".Pacientes" directory exists.
        for (const char *sub : {".Enviados", ".Pacientes.Garcia", ".Calendario", ".Contactos personales"}) {
            QDir().mkpath(raiz + '/' + sub + "/cur");
            QDir().mkpath(raiz + '/' + sub + "/new");
            QDir().mkpath(raiz + '/' + sub + "/tmp");
        }
        QDir().mkpath(raiz + "/tmp");
        // Made without a leading dot and without tmp/, yet expected in the list, because its name
        // only begins with a calendar name.
        QDir().mkpath(raiz + "/Calendario2/cur");
        QDir().mkpath(raiz + "/Calendario2/new");
        const CarpetaCorreo arbol = leeArbolCorreo(raiz);
        QCOMPARE(arbol.tipo, CarpetaCorreo::Maildir);
        // Calendars and contacts are not mail folders; a name that only starts with one is.
        QCOMPARE(nombres(arbol), (QStringList{"Calendario2", "Enviados", "Pacientes", "Pacientes/Garcia"}));

        BuzonCorreo b;
        QString error;
        QVERIFY(b.abre(arbol, &error));
        QCOMPARE(b.cuenta(), 2);
        // In order of delivery, whether still in new/ or already in cur/.
        QCOMPARE(b.cabecera(0).asunto, QStringLiteral("primero"));
        QCOMPARE(b.cabecera(1).asunto, QStringLiteral("Resonancia ñandú"));
        QCOMPARE(b.cabecera(1).de, QStringLiteral("José Muñoz <jose@example.org>"));
        // Comparing against a UTC QDateTime keeps the check independent of the machine's time
        // zone.
        QCOMPARE(b.cabecera(1).fecha, QDateTime(QDate(2026, 3, 3), QTime(9, 15), Qt::UTC));

        // mensaje returns the raw stored bytes, and parseaMensaje decodes them into body text and
        // attachments.
        const MensajeCorreo m = parseaMensaje(b.mensaje(1));
        QCOMPARE(m.cuerpo.trimmed(),
                 QStringLiteral("Adjunto el informe de la resonancia, año 2026. Saludos."));
        QCOMPARE(m.adjuntos.size(), 1);
        // The filename* value is percent-decoded as UTF-8: %20 becomes a space and %C3%B1 becomes
        // ñ.
        QCOMPARE(m.adjuntos[0].nombre, QStringLiteral("informe RM ñ.pdf"));
        QCOMPARE(m.adjuntos[0].datos, QByteArray("%PDF-1.4 informe"));

        // Another mail program moved the new message to cur/ after the folder was listed.
        QVERIFY(QFile::rename(raiz + "/new/1700000001.M1P1.host", raiz + "/cur/1700000001.M1P1.host:2,S"));
        // The folder was listed before the move, and the message is still expected to be read
        // after it left new/ and gained the ":2,S" suffix.
        QVERIFY(b.mensaje(0).contains("primero"));
        QFile::remove(raiz + "/cur/1700000001.M1P1.host:2,S");
        // With the file gone, mensaje gives empty bytes and an error that begins with text 6625.
        // startsWith leaves room for more detail after it.
        QVERIFY(b.mensaje(0, &error).isEmpty());
        QVERIFY(error.startsWith(buscaTraduccion(6625)));
    }

    void mboxYSubcarpetasDeThunderbird()
    {
        const QString raiz = dir.filePath(QStringLiteral("Local Folders"));
        // Two messages split by "From " separator lines. The ">From" line inside the first body
        // must stay body text, not start a third message.
        escribe(raiz + "/Inbox", "From jose@example.org Tue Mar  3 10:15:00 2026\n"
                                 "From: jose@example.org\nSubject: uno\n\nhola\n>From here it is quoted\n\n"
                                 "From ana@example.org Tue Mar  3 11:00:00 2026\n"
                                 "From: ana@example.org\nSubject: dos\n\nadios\n");
        // Thunderbird's .msf index and an unrelated text file sit beside the mbox. Neither may be
        // listed, while the .sbd directory supplies Inbox's subfolders.
        escribe(raiz + "/Inbox.msf", "// index, not mail");
        escribe(raiz + "/Inbox.sbd/Facturas", "From x Tue Mar  3 12:00:00 2026\nSubject: tres\n\nz\n");
        escribe(raiz + "/notas.txt", "not a mailbox");
        const CarpetaCorreo arbol = leeArbolCorreo(raiz);
        QCOMPARE(nombres(arbol), (QStringList{"Inbox", "Inbox/Facturas"}));
        BuzonCorreo b;
        QString error;
        QVERIFY(b.abre(arbol.hijas[0], &error));
        QCOMPARE(b.cuenta(), 2);
        QCOMPARE(b.cabecera(1).asunto, QStringLiteral("dos"));
        const QByteArray uno = b.mensaje(0);
        // The separator line itself is stripped: the message starts at its first header, and it
        // stops before the next separator.
        QVERIFY(uno.startsWith("From: jose@example.org"));
        QVERIFY(uno.contains("\nFrom here it is quoted"));
        QVERIFY(!uno.contains("adios"));
    }

    void buzonesRotos_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<bool>("abre");
        QTest::addColumn<int>("mensajes");
        // A PNG signature instead of a "From " line: opening fails.
        QTest::newRow("not an mbox") << QByteArray("\x89PNG\r\n garbage") << false << 0;
        // An empty file opens and holds no messages.
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("cut in the headers")
            << QByteArray("From x Mon Jan  1 00:00:00 2024\nSubject: cor") << true << 1;
        // 5000 NUL bytes after the first separator, then a bare "From y" line with no date, which
        // still counts as a second message.
        QTest::newRow("binary after separator")
            << (QByteArray("From x Mon Jan  1 00:00:00 2024\n") + QByteArray(5000, '\0') + "\nFrom y\n\n")
            << true << 2;
        // An inner multipart whose boundary "c" never closes and an outer "b" that never ends.
        // Still one message.
        QTest::newRow("multipart never closed")
            << QByteArray("From x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: "
                          "text/plain\n\ntexto\n--b\n"
                          "Content-Type: multipart/mixed; boundary=c\n\n--c\n")
            << true << 1;
    }
    void buzonesRotos()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(bool, abre);
        QFETCH(int, mensajes);
        const QString ruta = dir.filePath(QStringLiteral("roto"));
        QFile::remove(ruta);
        escribe(ruta, contenido);
        CarpetaCorreo c;
        c.tipo = CarpetaCorreo::Mbox;
        c.ruta = ruta;
        BuzonCorreo b;
        QString error;
        QCOMPARE(b.abre(c, &error), abre);
        // On failure the error is text 6624 with the path appended directly, with nothing between.
        if (!abre) QCOMPARE(error, buscaTraduccion(6624) + ruta);
        if (!abre) return;
        QCOMPARE(b.cuenta(), mensajes);
        for (int i = 0; i < b.cuenta(); ++i) {
            // The results are discarded. The loop only proves that headers and bodies of broken
            // mailboxes are read without a crash or hang.
            b.cabecera(i);
            parseaMensaje(b.mensaje(i)); // reads what there is, never fails
        }
    }

    // The expected names keep only the last path segment, whatever the separator, and drop leading
    // dots. Each CR and LF becomes a space, which is why "a\r\nb.txt" gives two spaces. When
    // nothing is left, the name is "adjunto".
    void nombresDeAdjuntos_data()
    {
        QTest::addColumn<QString>("dado");
        QTest::addColumn<QString>("seguro");
        QTest::newRow("plain") << "informe.pdf"
                               << "informe.pdf";
        QTest::newRow("climbing") << "../../.bashrc"
                                  << "bashrc";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("windows") << "C:\\Users\\x\\foto.jpg"
                                 << "foto.jpg";
        QTest::newRow("control chars") << QString("a\r\nb.txt") << "a  b.txt";
        QTest::newRow("nothing left") << "../"
                                      << "adjunto";
    }
    void nombresDeAdjuntos()
    {
        QFETCH(QString, dado);
        QFETCH(QString, seguro);
        QCOMPARE(nombreSeguroAdjunto(dado), seguro);
    }

    void vcardsLeidos()
    {
        // A 5 MiB base64 PHOTO line, to check that one huge property does not stop the cards after
        // it from being read.
        const QByteArray foto = "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(5 * 1024 * 1024, 'A') + "\r\n";
        // The cards cover an escaped comma in ORG and a HOME address preferred over WORK, with
        // street then extended part. Also a folded NOTE line, a version 4 tel: URI, a 2.1
        // quoted-printable N, and a card cut off by the next BEGIN. The last card never reaches
        // END.
        const QByteArray datos =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:1\r\nFN:Ana Pérez\r\nN:Pérez;Ana;;;\r\n"
            "ORG:Ortopedia Lozano\\, S.L.;Ventas\r\nTITLE:Directora\r\n"
            "ADR;TYPE=WORK:;;Calle Trabajo 1;Madrid;;28001;España\r\n"
            "ADR;TYPE=HOME:;Piso 2;Calle Mayor 3;Sevilla;;41001;España\r\n"
            "TEL;TYPE=WORK,VOICE:911111111\r\nTEL;TYPE=HOME,VOICE:954222222\r\nTEL;TYPE=HOME,FAX:"
            "954333333\r\n"
            "EMAIL;TYPE=INTERNET:ana@lozano.es\r\nNOTE:Línea larga que se\r\n  pliega en dos\r\n" +
            foto +
            "END:VCARD\r\n"
            "this line is broken\r\n"
            "BEGIN:VCARD\nVERSION:4.0\nFN:Luis Gómez\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+34-600-000-000\n"
            "EMAIL;PREF=1:luis@x.es\nEMAIL:otro@x.es\nbroken line without colon\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ib=C3=A1=C3=B1ez;Marta\n"
            "TEL;HOME:91 555 55 55\n"
            "BEGIN:VCARD\nVERSION:3.0\nFN:Sin fin\n";
        QStringList avisos;
        const QList<ContactoVCard> c = leeVCards(datos, &avisos);
        QCOMPARE(c.size(), 4);
        // ORG keeps only its first component, with the backslash escape removed, so ";Ventas" is
        // dropped.
        QCOMPARE(c[0].uid, QStringLiteral("urn:uuid:1"));
        QCOMPARE(c[0].organizacion, QStringLiteral("Ortopedia Lozano, S.L."));
        QCOMPARE(c[0].cargo, QStringLiteral("Directora"));
        QCOMPARE(c[0].calle, QStringLiteral("Calle Mayor 3, Piso 2"));
        QCOMPARE(c[0].poblacion, QStringLiteral("Sevilla"));
        QCOMPARE(c[0].codigoPostal, QStringLiteral("41001"));
        QCOMPARE(c[0].telefono, QStringLiteral("954222222"));
        QCOMPARE(c[0].fax, QStringLiteral("954333333"));
        QCOMPARE(c[0].email, QStringLiteral("ana@lozano.es"));
        QCOMPARE(c[1].nombreCompleto, QStringLiteral("Luis Gómez"));
        QCOMPARE(c[1].telefono, QStringLiteral("+34-600-000-000"));
        QCOMPARE(c[1].email, QStringLiteral("luis@x.es"));
        // N is family;given, so the name is rebuilt as given name then family name.
        QCOMPARE(c[2].nombreCompleto, QStringLiteral("Marta Ibáñez"));
        QCOMPARE(c[2].telefono, QStringLiteral("91 555 55 55"));
        QCOMPARE(c[3].nombreCompleto, QStringLiteral("Sin fin"));
        // The broken lines, the card that never ended and the one cut by the next are named.
        QCOMPARE(avisos.size(), 4);
        // Without a UID the key starts with "vcard:" and comes from the content. The same name,
        // email and phone in another order, with no VERSION and plain TEL, must give the same key.
        QVERIFY(c[1].uid.isEmpty() && c[1].clave().startsWith(QStringLiteral("vcard:")));
        QCOMPARE(c[1].clave(),
                 leeVCards("BEGIN:VCARD\nFN:Luis Gómez\nEMAIL:luis@x.es\nTEL:+34-600-000-000\nEND:VCARD\n")
                     .value(0)
                     .clave());
    }

    void importarDosVecesActualiza()
    {
        DatosFixture f;
        f.abre();
        Database &db = f.datos->db();
        const QString a = dir.filePath(QStringLiteral("libreta.vcf"));
        escribe(a,
                "BEGIN:VCARD\nVERSION:3.0\nUID:abc-1\nFN:Ana Pérez\nORG:Ortopedia Lozano\nTITLE:Directora\n"
                "EMAIL:ana@lozano.es\nTEL;TYPE=HOME:954222222\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nUID:abc-2\nFN:Luis Gómez\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nUID:abc-3\nEMAIL:solo@correo.es\nEND:VCARD\n");
        // Declining the question changes nothing.
        f.sink->confirmAnswers = {false};
        // With the confirmation declined, syncOutlook returns false and no row carrying a vCard
        // UID in ID_ORG exists.
        QVERIFY(!syncOutlook({a}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM OTROS WHERE ID_ORG IS NOT NULL")).toInt(), 0);

        ResultadoImportacion r;
        QVERIFY(syncOutlook({a}, &r));
        QCOMPARE(r.nuevos, 2);
        // abc-3 has only an email, so it is skipped and counted in omitidos.
        QCOMPARE(r.omitidos, 1); // no name of any kind
        // ID_ORG holds the card's UID. The columns come back as 0 ID, 1 NOMBRE, 2 CONTACTO, 3
        // CARGO, 4 EMAIL, 5 TELEFONOS, 6 GRUPO, 7 ES_OPORTUNIDAD, 8 ES_CONTACTO, 9 PAIS.
        const auto fila = [&](const char *uid) {
            return db
                .exec(QStringLiteral(
                          "SELECT ID, NOMBRE, CONTACTO, CARGO, EMAIL, TELEFONOS, GRUPO, ES_OPORTUNIDAD, "
                          "ES_CONTACTO, PAIS FROM OTROS WHERE ID_ORG = ?"),
                      {QString::fromLatin1(uid)})
                .rows;
        };
        auto ana = fila("abc-1");
        QCOMPARE(ana.size(), 1);
        QCOMPARE(ana[0][1].toString(), QStringLiteral("Ortopedia Lozano")); // the company names the row
        QCOMPARE(ana[0][2].toString(), QStringLiteral("Ana Pérez"));
        QCOMPARE(ana[0][3].toString(), QStringLiteral("Directora"));
        // Imported rows get GRUPO 5, both flags 0 and a non-empty PAIS.
        QCOMPARE(ana[0][6].toInt(), 5);
        QCOMPARE(ana[0][7].toInt(), 0);
        QCOMPARE(ana[0][8].toInt(), 0);
        QVERIFY(!ana[0][9].toString().isEmpty());
        QCOMPARE(fila("abc-2")[0][1].toString(), QStringLiteral("Luis Gómez")); // no company: the person
        const int id = ana[0][0].toInt();

        // Edited in the program, then imported again: the same row, every mapped column overwritten.
        db.exec(QStringLiteral("UPDATE OTROS SET GRUPO = 1, EMAIL = 'cambiado@x' WHERE ID = ?"), {id});
        escribe(a, "BEGIN:VCARD\nVERSION:3.0\nUID:abc-1\nFN:Ana Pérez Ruiz\nEND:VCARD\n");
        QVERIFY(syncOutlook({a}, &r));
        QCOMPARE(r.nuevos, 0);
        QCOMPARE(r.actualizados, 1);
        ana = fila("abc-1");
        QCOMPARE(ana.size(), 1);
        QCOMPARE(ana[0][0].toInt(), id);
        QCOMPARE(ana[0][1].toString(), QStringLiteral("Ana Pérez Ruiz"));
        // The second card has no TITLE or EMAIL. Those columns are emptied, and GRUPO goes back
        // from 1 to 5, so a re-import overwrites hand edits.
        QCOMPARE(ana[0][3].toString(), QString());
        QCOMPARE(ana[0][4].toString(), QString());
        QCOMPARE(ana[0][6].toInt(), 5);

        // Values longer than their columns are cut, not refused; a missing file is named.
        escribe(a, "BEGIN:VCARD\nUID:largo\nFN:" + QByteArray(300, 'x') + "\nTEL:" + QByteArray(80, '9') +
                       "\nEND:VCARD\n");
        // One missing file among the inputs is reported in avisos, but the call still succeeds and
        // the good file is imported.
        QVERIFY(syncOutlook({a, dir.filePath(QStringLiteral("no-esta.vcf"))}, &r));
        QCOMPARE(r.nuevos, 1);
        QVERIFY(r.avisos.join('\n').contains(QStringLiteral("no-esta.vcf")));
        // The 300-character name is cut to 100 and the 80-digit phone to 50.
        QCOMPARE(fila("largo")[0][1].toString().size(), 100);
        QCOMPARE(fila("largo")[0][5].toString().size(), 50);
        f.cierra();
    }
};

QTEST_MAIN(TestCorreo)
#include "test_correo.moc"
