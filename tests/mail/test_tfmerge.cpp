// The merge window: sorted recipients, the subject rule, a mailed run that records only what
// left, one text changed before running.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "mail/combinacion.h"
#include "mail/tfeditmail.h"
#include "mail/tfmerge.h"
#include "mail/ui/comunicaciones.h"
#include "patients/lib01_clientes.h"
#include "patients/tfclientes.h"
#include "patients/tfseguro.h"
#include "peersmtp.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfotros.h"
#include "purchasing/tfproveedores.h"
#include "testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

// Each slot gets a freshly opened fixture database in init, which cleanup closes, so
// communications stored by one slot are never counted by the next.
class TestTFMerge : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    // Builds three merge rows from one template whose name field is resolved by hazMerge against
    // the field list read from Fields.xml. They are built in the order Zoe, Ángel, Bea, so the
    // window's sorting is what puts Ángel first. Ángel has no address and Bea has the address the
    // SMTP peer refuses, so a mailed run covers the accepted, skipped and refused paths.
    QVector<FilaMerge> filas()
    {
        QStringList campos;
        leeCamposXml(QStringLiteral(QUELMAR_INSTALL_DIR "/Fields.xml"), &campos, nullptr);
        QVector<FilaMerge> v;
        const char *datos[][2] = {
            {"Zoe Ruiz", "zoe@example.org"}, {"Ángel Gil", ""}, {"Bea Sanz", "baja@example.org"}};
        for (auto &d : datos) {
            FilaMerge f;
            f.nombre = QString::fromUtf8(d[0]);
            f.email = QString::fromUtf8(d[1]);
            // v.size() grows as rows are appended, so the codes are 100 for Zoe, 101 for Ángel and
            // 102 for Bea; ejecutar relies on Zoe being 100 when it checks ORIGEN.
            f.codigo = 100 + v.size();
            f.texto = QStringLiteral("<p>Hola <b>[Ficha.Nombre]</b></p>");
            hazMerge(f, campos);
            v << f;
        }
        return v;
    }
    // Counts stored communication details so a test can prove that a blocked run records nothing
    // and a partial run records only what was sent.
    int comunicaciones()
    {
        return fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")).toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        // Spanish texts are loaded so buscaTraduccion and the sink's messages compare in the same
        // language.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
    }
    void cleanup() { fx.cierra(); }

    void ejecutar()
    {
        // The peer is told to refuse one recipient, so that address gets a 550 while the others
        // are accepted.
        PeerSmtp peer({QStringLiteral("--refuse-rcpt"), QStringLiteral("baja@example.org")});
        // Points the company's outgoing mail at the local peer's port, passed as a bound
        // parameter, with no SMTP user.
        fx.datos->db().exec(
            QStringLiteral("UPDATE EMPRESA SET OUTLOOK = 5, SMTP = '127.0.0.1', SMTP_PUERTO = ?, "
                           "EMAIL_ENVIO = 'citas@clinica.es', SMTP_USER = ''"),
            {QString::number(peer.puerto())});
        // ZEmp holds the values it read before the UPDATE, so it is refreshed before the window
        // reads its settings.
        fx.datos->ZEmp->refresh();
        QVector<FilaMerge> v = filas();
        // The window gets a pointer to v, so v must outlive it; both are locals of this slot.
        TFMerge w(&v, 50);
        w.show();
        // Sorted by name, the first current and shown; the date follows the store option.
        QCOMPARE(w.Grid->item(0, 0)->text(), QStringLiteral("Ángel Gil"));
        QCOMPARE(w.Texto->toPlainText(), QStringLiteral("Hola Ángel Gil"));
        // The date can only be edited once storing is checked.
        QVERIFY(!w.Fecha->isEnabled());
        w.cbGuardar->setChecked(true);
        QVERIFY(w.Fecha->isEnabled());

        // No subject: text 180, nothing sent or stored.
        w.cbDestino->setCurrentIndex(1);
        w.btEjecutar->click();
        // With the second destination chosen and no subject, the run stops at text 180 before any
        // mail is sent or any row is stored.
        QCOMPARE(fx.sink->last(), buscaTraduccion(180));
        QVERIFY(peer.recibidos().isEmpty());
        QCOMPARE(comunicaciones(), 0);

        // One text changed by hand before running.
        w.Grid->setCurrentCell(2, 0);
        QCOMPARE(w.Grid->item(2, 0)->text(), QStringLiteral("Zoe Ruiz"));
        // Answers with Yes the one question the editing flow is expected to ask.
        fx.sink->questionAnswers = {Answer::Yes};
        // Queued before the click because btEdit opens a modal editor: the lambda runs inside that
        // editor's event loop, appends to its text and closes it, which lets the click return.
        QTimer::singleShot(0, this, [] {
            auto *ed = qobject_cast<TFEditMail *>(QApplication::activeModalWidget());
            QVERIFY(ed);
            ed->Editor->moveCursor(QTextCursor::End);
            ed->Editor->insertPlainText(QStringLiteral(", le esperamos"));
            ed->close();
        });
        w.btEdit->click();
        // The hand-edited text now shows for the current row in place of the merged one.
        QCOMPARE(w.Texto->toPlainText(), QStringLiteral("Hola Zoe Ruiz, le esperamos"));

        w.Asunto->setText(QStringLiteral("Revisión"));
        // Cleared so that last() is the summary of this run alone.
        fx.sink->clear();
        w.btEjecutar->click();
        const auto rec = peer.recibidos();
        // Only one message arrives, for Zoe: Ángel has no address and Bea's recipient is refused.
        QCOMPARE(rec.size(), 1);
        QCOMPARE(rec[0].value(QStringLiteral("rcpt_tos")).toArray()[0].toString(),
                 QStringLiteral("zoe@example.org"));
        QVERIFY(
            QString::fromUtf8(PeerSmtp::datos(rec[0].value(QStringLiteral("parts")).toArray()[0].toObject()))
                .contains(QStringLiteral("le esperamos")));
        // The refused recipient is named; the one without address was skipped; only the text
        // that left is recorded as sent.
        QVERIFY(fx.sink->last().contains(QStringLiteral("baja@example.org: SMTP ERROR: MailTo:550")));
        // The summary opens with text 6515 filled with 1 and 1, followed by the error line for the
        // refused address.
        QVERIFY(fx.sink->last().startsWith(buscaTraduccion(6515).arg(1).arg(1)));
        QCOMPARE(comunicaciones(), 1);
        // The only stored detail has origin 100, which is Zoe's code, so nothing is recorded for
        // the skipped or refused rows.
        QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT ORIGEN FROM ENVIOS_DETALLE")).toInt(), 100);
    }

    // From the patient's own window: one row for that patient, stored with its batch and listed
    // on the patient's communications page; reopened, it is run again over the same row.
    void desdeLaFicha()
    {
        Database &db = fx.datos->db();
        // A patient with no email, whose stored name has the "SURNAME, NAME" form that the merged
        // text shows.
        db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, NOM, APE, EMAIL, ACTIVO, SEGURO, PAIS) "
                               "VALUES (901, ?, ?, ?, NULL, 1, 0, '724')"),
                {QStringLiteral("NÚÑEZ, ÍÑIGO"), QStringLiteral("ÍÑIGO"), QStringLiteral("NÚÑEZ")});
        // Positions the shared patient dataset on 901, which is the patient TFClientes opens.
        QVERIFY(buscaCli(901));
        TFClientes w;
        w.show();
        QVERIFY(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgEnvios)));
        w.PageControl1->setCurrentWidget(w.pgEnvios);
        // With no communications yet, a new one can be started but there is none to open.
        QCOMPARE(w.pgEnvios->smDBGridEnv->view()->model()->rowCount(), 0);
        QVERIFY(w.pgEnvios->btNuevaCom->isEnabled() && !w.pgEnvios->btAbreCom->isEnabled());

        QStringList campos;
        leeCamposXml(QStringLiteral(QUELMAR_INSTALL_DIR "/Fields.xml"), &campos, nullptr);
        int filas = -1;
        bool forzado = false;
        QString texto;
        // combina opens the merge window modally, so this lambda runs inside it. If no TFMerge is
        // modal, it returns and leaves filas at -1, which makes the next check fail.
        QTimer::singleShot(0, this, [&] {
            auto *m = qobject_cast<TFMerge *>(QApplication::activeModalWidget());
            if (!m) return;
            filas = m->Grid->rowCount();
            // True only when storing is both checked and locked, so from the patient's window the
            // run is always stored.
            forzado = m->cbGuardar->isChecked() && !m->cbGuardar->isEnabled();
            texto = m->Texto->toPlainText();
            m->Asunto->setText(QStringLiteral("Revisión anual"));
            m->btEjecutar->click(); // printed: stored first
            // Closing the modal window lets combina return to the test.
            m->reject();
        });
        // Template 12 also asks for the phones field; the patient has none, so that part merges to
        // "()".
        w.pgEnvios->combina(12, QStringLiteral("<p>Hola [Ficha.Nombre] ([Ficha.Teléfonos])</p>"), campos);
        QCOMPARE(filas, 1);
        QVERIFY(forzado);
        QCOMPARE(texto, QStringLiteral("Hola NÚÑEZ, ÍÑIGO ()"));
        // The join checks the detail together with its batch: the origin is the patient, the
        // template is 12, and the batch description is the subject that was typed.
        const auto r = db.exec(QStringLiteral("SELECT D.ID, D.ENVIO, D.ORIGEN, D.PLANTILLA, E.DESCRIPCION "
                                              "FROM ENVIOS_DETALLE D JOIN ENVIOS E ON E.ID = D.ENVIO"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][2].toInt(), 901);
        QCOMPARE(r.rows[0][3].toInt(), 12);
        QCOMPARE(dbText(r.rows[0][4]), QStringLiteral("Revisión anual"));
        // After the run the page's grid shows the new row, which enables opening it.
        QCOMPARE(w.pgEnvios->smDBGridEnv->view()->model()->rowCount(), 1);
        QVERIFY(w.pgEnvios->btAbreCom->isEnabled());

        QString asunto;
        QTimer::singleShot(0, this, [&] {
            auto *m = qobject_cast<TFMerge *>(QApplication::activeModalWidget());
            if (!m) return;
            asunto = m->Asunto->text();
            forzado = m->cbGuardar->isChecked() && !m->cbGuardar->isEnabled();
            texto = m->Texto->toPlainText();
            m->Asunto->setText(QStringLiteral("Revisión semestral"));
            m->btEjecutar->click();
            m->reject();
        });
        // Reset so that only the reopened window can set it again.
        forzado = false;
        w.pgEnvios->abre();
        QCOMPARE(asunto, QStringLiteral("Revisión anual"));
        QVERIFY(forzado);
        QCOMPARE(texto, QStringLiteral("Hola NÚÑEZ, ÍÑIGO ()"));
        // Still one detail: reopening runs over the same stored row and overwrites its description
        // instead of adding a row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")).toInt(), 1);
        QCOMPARE(dbText(db.scalar(QStringLiteral("SELECT DESCRIPCION FROM ENVIOS_DETALLE"))),
                 QStringLiteral("Revisión semestral"));
        QCOMPARE(w.pgEnvios->smDBGridEnv->view()->model()->rowCount(), 1);

        // Pictures of the page in both languages.
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFClientes c;
            c.show();
            c.PageControl1->setCurrentWidget(c.pgEnvios);
            QCoreApplication::processEvents();
            c.grab().save(QDir::current().filePath(
                QStringLiteral("tfclientes_envios_%1.png").arg(QLatin1String(idioma))));
        }
    }

    // The communications page of the insurer, supplier and other-contact windows, in both
    // languages, with one printed and one mailed text.
    void paginasDeLasOtrasFichas()
    {
        Database &db = fx.datos->db();
        // Three records in three tables: an insurer (a CLIENTES row with SEGURO = 1), a supplier
        // and an other contact, each with its own id so each page lists only its own
        // communications.
        db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, SEGURO, PAIS) VALUES (801, "
                               "'ASEGURADORA DEL NORTE', 1, 1, '724')"));
        db.exec(QStringLiteral("INSERT INTO PROVEEDORES (ID, NOMBRE, ACTIVO, PAIS) VALUES (802, 'SUMINISTROS "
                               "NORTE', 1, '724')"));
        db.exec(
            QStringLiteral("INSERT INTO OTROS (ID, NOMBRE, PAIS) VALUES (803, 'Laboratorio Óptico', '724')"));
        // Each origin gets two communications: one with the default destination and then one with
        // destination 1, each with its own subject.
        for (int origen : {801, 802, 803}) {
            QVector<FilaMerge> v(1);
            v[0].codigo = origen;
            v[0].texto = QStringLiteral("Hola");
            OpcionesMerge op;
            op.asunto = QStringLiteral("Convenio 2027");
            op.fecha = QDateTime::currentDateTime();
            guardaComunicaciones(v, op);
            // Reset to zero so the second call is stored as a separate communication and each page
            // lists two.
            v[0].id = 0;
            v[0].idEnvio = 0;
            op.destino = 1;
            op.asunto = QStringLiteral("Tarifas del año próximo");
            guardaComunicaciones(v, op);
        }
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            // Shows the window, switches to its communications page, checks that it lists both
            // rows, saves the picture and closes the window.
            auto foto = [&](TMyForm &w, QTabWidget *pags, PaginaComunicaciones *pg, const char *nombre) {
                w.show();
                pags->setCurrentWidget(pg);
                QCoreApplication::processEvents();
                QCOMPARE(pg->smDBGridEnv->view()->model()->rowCount(), 2);
                w.grab().save(QDir::current().filePath(
                    QStringLiteral("%1_envios_%2.png").arg(QLatin1String(nombre), QLatin1String(idioma))));
                w.close();
            };
            // Each window opens on the record its shared dataset is positioned on, so each search
            // comes before its window. The braces destroy each window before the next one is
            // built.
            QVERIFY(buscaCli(801));
            {
                TFSeguro w;
                foto(w, w.PageControl1, w.pgEnvios, "tfseguro");
            }
            QVERIFY(buscaProve(802));
            {
                TFProveedores w;
                foto(w, w.PageControl1, w.pgEnvios, "tfproveedores");
            }
            QVERIFY(buscaOtros(803));
            {
                TFOtros w;
                // A stored contact can start a merge.
                QVERIFY(w.btCombinar->isEnabled());
                foto(w, w.PageControl1, w.pgEnvios, "tfotros");
            }
        }
    }

    void capturas()
    {
        // Pictures of the merge window in each language; the rows are rebuilt after the texts are
        // loaded.
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            QVector<FilaMerge> v = filas();
            TFMerge w(&v, 50);
            w.show();
            QCoreApplication::processEvents();
            w.grab().save(
                QDir::current().filePath(QStringLiteral("tfmerge_%1.png").arg(QLatin1String(idioma))));
        }
    }
};

QTEST_MAIN(TestTFMerge)
#include "test_tfmerge.moc"
