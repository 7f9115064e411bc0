// The supplier window offscreen over a fresh database, driven through its controls.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "grids/ui/metagrid.h"
#include "mail/ui/comunicaciones.h"
#include "manejo.h"
#include "patients/ui/delegadopendiente.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfproveedores.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "testkit.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace manejo;

// Each case opens the fixture's database in init and closes it in cleanup; ZProve is the supplier
// row the window shows.
class TestTFProveedores : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    Dataset *prove() { return fx.datos->ZProve; }
    void sql(const QString &s, const QVariantList &p = {}) { fx.datos->db().exec(s, p); }
    // A page's tab visibility is looked up through its index in PageControl1.
    bool comprasVisible(TFProveedores &w)
    {
        return w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgCompras));
    }

private slots:
    void init()
    {
        fx.abre();
        // DIGITOS = 5 sets the width of the supplier code. With the counter at 41, the next code
        // is 42, shown as "00042".
        sql(QStringLiteral("UPDATE EMPRESA SET DIGITOS = 5, PAIS = '724'"));
        fx.datos->ZEmp->refresh();
        // leeAjustes rereads the settings after the direct update.
        fx.datos->leeAjustes();
        sql(QStringLiteral("UPDATE CONTADORES SET VALOR = 41 WHERE NOMBRE = 'PROVEEDORES'"));
        auto &t = TextTable::instance();
        // These entries make the message "Nombre es un dato obligatorio".
        t.insert(QStringLiteral("51"), QStringLiteral("Nombre"));
        t.insert(QStringLiteral("273"), QStringLiteral(" es un dato obligatorio"));
    }
    void cleanup() { fx.cierra(); }

    // A new supplier from the window's new button: refused without a name with everything typed
    // kept; stored with its code from the supplier counter; the purchases page appears then.
    void nuevoProveedorConSuCodigo()
    {
        buscaProve(-1);
        TFProveedores w;
        w.show();
        QTest::mouseClick(w.btNuevo, Qt::LeftButton);
        QCOMPARE(prove()->state(), DsState::Insert);
        // An unstored supplier shows no purchases, communications or follow-up pages.
        QVERIFY(!comprasVisible(w));
        QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgEnvios)));
        QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgSeguimiento)));

        escribe(w.DBDni, QStringLiteral("b12345678"));
        escribe(w.DBContacto, QStringLiteral("Luisa"));
        // The handler picks the row with ID 3 in the payment-method window that btFPago opens.
        alAbrirse<TFAux>([](TFAux *a) {
            QVERIFY(a->dataset()->locate(QStringLiteral("ID"), 3));
            QTest::mouseClick(a->btSelect, Qt::LeftButton);
        });
        QTest::mouseClick(w.btFPago, Qt::LeftButton);
        QCOMPARE(prove()->field(QStringLiteral("FORMAPAGO")).asInteger(), 3);

        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        // Only the missing name is reported; the row stays in Insert with the typed values.
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nombre es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(prove()->state(), DsState::Insert);
        // The tax number typed in lower case already shows in upper case.
        QCOMPARE(w.DBDni->text(), QStringLiteral("B12345678"));
        QCOMPARE(prove()->field(QStringLiteral("CONTACTO")).asString(), QStringLiteral("Luisa"));

        teclea(w.DBNombre, QStringLiteral("suministros norte"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(prove()->state(), DsState::Browse);
        // The code is taken from the counter only when the supplier is stored.
        QCOMPARE(w.DBCod->text(), QStringLiteral("00042"));
        QVERIFY(comprasVisible(w));
        // A stored supplier has its communications and its follow-up annotations.
        QVERIFY(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgEnvios)));
        QVERIFY(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.pgSeguimiento)));
        const auto r = fx.datos->db().exec(
            QStringLiteral("SELECT CODIGO, NOMBRE, CIF, FORMAPAGO, ACTIVO, PAIS FROM PROVEEDORES"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("00042"));
        // The name typed in lower case is stored in upper case. ACTIVO is 1, and PAIS is "724"
        // from the company's country although none was typed.
        QCOMPARE(dbText(r.rows[0][1]), QStringLiteral("SUMINISTROS NORTE"));
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("B12345678"));
        QCOMPARE(r.rows[0][3].toInt(), 3);
        QCOMPARE(r.rows[0][4].toInt(), 1);
        QCOMPARE(dbText(r.rows[0][5]), QStringLiteral("724"));
    }

    // The purchases page lists the supplier's expense documents only, the unpaid ones marked.
    void comprasDelProveedor()
    {
        int ids[2];
        // Two suppliers, so the page can be shown to leave out the other one's document.
        for (int i = 0; i < 2; ++i) {
            nuevoProve();
            prove()
                ->field(QStringLiteral("NOMBRE"))
                .setValue(i ? QStringLiteral("OTRO") : QStringLiteral("NORTE"));
            QVERIFY(prove()->post());
            ids[i] = prove()->field(QStringLiteral("ID")).asInteger();
        }
        const struct
        {
            int id, origen, pagado;
            const char *ref;
        } gastos[] = {{1, ids[0], 1, "A-1"}, {2, ids[0], 0, "A-2"}, {3, ids[1], 0, "B-1"}};
        for (const auto &g : gastos)
            sql(QStringLiteral("INSERT INTO GASTOS (ID, TIPO, REFERENCIA, FECHA, ORIGEN, PAGADO, TOTAL) "
                               "VALUES (?, 'FC', ?, CURRENT_DATE, ?, ?, 10)"),
                {g.id, QString::fromLatin1(g.ref), g.origen, g.pagado});

        QVERIFY(buscaProve(ids[0]));
        TFProveedores w;
        w.show();
        w.PageControl1->setCurrentWidget(w.pgCompras);
        Dataset *z = fx.datos->ZCompras;
        // B-1 belongs to the other supplier, so there are two rows.
        QCOMPARE(z->recordCount(), 2);
        QStringList refs;
        const int c = z->fieldIndex(QStringLiteral("NUMDOCU"));
        for (int r = 0; r < z->recordCount(); ++r)
            refs << dbText(z->valueAt(r, c));
        QCOMPARE(refs, (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
        // The delegate on column 0 marks unpaid rows; row 0 is A-1 (paid) and row 1 is A-2
        // (unpaid).
        auto *marcas = dynamic_cast<DelegadoPendiente *>(w.smDBGridCompras->view()->itemDelegateForColumn(0));
        QVERIFY(marcas);
        QVERIFY(!marcas->pendiente(0));
        QVERIFY(marcas->pendiente(1));
        QCOMPARE(w.grupoOrigen(), 200);
    }

    // The communications read on their page are closed with the window, as the patient's are.
    void cerrarCierraComunicaciones()
    {
        nuevoProve();
        prove()->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("NORTE"));
        QVERIFY(prove()->post());
        const int id = prove()->field(QStringLiteral("ID")).asInteger();
        QVERIFY(buscaProve(id));
        TFProveedores w;
        w.show();
        // Showing the communications page opens ZEnv, and closing the window must close it.
        w.PageControl1->setCurrentWidget(w.pgEnvios);
        QVERIFY(fx.datos->ZEnv->isOpen());
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(!fx.datos->ZEnv->isOpen());
    }
};

QTEST_MAIN(TestTFProveedores)
#include "test_tfproveedores.moc"
