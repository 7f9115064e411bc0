// The product window offscreen over a fresh database, driven through its controls: the price
// typed with VAT and the price without it, the code refused at the field when another product
// has it, the colour list, the voucher panel and the family button.
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "manejo.h"
#include "purchasing/lib01_compras.h"
#include "purchasing/tfproducto.h"
#include "shell/dbcheckbox.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "testkit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using manejo::enfoca;
using manejo::sal;
using manejo::teclea;

class TestTFProducto : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    Dataset *art() { return fx.datos->ZArt; }
    Database &db() { return fx.datos->db(); }
    double num(const char *c) { return art()->field(QLatin1String(c)).asFloat(); }

    void ajustes(const QString &set)
    {
        QCOMPARE(db().exec(QStringLiteral("UPDATE EMPRESA SET ") + set).affected, 1);
        fx.datos->ZEmp->refresh();
        fx.datos->leeAjustes();
    }
    void producto(const char *codigo, const char *desc, int bono = 0, int activo = 1)
    {
        db().exec(
            QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, ACTIVO, BONO, "
                           "COLOR, SERVICIO) VALUES (?, ?, 21, 10, 12.1, ?, ?, 0, 1)"),
            {QLatin1String(codigo), QString::fromUtf8(desc), activo, bono});
    }

private slots:
    void init()
    {
        fx.abre();
        auto &t = TextTable::instance();
        t.insert(QStringLiteral("294"), QStringLiteral("El código"));
        t.insert(QStringLiteral("296"), QStringLiteral(" ya existe"));
        t.insert(QStringLiteral("70"), QStringLiteral("Descripción"));
        t.insert(QStringLiteral("273"), QStringLiteral(" es un dato obligatorio"));
        ajustes(QStringLiteral("IVA_GENERAL = 21, DECIMALES_B = 3"));
    }
    void cleanup() { fx.cierra(); }

    // The price typed in the window carries VAT; the price without it follows, and typing the
    // price without VAT (the list's global edit does) gives the one with it.
    void precioConIvaEnAmbosSentidos_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("iva");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<double>("pvp");
        QTest::addColumn<double>("total");
        QTest::newRow("121 with 21 % is 100 net") << "TOTAL" << 21.0 << "121" << 100.0 << 121.0;
        QTest::newRow("100 with 21 % to the price factor") << "TOTAL" << 21.0 << "100" << 82.645 << 100.0;
        QTest::newRow("50 with 10 %") << "TOTAL" << 10.0 << "50" << 45.455 << 50.0;
        QTest::newRow("no VAT") << "TOTAL" << 0.0 << "35,5" << 35.5 << 35.5;
        QTest::newRow("net 100 with 21 %") << "PVP" << 21.0 << "100" << 100.0 << 121.0;
        QTest::newRow("net half a cent goes to the even cent") << "PVP" << 0.0 << "0,125" << 0.125 << 0.12;
    }
    void precioConIvaEnAmbosSentidos()
    {
        QFETCH(QString, campo);
        QFETCH(double, iva);
        QFETCH(QString, tecleado);
        QFETCH(double, pvp);
        QFETCH(double, total);
        nuevoProducto();
        art()->field(QStringLiteral("IVA")).setValue(iva);
        TFProducto w;
        w.show();
        if (campo == QLatin1String("TOTAL")) {
            teclea(w.DBEdit2, tecleado);
            sal(w.DBEdit2);
        } else {
            art()->field(campo).setText(tecleado);
        }
        QVERIFY(fx.sink->shown.empty());
        QCOMPARE(num("PVP"), pvp);
        QCOMPARE(num("TOTAL"), total);
        // What the window shows follows the record.
        QCOMPARE(w.DBPvp->text(), art()->field(QStringLiteral("PVP")).displayText());
        w.btNo->click();
    }

    // A new product: active, colour 0, no voucher, the company's VAT; letters in the price are
    // refused at the edit and missing data keeps the window open with everything typed.
    void nuevoProductoYDatosErroneos()
    {
        nuevoProducto();
        TFProducto w;
        w.show();
        QVERIFY(w.DBCheckBox1->isChecked());
        QCOMPARE(w.JvDBColor->categoria(), 0);
        QVERIFY(!w.DBBono->isChecked());
        QVERIFY(!w.pBono->isVisible());
        QCOMPARE(num("IVA"), 21.0);
        QVERIFY(w.btOk->isVisible() && !w.btFin->isVisible());

        teclea(w.DBEdit2, QStringLiteral("12a"));
        sal(w.DBEdit2);
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QVERIFY(art()->field(QStringLiteral("TOTAL")).isNull());
        QVERIFY(art()->field(QStringLiteral("PVP")).isNull());
        QTRY_VERIFY(w.DBEdit2->hasFocus());
        QCOMPARE(w.DBEdit2->text(), QStringLiteral("12a"));
        teclea(w.DBEdit2, QStringLiteral("60,5"));
        sal(w.DBEdit2);

        w.DBBono->click();
        QVERIFY(w.pBono->isVisible());
        fx.sink->clear();
        teclea(w.DBUniBono, QStringLiteral("diez"));
        sal(w.DBUniBono);
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QCOMPARE(art()->field(QStringLiteral("UNI_BONO")).asInteger(), 0);
        QTRY_VERIFY(w.DBUniBono->hasFocus());
        teclea(w.DBUniBono, QStringLiteral("10"));
        sal(w.DBUniBono);

        teclea(w.DBCod, QStringLiteral("MAS60"));
        sal(w.DBCod);
        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("Descripción es un dato obligatorio")});
        QVERIFY(w.isVisible());
        QCOMPARE(art()->state(), DsState::Insert);
        QCOMPARE(w.DBCod->text(), QStringLiteral("MAS60"));
        QCOMPARE(num("TOTAL"), 60.5);
        QCOMPARE(art()->field(QStringLiteral("UNI_BONO")).asInteger(), 10);

        teclea(w.DBNombre, QStringLiteral("Masaje 60 minutos"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(art()->state(), DsState::Browse);
        const auto r =
            db().exec(QStringLiteral("SELECT DESCRIPCION, PVP, TOTAL, IVA, ACTIVO, BONO, UNI_BONO, COLOR "
                                     "FROM ARTICULOS WHERE ARTICULO = 'MAS60'"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(dbText(r.rows[0][0]), QStringLiteral("Masaje 60 minutos"));
        QCOMPARE(r.rows[0][1].toDouble(), 50.0);
        QCOMPARE(r.rows[0][2].toDouble(), 60.5);
        QCOMPARE(r.rows[0][3].toDouble(), 21.0);
        QCOMPARE(r.rows[0][4].toInt(), 1);
        QCOMPARE(r.rows[0][5].toInt(), 1);
        QCOMPARE(r.rows[0][6].toInt(), 10);
        QCOMPARE(r.rows[0][7].toInt(), 0);
        // Stored: the code is fixed from now on.
        QVERIFY(w.DBCod->isReadOnly());
        QVERIFY(w.btFin->isVisible());
    }

    // A code another product has is refused when the field is left, and the focus goes back;
    // a free code passes; the cancel button never triggers the check.
    void codigoDuplicadoRechazadoEnElCampo()
    {
        producto("FISIO", "Sesión de fisioterapia");
        nuevoProducto();
        TFProducto w;
        w.show();
        teclea(w.DBCod, QStringLiteral("FISIO"));
        sal(w.DBCod);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("El código ya existe")});
        QTRY_VERIFY(w.DBCod->hasFocus());

        // Straight to OK with the taken code and a description: one message, nothing stored.
        teclea(w.DBNombre, QStringLiteral("Otra sesion"));
        teclea(w.DBCod, QStringLiteral("FISIO"));
        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(fx.sink->texts(), QStringList{QStringLiteral("El código ya existe")});
        QCOMPARE(art()->state(), DsState::Insert);
        QVERIFY(w.isVisible());

        fx.sink->clear();
        teclea(w.DBCod, QStringLiteral("FISIO2"));
        sal(w.DBCod);
        QVERIFY(fx.sink->shown.empty());
        QCOMPARE(art()->field(QStringLiteral("ARTICULO")).asString(), QStringLiteral("FISIO2"));

        // Cancel with a taken code typed: no check, the new row goes and the window closes.
        teclea(w.DBCod, QStringLiteral("FISIO"));
        fx.sink->clear();
        QTest::mouseClick(w.btNo, Qt::LeftButton);
        QVERIFY(fx.sink->shown.empty());
        QVERIFY(!w.isVisible());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 1);

        // An existing product cannot change its code.
        QVERIFY(buscaProducto(QStringLiteral("FISIO")));
        QVERIFY(art()->edit());
        TFProducto w2;
        w2.show();
        QVERIFY(w2.DBCod->isReadOnly());
        w2.btNo->click();
    }

    // Ten entries, one per agenda category, each painted as a box of its colour inset 3 by 2
    // pixels with a black outline; choosing one stores its number.
    void listaDeColores()
    {
        fx.datos->categoriaColor[4] = 0x0000FF; // Windows order: blue, green, red bytes
        fx.datos->categoriaColor[7] = 0x00FF00;
        producto("TERMO", "Termoterapia");
        db().exec(QStringLiteral("UPDATE ARTICULOS SET COLOR = 4 WHERE ARTICULO = 'TERMO'"));
        QVERIFY(buscaProducto(QStringLiteral("TERMO")));
        TFProducto w;
        w.show();
        QCOMPARE(w.JvDBColor->count(), 10);
        QCOMPARE(w.JvDBColor->categoria(), 4);

        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            ComboColor::pintaEntrada(&p, img.rect(), 4);
        }
        QCOMPARE(QColor(img.pixel(2, 10)), QColor(Qt::white));  // outside, left
        QCOMPARE(QColor(img.pixel(20, 1)), QColor(Qt::white));  // outside, top
        QCOMPARE(QColor(img.pixel(3, 10)), QColor(Qt::black));  // outline
        QCOMPARE(QColor(img.pixel(36, 10)), QColor(Qt::black)); // outline, right
        QCOMPARE(QColor(img.pixel(20, 10)), QColor(255, 0, 0)); // the category's colour
        QCOMPARE(ComboColor::colorCategoria(7), QColor(0, 255, 0));

        w.JvDBColor->setCurrentIndex(7);
        emit w.JvDBColor->activated(7);
        QCOMPARE(art()->state(), DsState::Edit);
        QCOMPARE(art()->field(QStringLiteral("COLOR")).asInteger(), 7);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COLOR FROM ARTICULOS WHERE ARTICULO = 'TERMO'")).toInt(),
                 7);

        // A stored value outside the ten shows no entry.
        db().exec(QStringLiteral("UPDATE ARTICULOS SET COLOR = 12 WHERE ARTICULO = 'TERMO'"));
        QVERIFY(buscaProducto(QStringLiteral("TERMO")));
        QCOMPARE(w.JvDBColor->categoria(), -1);
    }

    // The voucher panel follows the flag; clearing it keeps what the panel held. The covered
    // service is chosen among active products that are not vouchers themselves.
    void panelDeBono()
    {
        producto("FISIO", "Sesión de fisioterapia");
        producto("BONO5", "Bono de cinco sesiones", 1);
        producto("VIEJO", "Servicio retirado", 0, 0);
        producto("BONO10", "Bono de diez sesiones");
        db().exec(QStringLiteral("UPDATE ARTICULOS SET BONO = 1, UNI_BONO = 10, ART_BONO = 'FISIO' "
                                 "WHERE ARTICULO = 'BONO10'"));
        QVERIFY(buscaProducto(QStringLiteral("BONO10")));
        TFProducto w;
        w.show();
        QVERIFY(w.pBono->isVisible());
        QCOMPARE(w.JvDBArtBono->currentText(), QStringLiteral("Sesión de fisioterapia"));
        QStringList ofrecidos;
        for (int i = 0; i < w.JvDBArtBono->count(); ++i)
            ofrecidos << w.JvDBArtBono->itemText(i);
        QVERIFY(ofrecidos.contains(QStringLiteral("Sesión de fisioterapia")));
        QVERIFY(!ofrecidos.contains(QStringLiteral("Bono de cinco sesiones")));
        QVERIFY(!ofrecidos.contains(QStringLiteral("Servicio retirado")));

        w.DBBono->click();
        QVERIFY(!w.pBono->isVisible());
        QCOMPARE(art()->field(QStringLiteral("BONO")).asInteger(), 0);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        const auto r = db().exec(
            QStringLiteral("SELECT BONO, UNI_BONO, ART_BONO FROM ARTICULOS WHERE ARTICULO = 'BONO10'"));
        QCOMPARE(r.rows[0][0].toInt(), 0);
        QCOMPARE(r.rows[0][1].toInt(), 10);
        QCOMPARE(dbText(r.rows[0][2]), QStringLiteral("FISIO"));
        w.DBBono->click();
        QVERIFY(w.pBono->isVisible());
        QCOMPARE(w.DBUniBono->text(), QStringLiteral("10"));
        w.btNo->click();
    }

    // The family button: the chosen family's ID goes into the product, which goes into edit.
    void botonDeFamilia()
    {
        db().exec(QStringLiteral("INSERT INTO FAMILIA (ID, DESCRIPCION) VALUES (8, 'Estética')"));
        producto("FISIO", "Sesión de fisioterapia");
        QVERIFY(buscaProducto(QStringLiteral("FISIO")));
        TFProducto w;
        w.show();
        QCOMPARE(art()->state(), DsState::Browse);

        manejo::alAbrirse<TFAux>([](TFAux *aux) {
            QVERIFY(aux->dataset()->locate(QStringLiteral("ID"), 8));
            aux->btSelectClick();
        });
        QTest::mouseClick(w.btSector, Qt::LeftButton);
        QCOMPARE(art()->state(), DsState::Edit);
        QCOMPARE(art()->field(QStringLiteral("FAMILIA")).asInteger(), 8);
        QCOMPARE(w.JvDBLookupCombo1->currentText(), QStringLiteral("Estética"));

        // Closing the reference window without choosing changes nothing.
        manejo::alAbrirse<TFAux>([](TFAux *aux) {
            QVERIFY(aux->dataset()->locate(QStringLiteral("ID"), 3));
            aux->reject();
        });
        QTest::mouseClick(w.btSector, Qt::LeftButton);
        QCOMPARE(art()->field(QStringLiteral("FAMILIA")).asInteger(), 8);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT FAMILIA FROM ARTICULOS WHERE ARTICULO = 'FISIO'")).toInt(), 8);
    }
};

QTEST_MAIN(TestTFProducto)
#include "test_tfproducto.moc"
