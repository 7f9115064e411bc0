/*
 * Lists the appointments still to invoice for the patient or insurer chosen on the left, and hands
 * the ticked ones to an installed invoicing routine. The tab page decides how the left dataset is
 * reopened (SEGURO = 0 or 1), and moving its cursor reloads the right dataset with that ID's
 * appointments that have ID_FACTURA = 0. Both datasets come from the data module and outlive the
 * window. The window only adds layouts and filters to them, and it removes its filters again on
 * destruction. The fields m_cargando, m_fichaCargada and m_seguroCargado stop the right list from
 * reloading while a page is being reopened or while the cursor stays on the same row. Column
 * widths follow a percentage rule that is recomputed on every resize and every showing.
 */
#include "sales/tfbscpendientes.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "shell/formplacement.h"
#include "shell/tfprincipal.h"
#include "shell/traduce.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width in pixels of the fixed colour column; anchosColumnas subtracts it before sharing out the
// rest.
constexpr int kAnchoColor = 20;
// Shares of the columns after the colour cell: date, start, end, description, patient,
// service, total (the insurer's total takes the same share, only one of them is shown).
constexpr int kPorcentajes[] = {13, 6, 6, 21, 21, 21, 10, 10};

// The colour cell and the insurer's total in red; ticked rows keep the grid's tint.
class DelegadoPendientes : public QStyledItemDelegate
{
public:
    // esColor picks the delegate's job: true for the colour column (no text, a painted category),
    // false for the insurer's total (red text).
    DelegadoPendientes(bool esColor, QObject *parent) : QStyledItemDelegate(parent), m_color(esColor) {}

protected:
    void initStyleOption(QStyleOptionViewItem *opt, const QModelIndex &idx) const override
    {
        QStyledItemDelegate::initStyleOption(opt, idx);
        // A ticked row (RowSelectedRole) gets a fixed pale background over whatever the base class
        // chose, so the tick stays visible in these two delegated columns too.
        if (idx.data(DatasetModel::RowSelectedRole).toBool()) opt->backgroundBrush = QColor(0xFF, 0xF1, 0xC6);
        if (m_color) {
            // The colour cell's raw value is not shown as text; paint draws it as a category
            // instead.
            opt->text.clear();
        } else {
            // Red is set for both normal and highlighted text, so a selected row keeps the
            // insurer's total red.
            opt->palette.setColor(QPalette::Text, Qt::red);
            opt->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &idx) const override
    {
        // The base paint draws the background and focus first, and the category is drawn on top of
        // it; a model that is not a DatasetModel gives an invalid QVariant to pintaCategoria.
        QStyledItemDelegate::paint(p, option, idx);
        if (!m_color) return;
        const auto *m = qobject_cast<const DatasetModel *>(idx.model());
        pintaCategoria(p, option, m ? m->cellValue(idx.row(), idx.column()) : QVariant());
    }

private:
    bool m_color;
};

// Builds one grid column whose title is looked up by its text id; tipo is 9 unless the caller
// passes another.
GridColumn columna(const char *campo, const char *titulo, int tipo = 9)
{
    GridColumn c;
    c.campo = QLatin1String(campo);
    c.titulo = buscaTraduccion(QLatin1String(titulo));
    c.tipo = tipo;
    return c;
}

// Both left grids show the single NOMBRE column, with no filter bar, footer or ticks.
MetaGrid *gridIzquierda(QWidget *parent, const char *nombre, Dataset *ds)
{
    auto *g = new MetaGrid(parent);
    g->setObjectName(QLatin1String(nombre));
    g->setFilterBarVisible(false);
    g->setFooterVisible(false);
    g->setCheckBoxes(false);
    g->setDataset(ds);
    g->setColumns({columna("NOMBRE", "51")});
    g->applyLayout();
    return g;
}

QToolButton *boton(QWidget *parent, const char *nombre, const QIcon &icono, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setIcon(icono);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TFBscPendientes::TFBscPendientes(QWidget *parent)
    : QDialog(parent), m_cli(Datos()->ZCli_Seg), m_agen(Datos()->ZAgen_Pend)
{
    setObjectName(QStringLiteral("FBscPendientes"));
    // The title and the tab captions are text ids; traduce at the end of the constructor turns
    // them into text.
    setWindowTitle(QStringLiteral("2026"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 560);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    pgPacientes = new QWidget;
    pgPacientes->setObjectName(QStringLiteral("pgPacientes"));
    pgSeguros = new QWidget;
    pgSeguros->setObjectName(QStringLiteral("pgSeguros"));
    // Both grids are bound to the same m_cli. PageControl1Change reopens it with the condition of
    // the current page, so only the visible grid's contents matter.
    smDBGridCli = gridIzquierda(pgPacientes, "smDBGridCli", m_cli);
    smDBGridSeg = gridIzquierda(pgSeguros, "smDBGridSeg", m_cli);
    for (auto [pg, g] : {std::pair{pgPacientes, smDBGridCli}, std::pair{pgSeguros, smDBGridSeg}}) {
        auto *l = new QVBoxLayout(pg);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(g);
    }
    PageControl1->addTab(pgPacientes, QStringLiteral("100"));
    PageControl1->addTab(pgSeguros, QStringLiteral("2014"));
    PageControl1->setFixedWidth(260);

    smDBGridUI = new MetaGrid(this);
    smDBGridUI->setFilterBarVisible(false);
    smDBGridUI->setCheckBoxes(true);
    smDBGridUI->setDataset(m_agen);
    // The colour column has an empty title, type 4 and a fixed width. It must stay first, because
    // the delegates and PageControl1Change address the columns by index (0, 7 and 8).
    GridColumn color = columna("COLOR", "", 4);
    color.titulo.clear();
    color.ancho = kAnchoColor;
    color.fija = true;
    smDBGridUI->setColumns({color, columna("FECHA", "108", 12), columna("INICIO", "241", 14),
                            columna("FIN", "6", 14), columna("DESCRIPCION", "70"), columna("NOM_FICHA", "42"),
                            columna("NOM_SERVICIO", "288"), columna("TOTAL", "74", 8),
                            columna("TOTAL_CIA", "74", 8)});
    smDBGridUI->applyLayout();
    QTableView *v = smDBGridUI->view();
    // Column 0 is the colour and column 8 is TOTAL_CIA; the view's parent owns both delegates.
    v->setItemDelegateForColumn(0, new DelegadoPendientes(true, v));
    v->setItemDelegateForColumn(8, new DelegadoPendientes(false, v));

    btFact = boton(this, "btFact", TFPrincipal::imagen(QStringLiteral("alFactura")), QString());
    btFact->setText(QStringLiteral("80"));
    btFact->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btCheck =
        boton(this, "btCheck", QIcon::fromTheme(QStringLiteral("edit-select-all")), QStringLiteral("432"));
    btCheck->setCheckable(true);
    btExcel = boton(this, "btExcel", TFPrincipal::imagen(QStringLiteral("imgExcel")), QStringLiteral("542"));

    auto *barra = new QHBoxLayout;
    barra->addWidget(btFact);
    barra->addSpacing(12);
    barra->addWidget(btCheck);
    barra->addWidget(btExcel);
    barra->addStretch(1);
    auto *derecha = new QVBoxLayout;
    derecha->addLayout(barra);
    derecha->addWidget(smDBGridUI, 1);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(PageControl1);
    lay->addLayout(derecha, 1);

    FormStorage = new FormPlacement(this);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // A cursor move or a relayout of the left dataset reloads the right list. filaIzquierdaCambia
    // ignores these signals while PageControl1Change is reopening m_cli.
    connect(m_cli, &Dataset::scrolled, this, &TFBscPendientes::filaIzquierdaCambia);
    connect(m_cli, &Dataset::layoutChanged, this, &TFBscPendientes::filaIzquierdaCambia);
    // Ticking or unticking a row recomputes the grid's footers and re-evaluates the three buttons.
    connect(smDBGridUI->model(), &DatasetModel::selectionChanged, this, [this] {
        smDBGridUI->model()->recomputeFooters();
        actualizaEstado();
    });
    connect(smDBGridUI->model(), &QAbstractItemModel::modelReset, this, &TFBscPendientes::actualizaEstado);
    connect(btCheck, &QToolButton::toggled, this, &TFBscPendientes::btCheckClick);
    // The grid is the context object, so this connection goes away with the grid.
    connect(btExcel, &QToolButton::clicked, smDBGridUI, [this] { smDBGridUI->exportar(); });
    connect(btFact, &QToolButton::clicked, this, &TFBscPendientes::btFactClick);

    traduce(this);
    // The first load, for the patients page, runs once all widgets exist and are translated.
    PageControl1Change();
}

TFBscPendientes::~TFBscPendientes()
{
    // The data module's datasets outlive this window: leave them without its filters.
    for (MetaGrid *g : {smDBGridCli, smDBGridSeg, smDBGridUI})
        quitaFiltro(*g->model());
}

bool TFBscPendientes::paginaSeguros() const
{
    return PageControl1->currentWidget() == pgSeguros;
}

int TFBscPendientes::idFicha() const
{
    // A closed or empty list, or a list with no current row, gives 0; cargaPendientes then opens
    // the right list with no appointment.
    if (!m_cli->isOpen() || m_cli->isEmpty() || m_cli->recNo() < 0) return 0;
    return m_cli->field(QStringLiteral("ID")).asInteger();
}

void TFBscPendientes::PageControl1Change()
{
    // reopen, reapplySort and first can emit scrolled and layoutChanged. m_cargando makes
    // filaIzquierdaCambia skip them, so the right list loads once, at the end.
    m_cargando = true;
    m_cli->reopen(QStringLiteral("SELECT * FROM VCLI_SEG_PEN WHERE SEGURO = ") +
                  (paginaSeguros() ? QStringLiteral("1") : QStringLiteral("0")));
    MetaGrid *izq = paginaSeguros() ? smDBGridSeg : smDBGridCli;
    izq->model()->reapplySort();
    m_cli->first();
    m_cargando = false;
    // The totals column follows the page: the patient's price or the insurer's.
    DatasetModel *m = smDBGridUI->model();
    // TOTAL (7) is shown only on the patients page and TOTAL_CIA (8) only on the insurers page;
    // each keeps its width.
    m->setColumnLayout(7, !paginaSeguros(), m->column(7).ancho);
    m->setColumnLayout(8, paginaSeguros(), m->column(8).ancho);
    smDBGridUI->applyLayout();
    m_fichaCargada = -1;
    cargaPendientes();
    // The set of visible columns changed, so the widths are shared out again.
    formResize();
}

void TFBscPendientes::filaIzquierdaCambia()
{
    if (m_cargando) return;
    // Reloads only when the ID or the page differs from the last load. A relayout on the same row
    // therefore keeps the user's ticks.
    if (idFicha() == m_fichaCargada && paginaSeguros() == m_seguroCargado) return;
    cargaPendientes();
}

void TFBscPendientes::cargaPendientes()
{
    const int id = idFicha();
    m_fichaCargada = id;
    m_seguroCargado = paginaSeguros();
    DatasetModel *m = smDBGridUI->model();
    // Every reload starts without ticks. btCheck is unticked with its signals blocked, so
    // btCheckClick does not run a second clear and footer pass.
    m->clearSelection();
    {
        const QSignalBlocker b(btCheck);
        btCheck->setChecked(false);
    }
    // Only appointments without an invoice: the window offers what is still to invoice, and an
    // invoiced appointment offered again would be invoiced twice.
    QString sql = QStringLiteral("SELECT * FROM VAGENDA WHERE ");
    // Without a left row, the condition ID = -1 still opens the dataset with its fields, so the
    // formats and the column layout below apply to an empty list.
    if (id <= 0)
        sql += QStringLiteral("ID = -1");
    else
        sql += (paginaSeguros() ? QStringLiteral("ID_SEGURO = ") : QStringLiteral("FICHA = ")) +
               QString::number(id) + QStringLiteral(" AND ID_FACTURA = 0");
    m_agen->reopen(sql);
    // The display formats are set again after every reopen, and fields the view lacks are skipped.
    // The totals' formats start with ',' and also mark the field as currency.
    const struct
    {
        const char *campo, *formato;
    } formatos[] = {{"FECHA", "dd/mm/yyyy"},
                    {"INICIO", "hh:nn"},
                    {"FIN", "hh:nn"},
                    {"TOTAL", ",0.00"},
                    {"TOTAL_CIA", ",0.00"}};
    for (const auto &f : formatos) {
        const int i = m_agen->fieldIndex(QLatin1String(f.campo));
        if (i < 0) continue;
        m_agen->fieldDef(i).displayFormat = QLatin1String(f.formato);
        if (f.formato[0] == ',') m_agen->fieldDef(i).currency = true;
    }
    // The sort is reapplied after the reopen, and calculaTotales runs on the first row's state.
    m->reapplySort();
    m_agen->first();
    calculaTotales(*m);
    actualizaEstado();
}

QString TFBscPendientes::selecGrid() const
{
    // The list's first field is the start time: the keys are the appointments' IDs.
    if (!m_agen->isOpen()) return QString();
    return ::selecGrid(*smDBGridUI->model(), QStringLiteral("ID"));
}

void TFBscPendientes::actualizaEstado()
{
    // The invoice button needs both an installed facturaServicios and at least one ticked row.
    btFact->setEnabled(facturaServicios && smDBGridUI->model()->selectedCount() > 0);
    const bool filas = m_agen->isOpen() && !m_agen->isEmpty();
    btCheck->setEnabled(filas);
    btExcel->setEnabled(filas);
}

void TFBscPendientes::btCheckClick(bool on)
{
    DatasetModel *m = smDBGridUI->model();
    if (on)
        m->selectAll();
    else
        m->clearSelection();
    m->recomputeFooters();
    actualizaEstado();
}

void TFBscPendientes::btFactClick()
{
    // The same condition as the button's enabled state, checked again because the method is public
    // and can be called directly.
    if (!facturaServicios || smDBGridUI->model()->selectedCount() == 0) return;
    if (!Confirm(buscaTraduccion(QStringLiteral("2030")))) return;
    // Every row ticked reads as "no selection" in a key list; the invoicing needs the keys.
    QString claves = selecGrid();
    if (claves.isEmpty()) {
        QStringList todas;
        const int f = m_agen->fieldIndex(QStringLiteral("ID"));
        // Builds the comma list of every ID in dataset order; rows with IDs 12, 15 and 20 give
        // "12,15,20".
        for (int r = 0; f >= 0 && r < m_agen->recordCount(); ++r)
            todas << m_agen->valueAt(r, f).toString();
        claves = todas.join(QLatin1Char(','));
    }
    if (claves.isEmpty()) return;
    // idFicha is the patient's ID on the patients page and the insurer's ID on the insurers page.
    // The reload afterwards keeps only the appointments that still have ID_FACTURA = 0.
    facturaServicios(idFicha(), claves);
    cargaPendientes();
}

// Example: anchoGrid 1000 and anchoColor 20 give w = 1000 - 20 - 27 = 953. Date 13% gives
// 953*13/100 = 123, each time column 6% gives 57, each text column 21% gives 200, and each total
// 10% gives 95. Integer division truncates, a negative w becomes 0, and i = 7 reuses TOTAL's
// share.
QVector<int> TFBscPendientes::anchosColumnas(int anchoGrid, int anchoColor)
{
    const int w = qMax(0, anchoGrid - anchoColor - 27);
    QVector<int> out;
    for (int i = 0; i < 8; ++i)
        out << w * kPorcentajes[i < 7 ? i : 6] / 100;
    return out;
}

void TFBscPendientes::formResize()
{
    // The left grids have one column, sized to the visible viewport but never below 40 pixels.
    for (MetaGrid *g : {smDBGridCli, smDBGridSeg})
        // Never wider than the view leaves, so the one column needs no horizontal scroll bar.
        g->view()->horizontalHeader()->resizeSection(
            0, qMax(40, qMin(PageControl1->width() - 35, g->view()->viewport()->width())));
    // The 27 pixels the rule keeps for the row indicator and the scroll bar are the view's own
    // here (the tick column is wider), so the rule is applied to what the view leaves.
    QTableView *v = smDBGridUI->view();
    QHeaderView *h = v->horizontalHeader();
    // Adding 27 to the viewport width cancels the 27 that anchosColumnas subtracts. The colour
    // column's current section width is passed as anchoColor.
    const QVector<int> anchos = anchosColumnas(v->viewport()->width() + 27, h->sectionSize(0));
    const int hora = h->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 10;
    const int fecha = h->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 10;
    for (int i = 0; i < anchos.size(); ++i)
        h->resizeSection(i + 1, qMax(i == 0 ? fecha : i == 1 || i == 2 ? hora : 20, anchos[i]));
}

void TFBscPendientes::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    formResize();
}

void TFBscPendientes::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The stored placement is restored only on the first showing, so a later showing keeps the
    // geometry the window already has.
    if (!m_mostrado) {
        m_mostrado = true;
        FormStorage->restaura();
    }
    formResize();
}

void TFBscPendientes::done(int r)
{
    // The placement is saved only while the window is visible, before QDialog::done hides it.
    if (isVisible()) FormStorage->guarda();
    QDialog::done(r);
}
