/*
 * Builds a treasury statistics window with three pages, each a read-only MetaGrid on its own
 * dataset: the journal, the Z347 listing and the VAT listing. Changing the tab, the year or the
 * quarter reloads the current page through cargaPagina. Choosing one of the three journal modes
 * reloads the journal. A journal load also rebuilds m_meses from the rows just read. From m_meses
 * come the month table, with its totals footer, and the chart. The filter button narrows the
 * journal grid to the month selected in that table. Handlers run through protegido, and printing
 * goes through the static imprime callback.
 */
#include "treasury/charts/tftesoreria.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"
#include "shell/traduce.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

// Shared by every instance. Its arguments are the year, a comma-separated month list and a report
// kind: modo()+1 (1 to 3) for the journal, 4 for the Z347 page and 5 for the VAT page. While it is
// empty, the print buttons are built disabled and the click handlers do nothing.
std::function<bool(int, const QString &, int)> TFTesoreria::imprime;

namespace {

// The text is a text key used both as label and tool tip; traduce at the end of the constructor
// translates both. With conTexto false, only the icon shows.
QToolButton *boton(QWidget *parent, const char *nombre, const char *texto, const QIcon &icono,
                   bool conTexto = true)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QLatin1String(texto));
    b->setToolTip(QLatin1String(texto));
    b->setIcon(icono);
    b->setToolButtonStyle(conTexto ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}

// Takes the theme icon of that name, falling back to the widget style's standard pixmap when the
// theme has none.
QIcon tema(const char *nombre, QStyle::StandardPixmap alt, QWidget *w)
{
    return QIcon::fromTheme(QLatin1String(nombre), w->style()->standardIcon(alt));
}

// A null titulo makes the field name the title. Type 8 marks a currency column, which also gets a
// sum in its footer; the calls in this file use 12 for dates and 9 for other columns.
GridColumn columna(const char *campo, const char *titulo, int tipo, int ancho)
{
    GridColumn c;
    c.campo = QLatin1String(campo);
    c.titulo = titulo ? buscaTraduccion(QLatin1String(titulo)) : QLatin1String(campo);
    c.tipo = tipo;
    c.moneda = tipo == 8;
    c.ancho = ancho;
    if (c.moneda) c.pie = FooterKind::Sum;
    return c;
}

// Amounts shown as currency, dates as dates, in every grid of the window.
void formatos(Dataset *ds)
{
    for (int i = 0; i < ds->fieldCount(); ++i) {
        FieldDef &d = ds->fieldDef(i);
        // Built on the first call and reused by every later one. The contains check is exact and
        // case-sensitive.
        static const QStringList dinero = {
            QStringLiteral("DEBE"),   QStringLiteral("HABER"),  QStringLiteral("IVA_S"),
            QStringLiteral("IVA_R"),  QStringLiteral("IRPF_R"), QStringLiteral("IRPF_S"),
            QStringLiteral("BASE_D"), QStringLiteral("BASE_H"), QStringLiteral("IMPORTE"),
            QStringLiteral("T1"),     QStringLiteral("T2"),     QStringLiteral("T3"),
            QStringLiteral("T4")};
        if (dinero.contains(d.name)) {
            d.displayFormat = QStringLiteral(",0.00");
            d.currency = true;
        } else if (d.name == QLatin1String("FECHA")) {
            d.displayFormat = QStringLiteral("dd/mm/yyyy");
        }
    }
}

// Every column of a statement, in its order (the declaration and VAT pages show them all).
QVector<GridColumn> todas(Dataset *ds)
{
    QVector<GridColumn> cols;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const FieldDef &d = ds->fieldDef(i);
        GridColumn c;
        c.campo = d.name;
        c.titulo = d.name;
        // Uses the same type codes as columna. Both callers run formatos first, so the amount
        // columns it marks come out as type 8 with a sum footer.
        c.tipo = d.currency ? 8 : d.name == QLatin1String("FECHA") ? 12 : 9;
        c.moneda = d.currency;
        // Widths: NOMBRE gets 220, amounts 90 and every other column 70.
        c.ancho = d.name == QLatin1String("NOMBRE") ? 220 : d.currency ? 90 : 70;
        if (c.moneda) c.pie = FooterKind::Sum;
        cols << c;
    }
    return cols;
}

QString importe(double v)
{
    // Two decimals, with the grouping and decimal marks of the default QLocale.
    return QLocale().toString(v, 'f', 2);
}

} // namespace

TFTesoreria::TFTesoreria(QWidget *parent)
    : QDialog(parent), m_diario(new Dataset(&Datos()->db(), QStringLiteral("ZDiario"), this)),
      m_347(new Dataset(&Datos()->db(), QStringLiteral("Z347"), this)),
      m_iva(new Dataset(&Datos()->db(), QStringLiteral("ZIva"), this))
{
    setObjectName(QStringLiteral("FTesoreria"));
    // Window and widget texts are text keys until traduce replaces them near the end of the
    // constructor.
    setWindowTitle(QStringLiteral("552"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1100, 720);
    for (Dataset *ds : {m_diario, m_347, m_iva})
        ds->setReadOnly(true);

    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbTrimestre = new QComboBox(this);
    cbTrimestre->setObjectName(QStringLiteral("cbTrimestre"));
    // filtro passes the current index to filtroTrimestre, so these five entries must keep their
    // order.
    cbTrimestre->addItems({QStringLiteral("566"), QStringLiteral("562"), QStringLiteral("563"),
                           QStringLiteral("564"), QStringLiteral("565")});
    btClose = new QPushButton(QStringLiteral("306"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("6843"), this));
    arriba->addWidget(cbYear);
    arriba->addSpacing(12);
    arriba->addWidget(cbTrimestre);
    arriba->addStretch(1);
    arriba->addWidget(btClose);

    pgPaginas = new QTabWidget(this);
    pgPaginas->setObjectName(QStringLiteral("pgPaginas"));

    // --- journal page ---
    pgIG = new QWidget;
    pgIG->setObjectName(QStringLiteral("pgIG"));
    btIngGas = boton(pgIG, "btIngGas", "555", tema("go-down", QStyle::SP_ArrowDown, this));
    btCobPag = boton(pgIG, "btCobPag", "559", tema("view-bank", QStyle::SP_DialogApplyButton, this));
    btPrev = boton(pgIG, "btPrev", "560", tema("x-office-calendar", QStyle::SP_FileDialogInfoView, this));
    auto *modos = new QButtonGroup(this);
    // In an exclusive group exactly one mode stays checked. modo reads which one; btIngGas,
    // checked by default, is mode 0.
    for (QToolButton *b : {btIngGas, btCobPag, btPrev}) {
        b->setCheckable(true);
        modos->addButton(b);
    }
    modos->setExclusive(true);
    btIngGas->setChecked(true);
    btFilter =
        boton(pgIG, "btFilter", "561", tema("view-filter", QStyle::SP_FileDialogContentsView, this), false);
    // Checked, the journal grid shows only the month selected in smDBGridMes; unchecked, it shows
    // the whole period.
    btFilter->setCheckable(true);
    btPrintIG = boton(pgIG, "btPrintIG", "109", tema("document-print", QStyle::SP_FileIcon, this), false);
    btExcel = boton(pgIG, "btExcel", "542", TFPrincipal::imagen(QStringLiteral("imgExcel")), false);
    btBar = boton(pgIG, "btBar", "6840", tema("view-statistics", QStyle::SP_FileDialogListView, this), false);
    btLine = boton(pgIG, "btLine", "622", tema("office-chart-line", QStyle::SP_FileDialogDetailedView, this),
                   false);
    btPieD = boton(pgIG, "btPieD", "6841", tema("office-chart-pie", QStyle::SP_DriveHDIcon, this), false);
    btPieH = boton(pgIG, "btPieH", "6842", tema("office-chart-pie", QStyle::SP_DriveCDIcon, this), false);
    auto *graficos = new QButtonGroup(this);
    // The chart type group read by tipoGrafico; btBar, checked by default, is type 0.
    for (QToolButton *b : {btBar, btLine, btPieD, btPieH}) {
        b->setCheckable(true);
        graficos->addButton(b);
    }
    graficos->setExclusive(true);
    btBar->setChecked(true);

    smDBGridIG = new MetaGrid(pgIG);
    smDBGridIG->setObjectName(QStringLiteral("smDBGridIG"));
    smDBGridIG->setCheckBoxes(false);
    smDBGridIG->setFilterBarVisible(false);
    smDBGridIG->setDataset(m_diario);
    smDBGridIG->setColumns({columna("FECHA", "108", 12, 85), columna("NUMDOCU", "43", 9, 110),
                            columna("NOMBRE", "51", 9, 300), columna("DEBE", "556", 8, 100),
                            columna("HABER", "557", 8, 100)});
    smDBGridIG->applyLayout();
    // Rows painted by month, so the months of a quarter read apart.
    smDBGridIG->pintaCelda = [this](QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) {
        if (opt.state & QStyle::State_Selected) return false;
        const int iMes = m_diario->fieldIndex(QStringLiteral("MES"));
        if (iMes < 0 || idx.row() >= m_diario->recordCount()) return false;
        const int mes = m_diario->valueAt(idx.row(), iMes).toInt();
        p->fillRect(opt.rect, mes % 2 ? QColor(0xFF, 0xFF, 0xE6) : QColor(0xD9, 0xF4, 0xFF));
        return false;
    };

    // Holds one row per entry of m_meses plus a totals footer, filled by ponMeses.
    smDBGridMes = new QTableWidget(0, 3, pgIG);
    smDBGridMes->setObjectName(QStringLiteral("smDBGridMes"));
    smDBGridMes->setHorizontalHeaderLabels(
        {QStringLiteral("558"), QStringLiteral("556"), QStringLiteral("557")});
    smDBGridMes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    smDBGridMes->setSelectionBehavior(QAbstractItemView::SelectRows);
    smDBGridMes->setSelectionMode(QAbstractItemView::SingleSelection);
    smDBGridMes->verticalHeader()->hide();
    // Wide enough for the longest month name and a year's sums side by side.
    smDBGridMes->setMinimumWidth(380);
    smDBGridMes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    smDBGridMes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    smDBGridMes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    // The view starts with an empty chart; dibuja replaces it on every journal load.
    DBChart = new QChartView(new QChart, pgIG);
    DBChart->setObjectName(QStringLiteral("DBChart"));
    DBChart->setRenderHint(QPainter::Antialiasing);
    DBChart->setMinimumHeight(220);

    auto *barra = new QHBoxLayout;
    for (QToolButton *b : {btIngGas, btCobPag, btPrev})
        barra->addWidget(b);
    barra->addSpacing(12);
    barra->addWidget(btFilter);
    barra->addWidget(btPrintIG);
    barra->addWidget(btExcel);
    barra->addStretch(1);
    for (QToolButton *b : {btBar, btLine, btPieD, btPieH})
        barra->addWidget(b);
    // The journal grid sits above, and the month table and chart sit side by side below it. The
    // chart gets twice the table's stretch, and the grid and bottom part share height 3:2.
    auto *abajo = new QSplitter(Qt::Horizontal);
    abajo->addWidget(smDBGridMes);
    abajo->addWidget(DBChart);
    abajo->setStretchFactor(1, 2);
    auto *partes = new QSplitter(Qt::Vertical);
    partes->addWidget(smDBGridIG);
    partes->addWidget(abajo);
    partes->setStretchFactor(0, 3);
    partes->setStretchFactor(1, 2);
    auto *lig = new QVBoxLayout(pgIG);
    lig->addLayout(barra);
    lig->addWidget(partes, 1);
    pgPaginas->addTab(pgIG, QStringLiteral("555"));

    // --- declaration page ---
    pg347 = new QWidget;
    pg347->setObjectName(QStringLiteral("pg347"));
    btPrint347 = boton(pg347, "btPrint347", "109", tema("document-print", QStyle::SP_FileIcon, this));
    btExcel347 = boton(pg347, "btExcel347", "542", TFPrincipal::imagen(QStringLiteral("imgExcel")));
    smDBGrid347 = new MetaGrid(pg347);
    smDBGrid347->setObjectName(QStringLiteral("smDBGrid347"));
    smDBGrid347->setCheckBoxes(false);
    smDBGrid347->setFilterBarVisible(false);
    smDBGrid347->setDataset(m_347);
    auto *b347 = new QHBoxLayout;
    b347->addWidget(btPrint347);
    b347->addWidget(btExcel347);
    b347->addStretch(1);
    auto *l347 = new QVBoxLayout(pg347);
    l347->addLayout(b347);
    l347->addWidget(smDBGrid347, 1);
    pgPaginas->addTab(pg347, QStringLiteral("567"));

    // --- VAT page ---
    pgIva = new QWidget;
    pgIva->setObjectName(QStringLiteral("pgIva"));
    btPrintIvaIrpf = boton(pgIva, "btPrintIvaIrpf", "109", tema("document-print", QStyle::SP_FileIcon, this));
    btExcelIva = boton(pgIva, "btExcelIva", "542", TFPrincipal::imagen(QStringLiteral("imgExcel")));
    smDBGridIVA = new MetaGrid(pgIva);
    smDBGridIVA->setObjectName(QStringLiteral("smDBGridIVA"));
    smDBGridIVA->setCheckBoxes(false);
    smDBGridIVA->setFilterBarVisible(false);
    smDBGridIVA->setDataset(m_iva);
    auto *biva = new QHBoxLayout;
    biva->addWidget(btPrintIvaIrpf);
    biva->addWidget(btExcelIva);
    biva->addStretch(1);
    auto *liva = new QVBoxLayout(pgIva);
    liva->addLayout(biva);
    liva->addWidget(smDBGridIVA, 1);
    pgPaginas->addTab(pgIva, QStringLiteral("6844"));

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addWidget(pgPaginas, 1);

    // Turns a member function pointer into a slot that runs it inside protegido, as the other
    // handlers do.
    const auto seguro = [this](auto f) { return [this, f] { protegido([this, f] { (this->*f)(); }); }; };
    connect(pgPaginas, &QTabWidget::currentChanged, this, seguro(&TFTesoreria::cargaPagina));
    // activated fires only on a user's choice, so the setCurrentIndex at the end of the
    // constructor loads nothing. The first load waits for showEvent.
    connect(cbYear, qOverload<int>(&QComboBox::activated), this, seguro(&TFTesoreria::cargaPagina));
    connect(cbTrimestre, qOverload<int>(&QComboBox::activated), this, seguro(&TFTesoreria::cargaPagina));
    // A new mode rereads the whole journal, and cargaDiario also unchecks btFilter.
    connect(modos, &QButtonGroup::buttonClicked, this, seguro(&TFTesoreria::cargaDiario));
    connect(btFilter, &QToolButton::toggled, this, [this](bool on) {
        protegido([this, on] {
            if (on)
                cargaMes();
            else
                cargaDiario();
        });
    });
    // m_cargando keeps this from loading a month while ponMeses rebuilds the table, since
    // setRowCount and setCurrentCell both change the current cell.
    connect(smDBGridMes, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_cargando && btFilter->isChecked()) protegido([this] { cargaMes(); });
    });
    // A chart type change only redraws from m_meses; nothing is read again.
    connect(graficos, &QButtonGroup::idClicked, this, [this](int) { dibuja(); });
    connect(btPrintIG, &QToolButton::clicked, this, seguro(&TFTesoreria::btPrintIGClick));
    connect(btPrint347, &QToolButton::clicked, this, seguro(&TFTesoreria::btPrint347Click));
    connect(btPrintIvaIrpf, &QToolButton::clicked, this, seguro(&TFTesoreria::btPrintIvaIrpfClick));
    // Each export slot has its grid as context object, so the connection goes when the grid does.
    connect(btExcel, &QToolButton::clicked, smDBGridIG, [this] { smDBGridIG->exportar(); });
    connect(btExcel347, &QToolButton::clicked, smDBGrid347, [this] { smDBGrid347->exportar(); });
    connect(btExcelIva, &QToolButton::clicked, smDBGridIVA, [this] { smDBGridIVA->exportar(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    // The print buttons follow imprime only here, so imprime must be set before the window is
    // built.
    for (QToolButton *b : {btPrintIG, btPrint347, btPrintIvaIrpf})
        b->setEnabled(bool(imprime));

    // Runs before the years are added. traduce translates plain combo items and selects the first,
    // which resets cbTrimestre to index 0 and would have touched cbYear's items.
    traduce(this);
    // The years with data, up to the current one, which is chosen.
    QList<int> anios;
    try {
        anios = aniosTesoreria(Datos()->db());
    } catch (const DbError &) {
        anios = {QDate::currentDate().year()};
    }
    for (int a : anios)
        cbYear->addItem(QString::number(a), a);
    // Selects the last year. With an empty list the index becomes -1, and anio then yields 0.
    cbYear->setCurrentIndex(cbYear->count() - 1);
}

TFTesoreria::~TFTesoreria()
{
    // Runs quitaFiltro on each grid's model while the grids still exist.
    for (MetaGrid *g : {smDBGridIG, smDBGrid347, smDBGridIVA})
        quitaFiltro(*g->model());
}

int TFTesoreria::modo() const
{
    // Gives 0 for btIngGas, 1 for btCobPag and 2 for btPrev. The value picks the journal view and,
    // plus one, the print kind.
    return btCobPag->isChecked() ? 1 : btPrev->isChecked() ? 2 : 0;
}

int TFTesoreria::anio() const
{
    return cbYear->currentData().toInt();
}

FiltroTrimestre TFTesoreria::filtro() const
{
    // Maps the quarter combo's index, 0 to 4, to a FiltroTrimestre. The print handlers treat an
    // empty meses list as all twelve months.
    return filtroTrimestre(cbTrimestre->currentIndex());
}

QChart *TFTesoreria::grafico() const
{
    return DBChart->chart();
}

void TFTesoreria::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show loads; later shows keep what was read.
    if (m_mostrado) return;
    m_mostrado = true;
    // pgIG is the first tab, so when it is already current no currentChanged fires, and the
    // explicit cargaPagina below does the first load.
    pgPaginas->setCurrentWidget(pgIG);
    protegido([this] { cargaPagina(); });
}

void TFTesoreria::cargaPagina()
{
    QWidget *p = pgPaginas->currentWidget();
    // Any page other than pg347 and pgIva loads the journal.
    if (p == pg347)
        carga347();
    else if (p == pgIva)
        cargaIva();
    else
        cargaDiario();
}

void TFTesoreria::cargaDiario()
{
    {
        // The blocker keeps toggled from calling cargaDiario again while the filter is unchecked
        // here.
        const QSignalBlocker b(btFilter);
        btFilter->setChecked(false);
    }
    // The statement comes from the current mode's view, the year and the quarter filter.
    m_diario->reopen(sentenciaDiario(vistaDiario(modo()), anio(), filtro()));
    formatos(m_diario);
    m_diario->first();
    calculaTotales(*smDBGridIG->model());
    // The month table comes from the rows just read: the view is not read a second time.
    m_meses = mesesDe(*m_diario, filtro());
    // ponMeses must run before dibuja, which also reads m_meses.
    ponMeses();
    dibuja();
}

void TFTesoreria::cargaMes()
{
    const int fila = smDBGridMes->currentRow();
    // The row at index m_meses.size() is the totals footer. For a three-month quarter, rows 0 to 2
    // load a month and row 3 changes nothing.
    if (fila < 0 || fila >= m_meses.size()) return;
    // Only the journal grid is narrowed. The month table and chart keep describing the whole
    // period.
    m_diario->reopen(sentenciaDiarioMes(vistaDiario(modo()), anio(), m_meses[fila].mes));
    formatos(m_diario);
    m_diario->first();
    calculaTotales(*smDBGridIG->model());
}

void TFTesoreria::ponMeses()
{
    m_cargando = true;
    // Three months give four rows, with the footer at row 3. An empty m_meses leaves only the
    // footer, at row 0.
    smDBGridMes->setRowCount(m_meses.size() + 1);
    double debe = 0, haber = 0;
    auto celda = [](const QString &t, bool derecha) {
        auto *it = new QTableWidgetItem(t);
        if (derecha) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return it;
    };
    for (int i = 0; i < m_meses.size(); ++i) {
        smDBGridMes->setItem(i, 0, celda(m_meses[i].nombre, false));
        smDBGridMes->setItem(i, 1, celda(importe(m_meses[i].debe), true));
        smDBGridMes->setItem(i, 2, celda(importe(m_meses[i].haber), true));
        debe += m_meses[i].debe;
        haber += m_meses[i].haber;
    }
    // The footer: the sums of the two amounts.
    const int t = m_meses.size();
    smDBGridMes->setItem(t, 0, celda(buscaTraduccion(QStringLiteral("91")), false));
    smDBGridMes->setItem(t, 1, celda(importe(debe), true));
    smDBGridMes->setItem(t, 2, celda(importe(haber), true));
    for (int c = 0; c < 3; ++c) {
        QFont f = smDBGridMes->item(t, c)->font();
        f.setBold(true);
        smDBGridMes->item(t, c)->setFont(f);
        // With only ItemIsEnabled the footer cells cannot be selected or edited.
        smDBGridMes->item(t, c)->setFlags(Qt::ItemIsEnabled);
    }
    // Runs while m_cargando is still true, so selecting the first row does not trigger cargaMes.
    smDBGridMes->setCurrentCell(0, 0);
    m_cargando = false;
}

int TFTesoreria::tipoGrafico() const
{
    // Gives 0 for bars, 1 for lines, 2 for a pie of debe and 3 for a pie of haber.
    return btLine->isChecked() ? 1 : btPieD->isChecked() ? 2 : btPieH->isChecked() ? 3 : 0;
}

void TFTesoreria::btBarClick(int tipo)
{
    QToolButton *b[] = {btBar, btLine, btPieD, btPieH};
    // Values outside 0 to 3 are ignored. Checking one button of the exclusive group unchecks the
    // others.
    if (tipo < 0 || tipo > 3) return;
    b[tipo]->setChecked(true);
    dibuja();
}

void TFTesoreria::dibuja()
{
    // A new chart is built on each call; the old one is deleted only after the view has switched
    // to it.
    auto *chart = new QChart;
    const int tipo = tipoGrafico();
    const QString tituloModo = buscaTraduccion(QLatin1String(modo() == 1   ? "559"
                                                             : modo() == 2 ? "560"
                                                                           : "555"));
    const QString tDebe = buscaTraduccion(QStringLiteral("568"));
    const QString tHaber = buscaTraduccion(QStringLiteral("569"));
    QStringList categorias;
    // The nom of each month labels the bar axis; the pie slices use the same names.
    for (const FilaMes &m : m_meses)
        categorias << m.nom;
    if (tipo >= 2) {
        auto *pie = new QPieSeries;
        for (const FilaMes &m : m_meses) {
            const double v = tipo == 2 ? m.debe : m.haber;
            // The pie leaves out months whose amount is zero or negative. Its title is the debe or
            // haber text, not the mode.
            if (v > 0) pie->append(m.nom, v)->setLabelVisible(true);
        }
        chart->addSeries(pie);
        chart->setTitle(tipo == 2 ? tDebe : tHaber);
    } else if (tipo == 1) {
        auto *ld = new QLineSeries;
        ld->setName(tDebe);
        auto *lh = new QLineSeries;
        lh->setName(tHaber);
        double max = 0;
        for (int i = 0; i < m_meses.size(); ++i) {
            ld->append(i, m_meses[i].debe);
            lh->append(i, m_meses[i].haber);
            max = qMax(max, qMax(m_meses[i].debe, m_meses[i].haber));
        }
        chart->addSeries(ld);
        chart->addSeries(lh);
        auto *x = new QValueAxis;
        // X positions are the month indices 0 to n-1. Three months give range 0–2 with 3 ticks;
        // one month or none gives range 0–1 with 2 ticks.
        x->setRange(0, qMax(1, int(m_meses.size()) - 1));
        x->setTickCount(qMax(2, int(m_meses.size())));
        x->setLabelFormat(QStringLiteral("%d"));
        auto *y = new QValueAxis;
        // Leaves 10% headroom above the largest amount, for example 1100 for a maximum of 1000.
        // All zeros give 0–1, so the axis range is never empty.
        y->setRange(0, max > 0 ? max * 1.1 : 1);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (QLineSeries *s : {ld, lh}) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
        chart->setTitle(tituloModo);
    } else {
        auto *sd = new QBarSet(tDebe);
        auto *sh = new QBarSet(tHaber);
        double max = 0;
        for (const FilaMes &m : m_meses) {
            *sd << m.debe;
            *sh << m.haber;
            max = qMax(max, qMax(m.debe, m.haber));
        }
        auto *bars = new QBarSeries;
        bars->append(sd);
        bars->append(sh);
        chart->addSeries(bars);
        auto *x = new QBarCategoryAxis;
        x->append(categorias);
        auto *y = new QValueAxis;
        y->setRange(0, max > 0 ? max * 1.1 : 1);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(x);
        bars->attachAxis(y);
        chart->setTitle(tituloModo);
    }
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // setChart releases the view's ownership of its previous chart, so that chart is deleted here.
    QChart *antes = DBChart->chart();
    DBChart->setChart(chart);
    delete antes;
}

void TFTesoreria::carga347()
{
    // The statement takes ANIO and ANIO2, both set to the year. The quarter filter plays no part,
    // so this page covers the whole year.
    m_347->close();
    m_347->setSql(sentencia347());
    m_347->setParam(QStringLiteral("ANIO"), anio());
    m_347->setParam(QStringLiteral("ANIO2"), anio());
    m_347->open();
    formatos(m_347);
    // Columns are rebuilt from the result's fields on each load, after formatos has marked the
    // amounts.
    smDBGrid347->setColumns(todas(m_347));
    smDBGrid347->applyLayout();
    calculaTotales(*smDBGrid347->model());
}

void TFTesoreria::cargaIva()
{
    // Unlike the Z347 page, this listing follows both the year and the quarter.
    m_iva->reopen(sentenciaIva(anio(), filtro()));
    formatos(m_iva);
    smDBGridIVA->setColumns(todas(m_iva));
    smDBGridIVA->applyLayout();
    calculaTotales(*smDBGridIVA->model());
}

void TFTesoreria::btPrintIGClick()
{
    const FiltroTrimestre f = filtro();
    // An empty month list becomes all twelve months; modo()+1 gives kind 1 to 3.
    if (imprime)
        imprime(anio(), f.meses.isEmpty() ? QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12") : f.meses,
                modo() + 1);
}

void TFTesoreria::btPrint347Click()
{
    // Always the whole year, as kind 4.
    if (imprime) imprime(anio(), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"), 4);
}

void TFTesoreria::btPrintIvaIrpfClick()
{
    const FiltroTrimestre f = filtro();
    // Uses the quarter's months, or all twelve when it has none, as kind 5.
    if (imprime)
        imprime(anio(), f.meses.isEmpty() ? QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12") : f.meses, 5);
}
