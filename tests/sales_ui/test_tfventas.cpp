// The quote and invoice windows offscreen over a fresh database, driven through their controls:
// customer copy, product lines typed in the grid, refused input, locks, the convert button and
// the save of header and lines together.
#include "agenda/ui/tdlgeventedit.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/tfbuscar.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "purchasing/ui/ventanas_compras.h"
#include "sales/documento_venta.h"
#include "sales/facturacion.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "sales/tfbscpendientes.h"
#include "sales/tffacturar.h"
#include "sales/tffacturaventa.h"
#include "sales/tfpresupuestoventa.h"
#include "sales/tfregistros.h"
#include "shell/dbcheckbox.h"
#include "shell/dbdateedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"
#include "testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace manejo;

class TestTFVentas : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    void sql(const QString &s, const QVariantList &p = {}) { fx.datos->db().exec(s, p); }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return fx.datos->db().scalar(s, p); }

    // The editor of a line cell of the window's grid, opened on the current line.
    QLineEdit *editor(TFDocumentoVenta &w, const char *campo)
    {
        DatasetModel *m = w.SMDBGridUI->model();
        const int c = columnaDeCampo(*m, QLatin1String(campo));
        return qobject_cast<QLineEdit *>(w.SMDBGridUI->view()->indexWidget(m->index(w.lineas()->recNo(), c)));
    }
    // Types into a line cell as the user does: open its editor, type, leave with Tab.
    void tecleaCelda(TFDocumentoVenta &w, const char *campo, const QString &texto)
    {
        DatasetModel *m = w.SMDBGridUI->model();
        w.editaCelda(w.lineas()->recNo(), columnaDeCampo(*m, QLatin1String(campo)));
        QLineEdit *e = editor(w, campo);
        QVERIFY(e);
        escribe(e, texto);
    }
    // A new invoice of one 40 € consultation, typed and stored through the window.
    void emiteConsulta()
    {
        nuevaFac();
        TFFacturaVenta w;
        w.show();
        QTest::mouseClick(w.btAddLin, Qt::LeftButton);
        tecleaCelda(w, "DESCRIPCION", QStringLiteral("Consulta"));
        tecleaCelda(w, "PVP", QStringLiteral("40"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
    }
    void eligeCliente(TFDocumentoVenta &w, int id)
    {
        Dataset *c = w.cabecera();
        if (!c->isEditing()) c->edit();
        c->field(QStringLiteral("ORIGEN")).setValue(id);
        w.DBClienteChange();
    }

private slots:
    void init()
    {
        fx.abre();
        sql(QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "IRPF = 0, FACTURA_A = 0, PRESUPUESTO = 0, PAIS = '724'"));
        fx.datos->ZEmp->refresh();
        fx.datos->leeAjustes();
        // An exempt patient with only a postal code and a province, a long bank name and an
        // account; one subject to VAT.
        sql(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, IVA, RECARGO, CDPOSTAL, PROVINCIA, "
            "BANCO, CUENTA, FORMAPAGO, DESCUENTO) VALUES (801, 'Exenta; \"Ana\" O''Neill', 0, 1, "
            "0, 0, '41001', 41, 'Banco Cooperativo de las Cajas Rurales del Sur', "
            "'2100-0418-45-0200051332', 5, 0)"));
        sql(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, IVA, RECARGO) VALUES (802, "
                           "'Sujeto', 0, 1, 1, 0)"));
        sql(QStringLiteral(
            "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, SERVICIO, TEXTO) "
            "VALUES ('CREMA', 'Crema hidratante', 21, 10, 12.1, 0, 'Texto largo de la crema')"));
    }
    void cleanup() { fx.cierra(); }

    // Choosing a customer copies it (the address text composed, a bank name wider than the
    // document once held); a product on an exempt customer's quote carries no VAT rate; the
    // quote is stored with its line in one go.
    void clienteExentoYProducto()
    {
        nuevoPres();
        TFPresupuestoVenta w;
        w.show();
        eligeCliente(w, 801);
        Dataset *c = w.cabecera();
        QCOMPARE(c->field(QStringLiteral("DIRECCION")).asString(),
                 QStringLiteral("41001 - ") + nombreProvincia(41));
        QCOMPARE(c->field(QStringLiteral("BANCO")).asString().size(), 46);
        QVERIFY(!c->field(QStringLiteral("F_VENCIMIENTO")).isNull()); // 30 days of method 5
        QTest::mouseClick(w.btAddLin, Qt::LeftButton);
        QVERIFY(w.lineas()->isEditing());
        QVERIFY(w.btOkLin->isVisible() && !w.btInsLin->isVisible());
        tecleaCelda(w, "ARTICULO", QStringLiteral("CREMA"));
        Dataset *l = w.lineas();
        QCOMPARE(l->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Crema hidratante"));
        QVERIFY(l->field(QStringLiteral("IVA")).isNull());
        QCOMPARE(c->field(QStringLiteral("BASE4")).asFloat(), 10.0);
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        const int id = c->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = ?"), {id}).toInt(), 1);
        QCOMPARE(dbText(valor(QStringLiteral("SELECT NOMBRE FROM VENTAS WHERE ID = ?"), {id})),
                 QStringLiteral("Exenta; \"Ana\" O'Neill"));
        QCOMPARE(valor(QStringLiteral("SELECT BANCO FROM VENTAS WHERE ID = ?"), {id}).toString().size(), 46);
    }

    // The product picker on the code's ellipsis fills the line from the product chosen; closing
    // with changes asks, and "no" leaves nothing stored while "yes" stores header and line.
    void pickerDeProductoYPreguntaAlCerrar()
    {
        sql(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, SERVICIO) "
                           "VALUES ('GEL', 'Gel de aloe', 21, 5, 6.05, 0)"));
        const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS")).toInt();
        for (const bool guardar : {false, true}) {
            nuevoPres();
            TFPresupuestoVenta w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            registraVentanasCompras();
            eligeCliente(w, 802);
            QTest::mouseClick(w.btAddLin, Qt::LeftButton);
            DatasetModel *m = w.SMDBGridUI->model();
            // The picker opens on the line's code; the user picks "GEL" and accepts.
            bool visto = false;
            QTimer::singleShot(0, this, [&] {
                auto *p = qobject_cast<TFBuscar *>(QApplication::activeModalWidget());
                QVERIFY(p);
                visto = true;
                QVERIFY(p->lista() && p->posiciona(QStringLiteral("ARTICULO"), QStringLiteral("GEL")));
                p->accept();
            });
            w.editButtonClick(columnaDeCampo(*m, QStringLiteral("ARTICULO")));
            QVERIFY(visto);
            Dataset *l = w.lineas();
            QCOMPARE(l->field(QStringLiteral("ARTICULO")).asString(), QStringLiteral("GEL"));
            QCOMPARE(l->field(QStringLiteral("DESCRIPCION")).asString(), QStringLiteral("Gel de aloe"));
            QCOMPARE(l->field(QStringLiteral("PVP")).asFloat(), 5.0);

            fx.sink->clear();
            fx.sink->confirmAnswers = {guardar};
            QVERIFY(w.close());
            QCOMPARE(fx.sink->texts(), QStringList{buscaTraduccion(146)});
            const int despues = valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS")).toInt();
            QCOMPARE(despues, antes + (guardar ? 1 : 0));
        }
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN L JOIN VENTAS V ON V.ID = L.ORIGEN "
                                      "WHERE L.ARTICULO = 'GEL' AND V.TIPO = 'PV'"))
                     .toInt(),
                 1);
    }

    // What the grid refuses, with a message, leaving the line as it was; an unknown code empties
    // everything the product gave, its long text too.
    void entradasRechazadasYProductoDesconocido()
    {
        nuevaFac();
        TFFacturaVenta w;
        w.show();
        eligeCliente(w, 802);
        w.cabecera()->field(QStringLiteral("IVA")).setValue(1);
        QTest::mouseClick(w.btAddLin, Qt::LeftButton);
        tecleaCelda(w, "ARTICULO", QStringLiteral("CREMA"));
        Dataset *l = w.lineas();
        QCOMPARE(l->field(QStringLiteral("IVA")).asFloat(), 21.0);
        QCOMPARE(l->field(QStringLiteral("TEXTO")).asString(), QStringLiteral("Texto largo de la crema"));

        struct Caso
        {
            const char *campo;
            QString texto;
        };
        const Caso casos[] = {{"UNIDADES", QStringLiteral("dos")},
                              {"PVP", QStringLiteral("1O")},
                              {"DTO", QStringLiteral("150")},
                              {"DTO", QStringLiteral("-1")},
                              {"ARTICULO", QString(200, QLatin1Char('X'))}};
        for (const Caso &k : casos) {
            fx.sink->clear();
            const double total = l->field(QStringLiteral("TOTAL")).asFloat();
            tecleaCelda(w, k.campo, k.texto);
            QVERIFY2(!fx.sink->shown.empty(), k.campo);
            QCOMPARE(l->field(QStringLiteral("TOTAL")).asFloat(), total);
            QCOMPARE(l->field(QStringLiteral("ARTICULO")).asString(), QStringLiteral("CREMA"));
            w.btNoLinClick();
        }
        fx.sink->clear();
        tecleaCelda(w, "UNIDADES", QStringLiteral("3"));
        QVERIFY(fx.sink->shown.empty());
        QCOMPARE(l->field(QStringLiteral("TOTAL")).asFloat(), 30.0);
        QCOMPARE(w.cabecera()->field(QStringLiteral("TOTAL")).asFloat(), 36.3);
        QVERIFY(w.gbIva->isVisibleTo(&w));

        tecleaCelda(w, "ARTICULO", QStringLiteral("NOEXISTE"));
        for (const char *c : {"DESCRIPCION", "TEXTO", "IVA", "PVP", "TOTAL", "SERVICIO"})
            QVERIFY2(l->field(QLatin1String(c)).isEmpty(), c);
        tecleaCelda(w, "DESCRIPCION", QStringLiteral("Cita; 'de' \"revision\""));
        QCOMPARE(l->field(QStringLiteral("DESCRIPCION")).asString(),
                 QStringLiteral("Cita; 'de' \"revision\""));
    }

    void resumenDelTextoLargo()
    {
        const QString cuarenta = QStringLiteral("0123456789012345678901234567890123456789");
        QCOMPARE(resumenTexto(cuarenta), cuarenta.left(25) + QStringLiteral("..."));
        QVERIFY(resumenTexto(QStringLiteral("x")).isEmpty());
    }

    // A converted quote shows its invoice on the button and cannot be edited; the button is off
    // while the invoice window is open.
    void presupuestoConvertidoBloqueado()
    {
        nuevoPres();
        Dataset *p = fx.datos->ZPres;
        p->field(QStringLiteral("ORIGEN")).setValue(801);
        QVERIFY(grabaDocumento(*p, *fx.datos->ZLinPres));
        const int q = p->field(QStringLiteral("ID")).asInteger();
        QVERIFY(hazFactura(q, QStringLiteral("A"), QDate::currentDate()));
        QVERIFY(buscaPresupuestoV(q));
        TFPresupuestoVenta w;
        w.show();
        QCOMPARE(w.btFactura->text(), buscaTraduccion(44) + QStringLiteral(" A-00001"));
        QVERIFY(w.btFactura->isEnabled());
        QVERIFY(!w.DBCliente->isEnabled() && !w.btCli->isEnabled() && !w.btInsLin->isEnabled() &&
                !w.pTotales->isEnabled());
        fx.sink->clear();
        w.editaCelda(0, 0);
        QVERIFY(!w.lineas()->isEditing());

        buscaFacturaV(p->field(QStringLiteral("PASA_A")).asInteger());
        TFFacturaVenta f;
        f.show();
        QVERIFY(f.btPresupuesto->isVisible());
        QVERIFY(!f.btPresupuesto->isEnabled()); // the quote window is open
        w.refresca();
        QVERIFY(!w.btFactura->isEnabled());
        f.close();
        w.refresca();
        QVERIFY(w.btFactura->isEnabled());
    }

    // A paid invoice is locked; series R shows the rectification group; a refused save keeps
    // header and lines pending and writes neither.
    void facturaPagadaYGrabacionRechazada()
    {
        // The database's refusal and the paid lock, without invoice records (a rectifying
        // invoice is issued only with the invoice it rectifies: facturaEmitidaBloqueada).
        sql(QStringLiteral("UPDATE EMPRESA SET VF_MODO = 0"));
        nuevaFac();
        TFFacturaVenta w;
        w.show();
        QVERIFY(w.DBSerie->isEnabled());
        QVERIFY(!w.gbRectificativa->isVisibleTo(&w));
        w.DBSerie->setCurrentIndex(3);
        w.DBSerieChange();
        QVERIFY(w.gbRectificativa->isVisibleTo(&w));
        QTest::mouseClick(w.btAddLin, Qt::LeftButton);
        tecleaCelda(w, "DESCRIPCION", QStringLiteral("Linea"));
        tecleaCelda(w, "PVP", QStringLiteral("20"));
        // A line the database will refuse (wider than its column), put there behind the window.
        w.lineas()->edit();
        w.lineas()->field(QStringLiteral("DESCRIPCION")).setValue(QString(300, QLatin1Char('z')));
        w.lineas()->post();
        fx.sink->clear();
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QVERIFY(fx.sink->last().startsWith(buscaTraduccion(QStringLiteral("32"))));
        const int id = w.cabecera()->field(QStringLiteral("ID")).asInteger();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM VENTAS WHERE ID = ?"), {id}).toInt(), 0);
        QVERIFY(w.cabecera()->hasPendingChanges() && w.lineas()->hasPendingChanges());
        QVERIFY(w.btOk->isVisible());
        tecleaCelda(w, "DESCRIPCION", QStringLiteral("Corta"));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM LIN_VEN WHERE ORIGEN = ?"), {id}).toInt(), 1);
        QCOMPARE(valor(QStringLiteral("SELECT NUMDOCU FROM VENTAS WHERE ID = ?"), {id}).toString(),
                 QStringLiteral("R-00001"));

        QVERIFY(w.cabecera()->edit());
        w.DBCobrado->setChecked(true);
        w.cabecera()->field(QStringLiteral("COBRADO")).setValue(1);
        w.DBCobradoClick();
        QCOMPARE(w.cabecera()->field(QStringLiteral("F_COBRO")).asDate(), QDate::currentDate());
        QVERIFY(!w.DBCliente->isEnabled() && !w.btAddLin->isEnabled() && !w.DBVencimiento->isEnabled());
        QVERIFY(w.pCobro->isVisibleTo(&w));
    }

    // An issued invoice is locked like a paid one and offers rectifying or annulling instead; the
    // records window lists its records and what waits to be sent.
    void facturaEmitidaBloqueada()
    {
        nuevaFac();
        TFFacturaVenta w;
        w.show();
        QTest::mouseClick(w.btAddLin, Qt::LeftButton);
        tecleaCelda(w, "DESCRIPCION", QStringLiteral("Consulta"));
        tecleaCelda(w, "PVP", QStringLiteral("40"));
        QVERIFY(!w.btAnular->isVisibleTo(&w));
        QTest::mouseClick(w.btOk, Qt::LeftButton);
        const int id = w.cabecera()->field(QStringLiteral("ID")).asInteger();
        QVERIFY2(valor(QStringLiteral("SELECT COUNT(*) FROM REGISTROS WHERE VENTA = ?"), {id}).toInt() == 1,
                 qPrintable(fx.sink->texts().join('\n')));
        QVERIFY(buscaFacturaV(id));
        w.refresca();
        QVERIFY(w.lbEmitida->isVisibleTo(&w) && w.btAnular->isVisibleTo(&w) &&
                w.btRectificar->isVisibleTo(&w));
        QVERIFY(!w.btAddLin->isEnabled() && !w.DBCliente->isEnabled() && !w.DBFecha->isEnabled());
        QVERIFY(w.DBCobrado->isEnabled()); // paying it changes nothing fiscal
        w.grab().save(QStringLiteral("factura_emitida.png"));

        w.btAnularClick(); // the scripted sink confirms
        QCOMPARE(valor(QStringLiteral("SELECT ANULADA FROM VENTAS WHERE ID = ?"), {id}).toInt(), 1);
        QVERIFY(!w.btAnular->isVisibleTo(&w) && w.lbEmitida->text().contains(buscaTraduccion(6715)));

        TFRegistros r;
        r.show();
        QCOMPARE(r.tabla->rowCount(), 2);
        r.cbEstado->setCurrentIndex(1); // waiting to be sent: both
        r.recarga();
        QCOMPARE(r.tabla->rowCount(), 2);
        r.cbEstado->setCurrentIndex(2); // accepted: none yet
        r.recarga();
        QCOMPARE(r.tabla->rowCount(), 0);
        r.grab().save(QStringLiteral("registros.png"));
    }

    // Every appointment ticked hands every key to the invoicing, never an empty list.
    void pendientesTodasMarcadas()
    {
        sql(QStringLiteral(
            "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL, SERVICIO) VALUES ('S', 'S', 5, 1)"));
        for (int i = 1; i <= 3; ++i)
            sql(QStringLiteral(
                    "INSERT INTO AGENDA (ID, F_INICIO, F_FIN, FICHA, SERVICIO) VALUES (?, ?, ?, 801, 'S')"),
                {i, QDateTime(QDate(2026, 1, i), QTime(9, 0)), QDateTime(QDate(2026, 1, i), QTime(10, 0))});
        TFBscPendientes w;
        QString recibidas;
        w.facturaServicios = [&](int, const QString &claves) { recibidas = claves; };
        w.show();
        QVERIFY(w.idFicha() == 801);
        QTest::mouseClick(w.btCheck, Qt::LeftButton);
        QVERIFY(w.selecGrid().isEmpty()); // the list's own "every row" form
        w.btFactClick();
        QStringList k = recibidas.split(QLatin1Char(','));
        k.sort();
        QCOMPARE(k, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    // An appointment of an insured patient offers the patient and the insurer as payers; the
    // insurer chosen takes its payment method and is billed the price it agreed for the service.
    void citaFacturadaAlSeguro()
    {
        sql(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, FORMAPAGO) VALUES (900, 'Seguro', 1, 1, 5)"));
        sql(QStringLiteral("UPDATE CLIENTES SET CIASEG = 900, FORMAPAGO = 1 WHERE ID = 801"));
        sql(QStringLiteral(
            "INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, TOTAL, SERVICIO) VALUES ('F', 'Fisio', 50, 1)"));
        sql(QStringLiteral("INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, DESCRIPCION, TOTAL) VALUES (1, "
                           "900, 'F', 'F', 35)"));
        sql(QStringLiteral(
                "INSERT INTO AGENDA (ID, F_INICIO, F_FIN, FICHA, SERVICIO) VALUES (7, ?, ?, 801, 'F')"),
            {QDateTime(QDate(2026, 2, 2), QTime(9, 0)), QDateTime(QDate(2026, 2, 2), QTime(10, 0))});
        const Facturar pet = peticionDeCita(7);
        QCOMPARE(pet.importe, qint64(500000));
        TFPasaFactura d(pet);
        QCOMPARE(d.JvDBCliente->count(), 3); // none, the patient, the insurer
        QCOMPARE(d.JvDBCliente->currentData().toInt(), 801);
        QCOMPARE(d.JvDBFPago->currentData().toInt(), 1);
        d.JvDBCliente->setCurrentIndex(d.JvDBCliente->findData(900));
        d.JvDBClienteCloseUp();
        QCOMPARE(d.JvDBFPago->currentData().toInt(), 5);
        d.btOkClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const int f = valor(QStringLiteral("SELECT FACTURA FROM AGENDA WHERE ID = 7")).toInt();
        QCOMPARE(valor(QStringLiteral("SELECT ORIGEN FROM VENTAS WHERE ID = ?"), {f}).toInt(), 900);
        QCOMPARE(valor(QStringLiteral("SELECT PACIENTE FROM VENTAS WHERE ID = ?"), {f}).toInt(), 801);
        QCOMPARE(valor(QStringLiteral("SELECT TOTAL FROM VENTAS WHERE ID = ?"), {f}).toDouble(), 35.0);
        // Invoiced already: the dialog says so and stays.
        TFPasaFactura otra(pet);
        fx.sink->clear();
        otra.btOkClick();
        QCOMPARE(fx.sink->last(), buscaTraduccion(2025));

        // The invoice's line opens the appointment it invoices in the agenda's dialog.
        QVERIFY(buscaFacturaV(f));
        TFFacturaVenta w;
        w.show();
        w.refresca();
        QVERIFY(w.btOpen->isVisibleTo(&w) && w.btOpen->isEnabled());
        QVERIFY(w.btOpen->toolTip().contains(QStringLiteral("02/02/2026")));
        QString servicio;
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<TDlgEventEdit *>(QApplication::activeModalWidget());
            if (!d) return;
            servicio = d->Servicio->text();
            d->reject();
        });
        w.btOpen->click();
        QVERIFY2(servicio.contains(QStringLiteral("F")), qPrintable(servicio));
    }

    // The records window in both languages: every state in the user's words, in the list and in
    // the filter, and no column title, cell or label cut.
    void registrosEnAmbosIdiomas()
    {
        emiteConsulta();
        const int base = valor(QStringLiteral("SELECT MAX(ID) FROM REGISTROS")).toInt();
        QVERIFY(base > 0);
        const QStringList estados = estadosRegistro();
        for (int i = 1; i < estados.size(); ++i)
            sql(QStringLiteral(
                    "INSERT INTO REGISTROS (ID, CLASE, VENTA, EMISOR, NUMSERIE, FECHA_EXPEDICION, "
                    "TIPO_FACTURA, IMPORTE_TOTAL, FECHA_HORA_HUSO, HUELLA, ESTADO, CODIGO_ERROR, "
                    "DESCRIPCION_ERROR) SELECT ID + ?, CLASE, VENTA, EMISOR, NUMSERIE, "
                    "FECHA_EXPEDICION, TIPO_FACTURA, IMPORTE_TOTAL, FECHA_HORA_HUSO, HUELLA, ?, ?, ? "
                    "FROM REGISTROS WHERE ID = ?"),
                {i, estados[i], i == 3 ? QVariant(1100) : QVariant(QMetaType(QMetaType::Int)),
                 i == 3 ? QVariant(QStringLiteral("Valor o tipo incorrecto"))
                        : QVariant(QMetaType(QMetaType::QString)),
                 base});
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            TFRegistros r;
            r.show();
            QCoreApplication::processEvents();
            QCOMPARE(r.tabla->rowCount(), int(estados.size()));
            QStringList vistos;
            for (int f = 0; f < r.tabla->rowCount(); ++f)
                vistos << r.tabla->item(f, 6)->text();
            QStringList esperados;
            for (const QString &e : estados) {
                esperados << textoEstadoRegistro(e);
                QVERIFY2(esperados.last() != e, qPrintable(e)); // never the stored code
            }
            QCOMPARE(vistos, esperados);
            for (int i = 0; i < estados.size(); ++i)
                QCOMPARE(r.cbEstado->itemText(i + 1), esperados[i]);
            // Filtered by a state: only its records.
            r.cbEstado->setCurrentIndex(4);
            r.recarga();
            QCOMPARE(r.tabla->rowCount(), 1);
            QCOMPARE(r.tabla->item(0, 6)->text(), textoEstadoRegistro(QStringLiteral("Incorrecto")));
            r.cbEstado->setCurrentIndex(0);
            r.recarga();
            QHeaderView *h = r.tabla->horizontalHeader();
            for (int c = 0; c < h->count() - 1; ++c) {
                const QString titulo = r.tabla->horizontalHeaderItem(c)->text();
                QVERIFY2(h->sectionSize(c) >= h->fontMetrics().horizontalAdvance(titulo), qPrintable(titulo));
                for (int f = 0; f < r.tabla->rowCount(); ++f)
                    QVERIFY2(h->sectionSize(c) >=
                                 r.tabla->fontMetrics().horizontalAdvance(r.tabla->item(f, c)->text()),
                             qPrintable(r.tabla->item(f, c)->text()));
            }
            QVERIFY(r.cbEstado->width() >= r.cbEstado->fontMetrics().horizontalAdvance(esperados.last()));
            for (QPushButton *b : {r.btEnviar, r.btCorregir, r.btAjustes, r.btCerrar})
                QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()), qPrintable(b->text()));
            QVERIFY(r.lbPendientes->width() >=
                    r.lbPendientes->fontMetrics().horizontalAdvance(r.lbPendientes->text()));
            r.grab().save(
                QDir::current().filePath(QStringLiteral("registros_%1.png").arg(QLatin1String(idioma))));
        }
        TextTable::instance().clear();
    }

    // "Correct and resend" on a record rejected for its customer: the dialog offers the customer as
    // the invoice holds it; a tax id that is not valid is refused with the message, a valid one goes
    // into the invoice and the correction record.
    void corregirRegistroRechazado()
    {
        QVERIFY(TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_en.xml")));
        emiteConsulta();
        const int rechazado = valor(QStringLiteral("SELECT MAX(ID) FROM REGISTROS")).toInt();
        QVERIFY(rechazado > 0);
        sql(QStringLiteral("UPDATE REGISTROS SET ESTADO = 'Incorrecto' WHERE ID = ?"), {rechazado});
        TFRegistros r;
        r.show();
        QString nif = QStringLiteral("B8765432X");
        r.preguntaCorreccion = [&](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("edCif"))->setText(nif);
            d.findChild<QLineEdit *>(QStringLiteral("edNombreFiscal"))
                ->setText(QStringLiteral("Ortopedia, S.L."));
            d.show();
            d.grab().save(QDir::current().filePath(QStringLiteral("correccion_en.png")));
            return true;
        };
        r.tabla->setCurrentCell(0, 0);
        fx.sink->clear();
        r.btCorregirClick();
        QCOMPARE(fx.sink->last(), buscaTraduccion(7372).arg(QStringLiteral("A-00001"), nif));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM REGISTROS")).toInt(), 1);
        nif = QStringLiteral("B87654323");
        r.tabla->setCurrentCell(0, 0);
        r.btCorregirClick();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM REGISTROS")).toInt(), 2);
        QCOMPARE(valor(QStringLiteral("SELECT DESTINATARIO_NIF FROM REGISTROS WHERE ID > ?"), {rechazado})
                     .toString(),
                 nif);
        QCOMPARE(r.tabla->rowCount(), 2); // read again: the corrected one and its correction
        TextTable::instance().clear();
    }

    // The windows as a user sees them, in both languages: titles and labels are never cut.
    void capturas()
    {
        for (const char *idioma : {"es", "en"}) {
            QVERIFY(TextTable::instance().load(
                QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_%1.xml").arg(QLatin1String(idioma))));
            nuevaFac();
            TFFacturaVenta f;
            f.show();
            eligeCliente(f, 801);
            QTest::mouseClick(f.btAddLin, Qt::LeftButton);
            tecleaCelda(f, "ARTICULO", QStringLiteral("CREMA"));
            QCoreApplication::processEvents();
            QHeaderView *h = f.SMDBGridUI->view()->horizontalHeader();
            int suma = 0;
            for (int c = 0; c < h->count(); ++c)
                suma += h->sectionSize(c);
            QVERIFY(suma <= f.SMDBGridUI->view()->viewport()->width());
            for (int c = 1; c < h->count(); ++c) {
                const QString t = f.SMDBGridUI->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(h->sectionSize(c) >= h->fontMetrics().horizontalAdvance(t), qPrintable(t));
            }
            f.grab().save(
                QDir::current().filePath(QStringLiteral("factura_%1.png").arg(QLatin1String(idioma))));
            QTest::mouseClick(f.btNo, Qt::LeftButton);
            nuevoPres();
            TFPresupuestoVenta p;
            p.show();
            QCoreApplication::processEvents();
            p.grab().save(
                QDir::current().filePath(QStringLiteral("presupuesto_%1.png").arg(QLatin1String(idioma))));
        }
        TextTable::instance().clear();
    }
};

QTEST_MAIN(TestTFVentas)
#include "test_tfventas.moc"
