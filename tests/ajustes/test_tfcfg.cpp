// The company settings window over a real settings row: counters refused at the field when they
// are not numbers or go below a number already issued, working days, cancel, the mail presets,
// the masked password, the text-table file and the logo.
#include "core/subsistemas.h"
#include "data/ajustes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "manejo.h"
#include "shell/dbcombobox.h"
#include "shell/dbedit.h"
#include "shell/tfcfg.h"
#include "testkit.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestTFCfg : public QObject
{
    Q_OBJECT
    DatosFixture fx;
    Database &db() { return fx.datos->db(); }
    QVariant empresa(const char *col)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM EMPRESA").arg(QLatin1String(col)));
    }
    void factura(int id, const char *tipo, const char *serie, int numero)
    {
        db().exec(
            QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, FECHA, TOTAL) VALUES (?, ?, ?, ?, "
                           "CURRENT_DATE, 1)"),
            {id, QLatin1String(tipo), QLatin1String(serie), numero});
    }
    // The window as the main window shows it: the settings row in edit.
    std::unique_ptr<TFCfg> abre()
    {
        Dataset *emp = fx.datos->ZEmp;
        emp->refresh();
        if (!emp->isEditing()) emp->edit();
        auto w = std::make_unique<TFCfg>();
        w->setCarpetaPrograma(fx.dir.filePath(QStringLiteral("programa")));
        w->show();
        return w;
    }

private slots:
    void init()
    {
        fx.abre();
        // After the data module, which loads the table its settings name.
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml")));
        QVERIFY(QDir(fx.dir.path()).mkpath(QStringLiteral("programa")));
        factura(9001, "FV", "A", 40);
        factura(9002, "FV", "B", 7);
        factura(9003, "PV", "P", 12);
        factura(9004, "FV", "P", 3);
    }
    void cleanup() { fx.cierra(); }

    // Each counter against the numbers issued in its own kind and series.
    void contadores_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("acepta");
        QTest::newRow("A igual al último") << "FACTURA_A"
                                           << "40" << true;
        QTest::newRow("A por encima") << "FACTURA_A"
                                      << "55" << true;
        QTest::newRow("A por debajo") << "FACTURA_A"
                                      << "39" << false;
        QTest::newRow("B no mira la A") << "FACTURA_B"
                                        << "8" << true;
        QTest::newRow("B por debajo") << "FACTURA_B"
                                      << "6" << false;
        QTest::newRow("R sin facturas") << "FACTURA_R"
                                        << "0" << true;
        QTest::newRow("presupuestos") << "PRESUPUESTO"
                                      << "11" << false;
        QTest::newRow("proformas") << "PROFORMA"
                                   << "3" << true;
        QTest::newRow("letras") << "FACTURA_A"
                                << "4O" << false;
        QTest::newRow("negativo") << "FACTURA_A"
                                  << "-1" << false;
        QTest::newRow("vacío") << "FACTURA_R"
                               << "" << false;
    }
    void contadores()
    {
        QFETCH(QString, columna);
        QFETCH(QString, texto);
        QFETCH(bool, acepta);
        QCOMPARE(compruebaContador(db(), columna, texto).isEmpty(), acepta);
    }

    // Typed in the window: a refused counter keeps the field's stored value and says why; a
    // good one is stored by OK with the working days.
    void enLaVentana()
    {
        db().exec(QStringLiteral("UPDATE EMPRESA SET FACTURA_A = 40, DIAS = '1111100'"));
        auto w = abre();
        QCOMPARE(w->Dias[4]->isChecked(), true);
        QCOMPARE(w->Dias[5]->isChecked(), false);
        w->PageControl1->setCurrentWidget(w->pgEconomico);
        fx.sink->clear();
        manejo::escribe(w->DBFacturaA, QStringLiteral("12"));
        QVERIFY(fx.sink->last().contains(QStringLiteral("40")));
        QCOMPARE(fx.datos->ZEmp->field(QStringLiteral("FACTURA_A")).asInteger(), 40);
        manejo::escribe(w->DBFacturaA, QStringLiteral("41"));
        // The working days are carried, not shown: the agenda's settings tick them.
        w->Dias[5]->setChecked(true);
        QTest::mouseClick(w->btOk, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(empresa("FACTURA_A").toInt(), 41);
        QCOMPARE(empresa("DIAS").toString(), QStringLiteral("1111110"));
    }

    void dias()
    {
        QCOMPARE(normalizaDias(QStringLiteral("1111100")), QStringLiteral("1111100"));
        QCOMPARE(normalizaDias(QString()), QStringLiteral("0000000"));
        QCOMPARE(normalizaDias(QStringLiteral("1x1111111")), QStringLiteral("1011111"));
    }

    // Cancel leaves the row as it was; the password is masked; route 3 fills server and port,
    // which cannot be typed.
    void cancelaYCorreo()
    {
        const double iva = empresa("IVA_GENERAL").toDouble();
        auto w = abre();
        w->PageControl1->setCurrentWidget(w->pgEconomico);
        manejo::escribe(w->DBIvaGeneral, QStringLiteral("99"));
        QTest::mouseClick(w->btNo, Qt::LeftButton);
        QCOMPARE(empresa("IVA_GENERAL").toDouble(), iva);

        w = abre();
        QCOMPARE(w->DBSmtpPass->echoMode(), QLineEdit::Password);
        w->PageControl1->setCurrentWidget(w->pgCorreoyOtros);
        w->DBOutlook->setCurrentIndex(2);
        emit w->DBOutlook->activated(2);
        QTRY_COMPARE(fx.datos->ZEmp->field(QStringLiteral("OUTLOOK")).asInteger(), 3);
        QVERIFY(w->pCfg->isVisible());
        QCOMPARE(w->DBSmtpPuerto->text(), QStringLiteral("587"));
        QVERIFY(w->DBSmtp->isReadOnly() || !w->DBSmtp->isEnabled());
        w->DBOutlook->setCurrentIndex(0);
        emit w->DBOutlook->activated(0);
        QTRY_VERIFY(!w->pCfg->isVisible());
        QTest::mouseClick(w->btOk, Qt::LeftButton);
        QCOMPARE(empresa("OUTLOOK").toInt(), 1);
    }

    // A text table from another folder is copied into the program folder and only its name is
    // stored; a file that is no text table is refused and changes nothing. A picture that is no
    // image leaves the logo as it was.
    void ficheros()
    {
        auto w = abre();
        const QString otra = fx.dir.filePath(QStringLiteral("otra"));
        QVERIFY(QDir().mkpath(otra));
        QVERIFY(
            QFile::copy(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_en.xml"), otra + "/textos_en.xml"));
        QFile malo(otra + "/malo.xml");
        QVERIFY(malo.open(QIODevice::WriteOnly));
        malo.write("<html>no</html>");
        malo.close();
        fx.sink->clear();
        QVERIFY(!w->eligeTextos(otra + "/malo.xml"));
        QVERIFY(fx.sink->last().contains(QStringLiteral("malo.xml")));
        QVERIFY(w->eligeTextos(otra + "/textos_en.xml"));
        QVERIFY(QFile::exists(fx.dir.filePath(QStringLiteral("programa/textos_en.xml"))));
        QCOMPARE(w->edTextos->text(), QStringLiteral("textos_en.xml"));

        QVERIFY(!w->cargaLogo(otra + "/malo.xml"));
        QVERIFY(fx.datos->ZEmp->field(QStringLiteral("LOGO")).value().isNull());
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(otra + "/logo.png"));
        QVERIFY(w->cargaLogo(otra + "/logo.png"));
        QTest::mouseClick(w->btOk, Qt::LeftButton);
        QCOMPARE(empresa("RECURSO").toString(), QStringLiteral("textos_en.xml"));
        QVERIFY(!empresa("LOGO").toByteArray().isEmpty());
    }

    void capturas()
    {
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            auto w = abre();
            for (QWidget *p : {w->pgGeneral, w->pgEconomico, w->pgCorreoyOtros}) {
                w->PageControl1->setCurrentWidget(p);
                QCoreApplication::processEvents();
                w->grab().save(QDir::current().filePath(
                    QStringLiteral("ajustes_%1_%2.png").arg(p->objectName(), QLatin1String(idioma))));
            }
            QTest::mouseClick(w->btNo, Qt::LeftButton);
        }
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestTFCfg)
#include "test_tfcfg.moc"
