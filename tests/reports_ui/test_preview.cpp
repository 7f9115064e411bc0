// A list window's report tree opens the preview on the list's rows: pages, navigation, find,
// PDF export; the designer action stays off while no designer is installed.
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfbusqueda.h"
#include "patients/tfbsc_clientes.h"
#include "reports/informes.h"
#include "reports/tfpreview.h"
#include "reports/ui/ventanas_informes.h"
#include "testkit.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TestPreview : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;

private slots:
    void init() { m_fx.abre(); }
    void cleanup()
    {
        TFBusqueda::imprimeInformeLista = nullptr;
        TFBusqueda::disenaInformeLista = nullptr;
        m_fx.cierra();
    }
    void arbolDeLaLista();
};

void TestPreview::arbolDeLaLista()
{
    for (int i = 1; i <= 70; ++i)
        m_fx.datos->db().exec(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, CODIGO, NOMBRE, ACTIVO, SEGURO) VALUES (?, ?, ?, 1, 0)"),
            {1000 + i, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
             QStringLiteral("PACIENTE %1").arg(i)});
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Data/Reports"));
    QVERIFY(QFile::copy(installDir() + QStringLiteral("/reports/lc1.xml"),
                        dir.path() + QStringLiteral("/Data/Reports/lc1.xml")));
    TInformes informes(m_fx.datos.get(), dir.path());
    instalaVentanasInformes(&informes);

    TFBscClientes w;
    w.resize(1100, 650);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *arbol = w.findChild<QTreeWidget *>(QStringLiteral("ArbolInf"));
    QVERIFY(arbol);
    QTreeWidgetItem *lista = nullptr;
    for (QTreeWidgetItemIterator it(arbol); *it; ++it)
        if ((*it)->text(0) == buscaTraduccion(324)) lista = *it;
    QVERIFY(lista);
    arbol->setCurrentItem(lista);
    auto *btDesign = w.findChild<QToolButton *>(QStringLiteral("btDesign"));
    auto *btPreview = w.findChild<QToolButton *>(QStringLiteral("btPreview"));
    QVERIFY(btPreview->isEnabled());
    QVERIFY(!btDesign->isEnabled());

    btPreview->click();
    TFPreview *p = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<TFPreview *>(t)) p = x;
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    auto *spin = p->findChild<QSpinBox *>(QStringLiteral("spPagina"));
    QCOMPARE(spin->maximum(), 3); // 70 rows of a landscape list
    QVERIFY(p->busca(QStringLiteral("PACIENTE 70")));
    QCOMPARE(p->pagina(), 2);
    p->irAPagina(0);
    QCOMPARE(spin->value(), 1);
    p->grab().save(QDir::currentPath() + QStringLiteral("/preview.png"));
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    QVERIFY(p->exportaPdf(pdf));
    QProcess t;
    t.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(t.waitForFinished(30000));
    const QString texto = QString::fromUtf8(t.readAllStandardOutput());
    QVERIFY(texto.contains(QStringLiteral("PACIENTE 1\n")) && texto.contains(QStringLiteral("PACIENTE 70")));
    QVERIFY(texto.contains(buscaTraduccion(6021) + QStringLiteral(": 70")));
    p->close();
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
