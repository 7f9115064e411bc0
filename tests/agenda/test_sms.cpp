// SMS reminders: the text, the gateway's request byte by byte, which numbers are mobiles, the
// pending list, and the sending loops against a stand-in gateway on 127.0.0.1 (accepted, an HTML
// error page, a timeout, a closed connection), with the counters and answers they record.
#include "agenda/sms.h"
#include "agenda/tfsms.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "testkit.h"

#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// Each test gets a fresh database from the fixture (init/cleanup). The gateway process and the
// temporary directory last for the whole case. The gateway is given the path of a requests file,
// and peticiones() reads that file back one request per line.
class TestSms : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    // The gateway process. Its first line of output is the port it listens on, which initTestCase
    // reads.
    QProcess m_pasarela;
    // Holds the requests file. As a QTemporaryDir it is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir m_tmp;
    // Base address built from the gateway's port. ajustes() copies it into every settings object.
    QString m_url;
    Database &db() { return Datos()->db(); }

    // Returns the logged requests in arrival order. Empty lines, such as the one after a trailing
    // newline, are dropped. If the file does not exist, which is the case after init() when no
    // request arrived, it returns an empty list, and notConfiguredOrUnsafeSendsNothing relies on
    // that.
    QList<QByteArray> peticiones()
    {
        QFile f(m_tmp.filePath(QStringLiteral("peticiones.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> l = f.readAll().split('\n');
        l.removeAll(QByteArray());
        return l;
    }
    // A patient with that mobile and an appointment on 10 June 2024 at the hour given.
    void cita(int id, const QString &movil, int hora)
    {
        // The patient id, the appointment id and FICHA are all the same number, so sms(id) can
        // look the message up by the appointment id alone.
        db().exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, MOVIL, ACTIVO, SEGURO) VALUES (?, ?, ?, 1, 0)"),
            {id, QStringLiteral("Paciente %1").arg(id), movil});
        // Every appointment is on resource 1 and lasts half an hour; for example, hora 9 gives
        // 09:00 to 09:30.
        db().exec(QStringLiteral("INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, FICHA, FACTURA) "
                                 "VALUES (?, 1, ?, ?, ?, 0)"),
                  {id, QDateTime(QDate(2024, 6, 10), QTime(hora, 0)),
                   QDateTime(QDate(2024, 6, 10), QTime(hora, 30)), id});
    }
    // Returns the SMS row linked to an appointment as [ENVIADO, ERRONEO, RESPUESTA, TEXTO], with
    // both counters as int. Only the first row is read, and an empty list means no row exists.
    QVariantList sms(int cita)
    {
        const auto r = db().exec(
            QStringLiteral("SELECT ENVIADO, ERRONEO, RESPUESTA, TEXTO FROM SMS WHERE ANOTACION = ?"), {cita});
        if (r.rows.isEmpty()) return {};
        return {r.rows[0][0].toInt(), r.rows[0][1].toInt(), dbText(r.rows[0][2]), dbText(r.rows[0][3])};
    }
    // The user has a non-ASCII letter, and the password has '&', a space and 'ö', so the escaping
    // of credentials is exercised. The 1500 ms timeout keeps the slow-answer case short.
    AjustesSms ajustes()
    {
        AjustesSms a;
        a.url = m_url;
        a.usuario = QStringLiteral("clínica");
        a.clave = QStringLiteral("p&ss wörd");
        a.texto = QStringLiteral("Cita mañana [fecha]");
        a.timeoutMs = 1500;
        return a;
    }

private slots:
    void initTestCase()
    {
        // The gateway script is found next to the test data and gets the requests file path as its
        // only argument.
        m_pasarela.start(
            QStringLiteral("/usr/bin/python3"),
            {QFINDTESTDATA("pasarela_sms.py"), m_tmp.filePath(QStringLiteral("peticiones.txt"))});
        QVERIFY(m_pasarela.waitForReadyRead(10000));
        // Waits up to 10 s for the first line and parses it as the port. A port of 0 or unparsable
        // text fails the whole case before any test runs.
        const int puerto = m_pasarela.readLine().trimmed().toInt();
        QVERIFY(puerto > 0);
        m_url = QStringLiteral("http://127.0.0.1:%1/").arg(puerto);
    }
    void cleanupTestCase()
    {
        // Kills the gateway and waits for it, so the process is reaped before the temporary
        // directory goes away.
        m_pasarela.kill();
        m_pasarela.waitForFinished();
    }
    void init()
    {
        fx.abre();
        // Removing the log means each test sees only its own requests.
        QFile::remove(m_tmp.filePath(QStringLiteral("peticiones.txt")));
    }
    void cleanup() { fx.cierra(); }

    void textAndRequest()
    {
        // Only the lowercase [fecha] is replaced, formatted dd/MM/yyyy. The uppercase [FECHA] is
        // left as written.
        QCOMPARE(calcTxtSms(QStringLiteral("Le recordamos su cita del [fecha]"), QDate(2014, 3, 3)),
                 QStringLiteral("Le recordamos su cita del 03/03/2014"));
        QCOMPARE(calcTxtSms(QStringLiteral("[FECHA] y [fecha]"), QDate(2014, 3, 3)),
                 QStringLiteral("[FECHA] y 03/03/2014"));
        // Every character except letters and digits is percent-escaped, even '_' and '~'. Each
        // character becomes one byte (ñ becomes %F1, é becomes %E9), so text goes out as Latin-1.
        QCOMPARE(codificaSms(QStringLiteral("Begoña 10:30 a+b/c_d~é")),
                 QByteArray("Bego%F1a%2010%3A30%20a%2Bb%2Fc%5Fd%7E%E9"));
        // The fields always come in the order usu, con, acc=enviar, txt, des. Each value is
        // escaped on its own, so an '&' or '=' inside the password cannot split a field.
        QCOMPARE(consultaSms(QStringLiteral("600123456"), QStringLiteral("Hola"), QStringLiteral("u@x"),
                             QStringLiteral("a&b=c")),
                 QByteArray("usu=u%40x&con=a%26b%3Dc&acc=enviar&txt=Hola&des=600123456"));
    }

    // Mobiles start with 6, 71 or 74; 70 and 75 are rejected. Spaces, dashes and a +34, 0034 or
    // bare 34 prefix are stripped. Landlines, short numbers, numbers with letters and empty input
    // all give an empty string.
    void mobiles_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("movil");
        QTest::newRow("6") << "600123456"
                           << "600123456";
        QTest::newRow("71 with spaces") << "712 345 678"
                                        << "712345678";
        QTest::newRow("74 with +34") << "+34 742345678"
                                     << "742345678";
        QTest::newRow("6 with 0034") << "0034-612-345-678"
                                     << "612345678";
        // This number has 11 digits, so the leading 34 is taken as the country code, leaving
        // 612345678.
        QTest::newRow("34 without plus") << "34612345678"
                                         << "612345678";
        QTest::newRow("75 is not mobile") << "752345678"
                                          << "";
        QTest::newRow("70 is not mobile") << "702345678"
                                          << "";
        QTest::newRow("landline") << "912345678"
                                  << "";
        QTest::newRow("short") << "6001234"
                               << "";
        QTest::newRow("letters") << "6001234ab"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void mobiles()
    {
        QFETCH(QString, numero);
        QFETCH(QString, movil);
        QCOMPARE(movilSms(numero), movil);
    }

    void pendingListTakesSpanishMobiles()
    {
        cita(1, QStringLiteral("600000001"), 9);
        cita(2, QStringLiteral("+34 712 000 002"), 10);
        cita(3, QStringLiteral("912000003"), 11);
        cita(4, QString(), 12);
        cita(5, QStringLiteral("600000005"), 13);
        // Appointment 5 already has an SMS row, with ENVIADO 1, so it must not be offered again.
        db().exec(QStringLiteral("INSERT INTO SMS (ID, FECHA, FICHA, ANOTACION, ENVIADO, ERRONEO) "
                                 "VALUES (1, CURRENT_DATE, 5, 5, 1, 0)"));
        QList<int> ids;
        for (const SmsPendiente &p : smsPendientes(QDate(2024, 6, 10)))
            ids << p.cita;
        // Only 1 and 2 remain: 3 is a landline, 4 has no number and 5 already has a row. They come
        // in time order.
        QCOMPARE(ids, (QList<int>{1, 2}));
    }

    void sendingRecordsEveryAttempt()
    {
        cita(10, QStringLiteral("600000010"), 9);  // accepted
        cita(11, QStringLiteral("600000011"), 10); // HTML error page
        cita(12, QStringLiteral("600000012"), 11); // too late
        cita(13, QStringLiteral("600000013"), 12); // connection closed
        cita(14, QStringLiteral("600000014"), 13); // fails, then accepted
        const QVector<SmsPendiente> filas = smsPendientes(QDate(2024, 6, 10));
        QCOMPARE(filas.size(), 5);
        int avisos = 0;
        // The callback runs once per row with the count done so far. Since hechos <= total holds
        // for every call here, the loop is never cancelled.
        const ResultadoEnvio r = enviaPendientes(filas, ajustes(), [&](int hechos, int total) {
            ++avisos;
            return hechos <= total;
        });
        // Appointment 14 fails on this first pass, so only 10 counts as accepted.
        QCOMPARE(r.procesados, 5);
        QCOMPARE(r.aceptados, 1);
        QCOMPARE(r.fallidos, 4);
        QCOMPARE(avisos, 5);
        // [fecha] is filled with today's date, not with the appointment's date of 10 June 2024.
        const QString texto =
            QStringLiteral("Cita mañana ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        // The exact bytes the gateway received, in order.
        const QList<QByteArray> p = peticiones();
        QCOMPARE(p.size(), 5);
        // The request is the path followed by the consultaSms query. The credentials are Latin-1
        // escaped: í becomes %ED, ö becomes %F6, & becomes %26 and the space becomes %20.
        QCOMPARE(
            p[0],
            QByteArray("/pasarela_sms/?usu=cl%EDnica&con=p%26ss%20w%F6rd&acc=enviar&txt=Cita%20ma%F1ana%20") +
                codificaSms(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))) + "&des=600000010");
        // The accepted row has ENVIADO 1 and ERRONEO 0, with the gateway's answer stored verbatim
        // next to the text that was sent.
        QCOMPARE(sms(10), (QVariantList{1, 0, QStringLiteral("#000-OK Mensaje enviado"), texto}));
        const QVariantList html = sms(11);
        QCOMPARE(html.mid(0, 2), (QVariantList{0, 1}));
        QVERIFY(html[2].toString().startsWith(QLatin1String("<html>")));
        // RESPUESTA keeps at most 255 characters, so the long error page is cut.
        QCOMPARE(html[2].toString().size(), 255); // cut to the column
        for (int c : {12, 13}) {
            const QVariantList x = sms(c);
            QCOMPARE(x.mid(0, 2), (QVariantList{0, 1}));
            // A local explanation, never the address (it holds the password).
            const QString resp = x[2].toString();
            QVERIFY2(!resp.isEmpty() && !resp.startsWith(QLatin1String("#000")) &&
                         !resp.contains(QLatin1String("con=")),
                     qPrintable(resp));
        }
        // Sent appointments leave the pending list, whatever their outcome.
        QVERIFY(smsPendientes(QDate(2024, 6, 10)).isEmpty());

        // Again from the recorded page: counters only grow; the stored text and number are used.
        const int id11 = db().scalar(QStringLiteral("SELECT ID FROM SMS WHERE ANOTACION = 11")).toInt();
        const int id14 = db().scalar(QStringLiteral("SELECT ID FROM SMS WHERE ANOTACION = 14")).toInt();
        // reenviaSms takes SMS row ids, not appointment ids. ERRONEO keeps counting: 11 fails
        // again and goes from 1 to 2, while 14 is accepted and keeps its earlier failure, ending
        // as {1, 1}.
        const ResultadoEnvio r2 = reenviaSms({id11, id14}, ajustes());
        QCOMPARE(r2.procesados, 2);
        QCOMPARE(sms(11).mid(0, 2), (QVariantList{0, 2}));
        QCOMPARE(sms(14).mid(0, 2), (QVariantList{1, 1}));
        // The last request goes to 14's stored number, because it is last in the list passed in.
        QVERIFY(peticiones().last().endsWith("&des=600000014"));
    }

    // The window: only the ticked rows are sent, in list order; they leave the pending page and
    // appear on the recorded page, where a failed one can be sent again.
    void windowSendsTheTickedRows()
    {
        cita(30, QStringLiteral("600000030"), 9);
        cita(31, QStringLiteral("600000031"), 10);
        cita(32, QStringLiteral("600000032"), 11);
        // The window reads the gateway settings from EMPRESA rather than from an AjustesSms, so
        // the gateway address is stored there first.
        db().exec(
            QStringLiteral("UPDATE EMPRESA SET URL_SMS = ?, USR_SMS = 'u', PASS_SMS = 'k', TEXTO_SMS = 't'"),
            {m_url});
        TFSms w(QDate(2024, 6, 10));
        w.show();
        QCOMPARE(w.listaPend->rowCount(), 3);
        // The send button stays disabled until at least one row is ticked.
        QVERIFY(!w.btSms->isEnabled());
        w.listaPend->item(0, 0)->setCheckState(Qt::Checked);
        w.listaPend->item(1, 0)->setCheckState(Qt::Checked);
        QVERIFY(w.btSms->isEnabled());
        // Clearing the sink leaves texts() holding only this send's messages: message 2035, then
        // 2036 followed by the count ": 2".
        fx.sink->clear();
        QTest::mouseClick(w.btSms, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(),
                 (QStringList{buscaTraduccion(2035), buscaTraduccion(2036) + QStringLiteral(" : 2")}));
        // The two sent rows leave the pending page, and only appointment 32 remains.
        QCOMPARE(w.listaPend->rowCount(), 1);
        QCOMPARE(peticiones().size(), 2);
        QVERIFY(peticiones()[0].endsWith("des=600000030"));
        w.Paginas->setCurrentWidget(w.pgEnviados);
        // The recorded page is filtered by sending date, which is today.
        w.JvFechaSMS->setDate(QDate::currentDate());
        QCOMPARE(w.listaEnv->rowCount(), 2);
        // Column 2 holds the number. The row order is not assumed, so the row for 31 is found by
        // its text.
        for (int r = 0; r < 2; ++r)
            if (w.listaEnv->item(r, 2)->text() == QLatin1String("600000031"))
                w.listaEnv->item(r, 0)->setCheckState(Qt::Checked);
        QTest::mouseClick(w.btRSms, Qt::LeftButton);
        // 31 failed both times: it is still not sent, and ERRONEO is 2.
        QCOMPARE(sms(31).mid(0, 2), (QVariantList{0, 2}));
    }

    void notConfiguredOrUnsafeSendsNothing()
    {
        cita(20, QStringLiteral("600000020"), 9);
        AjustesSms a = ajustes();
        // An empty password counts as not configured. The row is recorded as failed with that
        // message, and no request is made.
        a.clave.clear();
        enviaPendientes(smsPendientes(QDate(2024, 6, 10)), a);
        QCOMPARE(sms(20).mid(0, 3), (QVariantList{0, 1, QStringLiteral("Opción no configurada")}));
        const int id = db().scalar(QStringLiteral("SELECT ID FROM SMS WHERE ANOTACION = 20")).toInt();
        // Resending with the same settings only adds a failure.
        reenviaSms({id}, a);
        QCOMPARE(sms(20).mid(0, 2), (QVariantList{0, 2}));
        // The password would travel in the clear to another machine: refused before sending.
        a = ajustes();
        a.url = QStringLiteral("http://example.com/");
        reenviaSms({id}, a);
        QCOMPARE(sms(20).mid(0, 3), (QVariantList{0, 3, buscaTraduccion(6351)}));
        // None of the three attempts reached the gateway.
        QVERIFY(peticiones().isEmpty());
        QVERIFY(direccionSmsSegura(QStringLiteral("https://sms.example.com/api/")));
        QVERIFY(!direccionSmsSegura(QStringLiteral("ftp://127.0.0.1/")));
    }
};

QTEST_MAIN(TestSms)
#include "test_sms.moc"
