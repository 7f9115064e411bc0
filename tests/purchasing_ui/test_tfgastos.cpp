// The expense window and its address dialog offscreen over a fresh database, driven through
// their controls.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "manejo.h"
#include "purchasing/direccion.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfbuscar_compras.h"
#include "purchasing/tfdirfac.h"
#include "purchasing/tfgastos.h"
#include "shell/dbcheckbox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace manejo;

// Each slot runs between init and cleanup on the fixture's database, and the helpers below read
// and write the fixture's ZGasto and ZProve datasets, which the windows under test show.
class TestTFGastos : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    Dataset *gasto() { return fx.datos->ZGasto; }
    // Reads a column of the current expense row as a number, so the amounts the window derives are
    // checked in the dataset rather than through the edits' text.
    double num(const char *c) { return gasto()->field(QLatin1String(c)).asFloat(); }
    QString txt(const char *c) { return gasto()->field(QLatin1String(c)).asString(); }
    // The query result is dropped, so this is only for setup statements.
    void sql(const QString &s) { fx.datos->db().exec(s); }
    // A stored supplier in France with the given columns.
    int proveedor(const QString &nombre, const QVariantMap &datos)
    {
        // Starts a new supplier row and sets PAIS to "250" before the extra columns, so an entry
        // in datos can still replace it.
        nuevoProve();
        Dataset *p = fx.datos->ZProve;
        p->field(QStringLiteral("NOMBRE")).setValue(nombre);
        p->field(QStringLiteral("PAIS")).setValue(QStringLiteral("250"));
        for (auto it = datos.begin(); it != datos.end(); ++it)
            p->field(it.key()).setValue(it.value());
        // Returns -1 when storing fails, so the callers' checks for a positive id catch it.
        if (!p->post()) return -1;
        return p->field(QStringLiteral("ID")).asInteger();
    }
    int gastoGuardado(int pagado)
    {
        // A minimal expense: reference F-7 so the required number is present, base 100, and the
        // given paid flag.
        nuevoGasto();
        gasto()->field(QStringLiteral("REFERENCIA")).setText(QStringLiteral("F-7"));
        gasto()->field(QStringLiteral("BASE1")).setText(QStringLiteral("100"));
        gasto()->field(QStringLiteral("PAGADO")).setValue(pagado);
        if (!gasto()->post()) return -1;
        return gasto()->field(QStringLiteral("ID")).asInteger();
    }

private slots:
    void init()
    {
        fx.abre();
        // Rates 21, 10 and 4 fix the worked amounts below: base 100 in the first group gives 21 of
        // tax.
        sql(QStringLiteral(
            "UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, PAIS = '724'"));
        // The company row is held in ZEmp, so without the refresh the window would still read the
        // previous rates.
        fx.datos->ZEmp->refresh();
        auto &t = TextTable::instance();
        // These two entries make the required-field message readable: "Nº documento" followed by "
        // es un dato obligatorio".
        t.insert(QStringLiteral("43"), QStringLiteral("Nº documento"));
        t.insert(QStringLiteral("272"), QStringLiteral(" es un dato obligatorio"));
    }
    // Closing after each case lets the next init open a fresh database.
    void cleanup() { fx.cierra(); }

    // Bases typed in the window give the amounts beside them; a base with letters or an
    // impossible date is refused at the edit and changes nothing; storing without a reference
    // keeps the window open with everything typed.
    void importesTecleadosYDatosErroneos()
    {
        nuevoGasto();
        TFGastos w;
        w.show();
        // The derived amounts are read-only, so only the bases and the withholding rate are typed.
        QVERIFY(w.DBIva1->isReadOnly() && w.DBImpIva1->isReadOnly() && w.DBTotal->isReadOnly());

        escribe(w.DBBase1, QStringLiteral("100"));
        escribe(w.DBIrpf, QStringLiteral("15"));
        // Base 100 at 21 % gives 21 of tax and withholding 15 % of 100 gives 15, so the total is
        // 100 + 21 - 15 = 106.
        QCOMPARE(num("IMPIVA1"), 21.0);
        QCOMPARE(num("IMPIRPF"), 15.0);
        QCOMPARE(num("TOTAL"), 106.0);
        // The edits show the field's display text, so what the window shows and what is stored
        // agree.
        QCOMPARE(w.DBTotal->text(), gasto()->field(QStringLiteral("TOTAL")).displayText());
        QCOMPARE(w.DBImpIva1->text(), gasto()->field(QStringLiteral("IMPIVA1")).displayText());
        // The exempt group enters the total whole and its withholding too.
        escribe(w.DBBase4, QStringLiteral("50"));
        QCOMPARE(num("IMPIVA4"), 0.0);
        // The bases are 100 + 50 = 150 and tax comes only from the first group (21). Withholding
        // is 15 % of 150 = 22.5, so the total is 150 + 21 - 22.5 = 148.5.
        QCOMPARE(num("TOTAL"), 148.5);

        fx.sink->clear();
        // One message is shown, the field stays empty or zero, the total is unchanged, and the
        // edit keeps the bad text for correction.
        escribe(w.DBBase2, QStringLiteral("12a"));
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QVERIFY(gasto()->field(QStringLiteral("BASE2")).isNull() || num("BASE2") == 0);
        QCOMPARE(num("TOTAL"), 148.5);
        QCOMPARE(w.DBBase2->text(), QStringLiteral("12a"));
        // Clearing the edit again keeps the bad text out of the store below.
        escribe(w.DBBase2, QString());

        fx.sink->clear();
        const QDate hoy = QDate::currentDate();
        escribe(w.DBFecha, QStringLiteral("31/02/2024"));
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        // The impossible date is refused with one message, and FECHA keeps today's date.
        QCOMPARE(gasto()->field(QStringLiteral("FECHA")).asDate(), hoy);
        // Typing today's date back gives the edit a valid text again before storing.
        escribe(w.DBFecha, hoy.toString(QStringLiteral("dd/MM/yyyy")));

        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        // Only the missing reference is reported; the row stays in Insert and the typed amounts
        // survive.
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Nº documento es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(gasto()->state(), DsState::Insert);
        QCOMPARE(num("TOTAL"), 148.5);

        escribe(w.DBReferencia, QStringLiteral("F-2024/118"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        // The Browse state shows the post went through.
        QCOMPARE(gasto()->state(), DsState::Browse);
        // No due date typed: the document's date.
        QCOMPARE(gasto()->field(QStringLiteral("F_VENCIMIENTO")).asDate(), hoy);
        const auto r = fx.datos->db().exec(QStringLiteral("SELECT REFERENCIA, TOTAL, TIPO FROM GASTOS"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("F-2024/118"));
        QCOMPARE(r.rows[0][1].toDouble(), 148.5);
        // TIPO is stored as FC although it was never typed here.
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("FC"));
    }

    // Ticking paid dates the payment today and locks supplier, payment data and amounts (the
    // address dialog only looks); unticking unlocks. A paid document opens locked.
    void pagadoBloquea()
    {
        // The document is stored unpaid, so the window opens with everything unlocked.
        const int id = gastoGuardado(0);
        QVERIFY(id > 0);
        QVERIFY(buscaGasto(id));
        TFGastos w;
        w.show();
        // Collects the enabled flags of the five controls that the paid flag locks, in a fixed
        // order so whole lists can be compared.
        auto bloqueados = [&w] {
            QList<bool> on;
            for (QWidget *c : std::initializer_list<QWidget *>{w.DBProveedor, w.DBLFPago, w.btFPago,
                                                               w.DBVencimiento, w.gbEconomico})
                on << c->isEnabled();
            return on;
        };
        QCOMPARE(bloqueados(), (QList<bool>{true, true, true, true, true}));
        QVERIFY(w.DBBase1->isEnabled());

        // marca toggles the checkbox. Ticking puts the row into Edit, sets PAGADO to 1 and sets
        // F_PAGADO to today.
        marca(w.DBpagado);
        QCOMPARE(gasto()->state(), DsState::Edit);
        QCOMPARE(gasto()->field(QStringLiteral("PAGADO")).asInteger(), 1);
        QCOMPARE(gasto()->field(QStringLiteral("F_PAGADO")).asDate(), QDate::currentDate());
        QCOMPARE(bloqueados(), (QList<bool>{false, false, false, false, false}));
        QVERIFY(!w.btProve->isEnabled());
        QVERIFY(!w.DBBase1->isEnabled());

        bool okActivo = true;
        // alAbrirse runs its handler on the next TFDirFac opened; the handler records whether OK
        // is enabled and closes the dialog with reject.
        alAbrirse<TFDirFac>([&okActivo](TFDirFac *d) {
            okActivo = d->btOk->isEnabled();
            d->reject();
        });
        w.btDirClick();
        QVERIFY(!okActivo);

        // Unticking unlocks all five again; ticking once more before OK makes the stored document
        // paid for the reopening below.
        marca(w.DBpagado);
        QCOMPARE(bloqueados(), (QList<bool>{true, true, true, true, true}));
        marca(w.DBpagado);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(gasto()->state(), DsState::Browse);
        w.close();

        // Repositions on the stored row so the new window reads it from the database.
        QVERIFY(buscaGasto(id));
        TFGastos w2;
        w2.show();
        QVERIFY(w2.DBpagado->isChecked());
        QVERIFY(!w2.gbEconomico->isEnabled() && !w2.DBProveedor->isEnabled());
    }

    // Choosing a supplier copies its data; province and payment method only when it has them,
    // never its country; the address text is rebuilt.
    void copiaDelProveedor()
    {
        // A supplier with every copied column, including province 28 and payment method 3.
        const int conTodo =
            proveedor(QStringLiteral("SUMINISTROS NORTE"), {{"CIF", "B12345678"},
                                                            {"NOMBREFISCAL", "NORTE SL"},
                                                            {"DOMICILIO", "C/ MAYOR 1"},
                                                            {"POBLACION", "MADRID"},
                                                            {"CDPOSTAL", "28001"},
                                                            {"PROVINCIA", 28},
                                                            {"FORMAPAGO", 3},
                                                            {"BANCO", "0049"},
                                                            {"CUENTA", "0049-0001-11-1234567890"}});
        // A supplier with only a town, to show what is kept when the supplier lacks a value.
        const int sinProv = proveedor(QStringLiteral("ALMACENES SUR"), {{"POBLACION", "SEVILLA"}});
        nuevoGasto();
        TFGastos w;
        w.show();
        // setCurrentIndex alone does not emit QComboBox::activated, so the signal is emitted by
        // hand to run the window's copy as a user choice would. The i > 0 check also rejects the
        // combo's first entry.
        auto elige = [&w](int id) {
            const int i = w.DBProveedor->findData(id);
            QVERIFY(i > 0);
            w.DBProveedor->setCurrentIndex(i);
            emit w.DBProveedor->activated(i);
        };

        elige(conTodo);
        QCOMPARE(gasto()->field(QStringLiteral("ORIGEN")).asInteger(), conTodo);
        QCOMPARE(txt("NOMBRE"), QStringLiteral("SUMINISTROS NORTE"));
        QCOMPARE(txt("CIF"), QStringLiteral("B12345678"));
        QCOMPARE(txt("NOMBREFISCAL"), QStringLiteral("NORTE SL"));
        QCOMPARE(txt("BANCO"), QStringLiteral("0049"));
        QCOMPARE(txt("CUENTA"), QStringLiteral("0049-0001-11-1234567890"));
        QCOMPARE(gasto()->field(QStringLiteral("PROVINCIA")).asInteger(), 28);
        QCOMPARE(gasto()->field(QStringLiteral("FORMAPAGO")).asInteger(), 3);
        // The supplier's PAIS "250" is not copied, so the document's country stays empty.
        QCOMPARE(txt("PAIS"), QString()); // the supplier's France is not copied
        // The address lines are the domicile, then the town, then the postal code and province
        // name joined by " - ".
        QCOMPARE(txt("DIRECCION"), QStringLiteral("C/ MAYOR 1\nMADRID\n28001 - Madrid"));
        QCOMPARE(w.DBDireccion->toPlainText(), txt("DIRECCION"));

        elige(sinProv);
        QCOMPARE(txt("NOMBRE"), QStringLiteral("ALMACENES SUR"));
        // An empty CIF is copied as empty, unlike province and payment method.
        QCOMPARE(txt("CIF"), QString());
        QCOMPARE(gasto()->field(QStringLiteral("PROVINCIA")).asInteger(), 28);
        QCOMPARE(gasto()->field(QStringLiteral("FORMAPAGO")).asInteger(), 3);
        // Province 28 is kept from the first supplier; with no postal code it goes on its own line
        // after the town.
        QCOMPARE(txt("DIRECCION"), QStringLiteral("SEVILLA\nMadrid"));
    }

    // The supplier picker opens on the document's supplier; another one chosen becomes the
    // document's supplier and is copied; the same one changes nothing.
    void proveedorDesdeElSelector()
    {
        // Registers the factory the window uses to open the supplier picker by name.
        registraVentana(QStringLiteral("TFBuscarProveedor"),
                        [](QWidget *p) -> QWidget * { return TFBuscarProveedor::instancia(p); });
        const int uno =
            proveedor(QStringLiteral("SUMINISTROS NORTE"), {{"CIF", "B1"}, {"POBLACION", "MADRID"}});
        const int dos = proveedor(QStringLiteral("ALMACENES SUR"), {{"CIF", "B2"}, {"POBLACION", "SEVILLA"}});
        nuevoGasto();
        gasto()->field(QStringLiteral("ORIGEN")).setValue(uno);
        TFGastos w;
        w.show();
        QVERIFY(w.btProve->isEnabled());
        int inicial = 0;
        alAbrirse<TFBuscar>([&inicial, dos](TFBuscar *p) {
            // The picker's current row at opening is the document's supplier.
            inicial = p->lista()->field(QStringLiteral("ID")).asInteger();
            QVERIFY(p->posiciona(QStringLiteral("ID"), dos));
            QTest::mouseClick(p->btSelect, Qt::LeftButton);
        });
        QTest::mouseClick(w.btProve, Qt::LeftButton);
        QCOMPARE(inicial, uno);
        QCOMPARE(gasto()->field(QStringLiteral("ORIGEN")).asInteger(), dos);
        QCOMPARE(txt("NOMBRE"), QStringLiteral("ALMACENES SUR"));
        QCOMPARE(txt("CIF"), QStringLiteral("B2"));
        QCOMPARE(w.DBProveedor->currentText(), QStringLiteral("ALMACENES SUR"));

        // Marks the copied CIF so that a second copy would show by overwriting it.
        gasto()->field(QStringLiteral("CIF")).setValue(QStringLiteral("TOCADO"));
        // The picker now opens on dos, the current supplier, and selecting it unchanged copies
        // nothing.
        alAbrirse<TFBuscar>([](TFBuscar *p) { QTest::mouseClick(p->btSelect, Qt::LeftButton); });
        QTest::mouseClick(w.btProve, Qt::LeftButton);
        QCOMPARE(txt("CIF"), QStringLiteral("TOCADO"));
    }

    // The address dialog starts from the document, reloads provinces with the country, and on
    // OK writes the five values back and rebuilds the address text.
    void dialogoDeDireccion()
    {
        nuevoGasto();
        gasto()->field(QStringLiteral("DOMICILIO")).setValue(QStringLiteral("C/ MAYOR 1"));
        gasto()->field(QStringLiteral("PROVINCIA")).setValue(28);
        gasto()->field(QStringLiteral("PAIS")).setValue(QStringLiteral("724"));
        TFGastos w;
        w.show();

        bool empezo = false;
        alAbrirse<TFDirFac>([&empezo](TFDirFac *d) {
            // The dialog's starting values come from the document's domicile, country and
            // province.
            empezo = d->Dir1->text() == QLatin1String("C/ MAYOR 1") && d->pais() == QLatin1String("724") &&
                     d->provincia().toInt() == 28;
            teclea(d->Dir1, QStringLiteral("RUE DE LA PAIX 3"));
            teclea(d->Pob, QStringLiteral("PARIS"));
            teclea(d->Cpostal, QStringLiteral("75002"));
            // Changing the country reloads the province list.
            d->ponPais(QStringLiteral("250"));
            // France has no provinces here: the Spanish one does not survive the change.
            QCOMPARE(d->provincia(), QVariant());
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        });
        w.btDirClick();
        QVERIFY(empezo);
        // OK wrote the domicile, town, postal code and country, and left the province null.
        QCOMPARE(txt("DOMICILIO"), QStringLiteral("RUE DE LA PAIX 3"));
        QCOMPARE(txt("POBLACION"), QStringLiteral("PARIS"));
        QCOMPARE(txt("CDPOSTAL"), QStringLiteral("75002"));
        QCOMPARE(txt("PAIS"), QStringLiteral("250"));
        QVERIFY(gasto()->field(QStringLiteral("PROVINCIA")).isNull());
        // With no province there are three lines and no " - ".
        QCOMPARE(txt("DIRECCION"), QStringLiteral("RUE DE LA PAIX 3\nPARIS\n75002"));

        // Cancel writes nothing.
        alAbrirse<TFDirFac>([](TFDirFac *d) {
            teclea(d->Dir1, QStringLiteral("OTRA"));
            d->reject();
        });
        w.btDirClick();
        QCOMPARE(txt("DOMICILIO"), QStringLiteral("RUE DE LA PAIX 3"));
    }

    void direccionCompuesta_data()
    {
        // Each row lists the five parts in componeDireccion's argument order.
        QTest::addColumn<QStringList>("partes"); // domicilio, domicilio2, poblacion, cdpostal, provincia
        QTest::addColumn<QString>("direccion");
        QTest::newRow("all") << QStringList{"C/ A 1", "2º B", "Madrid", "28001", "Madrid"}
                             << QStringLiteral("C/ A 1\n2º B\nMadrid\n28001 - Madrid");
        // With no postal code the province has no line to share, so it takes its own.
        QTest::newRow("no postal code: province on its own line")
            << QStringList{"C/ A 1", "", "Getafe", "", "Madrid"} << QStringLiteral("C/ A 1\nGetafe\nMadrid");
        QTest::newRow("province alone") << QStringList{"", "", "", "", "Madrid"} << QStringLiteral("Madrid");
        QTest::newRow("no province") << QStringList{"", "", "Getafe", "28901", ""}
                                     << QStringLiteral("Getafe\n28901");
        // All parts empty give an empty string, not a line break.
        QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << QString();
    }
    void direccionCompuesta()
    {
        QFETCH(QStringList, partes);
        QFETCH(QString, direccion);
        // Empty parts are skipped when the lines are joined with newlines.
        QCOMPARE(componeDireccion(partes[0], partes[1], partes[2], partes[3], partes[4]), direccion);
    }

    // The expense-type button opens its reference window; OK puts the chosen row's ID in.
    void tipoDeGastoDesdeSuVentana()
    {
        // Two expense types are stored directly, so the reference window has a row with ID 8 to
        // choose.
        sql(QStringLiteral("INSERT INTO TIPO_GASTO (ID, DESCRIPCION) VALUES (7, 'Alquiler')"));
        sql(QStringLiteral("INSERT INTO TIPO_GASTO (ID, DESCRIPCION) VALUES (8, 'Material')"));
        nuevoGasto();
        TFGastos w;
        w.show();
        alAbrirse<TFAux>([](TFAux *a) {
            // The handler locates ID 8 in the reference window's dataset before clicking select.
            QVERIFY(a->dataset()->locate(QStringLiteral("ID"), 8));
            QTest::mouseClick(a->btSelect, Qt::LeftButton);
        });
        QTest::mouseClick(w.btTipoGasto, Qt::LeftButton);
        QCOMPARE(gasto()->field(QStringLiteral("TIPO_GASTO")).asInteger(), 8);
        // The combo shows the description of the chosen ID.
        QCOMPARE(w.JvDBTipoGasto->currentText(), QStringLiteral("Material"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in turn.
QTEST_MAIN(TestTFGastos)
#include "test_tfgastos.moc"
