// The merge window: sorted recipients, the subject rule, a mailed run that records only what
// left, one text changed before running.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/combinacion.h"
#include "mail/tfeditmail.h"
#include "mail/tfmerge.h"
#include "peersmtp.h"
#include "testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

class TestTFMerge : public QObject
{
    Q_OBJECT
    DatosFixture fx;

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
            f.codigo = 100 + v.size();
            f.texto = QStringLiteral("<p>Hola <b>[Ficha.Nombre]</b></p>");
            hazMerge(f, campos);
            v << f;
        }
        return v;
    }
    int comunicaciones()
    {
        return fx.datos->db().scalar(QStringLiteral("SELECT COUNT(*) FROM ENVIOS_DETALLE")).toInt();
    }

private slots:
    void init()
    {
        fx.abre();
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
    }
    void cleanup() { fx.cierra(); }

    void ejecutar()
    {
        PeerSmtp peer({QStringLiteral("--refuse-rcpt"), QStringLiteral("baja@example.org")});
        fx.datos->db().exec(
            QStringLiteral("UPDATE EMPRESA SET OUTLOOK = 5, SMTP = '127.0.0.1', SMTP_PUERTO = ?, "
                           "EMAIL_ENVIO = 'citas@clinica.es', SMTP_USER = ''"),
            {QString::number(peer.puerto())});
        fx.datos->ZEmp->refresh();
        QVector<FilaMerge> v = filas();
        TFMerge w(&v, 50);
        w.show();
        // Sorted by name, the first current and shown; the date follows the store option.
        QCOMPARE(w.Grid->item(0, 0)->text(), QStringLiteral("Ángel Gil"));
        QCOMPARE(w.Texto->toPlainText(), QStringLiteral("Hola Ángel Gil"));
        QVERIFY(!w.Fecha->isEnabled());
        w.cbGuardar->setChecked(true);
        QVERIFY(w.Fecha->isEnabled());

        // No subject: text 180, nothing sent or stored.
        w.cbDestino->setCurrentIndex(1);
        w.btEjecutar->click();
        QCOMPARE(fx.sink->last(), buscaTraduccion(180));
        QVERIFY(peer.recibidos().isEmpty());
        QCOMPARE(comunicaciones(), 0);

        // One text changed by hand before running.
        w.Grid->setCurrentCell(2, 0);
        QCOMPARE(w.Grid->item(2, 0)->text(), QStringLiteral("Zoe Ruiz"));
        fx.sink->questionAnswers = {Answer::Yes};
        QTimer::singleShot(0, this, [] {
            auto *ed = qobject_cast<TFEditMail *>(QApplication::activeModalWidget());
            QVERIFY(ed);
            ed->Editor->moveCursor(QTextCursor::End);
            ed->Editor->insertPlainText(QStringLiteral(", le esperamos"));
            ed->close();
        });
        w.btEdit->click();
        QCOMPARE(w.Texto->toPlainText(), QStringLiteral("Hola Zoe Ruiz, le esperamos"));

        w.Asunto->setText(QStringLiteral("Revisión"));
        fx.sink->clear();
        w.btEjecutar->click();
        const auto rec = peer.recibidos();
        QCOMPARE(rec.size(), 1);
        QCOMPARE(rec[0].value(QStringLiteral("rcpt_tos")).toArray()[0].toString(),
                 QStringLiteral("zoe@example.org"));
        QVERIFY(
            QString::fromUtf8(PeerSmtp::datos(rec[0].value(QStringLiteral("parts")).toArray()[0].toObject()))
                .contains(QStringLiteral("le esperamos")));
        // The refused recipient is named; the one without address was skipped; only the text
        // that left is recorded as sent.
        QVERIFY(fx.sink->last().contains(QStringLiteral("baja@example.org: SMTP ERROR: MailTo:550")));
        QVERIFY(fx.sink->last().startsWith(buscaTraduccion(6515).arg(1).arg(1)));
        QCOMPARE(comunicaciones(), 1);
        QCOMPARE(fx.datos->db().scalar(QStringLiteral("SELECT ORIGEN FROM ENVIOS_DETALLE")).toInt(), 100);
    }

    void capturas()
    {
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
