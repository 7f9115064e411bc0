/*
 * Edits the insurer record on the current row of the shared ZCli dataset, with pages for general
 * and address data, the OBSERVACIONES note, covered services, invoices and communications.
 * Services live in ZServ_Cia, keyed by the record's ID in ID_FICHA, and invoices in
 * ZFactura_Seguro, keyed by ORIGEN; each list is reopened whenever its tab is shown, using
 * idSeguro(). The state and layout signals of ZCli and ZServ_Cia drive which tabs and buttons
 * show. The price cell of a service is typed through EdicionCeldas hooks, and a refused price sets
 * m_precioRechazado, which blocks OK on the line until the price is corrected or the line is
 * dropped. Closing the window settles a pending service row before the record's own close check.
 */
#include "tfseguro.h"

#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/tfbuscar.h"
#include "grids/ui/edicionceldas.h"
#include "grids/ui/metagrid.h"
#include "lib01_clientes.h"
#include "mail/tfbuscar_docs.h"
#include "mail/ui/comunicaciones.h"
#include "sales/lib01_ventas.h"
#include "shell/cinta.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"
#include "shell/tfprincipal.h"
#include "shell/validadores.h"
#include "ui/barraformato.h"
#include "ui/controlesficha.h"
#include "ui/delegadopendiente.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Ficha;

namespace {

// Lists open sorted by the first column of their rows (the key, shown or not).
void ordenaPorPrimera(DatasetModel &m)
{
    Dataset *ds = m.dataset();
    // A closed dataset or one without columns is left unsorted instead of asking for field 0.
    if (ds && ds->isOpen() && ds->fieldCount() > 0) m.sortBy(ds->fieldDef(0).name, true);
}

void muestraError(const DbError &e)
{
    MostrarError(buscaTraduccion(96), e.message());
}

} // namespace

void abreServ_Cia(int id)
{
    // Only the rows whose ID_FICHA equals id are loaded, the same key anadeServicios writes into
    // each new row.
    Datos()->ZServ_Cia->reopen(QStringLiteral("SELECT * FROM  SERV_CIA WHERE ID_FICHA = ") +
                               QString::number(id));
}

bool abreFacturasSeguro(int id)
{
    Dataset *z = Datos()->ZFactura_Seguro;
    z->reopen(QStringLiteral("SELECT * FROM VFACTURA_SEGURO WHERE ORIGEN = ") + QString::number(id) +
              QStringLiteral(" AND TIPO = ") + sqlQuote(QStringLiteral("FV")));
    // Only rows of TIPO FV are kept; cargaVentas ignores the result and reads the dataset itself.
    return !z->isEmpty();
}

// ---------------------------------------------------------------------------------------------

TFSeguro::TFSeguro(QWidget *parent) : TMyForm(parent), m_cli(Datos()->ZCli), m_serv(Datos()->ZServ_Cia)
{
    setObjectName(QStringLiteral("FSeguro"));
    setWindowTitle(QStringLiteral("2002"));
    resize(900, 600);
    preparaTemaIconos();

    // The pages are created in tab order: general, notes, services, sales and then communications.
    // They also create every member that actualizaEstado and actualizaServicios touch at the end
    // of the constructor.
    creaCabecera();
    creaGeneral();
    creaNotas();
    creaServicios();
    creaVentas();
    pgEnvios = new PaginaComunicaciones(m_cli);
    PageControl1->addTab(pgEnvios, QStringLiteral("168"));

    btDoc = new QPushButton(QStringLiteral("544"), Panel1);
    btDoc->setObjectName(QStringLiteral("btDoc"));
    btDoc->setToolTip(QStringLiteral("544"));
    btDoc->setIcon(TFPrincipal::imagen(QStringLiteral("imgDoc")));
    btDoc->setAutoDefault(false);
    // actualizaEstado shows the button once the record is open and not being inserted.
    btDoc->setVisible(false);
    connect(btDoc, &QPushButton::clicked, this, [this] {
        // Does nothing on a closed or empty row; otherwise it passes the row's ID and NOMBRE.
        if (m_cli->isOpen() && !m_cli->isEmpty())
            abreDocumentosFicha(this, m_cli->field(QStringLiteral("ID")).asInteger(),
                                m_cli->field(QStringLiteral("NOMBRE")).asString());
    });
    // The button goes first in Panel1's bar only when that layout is a QHBoxLayout; otherwise it
    // is added to no layout.
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout())) bar->insertWidget(0, btDoc);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TFSeguro::paginaCambiada);
    // Both signals are connected, so a reload refreshes the tabs and buttons as well as an edit or
    // post does.
    connect(m_cli, &Dataset::stateChanged, this, &TFSeguro::actualizaEstado);
    connect(m_cli, &Dataset::layoutChanged, this, &TFSeguro::actualizaEstado);
    connect(m_serv, &Dataset::stateChanged, this, &TFSeguro::actualizaServicios);
    connect(m_serv, &Dataset::layoutChanged, this, &TFSeguro::actualizaServicios);
    connect(Datos()->ZFactura_Seguro, &Dataset::layoutChanged, this, [this] {
        Dataset *z = Datos()->ZFactura_Seguro;
        // The open button needs at least one listed invoice and a registered invoice window.
        btOpenVenta->setEnabled(z->isOpen() && !z->isEmpty() &&
                                fabricaVentana(QStringLiteral("TFFacturaVenta")));
    });

    traduceVentana();
    // Translation selects the first item of every combo; only invoices are listed anyway.
    cbTipo->setCurrentIndex(0);
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_cli);
    actualizaEstado();
    actualizaServicios();
}

TFSeguro::~TFSeguro() = default;

void TFSeguro::creaCabecera()
{
    cabeceraNombreCodigo(m_cli, this, DBNombre, DBCod);
}

void TFSeguro::creaGeneral()
{
    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));
    // Every field built here is bound to a ZCli column through campo.
    auto edit = [this](QWidget *p, const char *name, const char *col) { return campo(m_cli, p, name, col); };

    auto *grupo = new QGroupBox(QStringLiteral("133"), pgGen);
    DBDni = edit(grupo, "DBDni", "CIF");
    DBDni->setValidator(new Mayusculas(DBDni));
    DBDni->setMaximumWidth(160);
    DBContacto = edit(grupo, "DBContacto", "CONTACTO");
    dtFecAlta = new DBDateEdit(m_cli, QStringLiteral("FECHAALTA"), grupo);
    dtFecAlta->setObjectName(QStringLiteral("dtFecAlta"));
    dtFecAlta->setMaximumWidth(130);
    auto *g = new QGridLayout(grupo);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta(QStringLiteral("50"), grupo), 0, 0);
    g->addWidget(DBDni, 0, 1);
    g->addWidget(etiqueta(QStringLiteral("68"), grupo), 0, 2);
    g->addWidget(dtFecAlta, 0, 3, Qt::AlignLeft);
    g->addWidget(etiqueta(QStringLiteral("54"), grupo), 1, 0);
    g->addWidget(DBContacto, 1, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    Pag2 = new QTabWidget(pgGen);
    Pag2->setObjectName(QStringLiteral("Pag2"));
    pgDomicilio = new QWidget;
    pgDomicilio->setObjectName(QStringLiteral("pgDomicilio"));
    Pag2->addTab(pgDomicilio, QStringLiteral("52"));
    // paginaDomicilio fills these members through their addresses, so they can only be used after
    // this call.
    paginaDomicilio(m_cli, pgDomicilio,
                    {&DBDomicilio, &DBCdPostal, &DBPoblacion, &JvDBProvincia, &JvDBPais, &DBTelefonos,
                     &DBMovil, &DBFax, &DBEmail, &SpeedButton1, &DBWeb, &SpeedButton2});

    pgMasDatos = new QWidget;
    pgMasDatos->setObjectName(QStringLiteral("pgMasDatos"));
    Pag2->addTab(pgMasDatos, QStringLiteral("132"));
    paginaPago(m_cli, pgMasDatos, {&JvDBFPago, &btFPago, &DBBanco, &DBDescuento, &DBIban});
    // btFPago exists only after paginaPago, which is why the connection comes here.
    connect(btFPago, &QToolButton::clicked, this, &TFSeguro::btFPagoClick);

    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(grupo);
    v->addWidget(Pag2, 1);
}

void TFSeguro::creaNotas()
{
    pgDoc = new QWidget;
    pgDoc->setObjectName(QStringLiteral("pgDoc"));
    PageControl1->addTab(pgDoc, QStringLiteral("165"));
    Editor = new DBRichEdit(m_cli, QStringLiteral("OBSERVACIONES"), pgDoc);
    Editor->setObjectName(QStringLiteral("Editor"));
    barraFormato = new BarraFormato(Editor, pgDoc);
    auto *v = new QVBoxLayout(pgDoc);
    v->addWidget(barraFormato);
    v->addWidget(Editor, 1);
}

void TFSeguro::creaServicios()
{
    pgServicios = new QWidget;
    pgServicios->setObjectName(QStringLiteral("pgServicios"));
    PageControl1->addTab(pgServicios, QStringLiteral("289"));

    smDBGridServicios = new MetaGrid(pgServicios);
    smDBGridServicios->setObjectName(QStringLiteral("smDBGridServicios"));
    smDBGridServicios->setDataset(m_serv);
    smDBGridServicios->setFilterBarVisible(false);
    smDBGridServicios->setFooterVisible(false);
    smDBGridServicios->setCheckBoxes(false);
    // A layout saved under this window's object name is used when it loads; the three default
    // columns apply only when none does.
    if (!smDBGridServicios->cargaColumnas(objectName(), false)) {
        auto col = [](const char *campo, const char *titulo, int ancho, int tipo) {
            GridColumn c;
            c.campo = QLatin1String(campo);
            c.titulo = buscaTraduccion(QLatin1String(titulo));
            c.ancho = ancho;
            c.tipo = tipo;
            return c;
        };
        smDBGridServicios->setColumns(
            {col("ARTICULO", "101", 90, 9), col("DESCRIPCION", "70", 300, 9), col("TOTAL", "74", 90, 8)});
    }
    // The service itself is fixed; only what the insurer pays is typed.
    QVector<GridColumn> cols = smDBGridServicios->model()->columns();
    // This also runs on a loaded layout, so a saved layout cannot make ARTICULO, DESCRIPCION, the
    // key columns or an unbound column editable.
    for (GridColumn &c : cols)
        c.soloLectura = c.campo == QLatin1String("ARTICULO") || c.campo == QLatin1String("DESCRIPCION") ||
                        c.campo == QLatin1String("ID") || c.campo == QLatin1String("ID_FICHA") ||
                        c.campo.isEmpty();
    smDBGridServicios->setColumns(cols);
    smDBGridServicios->applyLayout();
    anchoTitulos(smDBGridServicios);
    // The price cell: its text goes through the column's conversion when the editor closes, so
    // letters in a price are refused with a message.
    EdicionCeldas::Ganchos g;
    g.dataset = [this] { return m_serv; };
    // Writes go through escribeCelda, which records whether the price was refused.
    g.escribe = [this](int fila, int col, const QString &t) { return escribeCelda(fila, col, t); };
    g.texto = [this](const QModelIndex &idx) {
        const int fi = smDBGridServicios->model()->fieldIndexOf(idx.column());
        const QVariant v = fi >= 0 ? m_serv->valueAt(idx.row(), fi) : QVariant();
        // Null values and unbound columns show empty; 12.5 shows with two decimals, for example
        // 12.50 where the locale uses a point.
        return v.isNull() ? QString() : QLocale().toString(v.toDouble(), 'f', 2);
    };
    g.prepara = [](QLineEdit *e, const QModelIndex &) { e->setAlignment(Qt::AlignRight | Qt::AlignVCenter); };
    m_celdas = new EdicionCeldas(smDBGridServicios->view(), std::move(g), this);
    // Custom editing replaces the view's own: double clicks reach eventFilter through the
    // viewport, and F2 through the view.
    smDBGridServicios->view()->setItemDelegate(m_celdas);
    smDBGridServicios->view()->installEventFilter(this);
    smDBGridServicios->view()->viewport()->installEventFilter(this);

    // The second picture stands in on desktops whose theme lacks the first.
    auto barraBoton = [this](const char *name, const char *hint, const char *icono, const char *otro = "") {
        auto *b = boton(pgServicios, name, QLatin1String(hint),
                        QIcon::fromTheme(QLatin1String(icono), QIcon::fromTheme(QLatin1String(otro))),
                        QLatin1String(hint));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btAddSer = barraBoton("btAddSer", "170", "list-add");
    btEditSer = barraBoton("btEditSer", "171", "document-edit", "document-properties");
    btDelSer = barraBoton("btDelSer", "172", "list-remove");
    btRefreshSer = barraBoton("btRefreshSer", "433", "view-refresh");
    btOkLin = barraBoton("btOkLin", "2", "dialog-ok-apply", "emblem-default");
    btNoLin = barraBoton("btNoLin", "4", "dialog-cancel", "process-stop");
    connect(btAddSer, &QToolButton::clicked, this, &TFSeguro::btAddSerClick);
    connect(btEditSer, &QToolButton::clicked, this, &TFSeguro::btEditSerClick);
    connect(btDelSer, &QToolButton::clicked, this, &TFSeguro::btDelSerClick);
    connect(btRefreshSer, &QToolButton::clicked, this, &TFSeguro::btRefreshSerClick);
    connect(btOkLin, &QToolButton::clicked, this, &TFSeguro::btOkLinClick);
    connect(btNoLin, &QToolButton::clicked, this, &TFSeguro::btNoLinClick);

    auto *barra = new QHBoxLayout;
    for (QToolButton *b : {btAddSer, btEditSer, btDelSer})
        barra->addWidget(b);
    barra->addSpacing(12);
    barra->addWidget(btOkLin);
    barra->addWidget(btNoLin);
    barra->addStretch();
    barra->addWidget(btRefreshSer);
    auto *v = new QVBoxLayout(pgServicios);
    v->addLayout(barra);
    v->addWidget(smDBGridServicios, 1);
}

void TFSeguro::creaVentas()
{
    pgVentas = new QWidget;
    pgVentas->setObjectName(QStringLiteral("pgVentas"));
    PageControl1->addTab(pgVentas, QStringLiteral("40"));
    Dataset *z = Datos()->ZFactura_Seguro;

    cbTipo = new QComboBox(pgVentas);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItem(QStringLiteral("40"));
    cbTipo->addItem(QStringLiteral("41"));
    cbTipo->setMinimumWidth(160);
    // Insurers are only invoiced; the quotes entry is there for the look of the patient window.
    cbTipo->setEnabled(false);

    smDBGridVentas = new MetaGrid(pgVentas);
    smDBGridVentas->setObjectName(QStringLiteral("smDBGridVentas"));
    smDBGridVentas->setDataset(z);
    smDBGridVentas->setFilterBarVisible(false);
    smDBGridVentas->setCheckBoxes(false);
    // A saved layout is used when one loads; the default set starts with an unbound 20-pixel
    // column for the pending picture.
    if (!smDBGridVentas->cargaColumnas(objectName(), true)) {
        auto col = [](const char *campo, const char *titulo, int ancho, int tipo, bool moneda = false) {
            GridColumn c;
            c.campo = QLatin1String(campo);
            c.titulo = buscaTraduccion(QLatin1String(titulo));
            c.ancho = ancho;
            c.tipo = tipo;
            c.moneda = moneda;
            return c;
        };
        GridColumn pendiente;
        pendiente.ancho = 20;
        pendiente.fija = true;
        smDBGridVentas->setColumns({pendiente, col("NUMDOCU", "43", 100, 9), col("FECHA", "108", 85, 12),
                                    col("NOM_PACIENTE", "51", 220, 9), col("TOTAL", "298", 90, 8, true)});
    }
    // The unbound first column is the pending picture, 20 pixels, never edited.
    QVector<GridColumn> cols = smDBGridVentas->model()->columns();
    if (!cols.isEmpty() && cols.first().campo.isEmpty()) {
        cols.first().ancho = 20;
        cols.first().visible = true;
    }
    for (GridColumn &c : cols)
        c.soloLectura = true;
    smDBGridVentas->setColumns(cols);
    smDBGridVentas->applyLayout();
    anchoTitulos(smDBGridVentas);
    smDBGridVentas->view()->setItemDelegateForColumn(
        0, new DelegadoPendiente(z, QStringLiteral("COBRADO"), smDBGridVentas->view()));
    // Activating a row does the same as the open button.
    connect(smDBGridVentas, &MetaGrid::activated, this, [this] { btOpenVentaClick(); });

    btOpenVenta = boton(pgVentas, "btOpenVenta", QStringLiteral("171"),
                        QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("333"));
    btOpenVenta->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btOpenVenta->setEnabled(false);
    connect(btOpenVenta, &QToolButton::clicked, this, &TFSeguro::btOpenVentaClick);

    auto *barra = new QHBoxLayout;
    barra->addWidget(cbTipo);
    barra->addWidget(btOpenVenta);
    barra->addStretch();
    auto *v = new QVBoxLayout(pgVentas);
    v->addLayout(barra);
    v->addWidget(smDBGridVentas, 1);
}

int TFSeguro::idSeguro() const
{
    // Returns -1 when the dataset is closed, has no current row or has a null ID; every caller
    // treats a negative value as no record to key lists on.
    if (!m_cli->isOpen() || m_cli->recNo() < 0) return -1;
    const Field f = m_cli->field(QStringLiteral("ID"));
    return f.isNull() ? -1 : f.asInteger();
}

void TFSeguro::actualizaEstado()
{
    const bool insertando = m_cli->state() == DsState::Insert;
    // The document button shows only for an open record that is not being inserted.
    btDoc->setVisible(!insertando && m_cli->isOpen());
    for (QWidget *p : {pgServicios, pgVentas, static_cast<QWidget *>(pgEnvios)})
        PageControl1->setTabVisible(PageControl1->indexOf(p), !insertando && idSeguro() >= 0);
}

void TFSeguro::actualizaServicios()
{
    const bool abierto = m_serv->isOpen();
    const bool editando = abierto && m_serv->isEditing();
    const bool filas = abierto && !m_serv->isEmpty();
    // Adding needs no line in edit, a record ID and a registered service picker; editing needs
    // rows and no line already in edit; deleting only needs rows.
    btAddSer->setEnabled(abierto && !editando && idSeguro() >= 0 &&
                         fabricaVentana(QStringLiteral("TFBuscarServicio")));
    btEditSer->setEnabled(filas && !editando);
    btDelSer->setEnabled(filas);
    btRefreshSer->setEnabled(abierto && !editando);
    // OK and Cancel for the line show only while a service row is in edit.
    btOkLin->setVisible(editando);
    btNoLin->setVisible(editando);
}

void TFSeguro::paginaCambiada(int index)
{
    QWidget *p = PageControl1->widget(index);
    // Lists load each time their tab is chosen, so they follow the current record.
    if (p == pgDoc)
        Editor->setFocus(Qt::OtherFocusReason);
    else if (p == pgServicios)
        cargaServicios();
    else if (p == pgVentas)
        cargaVentas();
    else if (p == pgEnvios)
        pgEnvios->carga();
}

void TFSeguro::cargaServicios()
{
    // Open cell text and the refused-price mark are dropped, and a line in edit is cancelled
    // before the reopen, so the reload starts clean.
    cierraEditor(false);
    m_precioRechazado = false;
    const int id = idSeguro();
    try {
        if (m_serv->isEditing()) m_serv->cancel();
        abreServ_Cia(id);
        ordenaPorPrimera(*smDBGridServicios->model());
    } catch (const DbError &e) {
        muestraError(e);
    }
    // Runs even after an error, so the buttons match whatever the dataset holds.
    actualizaServicios();
}

void TFSeguro::cargaVentas()
{
    const int id = idSeguro();
    try {
        abreFacturasSeguro(id);
        ordenaPorPrimera(*smDBGridVentas->model());
    } catch (const DbError &e) {
        muestraError(e);
    }
    // Totals and the footer are refreshed even when the reopen failed.
    calculaTotales(*smDBGridVentas->model());
    smDBGridVentas->setFooterVisible(true);
}

// ---- covered services

int TFSeguro::anadeServicios(Dataset *servicios, const QVector<int> &filas)
{
    // Returns how many rows were stored. For example, with 5 listed services and filas {2, 9, 4},
    // row 2 is stored, 9 is skipped as out of range, and if row 4 is refused the result is 1.
    const int id = idSeguro();
    if (id < 0 || !servicios || !servicios->isOpen()) return 0;
    cierraEditor();
    // A pending line is stored first, and nothing is added when it cannot be.
    if (m_serv->isEditing() && !m_serv->post()) return 0;
    const int art = servicios->fieldIndex(QStringLiteral("ARTICULO"));
    const int des = servicios->fieldIndex(QStringLiteral("DESCRIPCION"));
    const int tot = servicios->fieldIndex(QStringLiteral("TOTAL"));
    // A list that lacks any of the three columns adds nothing.
    if (art < 0 || des < 0 || tot < 0) return 0;
    int hechos = 0;
    for (int r : filas) {
        if (r < 0 || r >= servicios->recordCount()) continue;
        if (!m_serv->append()) break;
        try {
            m_serv->field(QStringLiteral("ID_FICHA")).setValue(id);
            m_serv->field(QStringLiteral("ARTICULO")).setValue(servicios->valueAt(r, art));
            m_serv->field(QStringLiteral("DESCRIPCION")).setValue(servicios->valueAt(r, des));
            m_serv->field(QStringLiteral("TOTAL")).setValue(servicios->valueAt(r, tot));
        } catch (const Abort &) {
        }
        if (!m_serv->post()) {
            // The refused row is dropped; the ones before it are stored.
            m_serv->cancel();
            break;
        }
        ++hechos;
    }
    // The reload sorts the new rows into place and refreshes the buttons.
    cargaServicios();
    return hechos;
}

void TFSeguro::btAddSerClick()
{
    const FabricaVentana fabrica = fabricaVentana(QStringLiteral("TFBuscarServicio"));
    if (!fabrica || idSeguro() < 0) return;
    cierraEditor();
    // A pending line that cannot be stored stops the picker from opening.
    if (m_serv->isEditing() && !m_serv->post()) return;
    auto *picker = qobject_cast<TFBuscar *>(fabrica(this));
    if (!picker) return;
    // A service some insurer already covers is not offered again.
    picker->setCondicion(QStringLiteral("ARTICULO NOT IN (SELECT ARTICULO FROM SERV_CIA)"));
    if (picker->exec() != QDialog::Accepted) return;
    Dataset *lista = picker->lista();
    QVector<int> filas = picker->filasSeleccionadas();
    // OK on a row without ticking any takes that row.
    if (filas.isEmpty() && lista && lista->isOpen() && lista->recNo() >= 0) filas << lista->recNo();
    anadeServicios(lista, filas);
}

void TFSeguro::btEditSerClick()
{
    if (!m_serv->isOpen() || m_serv->isEmpty()) return;
    // The row goes into edit first, then the TOTAL cell of the current row opens.
    if (!m_serv->isEditing() && !m_serv->edit()) return;
    const int c = columnaDeCampo(*smDBGridServicios->model(), QStringLiteral("TOTAL"));
    if (c >= 0) editaCelda(smDBGridServicios->model()->index(m_serv->recNo(), c));
}

void TFSeguro::btDelSerClick()
{
    cierraEditor(false);
    if (!m_serv->isOpen() || m_serv->isEmpty()) return;
    // The pending line is cancelled before the question, so it is lost even when the deletion is
    // declined.
    if (m_serv->isEditing()) m_serv->cancel();
    if (!Confirm(buscaTraduccion(31))) return;
    m_serv->remove();
    actualizaServicios();
}

void TFSeguro::btRefreshSerClick()
{
    cargaServicios();
}

void TFSeguro::btOkLinClick()
{
    // Closing the editor with saving writes through escribeCelda, which sets or clears
    // m_precioRechazado before the check below.
    cierraEditor(true);
    // A refused price leaves the row in edit for correcting, not stored with its old price.
    if (m_precioRechazado) {
        const int c = columnaDeCampo(*smDBGridServicios->model(), QStringLiteral("TOTAL"));
        if (c >= 0 && m_serv->recNo() >= 0) editaCelda(smDBGridServicios->model()->index(m_serv->recNo(), c));
        return;
    }
    if (m_serv->isEditing()) m_serv->post();
}

void TFSeguro::btNoLinClick()
{
    cierraEditor(false);
    // Dropping the line also clears the refused mark, so the next line starts unblocked.
    m_precioRechazado = false;
    if (m_serv->isEditing()) m_serv->cancel();
}

bool TFSeguro::escribeCelda(int row, int column, const QString &text)
{
    // A refused price keeps the row from being stored until it is put right or dropped.
    switch (
        EdicionCeldas::escribeEnDataset(m_serv, *smDBGridServicios->model(), row, column, text.trimmed())) {
    case EdicionCeldas::Escritura::Hecha:
        m_precioRechazado = false;
        return true;
    case EdicionCeldas::Escritura::Rechazada:
        m_precioRechazado = true;
        return false;
    case EdicionCeldas::Escritura::Imposible:
        break;
    }
    return false;
}

void TFSeguro::editaCelda(const QModelIndex &idx)
{
    if (!idx.isValid()) return;
    DatasetModel *m = smDBGridServicios->model();
    // Read-only and unbound columns are ignored, so a double click on ARTICULO opens nothing.
    if (m->column(idx.column()).soloLectura || m->fieldIndexOf(idx.column()) < 0) return;
    m_celdas->edita(idx);
}

void TFSeguro::cierraEditor(bool guardar)
{
    m_celdas->cierra(guardar);
}

bool TFSeguro::eventFilter(QObject *o, QEvent *e)
{
    QTableView *v = smDBGridServicios->view();
    if (o == v->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        editaCelda(v->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint()));
        // The event is consumed, so the view's own editing never starts.
        return true;
    }
    if (o == v && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        editaCelda(v->currentIndex());
        return true;
    }
    return TMyForm::eventFilter(o, e);
}

// ---- invoices

void TFSeguro::btOpenVentaClick()
{
    Dataset *z = Datos()->ZFactura_Seguro;
    if (!z->isOpen() || z->recNo() < 0) return;
    const FabricaVentana fabrica = fabricaVentana(QStringLiteral("TFFacturaVenta"));
    if (!fabrica) return;
    try {
        if (!buscaFacturaV(z->field(QStringLiteral("ID")).asInteger())) return;
        // ZCab is located on the invoice and put in edit before the window is created; a database
        // error shows its message and opens nothing.
        Datos()->ZCab->edit();
    } catch (const DbError &e) {
        muestraError(e);
        return;
    }
    // The id is kept so the refresh after the modal window targets the invoice that was opened.
    const int id = z->field(QStringLiteral("ID")).asInteger();
    QWidget *w = fabrica(this);
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    // The window is only run modally when it is a QDialog, and it is deleted here in either case.
    delete w;
    // Only the invoice opened can have changed.
    try {
        z->refreshRows(QStringLiteral("ID"), {id}, id);
    } catch (const std::exception &) {
        // When the single-row refresh throws, the whole list is reloaded instead.
        cargaVentas();
    }
}

// ---- the record

void TFSeguro::btFPagoClick()
{
    // Chooses a payment method and writes it to the record's FORMAPAGO field.
    Ficha::eligeReferencia(QStringLiteral("TFFormaPago"), m_cli, QStringLiteral("FORMAPAGO"), this);
}

void TFSeguro::formShow()
{
    TMyForm::formShow();
    // Each show starts on the general page and the address tab.
    PageControl1->setCurrentWidget(pgGen);
    Pag2->setCurrentWidget(pgDomicilio);
    provinciasDelPais(m_cli);
    m_grupoOrigen = 101;
    actualizaEstado();
    // Focus goes to the name only when the record is already in edit.
    if (m_cli->isEditing()) DBNombre->setFocus(Qt::OtherFocusReason);
}

void TFSeguro::btOkClick()
{
    if (!m_cli->isEditing()) return;
    // The record is posted only when actualizaRegistro passes; the state refresh after it lets the
    // keyed tabs appear once a new record has its ID.
    if (actualizaRegistro()) m_cli->post();
    actualizaEstado();
}

void TFSeguro::btNuevoClick()
{
    nuevoRegistro(PageControl1, pgGen, &nuevoSeg, DBDni);
}

bool TFSeguro::formCloseQuery()
{
    // A covered service being typed is settled first, as the record is.
    cierraEditor(true);
    if (m_serv->isOpen() && m_serv->isEditing()) {
        // Yes stores the line, and a refused store keeps the window open; no drops the line.
        if (Confirm(buscaTraduccion(146))) {
            if (!m_serv->post()) return false;
        } else {
            m_serv->cancel();
        }
    }
    if (!TMyForm::formCloseQuery()) return false;
    // Filters are cleared and ZEnv is closed only once the base close check has passed.
    quitaFiltro(*smDBGridServicios->model());
    quitaFiltro(*smDBGridVentas->model());
    Datos()->ZEnv->close();
    return true;
}
