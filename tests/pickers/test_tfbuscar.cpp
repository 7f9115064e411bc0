// The lookup pickers offscreen over a fresh database with a small clinic: positioning on the
// caller's key, the patient-or-insurer boxes, services not yet covered with ticks that survive
// the filter bar, the invoice search, record maintenance through the registered record window,
// and the failures (no metadata row, quotes in typed values).
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/marcafiltro.h"
#include "grids/ui/metagrid.h"
#include "manejo.h"
#include "patients/tfbuscar_clientes.h"
#include "patients/tfclientes.h"
#include "purchasing/tfbuscar_compras.h"
#include "sales/tfbuscar_factura.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/tfprincipal.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Scans the grid model's columns for the one whose campo equals the field name and returns its
// index, or -1 when no column shows that field. Callers such as the services test check the result
// is not negative before using it.
int columna(TFBuscar &w, const char *campo)
{
    const auto &cols = w.smDBGridUI->model()->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].campo == QLatin1String(campo)) return c;
    return -1;
}

// Every row's value of a field, in list order.
QStringList columnaDe(TFBuscar &w, const char *campo)
{
    QStringList out;
    Dataset *ds = w.lista();
    // Walks every row by index through valor. Callers compare actual() right after this, for
    // example expecting the first row on the "not listed" case, so the walk must leave the current
    // record where the picker put it.
    for (int r = 0; r < ds->recordCount(); ++r)
        out << w.valor(r, QLatin1String(campo)).toString().trimmed();
    return out;
}

// The trimmed value of the field on the dataset's current record, which is the row the picker is
// positioned on, or the one it leaves chosen after closing.
QString actual(TFBuscar &w, const char *campo)
{
    return w.lista()->field(QLatin1String(campo)).asString().trimmed();
}

} // namespace

// One test object for the whole run. The fixture fx is opened in init and closed in cleanup around
// every test function, so each function starts from a fresh database holding only the rows init
// inserts.
class TestTFBuscar : public QObject
{
    Q_OBJECT
    DatosFixture fx;

    Database &db() { return fx.datos->db(); }

    // Inserts an active CLIENTES row. CODIGO is the id zero-padded to five digits, so 101 becomes
    // "00101", and HISTORIA is the plain id. NOMBRE and APE both get the full name. A seguro of 1
    // is what the patient-only picker leaves out and the boxes picker shows as an insurer.
    void paciente(int id, const char *nombre, int seguro = 0)
    {
        db().exec(QStringLiteral("INSERT INTO CLIENTES (ID, CODIGO, HISTORIA, ACTIVO, SEGURO, NOMBRE, APE) "
                                 "VALUES (?, ?, ?, 1, ?, ?, ?)"),
                  {id, QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0')), QString::number(id), seguro,
                   QString::fromUtf8(nombre), QString::fromUtf8(nombre)});
    }
    // Inserts an active product with the same price fields each time; only the code, the
    // description and the SERVICIO flag differ between rows.
    void articulo(const char *codigo, const char *descripcion, int servicio)
    {
        db().exec(
            QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, PVP, IVA, TOTAL, SERVICIO, ACTIVO) "
                           "VALUES (?, ?, 10, 21, 12.1, ?, 1)"),
            {QLatin1String(codigo), QString::fromUtf8(descripcion), servicio});
    }
    // NUMERO is the id and NUMDOCU is "serie-id", so series A with id 4 gives "A-4", the text the
    // invoice tests compare. ORIGEN holds the patient's id. Every row gets NOMBRE 'X' and TOTAL
    // 100.
    void factura(int id, const char *tipo, const char *serie, const QDate &fecha, int origen)
    {
        db().exec(QStringLiteral(
                      "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, NOMBRE, TOTAL) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, 'X', 100)"),
                  {id, QLatin1String(tipo), QLatin1String(serie), id,
                   QStringLiteral("%1-%2").arg(QLatin1String(serie)).arg(id), fecha, origen});
    }

private slots:
    // Runs before each test function. It opens the fixture, adds three text-table entries, then
    // seeds patients, products, insurer coverage and invoices.
    void init()
    {
        fx.abre();
        auto &t = TextTable::instance();
        // Entries 30 and 42 are the two words that deleteAsksAndReloads expects joined into
        // "¿Borrar Paciente?".
        t.insert(QStringLiteral("30"), QStringLiteral("¿Borrar"));
        t.insert(QStringLiteral("42"), QStringLiteral("Paciente"));
        t.insert(QStringLiteral("146"), QStringLiteral("¿Guardar los cambios?"));
        // Patients in an order their names do not follow, an apostrophe, two insurers.
        paciente(101, "BENITEZ, LUIS");
        paciente(102, "ALONSO, ANA");
        paciente(103, "O'BRIEN, SEAN");
        paciente(104, "CASTRO, EVA");
        // The two insurers, ids 201 and 202. They sort among the patients by name when both kinds
        // are listed.
        paciente(201, "MUTUA NORTE", 1);
        paciente(202, "SALUD SUR", 1);
        // GEL is the only product not flagged as a service, yet the services test still expects it
        // listed. Its condition excludes only codes some insurer already covers.
        articulo("CON", "Consulta", 1);
        articulo("ECO", "Ecografía", 1);
        articulo("FIS", "Fisioterapia", 1);
        articulo("GEL", "Gel frío", 0);
        articulo("MAS", "Masaje", 1);
        // Insurer 201 covers CON and insurer 202 covers ECO. A condition excluding covered codes
        // therefore leaves FIS, GEL and MAS.
        db().exec(QStringLiteral(
            "INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, TOTAL) VALUES (1, 201, 'CON', 30)"));
        db().exec(QStringLiteral(
            "INSERT INTO SERV_CIA (ID, ID_FICHA, ARTICULO, TOTAL) VALUES (2, 202, 'ECO', 40)"));
        // The invoices are placed so each search case keeps a known subset. Invoice 5 is series R
        // and invoice 6 has type PV, and neither appears in any expected result. Invoice 4 is the
        // only one of patient 102, invoice 3 is the only series B, and invoices 1 and 7 fall
        // outside the typed range.
        factura(1, "FV", "A", QDate(2026, 1, 10), 101);
        factura(2, "FV", "A", QDate(2026, 3, 5), 101);
        factura(3, "FV", "B", QDate(2026, 3, 6), 101);
        factura(4, "FV", "A", QDate(2026, 3, 7), 102);
        factura(5, "FV", "R", QDate(2026, 3, 8), 101);
        factura(6, "PV", "A", QDate(2026, 3, 9), 101);
        factura(7, "FV", "A", QDate(2026, 4, 1), 101);
    }
    // Registering an empty FabricaVentana under both names undoes what a test registered. The next
    // test then has no record window for TFClientes, so add and edit are off, and no picker under
    // TFBuscarProveedor. The fixture closes last.
    void cleanup()
    {
        registraVentana(QStringLiteral("TFClientes"), FabricaVentana());
        registraVentana(QStringLiteral("TFBuscarProveedor"), FabricaVentana());
        fx.cierra();
    }

    // Four starting keys: a listed patient, an id with no row, an insurer's id the patient list
    // leaves out, and zero. Every case except the first falls back to the first row, ALONSO in
    // name order.
    void patientPickerPositionsOnTheInitialId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("listed") << 103 << QStringLiteral("O'BRIEN, SEAN");
        QTest::newRow("not listed: first row") << 999 << QStringLiteral("ALONSO, ANA");
        QTest::newRow("an insurer is no patient") << 201 << QStringLiteral("ALONSO, ANA");
        QTest::newRow("none") << 0 << QStringLiteral("ALONSO, ANA");
    }
    void patientPickerPositionsOnTheInitialId()
    {
        QFETCH(int, id);
        QFETCH(QString, nombre);
        TFBuscarCliente w;
        // An earlier showing left the list elsewhere.
        w.setClaveInicial(104);
        w.show();
        QCOMPARE(actual(w, "NOMBRE"), QStringLiteral("CASTRO, EVA"));
        w.done(QDialog::Rejected);

        w.setClaveInicial(id);
        w.show();
        // The title comes from the text table, not from a fixed string.
        QCOMPARE(w.windowTitle(), buscaTraduccion(QStringLiteral("100")));
        // Sorted by the first visible column, patients only.
        QCOMPARE(columnaDe(w, "NOMBRE"),
                 (QStringList{QStringLiteral("ALONSO, ANA"), QStringLiteral("BENITEZ, LUIS"),
                              QStringLiteral("CASTRO, EVA"), QStringLiteral("O'BRIEN, SEAN")}));
        // After loading and sorting, the current record is the key's row. When the key matches no
        // listed row, it is the first row.
        QCOMPARE(actual(w, "NOMBRE"), nombre);
        QVERIFY(w.btSelect->isEnabled());
        // Select accepts the dialog and leaves the cursor on the chosen row, which a caller reads
        // after the dialog closes.
        w.btSelect->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(actual(w, "NOMBRE"), nombre);
    }

    // The kept picker: one object for the run; each showing reloads the rows and keeps the sort
    // the user chose.
    void keptPickerReloadsAndKeepsItsSort()
    {
        // instancia hands back the same object on each call until it is deleted, which this test
        // does at its end.
        TFBuscarProveedor *p = TFBuscarProveedor::instancia();
        QCOMPARE(TFBuscarProveedor::instancia(), p);
        // picker() finds nothing under the name until a factory is registered. Once one is
        // registered that returns the instance, picker() yields that same object. cleanup removes
        // the registration again.
        QVERIFY(!picker(QStringLiteral("TFBuscarProveedor")));
        registraVentana(QStringLiteral("TFBuscarProveedor"),
                        [](QWidget *padre) -> QWidget * { return TFBuscarProveedor::instancia(padre); });
        QCOMPARE(picker(QStringLiteral("TFBuscarProveedor")), p);
        db().exec(QStringLiteral("INSERT INTO PROVEEDORES (ID, CODIGO, NOMBRE) VALUES (301, '1', 'ACME')"));
        p->setClaveInicial(0);
        p->show();
        QCOMPARE(columnaDe(*p, "NOMBRE"), QStringList{QStringLiteral("ACME")});
        const int c = columna(*p, "NOMBRE");
        // A single title click on NOMBRE leaves the descending mark, as the next line checks.
        titleClick(*p->smDBGridUI->model(), c);
        QCOMPARE(p->smDBGridUI->model()->column(c).marca, SortMark::Descending);
        p->done(QDialog::Rejected);

        // These rows are inserted while the picker is hidden; the next showing must reload to see
        // them.
        db().exec(QStringLiteral("INSERT INTO PROVEEDORES (ID, CODIGO, NOMBRE) VALUES (302, '2', 'ZETA')"));
        db().exec(QStringLiteral("INSERT INTO PROVEEDORES (ID, CODIGO, NOMBRE) VALUES (303, '3', 'BETA')"));
        p->setClaveInicial(303);
        p->show();
        // ZETA, BETA, ACME shows three things: the descending sort survived the reload, the new
        // rows were fetched, and key 303 places the cursor on BETA in the middle.
        QCOMPARE(columnaDe(*p, "NOMBRE"),
                 (QStringList{QStringLiteral("ZETA"), QStringLiteral("BETA"), QStringLiteral("ACME")}));
        QCOMPARE(p->smDBGridUI->model()->column(columna(*p, "NOMBRE")).marca, SortMark::Descending);
        QCOMPARE(actual(*p, "NOMBRE"), QStringLiteral("BETA"));
        p->done(QDialog::Rejected);
        // Deleting ends the kept instance, so a later call to instancia builds a fresh one.
        delete p;
    }

    // The kept pickers start from each caller's own condition: what one caller narrowed the list
    // to, and what was chosen in a criteria panel, is gone for the next caller.
    void keptPickerForgetsTheLastCaller()
    {
        TFBuscarCliente *p = TFBuscarCliente::instancia();
        // sqlQuote makes the name a literal. This caller narrows the list to one patient.
        p->setCondicion(QStringLiteral("NOMBRE = ") + sqlQuote(QStringLiteral("CASTRO, EVA")));
        p->setClaveInicial(104);
        p->show();
        QCOMPARE(columnaDe(*p, "NOMBRE"), QStringList{QStringLiteral("CASTRO, EVA")});
        p->done(QDialog::Rejected);
        // No condition and no key are set before this showing. The earlier condition must already
        // be cleared, so all four patients are listed and the cursor falls to the first.
        p->show(); // another caller, who sets nothing
        QCOMPARE(columnaDe(*p, "NOMBRE"),
                 (QStringList{QStringLiteral("ALONSO, ANA"), QStringLiteral("BENITEZ, LUIS"),
                              QStringLiteral("CASTRO, EVA"), QStringLiteral("O'BRIEN, SEAN")}));
        QCOMPARE(actual(*p, "NOMBRE"), QStringLiteral("ALONSO, ANA"));
        QVERIFY(p->condicion().isEmpty());
        p->done(QDialog::Rejected);
        delete p;

        // The boxes of the patients-or-insurers picker combine with the caller's condition and
        // come back ticked.
        TFBuscarClienteSeg *s = TFBuscarClienteSeg::instancia();
        // Both boxes start ticked. Clicking cbSeg unticks insurers, and the condition also drops
        // id 101, leaving three patients.
        s->setCondicion(QStringLiteral("ID <> 101"));
        s->show();
        s->cbSeg->click();
        QCOMPARE(columnaDe(*s, "NOMBRE"),
                 (QStringList{QStringLiteral("ALONSO, ANA"), QStringLiteral("CASTRO, EVA"),
                              QStringLiteral("O'BRIEN, SEAN")}));
        s->done(QDialog::Rejected);
        s->show();
        // The new showing ticks both boxes again and drops the condition. Six rows means four
        // patients plus two insurers.
        QVERIFY(s->cbCli->isChecked() && s->cbSeg->isChecked());
        QCOMPARE(s->lista()->recordCount(), 6);
        s->done(QDialog::Rejected);
        delete s;

        // The invoice picker: the customer of one caller's invoice and the series chosen then
        // do not narrow the next caller's list.
        fx.datos->ZCab->reopen(QStringLiteral("SELECT * FROM VENTAS WHERE ID = 4"));
        TFBuscarFactura *f = TFBuscarFactura::instancia();
        f->show();
        QCOMPARE(f->origenElegido(), 102);
        // Index 2 of cbTipo takes series A and B together, as the search data shows. Patient 102
        // has only A-4 either way.
        f->cbTipo->setCurrentIndex(2);
        f->btBusca->click();
        QCOMPARE(columnaDe(*f, "NUMDOCU"), QStringList{QStringLiteral("A-4")});
        f->done(QDialog::Rejected);
        // With ZCab closed, the next showing has no invoice to take a patient from, so the patient
        // selection is back to zero.
        fx.datos->ZCab->close();
        f->show();
        QCOMPARE(f->origenElegido(), 0);
        QCOMPARE(f->cbTipo->currentIndex(), 0);
        QStringList numeros = columnaDe(*f, "NUMDOCU");
        // Sorted because the test fixes which invoices appear, not their order.
        numeros.sort();
        QCOMPARE(numeros, (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-4"),
                                       QStringLiteral("A-7")}));
        f->done(QDialog::Rejected);
        delete f;
    }

    // The expected names are in name order. With both boxes ticked, the insurers fall between the
    // patients.
    void patientOrInsurerBoxes_data()
    {
        QTest::addColumn<bool>("cli");
        QTest::addColumn<bool>("seg");
        QTest::addColumn<QStringList>("nombres");
        QTest::newRow("both") << true << true
                              << QStringList{QStringLiteral("ALONSO, ANA"),   QStringLiteral("BENITEZ, LUIS"),
                                             QStringLiteral("CASTRO, EVA"),   QStringLiteral("MUTUA NORTE"),
                                             QStringLiteral("O'BRIEN, SEAN"), QStringLiteral("SALUD SUR")};
        QTest::newRow("patients") << true << false
                                  << QStringList{
                                         QStringLiteral("ALONSO, ANA"), QStringLiteral("BENITEZ, LUIS"),
                                         QStringLiteral("CASTRO, EVA"), QStringLiteral("O'BRIEN, SEAN")};
        QTest::newRow("insurers") << false << true
                                  << QStringList{QStringLiteral("MUTUA NORTE"), QStringLiteral("SALUD SUR")};
        QTest::newRow("neither") << false << false << QStringList{};
    }
    void patientOrInsurerBoxes()
    {
        QFETCH(bool, cli);
        QFETCH(bool, seg);
        QFETCH(QStringList, nombres);
        TFBuscarClienteSeg w;
        // 202 is an insurer. The boxes picker lists both kinds, so the cursor can land on SALUD
        // SUR.
        w.setClaveInicial(202);
        w.show();
        // Waits until the window is exposed so that grab() captures the painted cells.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.ToolBar->isHidden());
        QCOMPARE(actual(w, "NOMBRE"), QStringLiteral("SALUD SUR"));
        // The leading column carries the marker on screen: red for insurers, blue for patients.
        QVERIFY(w.smDBGridUI->model()->column(0).campo.isEmpty());
        QTableView *v = w.smDBGridUI->view();
        // Samples the centre of column 0 in the captured viewport. The current row, SALUD SUR,
        // must be red, and row 0, ALONSO, blue.
        const QImage img = v->viewport()->grab().toImage();
        auto pixel = [&](int row) {
            return QColor(img.pixel(v->visualRect(v->model()->index(row, 0)).center()));
        };
        QCOMPARE(pixel(w.lista()->recNo()), QColor(Qt::red));
        QCOMPARE(pixel(0), QColor(Qt::blue));

        // click() toggles, so each box is clicked only when its state differs from the wanted one.
        if (w.cbCli->isChecked() != cli) w.cbCli->click();
        if (w.cbSeg->isChecked() != seg) w.cbSeg->click();
        QCOMPARE(columnaDe(w, "NOMBRE"), nombres);
        // Select is enabled exactly when the list has rows, so the "neither" case disables it.
        QCOMPARE(w.btSelect->isEnabled(), !nombres.isEmpty());
    }

    // Services an insurer may add: those no insurer covers yet; the ticks survive the filter bar
    // and come back in list order.
    void servicesPickerKeepsItsTicksWhileFiltering()
    {
        TFBuscarServicio w;
        // The subquery drops CON and ECO, the codes insurers already cover.
        w.setCondicion(QStringLiteral("ARTICULO NOT IN (SELECT ARTICULO FROM SERV_CIA)"));
        w.show();
        QCOMPARE(columnaDe(w, "ARTICULO"),
                 (QStringList{QStringLiteral("FIS"), QStringLiteral("GEL"), QStringLiteral("MAS")}));
        DatasetModel *m = w.smDBGridUI->model();
        const int desc = columna(w, "DESCRIPCION");
        QVERIFY(desc >= 0);

        // Row 2 of the unfiltered list is MAS.
        m->setSelected(2, true); // MAS
        // The lower-case "fis" still matches Fisioterapia, so this filter ignores case.
        m->setColumnFilter(desc, QStringLiteral("fis"));
        QCOMPARE(columnaDe(w, "ARTICULO"), QStringList{QStringLiteral("FIS")});
        // A picker is a list too: its count and its filter in words, removable in one click.
        QCOMPARE(w.pnlEstadoLista->lbFilas->text(), buscaTraduccion(5607).arg(1));
        QVERIFY(w.pnlEstadoLista->lbFiltro->isVisibleTo(&w));
        QVERIFY(w.pnlEstadoLista->lbFiltro->text().contains(QStringLiteral("fis")));
        QTest::mouseClick(w.pnlEstadoLista->btQuitar, Qt::LeftButton);
        QCOMPARE(w.pnlEstadoLista->lbFilas->text(), buscaTraduccion(5606).arg(3));
        QVERIFY(!w.pnlEstadoLista->lbFiltro->isVisibleTo(&w));
        m->setColumnFilter(desc, QStringLiteral("fis"));
        // Under the "fis" filter, row 0 is FIS. After switching to "ge", row 0 is GEL and is not
        // ticked, so ticks follow records rather than view rows.
        m->setSelected(0, true); // FIS
        m->setColumnFilter(desc, QStringLiteral("ge"));
        QCOMPARE(columnaDe(w, "ARTICULO"), QStringList{QStringLiteral("GEL")});
        QVERIFY(!m->isSelected(0));
        m->setColumnFilter(desc, QString());
        // With the filter cleared, the ticks come back as rows 0 and 2 of the full list, FIS and
        // MAS, in list order.
        QCOMPARE(w.filasSeleccionadas(), (QVector<int>{0, 2}));

        // Unticking under a filter counts too; OK drops the filter and keeps the ticks.
        m->setColumnFilter(desc, QStringLiteral("ma"));
        m->setSelected(0, false);
        m->setColumnFilter(desc, QStringLiteral("fis"));
        w.btSelect->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QStringList elegidos;
        // After OK drops the filter, the indexes refer to the full list, so valor reads FIS.
        for (int r : w.filasSeleccionadas())
            elegidos << w.valor(r, QStringLiteral("ARTICULO")).toString();
        QCOMPARE(elegidos, QStringList{QStringLiteral("FIS")});

        // A new showing starts with no ticks.
        w.show();
        QVERIFY(w.filasSeleccionadas().isEmpty());
        w.done(QDialog::Rejected);
    }

    // The product picker lists all five products, including the non-service GEL, and positions
    // itself by code.
    void productPickerPositionsOnTheInitialCode()
    {
        TFBuscarArticulo w;
        w.setArticuloInicial(QStringLiteral("GEL"));
        w.show();
        QCOMPARE(w.lista()->recordCount(), 5);
        QCOMPARE(actual(w, "ARTICULO"), QStringLiteral("GEL"));
        w.done(QDialog::Rejected);
    }

    // fechas indexes cbFechas, where 0 means any date and 6 means between the typed dates. serie
    // indexes cbTipo, where 0 gives A, 1 gives B and 2 gives both. An origen of 0 means any
    // patient.
    void invoicePickerSearches_data()
    {
        QTest::addColumn<int>("fechas");
        QTest::addColumn<int>("origen");
        QTest::addColumn<int>("serie");
        QTest::addColumn<QStringList>("numeros");
        QTest::newRow("all dates, any patient, series A")
            << 0 << 0 << 0
            << QStringList{QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-4"),
                           QStringLiteral("A-7")};
        // Trace for patient 101, series A, within the range: 1 and 7 are outside the dates, 3 is
        // series B, 5 is series R and 6 has type PV, leaving only A-2.
        QTest::newRow("March, patient 101, A") << 6 << 101 << 0 << QStringList{QStringLiteral("A-2")};
        QTest::newRow("March, patient 101, A and B")
            << 6 << 101 << 2 << QStringList{QStringLiteral("A-2"), QStringLiteral("B-3")};
        QTest::newRow("March, any patient, B") << 6 << 0 << 1 << QStringList{QStringLiteral("B-3")};
        QTest::newRow("all dates, patient 102") << 0 << 102 << 0 << QStringList{QStringLiteral("A-4")};
    }
    void invoicePickerSearches()
    {
        QFETCH(int, fechas);
        QFETCH(int, origen);
        QFETCH(int, serie);
        QFETCH(QStringList, numeros);
        TFBuscarFactura w;
        w.show();
        QVERIFY(w.ToolBar->isHidden());
        // The defaults: every date, every patient, series A.
        QCOMPARE(w.cbFechas->currentText(), buscaTraduccion(5620));
        // With the default date choice, the date fields are disabled.
        QVERIFY(!w.FDesdeV->isEnabled());
        QCOMPARE(w.origenElegido(), 0);
        QCOMPARE(columnaDe(w, "NUMDOCU"), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2"),
                                                       QStringLiteral("A-4"), QStringLiteral("A-7")}));

        w.cbFechas->setCurrentIndex(fechas);
        QCOMPARE(w.FDesdeV->isEnabled(), fechas > 0);
        // The dates are typed after choosing the index. Under index 0 they stay disabled and the
        // result ignores them.
        w.FDesdeV->setDate(QDate(2026, 3, 1));
        w.FHastaV->setDate(QDate(2026, 3, 31));
        // eligeOrigen reports success both for 0 and for the existing patient ids used here.
        QVERIFY(w.eligeOrigen(origen));
        w.cbTipo->setCurrentIndex(serie);
        w.btBusca->click();
        QStringList got = columnaDe(w, "NUMDOCU");
        got.sort();
        QCOMPARE(got, numeros);
        // The typed dates reach the condition as quoted month/day/year literals in a between
        // clause.
        if (fechas > 0) QVERIFY(w.condicion().contains(QStringLiteral("'03/01/2026' and '03/31/2026'")));
    }

    // The original invoice of a rectifying invoice: the picker looks at the invoice being
    // edited and offers that customer's invoices.
    void invoicePickerStartsOnTheInvoicesCustomer()
    {
        // Invoice 4 belongs to patient 102. The list narrows to that patient's series-A invoices,
        // and the customer box shows the patient's name.
        fx.datos->ZCab->reopen(QStringLiteral("SELECT * FROM VENTAS WHERE ID = 4"));
        TFBuscarFactura w;
        w.show();
        QCOMPARE(w.origenElegido(), 102);
        QCOMPARE(columnaDe(w, "NUMDOCU"), QStringList{QStringLiteral("A-4")});
        QCOMPARE(w.JvDBOrigen->currentText(), QStringLiteral("ALONSO, ANA"));
    }

    void relativeDatesFillTheRange()
    {
        TFBuscarFactura w;
        // Choosing index 3 fills both dates at once, without showing the dialog.
        w.cbFechas->setCurrentIndex(3); // this month
        const QDate hoy = QDate::currentDate();
        QCOMPARE(w.FDesdeV->date(), QDate(hoy.year(), hoy.month(), 1));
        // daysInMonth gives the last day of the current month, for example 30 for a 30-day month.
        QCOMPARE(w.FHastaV->date(), QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
        w.FDesdeV->setDate(QDate(2020, 2, 2));
        w.cbFechas->setCurrentIndex(6); // between: the dates stay as typed
        QCOMPARE(w.FDesdeV->date(), QDate(2020, 2, 2));
        QVERIFY(w.FDesdeV->isEnabled());
        w.cbFechas->setCurrentIndex(0);
        QVERIFY(!w.FDesdeV->isEnabled() && !w.FHastaV->isEnabled());
    }

    // Add opens the registered patient window on a new patient and lands on it; without a
    // registered window add and edit are off.
    void addingAPatientLandsOnIt()
    {
        TFBuscarCliente w;
        w.show();
        // With no TFClientes factory registered, add and edit are off; delete does not need the
        // record window.
        QVERIFY(!w.btAdd->isEnabled() && !w.btEdit->isEnabled());
        QVERIFY(w.btDel->isEnabled());
        w.done(QDialog::Rejected);

        registraVentana(QStringLiteral("TFClientes"), [](QWidget *p) { return new TFClientes(p); });
        w.show();
        QVERIFY(w.btAdd->isEnabled() && w.btEdit->isEnabled());
        bool visto = false;
        // The handler runs when a TFClientes opens, so the window is driven from inside. It types
        // a surname and a name, presses btOk to store and btFin to close.
        manejo::alAbrirse<TFClientes>([&](TFClientes *f) {
            visto = true;
            fx.datos->ZCli->field(QStringLiteral("APE")).setText(QStringLiteral("ZUBIRI"));
            fx.datos->ZCli->field(QStringLiteral("NOM")).setText(QStringLiteral("IKER"));
            f->btOk->click();
            f->btFin->click();
            if (f->isVisible()) f->hide(); // a refused store must fail the checks, not hang
        });
        w.btAdd->trigger();
        QVERIFY(visto);
        // ZCli stays on the stored patient. The list reloads to five rows with the cursor on that
        // id, and its NOMBRE reads "surname, name".
        const int id = fx.datos->ZCli->field(QStringLiteral("ID")).asInteger();
        QVERIFY(id > 0);
        QCOMPARE(w.lista()->recordCount(), 5);
        QCOMPARE(w.lista()->field(QStringLiteral("ID")).asInteger(), id);
        QCOMPARE(actual(w, "NOMBRE"), QStringLiteral("ZUBIRI, IKER"));

        // Edit the first row: the window opens on it in edit; closing lands back on it.
        w.lista()->first();
        manejo::alAbrirse<TFClientes>([&](TFClientes *f) {
            QCOMPARE(fx.datos->ZCli->state(), DsState::Edit);
            QCOMPARE(fx.datos->ZCli->field(QStringLiteral("ID")).asInteger(), 102);
            // The handler leaves through btNo and btFin. The check is that the list lands back on
            // 102 once the window closes.
            f->btNo->click();
            f->btFin->click();
            if (f->isVisible()) f->hide();
        });
        w.btEdit->trigger();
        QCOMPARE(w.lista()->field(QStringLiteral("ID")).asInteger(), 102);
    }

    void deleteAsksAndReloads()
    {
        TFBuscarCliente w;
        w.setClaveInicial(104);
        w.show();
        // The sink answers the confirmations in order: the first delete is refused and the second
        // accepted.
        fx.sink->confirmAnswers = {false, true};
        w.btDel->trigger();
        QCOMPARE(fx.sink->last(), QStringLiteral("¿Borrar Paciente?"));
        // After the refusal, the four rows and the cursor on CASTRO are unchanged.
        QCOMPARE(w.lista()->recordCount(), 4);
        QCOMPARE(actual(w, "NOMBRE"), QStringLiteral("CASTRO, EVA"));
        w.btDel->trigger();
        QCOMPARE(w.lista()->recordCount(), 3);
        QVERIFY(!columnaDe(w, "NOMBRE").contains(QStringLiteral("CASTRO, EVA")));
        // The row is gone from the table itself, not only from the list.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 104")).toInt(), 0);
    }

    // A typed apostrophe is only text: the filter bar finds the name, and a picker whose
    // condition a caller built with such a name through sqlQuote lists it.
    void quotesInTypedValues()
    {
        TFBuscarCliente w;
        w.show();
        const int c = columna(w, "NOMBRE");
        // The apostrophe in the filter text is matched literally, so only O'BRIEN remains.
        w.smDBGridUI->model()->setColumnFilter(c, QStringLiteral("O'BR"));
        QCOMPARE(columnaDe(w, "NOMBRE"), QStringList{QStringLiteral("O'BRIEN, SEAN")});
        // Closing with Accepted drops the filter: all four rows are back and the cursor stays on
        // O'BRIEN.
        w.done(QDialog::Accepted);
        QCOMPARE(actual(w, "NOMBRE"), QStringLiteral("O'BRIEN, SEAN"));
        QCOMPARE(w.lista()->recordCount(), 4);

        w.setCondicion(QStringLiteral("NOMBRE = ") + sqlQuote(QStringLiteral("O'BRIEN, SEAN")));
        // The sink is cleared so that only messages from this showing are counted, and there must
        // be none.
        fx.sink->clear();
        w.show();
        QVERIFY(fx.sink->shown.empty());
        QCOMPARE(columnaDe(w, "NOMBRE"), QStringList{QStringLiteral("O'BRIEN, SEAN")});
    }

    // Without its metadata row a picker has no view: the statement fails through the error
    // window and the picker offers nothing to select.
    void missingMetadataIsReported()
    {
        // Removes the picker's metadata row. ZGrid is then refreshed so the picker's lookup sees
        // it gone.
        db().exec(QStringLiteral("DELETE FROM GRIDS WHERE FORMULARIO = 'FBuscarProveedor'"));
        fx.datos->ZGrid->refresh();
        TFBuscarProveedor w;
        w.show();
        // Exactly one message reaches the sink, and it is of the error kind.
        QCOMPARE(fx.sink->shown.size(), size_t(1));
        QCOMPARE(fx.sink->shown.front().kind, QStringLiteral("error"));
        QVERIFY(!w.btSelect->isEnabled());
        // Clicking a disabled Select neither accepts nor hides the dialog.
        w.btSelect->click();
        QVERIFY(w.isVisible());
        w.done(QDialog::Rejected);
    }

    // What a picker shows besides its columns comes from the text table, so the English table
    // translates the tool bar, the navigator's hints and the invoice picker's search button.
    void labelsComeFromTheTextTable()
    {
        const QString carpeta = QStringLiteral(QUELMAR_INSTALL_DIR "/texts/");
        // The guard reloads the Spanish table however the function exits, including an early
        // return from a failed check, so later tests keep the Spanish texts.
        const auto vuelve =
            qScopeGuard([&] { TextTable::instance().load(carpeta + QStringLiteral("textos_es.xml")); });
        QVERIFY(TextTable::instance().load(carpeta + QStringLiteral("textos_en.xml")));
        // The picker is built after the English table is loaded, so its labels read from that
        // table.
        TFBuscarFactura w;
        w.show();
        QCOMPARE((QStringList{w.btRefresh->text(), w.nbFirst->toolTip(), w.nbPrior->toolTip(),
                              w.nbNext->toolTip(), w.nbLast->toolTip(), w.btBusca->text()}),
                 (QStringList{QStringLiteral("Refresh"), QStringLiteral("First"), QStringLiteral("Previous"),
                              QStringLiteral("Next"), QStringLiteral("Last"), QStringLiteral("Find")}));
        w.done(QDialog::Rejected);
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init and cleanup around each
// and the _data functions supplying rows.
QTEST_MAIN(TestTFBuscar)
#include "test_tfbuscar.moc"
