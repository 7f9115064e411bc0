// A list window's report tree opens the preview on the list's rows: pages, navigation, find,
// PDF export; the designer moves objects with undo and redo and saves with a .bak.
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfbusqueda.h"
#include "patients/tfbsc_clientes.h"
#include "reports/informes.h"
#include "reports/tfdisenador.h"
#include "reports/tfpreview.h"
#include "reports/ui/ventanas_informes.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Every slot runs between init, which opens the DatosFixture database, and cleanup, which closes
// it, so each test starts with the fixture open.
class TestPreview : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

private slots:
    void init() { m_fx.abre(); }
    void cleanup()
    {
        // Both static list hooks on TFBusqueda go back to null after every test, so no test
        // inherits a hook left by the one before it.
        TFBusqueda::imprimeInformeLista = nullptr;
        TFBusqueda::disenaInformeLista = nullptr;
        m_fx.cierra();
    }
    void arbolDeLaLista();
    void listaLarga();
    void disenador();
};

void TestPreview::arbolDeLaLista()
{
    // Seventy clients get IDs 1001 to 1070, codes padded to five digits (7 becomes 00007) and
    // names PACIENTE 1 to PACIENTE 70; this count makes the landscape list three pages long.
    for (int i = 1; i <= 70; ++i)
        m_fx.datos->db().exec(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, CODIGO, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, ?, 1, 0)"),
            {1000 + i, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
             QStringLiteral("PACIENTE %1").arg(i)});
    // The report root copies the Data/Reports layout inside a temporary directory, which is
    // removed when the test returns; only lc1.xml is copied in.
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Data/Reports"));
    QVERIFY(QFile::copy(installDir() + QStringLiteral("/reports/lc1.xml"),
                        dir.path() + QStringLiteral("/Data/Reports/lc1.xml")));
    // TInformes reads templates from the temporary root. The preview button below is expected to
    // open a TFPreview only because instalaVentanasInformes has run.
    TInformes informes(m_fx.datos.get(), dir.path());
    instalaVentanasInformes(&informes);

    TFBscClientes w;
    w.resize(1100, 650);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *arbol = w.findChild<QTreeWidget *>(QStringLiteral("ArbolInf"));
    QVERIFY(arbol);
    QTreeWidgetItem *lista = nullptr;
    // The iterator also visits nested items; if several items carry the same translated text, the
    // last one becomes current.
    for (QTreeWidgetItemIterator it(arbol); *it; ++it)
        if ((*it)->text(0) == buscaTraduccion(324)) lista = *it;
    QVERIFY(lista);
    arbol->setCurrentItem(lista);
    auto *btDesign = w.findChild<QToolButton *>(QStringLiteral("btDesign"));
    auto *btPreview = w.findChild<QToolButton *>(QStringLiteral("btPreview"));
    QVERIFY(btPreview->isEnabled());
    QVERIFY(btDesign->isEnabled());

    // The click opens the preview as a separate top-level window, so the test finds it by scanning
    // QApplication::topLevelWidgets rather than the list window's children.
    btPreview->click();
    TFPreview *p = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<TFPreview *>(t)) p = x;
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    auto *spin = p->findChild<QSpinBox *>(QStringLiteral("spPagina"));
    QCOMPARE(spin->maximum(), 3); // 70 rows of a landscape list
    QVERIFY(p->busca(QStringLiteral("PACIENTE 70")));
    // pagina() counts from zero and the spin box counts from one: row 70 lands on the third page,
    // index 2, and irAPagina(0) shows 1 in the spin box.
    QCOMPARE(p->pagina(), 2);
    p->irAPagina(0);
    QCOMPARE(spin->value(), 1);
    // The screenshot is written to the working directory for a person to look at; nothing checks
    // it.
    p->grab().save(QDir::currentPath() + QStringLiteral("/preview.png"));
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    QVERIFY(p->exportaPdf(pdf));
    // The PDF is checked with the external pdftotext tool, which must be on the path. The dash
    // argument sends the text to standard output, and the wait gives up after 30 seconds.
    QProcess t;
    t.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(t.waitForFinished(30000));
    const QString texto = QString::fromUtf8(t.readAllStandardOutput());
    // The newline after PACIENTE 1 stops PACIENTE 10 to PACIENTE 19 from matching, so the first
    // row itself must be in the text.
    QVERIFY(texto.contains(QStringLiteral("PACIENTE 1\n")) && texto.contains(QStringLiteral("PACIENTE 70")));
    QVERIFY(texto.contains(buscaTraduccion(6021) + QStringLiteral(": 70")));
    p->close();
}

void TestPreview::listaLarga()
{
    // A list longer than a first look: the preview opens on the first page with the page count
    // still unknown and printing held back, and takes the whole report once it has painted.
    const int total = TInformes::kFilasAnticipo + 100;
    // Firebird's EXECUTE BLOCK inserts all rows in one statement. LPAD pads each code to five
    // digits, and IDs start at 1001 as in the shorter list above.
    m_fx.datos->db().exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                         "WHILE (I <= %1) DO BEGIN "
                                         "INSERT INTO CLIENTES (ID, CODIGO, NOMBRE, ACTIVO, SEGURO) VALUES "
                                         "(1000 + :I, LPAD(:I, 5, '0'), 'PACIENTE ' || :I, 1, 0); "
                                         "I = I + 1; END END")
                              .arg(total));
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Data/Reports"));
    QVERIFY(QFile::copy(installDir() + QStringLiteral("/reports/lc1.xml"),
                        dir.path() + QStringLiteral("/Data/Reports/lc1.xml")));
    TInformes informes(m_fx.datos.get(), dir.path());
    instalaVentanasInformes(&informes);
    // The report is opened straight through TInformes, with no list window, and the preview is
    // again found among the top-level windows.
    QVERIFY(informes.imprimeInforme(QStringLiteral("lc1"), QString(), false, 100, QString(), QString(),
                                    QString()));
    TFPreview *p = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<TFPreview *>(t)) p = x;
    QVERIFY(p);
    auto *spin = p->findChild<QSpinBox *>(QStringLiteral("spPagina"));
    auto *pdf = p->findChild<QAction *>(QStringLiteral("aPdf"));
    // These checks run before the window is exposed: the preview is still waiting, knows only one
    // page and keeps PDF export disabled.
    QVERIFY(p->esperando());
    QCOMPARE(spin->maximum(), 1);
    QVERIFY(!pdf->isEnabled());
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // QTRY_VERIFY keeps the event loop running and retries until the preview stops waiting or the
    // default timeout ends.
    QTRY_VERIFY(!p->esperando());
    QVERIFY(pdf->isEnabled());
    QVERIFY(spin->maximum() > 10);
    QVERIFY(p->busca(QStringLiteral("PACIENTE %1").arg(total)));
    // The last row must land on the last page. The spin box maximum is the one-based page count,
    // while pagina() is zero-based.
    QCOMPARE(p->pagina(), spin->maximum() - 1);
    p->close();
}

void TestPreview::disenador()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Data/Reports"));
    const QString archivo = dir.path() + QStringLiteral("/Data/Reports/fv1.xml");
    QVERIFY(QFile::copy(installDir() + QStringLiteral("/reports/fv1.xml"), archivo));
    // Reads a whole file, so the test can compare the bytes on disk before and after each step.
    const auto lee = [](const QString &f) {
        QFile x(f);
        x.open(QIODevice::ReadOnly);
        return x.readAll();
    };
    const QByteArray original = lee(archivo);
    TInformes informes(m_fx.datos.get(), dir.path());
    // A query of at most 50 VFACTURAS rows is registered with informes before the designer opens.
    informes.selecciona(550, QStringLiteral("VFACTURAS"), QStringLiteral("SELECT FIRST 50 * FROM VFACTURAS"));

    TFDisenador d(archivo, &informes);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    int maestro = -1;
    // If several bands are master bands, the last one is used; the first object of that band is
    // the one moved.
    for (int i = 0; i < d.plantilla().bandas.size(); ++i)
        if (d.plantilla().bandas[i].tipo == informe::TipoBanda::Maestro) maestro = i;
    QVERIFY(maestro >= 0);
    const double x0 = d.plantilla().bandas[maestro].objetos[0].x;
    // Each Right key on the canvas moves the selected object one grid step, so two presses give x0
    // + 2 * rejilla(). deshaz takes back one step and rehaz applies it again.
    d.selecciona(maestro, 0);
    auto *lienzo = d.findChild<QWidget *>(QStringLiteral("lienzo"));
    QTest::keyClick(lienzo, Qt::Key_Right);
    QTest::keyClick(lienzo, Qt::Key_Right);
    QCOMPARE(d.plantilla().bandas[maestro].objetos[0].x, x0 + 2 * d.rejilla());
    d.deshaz();
    QCOMPARE(d.plantilla().bandas[maestro].objetos[0].x, x0 + d.rejilla());
    d.rehaz();
    QCOMPARE(d.plantilla().bandas[maestro].objetos[0].x, x0 + 2 * d.rejilla());
    // The new text object is appended at the end of the master band's objects and becomes the
    // selection, which is why its index is the last one.
    d.agrega(informe::TipoObjeto::Texto, QStringLiteral("[frxDBFac.\"NUMDOCU\"]"), 150, 0);
    QCOMPARE(d.objetoSeleccionado(), d.plantilla().bandas[maestro].objetos.size() - 1);
    // The new object in italics, on a yellow background chosen in the colour dialog, framed.
    const int nuevo = d.objetoSeleccionado();
    d.findChild<QCheckBox *>(QStringLiteral("cbCursiva"))->setChecked(true);
    // The zero-delay timer fires once the button has opened the modal colour dialog and its event
    // loop is running; it picks yellow and accepts. If no modal dialog is active, it does nothing.
    QTimer::singleShot(0, this, [] {
        if (auto *c = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
            c->setCurrentColor(QColor(255, 255, 0));
            c->accept();
        }
    });
    d.findChild<QToolButton *>(QStringLiteral("btFondo"))->click();
    auto *borde = d.findChild<QDoubleSpinBox *>(QStringLiteral("spBorde"));
    // setValue alone does not emit editingFinished, so the test emits it the way leaving the field
    // would, and the border is then expected on the object.
    borde->setValue(0.3);
    emit borde->editingFinished();
    {
        const informe::Objeto &o = d.plantilla().bandas[maestro].objetos[nuevo];
        QVERIFY(o.cursiva);
        QCOMPARE(o.fondo, QColor(255, 255, 0));
        QCOMPARE(o.borde, 0.3);
    }
    // Nothing reaches the file before Save.
    QCOMPARE(lee(archivo), original);
    d.grab().save(QDir::currentPath() + QStringLiteral("/disenador.png"));
    // The property panel as a user sees it, in both languages.
    for (const char *idioma : {"es", "en"}) {
        // Each pass loads one language's texts and opens a second designer on the same file. The
        // file still holds the original template because nothing has been saved yet.
        QVERIFY(TextTable::instance().load(
            installDir() + QStringLiteral("/texts/textos_%1.xml").arg(QLatin1String(idioma))));
        TFDisenador visto(archivo, &informes);
        visto.resize(1250, 850);
        visto.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visto));
        visto.selecciona(maestro, 0);
        visto.grab().save(QDir::currentPath() +
                          QStringLiteral("/disenador_%1.png").arg(QLatin1String(idioma)));
    }
    TextTable::instance().clear();
    d.preview();
    bool hayPreview = false;
    for (QWidget *t : QApplication::topLevelWidgets())
        hayPreview = hayPreview || qobject_cast<TFPreview *>(t);
    QVERIFY(hayPreview);

    // Saving leaves a .bak holding the original bytes and writes a template that reloads equal to
    // the one in memory. It also clears the modified flag.
    QVERIFY(d.guarda());
    QCOMPARE(lee(archivo + QStringLiteral(".bak")), original);
    informe::Plantilla vuelta;
    informe::ErrorPlantilla e;
    QVERIFY(informe::cargaPlantilla(archivo, vuelta, e));
    QVERIFY(vuelta == d.plantilla());
    QVERIFY(!d.modificada());

    // Closing with changes and answering No keeps the saved file as it was.
    const QByteArray guardado = lee(archivo);
    // One Down key moves the selected object again and marks the designer modified. The queued No
    // answers the question raised by reject, so the file keeps the saved bytes.
    QTest::keyClick(lienzo, Qt::Key_Down);
    QVERIFY(d.modificada());
    m_fx.sink->questionAnswers.push_back(Answer::No);
    d.reject();
    QCOMPARE(lee(archivo), guardado);
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
