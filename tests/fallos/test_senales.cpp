// SIGTERM and SIGINT close the program as the person at the keyboard would: a record window
// with unsaved changes asks its close question and does what the answer says; a question
// nobody answers (in time, or before a second signal) stores nothing, closes, and the log says
// so; a record that cannot be stored keeps its window open and the program goes on.
#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "manejo.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "shell/dbedit.h"
#include "shell/frontera.h"
#include "shell/mensajesqt.h"
#include "shell/registro.h"
#include "shell/senales.h"
#include "testkit.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>

// Each test drives a patient record window through CierrePorSenal, with a fresh fixture opened in
// init and closed in cleanup, so no database row, message sink or log carries over from one test
// to the next.
class TestSenales : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Dataset *cli() { return fx.datos->ZCli; }
    // The window upper-cases what is typed ("senal" is stored as "SENAL"), so callers pass the
    // surname in upper case.
    int cuenta(const QString &ape)
    {
        return fx.datos->db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE APE = ?"), {ape})
            .toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        // Text 146 gets a known wording so the close question can be found through
        // buscaTraduccion(146), both in the scripted sink's texts and in a real message box.
        TextTable::instance().insert(QStringLiteral("146"), QStringLiteral("¿Guardar los cambios?"));
    }
    void cleanup()
    {
        // Puts the fixture's scripted sink back before closing, since sinRespuestaNoGuardaYLoDice
        // calls instalaMensajesQt, and frees the log that test started with iniciaLog.
        setMessageSink(fx.sink.get());
        liberaLog();
        fx.cierra();
    }

    void cierraPreguntandoPorLosCambios_data()
    {
        QTest::addColumn<int>("senal");
        QTest::addColumn<bool>("guardar");
        // Each signal is paired with one answer: SIGTERM is answered yes, SIGINT no.
        QTest::newRow("SIGTERM, guardar") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, no guardar") << int(SIGINT) << false;
    }
    void cierraPreguntandoPorLosCambios()
    {
        QFETCH(int, senal);
        QFETCH(bool, guardar);
        nuevoCli();
        TFClientes w;
        w.show();
        // Typing and then leaving the field leaves the new record with unsaved changes, which is
        // what makes the close ask question 146.
        manejo::teclea(w.DBApellidos, QStringLiteral("senal"));
        manejo::sal(w.DBApellidos);
        CierrePorSenal cierre;
        bool terminado = false;
        cierre.setAlTerminar([&terminado] { terminado = true; });
        // The single scripted answer is the reply to the close question: true stores the record,
        // false throws it away.
        fx.sink->confirmAnswers = {guardar};
        QSignalSpy recibidas(&cierre, &CierrePorSenal::recibida);

        // The signal is handled after raise returns, so the test waits for the end callback with
        // QTRY instead of checking at once.
        std::raise(senal);
        QTRY_VERIFY(terminado);
        QCOMPARE(recibidas.size(), 1);
        QCOMPARE(recibidas.at(0).at(0).toInt(), senal);
        QVERIFY(fx.sink->texts().contains(buscaTraduccion(146)));
        QVERIFY(!w.isVisible());
        QVERIFY(!cli()->isEditing());
        // Yes leaves exactly one stored SENAL row; no leaves none.
        QCOMPARE(cuenta(QStringLiteral("SENAL")), guardar ? 1 : 0);
    }

    // The person is there to answer, but the record cannot be stored: it is not thrown away.
    void fichaQueNoSePuedeGuardarSeQuedaAbierta()
    {
        nuevoCli();
        TFClientes w;
        w.show();
        manejo::teclea(w.DBApellidos, QStringLiteral("pendiente"));
        manejo::sal(w.DBApellidos);
        // Every store now fails with a DbError, so the yes answer to the close question cannot be
        // carried out.
        cli()->beforePost = [](Dataset &) { throw DbError(-104, QStringLiteral("no se puede")); };
        CierrePorSenal cierre;
        bool terminado = false;
        cierre.setAlTerminar([&terminado] { terminado = true; });
        QSignalSpy abandonos(&cierre, &CierrePorSenal::abandonado);
        std::raise(SIGTERM);
        QTRY_COMPARE(abandonos.size(), 1);
        // The program goes on: no end callback, the window still shown in Insert with its typed
        // text, and no close left pending.
        QVERIFY(!terminado);
        QVERIFY(w.isVisible());
        QCOMPARE(cli()->state(), DsState::Insert);
        QCOMPARE(w.DBApellidos->text(), QStringLiteral("PENDIENTE"));
        QVERIFY(!cierre.pedido());
    }

    void sinRespuestaNoGuardaYLoDice_data()
    {
        QTest::addColumn<int>("plazo");
        QTest::addColumn<bool>("segundaSenal");
        // First row: nobody answers within 300 ms. Second row: the wait is long enough that only
        // the second signal can end the question.
        QTest::newRow("nadie responde a tiempo") << 300 << false;
        QTest::newRow("una segunda senal") << 600000 << true;
    }
    // The real message boxes: nobody is there to press a button.
    void sinRespuestaNoGuardaYLoDice()
    {
        QFETCH(int, plazo);
        QFETCH(bool, segundaSenal);
        QTemporaryDir dir;
        // The log goes to a temporary file so its lines can be read back through registroLog.
        iniciaLog(dir.filePath(QStringLiteral("Log.txt")), true);
        instalaMensajesQt();
        nuevoCli();
        TFClientes w;
        w.show();
        manejo::teclea(w.DBApellidos, QStringLiteral("sin respuesta"));
        manejo::sal(w.DBApellidos);
        CierrePorSenal cierre;
        cierre.setPlazo(plazo);
        bool terminado = false;
        cierre.setAlTerminar([&terminado] { terminado = true; });
        bool preguntado = false;
        QTimer vigia;
        // Polls every 10 ms for the modal box; the first time it shows text 146 it is noted, and
        // in the second row SIGTERM is raised again while the question is still open.
        connect(&vigia, &QTimer::timeout, this, [&] {
            auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!caja || preguntado) return;
            preguntado = caja->text() == buscaTraduccion(146);
            if (preguntado && segundaSenal) std::raise(SIGTERM);
        });
        vigia.start(10);

        std::raise(SIGTERM);
        // Up to 20 s, well above the 300 ms wait of the first row.
        QTRY_VERIFY_WITH_TIMEOUT(terminado, 20000);
        QVERIFY(preguntado);
        QVERIFY(!w.isVisible());
        QCOMPARE(cuenta(QStringLiteral("SIN RESPUESTA")), 0);
        // The unanswered question must be logged as taken as No, with the question's text.
        const QString log = registroLog()->lineas().join(QString());
        QVERIFY2(log.contains(QStringLiteral("Question left without an answer, taken as No: ") +
                              buscaTraduccion(146)),
                 qPrintable(log));
    }
};

int main(int argc, char **argv)
{
    Aplicacion app(argc, argv);
    TestSenales t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_senales.moc"
