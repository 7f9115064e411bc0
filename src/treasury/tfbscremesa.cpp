/*
 * A dialog listing remittances above and the invoices of the selected one below. The upper dataset
 * reads VREMESA; when its current row moves to another remittance, filaCambia reopens the lower
 * dataset on that remittance's invoices, while recarga reopens both and sets m_recargando so its
 * own row changes do not trigger a load halfway. Buttons run their handlers through protegido and
 * most end in recarga, so grids and button states follow the database after each change. Writing
 * the file passes the invoice ids in their row order to generaFicheroRemesa. Window placement and
 * splitter height are restored on first show and stored on close.
 */
#include "treasury/tfbscremesa.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "mail/tfbuscar_docs.h"
#include "shell/formplacement.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"
#include "shell/traduce.h"
#include "treasury/lib01_remesas.h"
#include "treasury/remesa_sepa.h"
#include "treasury/tfbuscarfacpend.h"
#include "treasury/tfremesa.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width percentages per grid in the order of their setColumns lists; each adds up to 100
// (20+30+30+20, 15+15+30+25+15).
const QVector<int> kPorcRemesas = {20, 30, 30, 20};
const QVector<int> kPorcFacturas = {15, 15, 30, 25, 15};
const char *kSeccionPanel = "FBscRemesa.Panel";

// Type 8 marks a column as money; the title is looked up by its text key.
GridColumn columna(const char *campo, const char *titulo, int tipo)
{
    GridColumn c;
    c.campo = QLatin1String(campo);
    c.titulo = buscaTraduccion(QLatin1String(titulo));
    c.tipo = tipo;
    c.moneda = tipo == 8;
    return c;
}

QToolButton *boton(QWidget *parent, const char *nombre, const char *texto, const QIcon &icono)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QLatin1String(texto));
    b->setToolTip(QLatin1String(texto));
    b->setIcon(icono);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// Falls back to the style's standard pixmap when the icon theme has no such name.
QIcon tema(const char *nombre, QStyle::StandardPixmap alt, QWidget *w)
{
    return QIcon::fromTheme(QLatin1String(nombre), w->style()->standardIcon(alt));
}

// Only fields present in the dataset get a format; a format beginning with ',' also flags the
// field as currency.
void formatos(Dataset *ds)
{
    const struct
    {
        const char *campo, *formato;
    } fs[] = {{"FECHA", "dd/mm/yyyy"}, {"IMPORTE", ",0.00"}, {"TOTAL", ",0.00"}};
    for (const auto &f : fs) {
        const int i = ds->fieldIndex(QLatin1String(f.campo));
        if (i < 0) continue;
        ds->fieldDef(i).displayFormat = QLatin1String(f.formato);
        if (f.formato[0] == ',') ds->fieldDef(i).currency = true;
    }
}

} // namespace

TFBscRemesa::TFBscRemesa(QWidget *parent)
    : QDialog(parent), m_rem(new Dataset(&Datos()->db(), QStringLiteral("ZRemesa"), this)),
      m_fac(new Dataset(&Datos()->db(), QStringLiteral("ZFacturas"), this))
{
    setObjectName(QStringLiteral("FBscRemesa"));
    setWindowTitle(QStringLiteral("435"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(900, 620);

    auto *arriba = new QWidget;
    arriba->setObjectName(QStringLiteral("pnRemesas"));
    auto *abajo = new QWidget;
    abajo->setObjectName(QStringLiteral("pnFacturas"));

    btAdd = boton(arriba, "btAdd", "170", tema("list-add", QStyle::SP_FileDialogNewFolder, this));
    btEdit = boton(arriba, "btEdit", "171", tema("document-edit", QStyle::SP_FileDialogDetailedView, this));
    btDel = boton(arriba, "btDel", "172", tema("edit-delete", QStyle::SP_TrashIcon, this));
    btRefresh = boton(arriba, "btRefresh", "433", tema("view-refresh", QStyle::SP_BrowserReload, this));
    btDisk = boton(arriba, "btDisk", "438", tema("document-save", QStyle::SP_DialogSaveButton, this));
    ToolButton2 = boton(arriba, "ToolButton2", "544", tema("folder-documents", QStyle::SP_DirIcon, this));
    // The documents button acts only when a remittance is selected.
    connect(ToolButton2, &QToolButton::clicked, this, [this] {
        if (idRemesa() > 0) abreDocumentosRemesa(this, idRemesa(), 8);
    });
    lbRemesas = new QLabel(QStringLiteral("436"), arriba);
    lbRemesas->setObjectName(QStringLiteral("lbRemesas"));
    lbRemesas->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));

    smDBGridUI = new MetaGrid(arriba);
    smDBGridUI->setObjectName(QStringLiteral("smDBGridUI"));
    smDBGridUI->setCheckBoxes(false);
    smDBGridUI->setFooterVisible(false);
    smDBGridUI->setDataset(m_rem);
    smDBGridUI->setColumns({columna("FECHA", "108", 12), columna("DESCRIPCION", "70", 9),
                            columna("IBAN", "64", 9), columna("IMPORTE", "74", 8)});
    smDBGridUI->applyLayout();

    auto *barra1 = new QHBoxLayout;
    barra1->addWidget(lbRemesas);
    barra1->addSpacing(16);
    for (QToolButton *b : {btAdd, btEdit, btDel, btRefresh})
        barra1->addWidget(b);
    barra1->addSpacing(16);
    barra1->addWidget(btDisk);
    barra1->addWidget(ToolButton2);
    barra1->addStretch(1);
    auto *l1 = new QVBoxLayout(arriba);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addLayout(barra1);
    l1->addWidget(smDBGridUI, 1);

    btAddFac = boton(abajo, "btAddFac", "170", tema("list-add", QStyle::SP_FileDialogNewFolder, this));
    btDelFac = boton(abajo, "btDelFac", "6812", tema("list-remove", QStyle::SP_DialogDiscardButton, this));
    btRefreshFac = boton(abajo, "btRefreshFac", "433", tema("view-refresh", QStyle::SP_BrowserReload, this));
    btExcel = boton(abajo, "btExcel", "430", TFPrincipal::imagen(QStringLiteral("imgExcel")));
    lbFacturas = new QLabel(QStringLiteral("40"), abajo);
    lbFacturas->setObjectName(QStringLiteral("lbFacturas"));
    lbFacturas->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));

    smDBGridFac = new MetaGrid(abajo);
    smDBGridFac->setObjectName(QStringLiteral("smDBGridFac"));
    smDBGridFac->setCheckBoxes(true);
    smDBGridFac->setFilterBarVisible(false);
    smDBGridFac->setDataset(m_fac);
    smDBGridFac->setColumns({columna("NUMDOCU", "44", 9), columna("FECHA", "108", 12),
                             columna("NOMBRE", "42", 9), columna("CUENTA", "64", 9),
                             columna("TOTAL", "74", 8)});
    smDBGridFac->applyLayout();

    auto *barra2 = new QHBoxLayout;
    barra2->addWidget(lbFacturas);
    barra2->addSpacing(16);
    for (QToolButton *b : {btAddFac, btDelFac, btRefreshFac, btExcel})
        barra2->addWidget(b);
    barra2->addStretch(1);
    auto *l2 = new QVBoxLayout(abajo);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->addLayout(barra2);
    l2->addWidget(smDBGridFac, 1);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(arriba);
    Splitter->addWidget(abajo);
    Splitter->setChildrenCollapsible(false);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Splitter);

    FormStorage = new FormPlacement(this);

    // Both scrolling and layout changes go to filaCambia, which ignores them during recarga or
    // when that remittance's invoices are already loaded.
    connect(m_rem, &Dataset::scrolled, this, &TFBscRemesa::filaCambia);
    connect(m_rem, &Dataset::layoutChanged, this, &TFBscRemesa::filaCambia);
    // Marking or unmarking invoices recomputes the totals and the enabled buttons.
    connect(smDBGridFac->model(), &DatasetModel::selectionChanged, this, [this] {
        calculaTotales(*smDBGridFac->model());
        actualizaEstado();
    });
    // Every button handler runs inside protegido.
    auto pulsa = [this](QToolButton *b, void (TFBscRemesa::*f)()) {
        connect(b, &QToolButton::clicked, this, [this, f] { protegido([&] { (this->*f)(); }); });
    };
    pulsa(btAdd, &TFBscRemesa::btAddClick);
    pulsa(btEdit, &TFBscRemesa::btEditClick);
    pulsa(btDel, &TFBscRemesa::btDelClick);
    pulsa(btRefresh, &TFBscRemesa::btRefreshClick);
    pulsa(btDisk, &TFBscRemesa::btDiskClick);
    pulsa(btAddFac, &TFBscRemesa::btAddFacClick);
    pulsa(btDelFac, &TFBscRemesa::btDelFacClick);
    pulsa(btRefreshFac, &TFBscRemesa::cargaFacturas);
    pulsa(btExcel, &TFBscRemesa::btExcelClick);
    connect(smDBGridUI, &MetaGrid::activated, this, [this] { protegido([this] { btEditClick(); }); });

    // The chosen filter is written back through `filtro`; btDiskClick derives the file format from
    // it and the name.
    eligeFichero = [this](QString *filtro) {
        return QFileDialog::getSaveFileName(this, buscaTraduccion(QStringLiteral("438")), QDir::homePath(),
                                            filtrosFicheroRemesa().join(QStringLiteral(";;")), filtro);
    };

    traduce(this);
    // Opens on the first remittance: recarga(0) locates nothing.
    protegido([this] {
        recarga(0);
        // The list opens sorted by its first column.
        titleClick(*smDBGridUI->model(), 0);
    });
}

TFBscRemesa::~TFBscRemesa() = default;

// Answers 0 for no remittance: dataset closed, empty or without a current row.
int TFBscRemesa::idRemesa() const
{
    if (!m_rem->isOpen() || m_rem->isEmpty() || m_rem->recNo() < 0) return 0;
    return m_rem->field(QStringLiteral("ID")).asInteger();
}

// The ids of all loaded invoices, marked or not, row by row; empty when the dataset is closed or
// has no ID field.
QList<int> TFBscRemesa::ordenFacturas() const
{
    QList<int> ids;
    const int f = m_fac->isOpen() ? m_fac->fieldIndex(QStringLiteral("ID")) : -1;
    for (int r = 0; f >= 0 && r < m_fac->recordCount(); ++r)
        ids << m_fac->valueAt(r, f).toInt();
    return ids;
}

void TFBscRemesa::recarga(int id)
{
    {
        m_recargando = true;
        // The guard clears the flag even when reopen throws, so later row changes are not ignored
        // for good.
        const auto fin = qScopeGuard([this] { m_recargando = false; });
        m_rem->reopen(QStringLiteral("SELECT * FROM VREMESA"));
        formatos(m_rem);
        smDBGridUI->model()->reapplySort();
        // When id is 0 or no longer listed, e.g. just deleted, the first remittance is current.
        if (id == 0 || !m_rem->locate(QStringLiteral("ID"), id)) m_rem->first();
    }
    m_cargada = -1;
    cargaFacturas();
}

void TFBscRemesa::filaCambia()
{
    if (m_recargando || idRemesa() == m_cargada) return;
    protegido([this] { cargaFacturas(); });
}

// Selection is cleared before reopening since it holds row numbers of the previous list; with no
// remittance the query is opened with -1.
void TFBscRemesa::cargaFacturas()
{
    const int id = idRemesa();
    m_cargada = id;
    DatasetModel *m = smDBGridFac->model();
    m->clearSelection();
    m_fac->reopen(QStringLiteral("SELECT * FROM VFACTURAS_VENTAS WHERE REMESA = ") +
                  QString::number(id > 0 ? id : -1));
    formatos(m_fac);
    m->reapplySort();
    m_fac->first();
    calculaTotales(*m);
    actualizaEstado();
}

// Editing, deleting, writing, adding invoices and documents need a remittance; removing,
// refreshing and exporting invoices also need at least one invoice.
void TFBscRemesa::actualizaEstado()
{
    const bool remesa = idRemesa() > 0;
    const bool facturas = remesa && m_fac->isOpen() && !m_fac->isEmpty();
    for (QToolButton *b : {btEdit, btDel, btDisk, btAddFac, ToolButton2})
        b->setEnabled(remesa);
    for (QToolButton *b : {btDelFac, btRefreshFac, btExcel})
        b->setEnabled(facturas);
}

// After an accepted dialog the new remittance's id is read from the shared ZRemesa dataset and
// selected; otherwise the previous selection comes back.
void TFBscRemesa::btAddClick()
{
    const int antes = idRemesa();
    nuevaRemesa();
    TFRemesa w(this);
    const bool guardada = w.exec() == QDialog::Accepted;
    Dataset *z = Datos()->ZRemesa;
    const int nueva =
        guardada && z->isOpen() && !z->isEmpty() ? z->field(QStringLiteral("ID")).asInteger() : 0;
    recarga(nueva > 0 ? nueva : antes);
}

void TFBscRemesa::btEditClick()
{
    const int id = idRemesa();
    if (id <= 0) return;
    // The editor opens only if the shared dataset finds the id and enters edit; the list reloads
    // either way.
    if (buscaRemesa(id) && Datos()->ZRemesa->edit()) {
        TFRemesa w(this);
        w.exec();
    }
    recarga(id);
}

void TFBscRemesa::btDelClick()
{
    const int id = idRemesa();
    if (id <= 0) return;
    if (!Confirm(buscaTraduccion(QStringLiteral("31")))) return;
    // A database failure is shown and the list still reloads, on its first remittance.
    try {
        borraRemesa(Datos()->db(), id);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(QStringLiteral("32")), e.message());
    }
    recarga(0);
}

void TFBscRemesa::btRefreshClick()
{
    recarga(idRemesa());
}

void TFBscRemesa::btAddFacClick()
{
    const int id = idRemesa();
    if (id <= 0) return;
    TFBuscarFacPend *p = TFBuscarFacPend::instancia(this);
    if (p->exec() != QDialog::Accepted) return;
    const QList<int> ids = p->facturasMarcadas();
    if (ids.isEmpty()) return;
    // The list reloads before any error is shown, so the grid shows what was actually stored.
    const ResultadoRemesa r = agregaFacturasRemesa(Datos()->db(), id, ids);
    recarga(id);
    if (!r.ok()) mensaje(r.error);
}

void TFBscRemesa::btDelFacClick()
{
    const int id = idRemesa();
    if (id <= 0 || !m_fac->isOpen() || m_fac->isEmpty()) return;
    QList<int> ids;
    const QVector<int> filas = smDBGridFac->model()->selectedRows();
    const int f = m_fac->fieldIndex(QStringLiteral("ID"));
    // Marked rows take precedence; with none, the current invoice alone is removed.
    for (const int fila : filas)
        ids << m_fac->valueAt(fila, f).toInt();
    if (ids.isEmpty() && m_fac->recNo() >= 0) ids << m_fac->field(QStringLiteral("ID")).asInteger();
    if (ids.isEmpty()) return;
    // The confirmation text receives the count, e.g. 3 marked invoices fill its %1 with 3.
    if (!Confirm(buscaTraduccion(QStringLiteral("6813")).arg(ids.size()))) return;
    const ResultadoRemesa r = quitaFacturasRemesa(Datos()->db(), id, ids);
    recarga(id);
    if (!r.ok()) mensaje(r.error);
}

void TFBscRemesa::btExcelClick()
{
    if (m_fac->isOpen() && !m_fac->isEmpty()) smDBGridFac->exportar();
}

void TFBscRemesa::btDiskClick()
{
    const int id = idRemesa();
    if (id <= 0) return;
    // The empty check comes before the file dialog, so no name is asked for a remittance without
    // invoices.
    if (!m_fac->isOpen() || m_fac->isEmpty()) {
        mensaje(buscaTraduccion(QStringLiteral("439")));
        return;
    }
    QString filtro = filtrosFicheroRemesa().value(0);
    QString fichero = eligeFichero ? eligeFichero(&filtro) : QString();
    if (fichero.trimmed().isEmpty()) return;
    const FormatoRemesa formato = formatoFicheroRemesa(filtro, fichero);
    const SepaResultado r = generaFicheroRemesa(id, ordenFacturas(), fichero, formato);
    // The saved-file message is shown only on success.
    if (r.ok)
        mensaje(buscaTraduccion(QStringLiteral("613")) + QStringLiteral(" :") +
                QDir::toNativeSeparators(fichero));
}

// Example: anchoGrid 527 leaves w 500; 20,30,30,20 give 100, 150, 150 and then the rest, 500−400 =
// 100, so truncation never leaves a gap after the last column.
QVector<int> TFBscRemesa::anchosColumnas(int anchoGrid, const QVector<int> &porcentajes)
{
    QVector<int> out;
    const int w = qMax(0, anchoGrid - 27);
    int usados = 0;
    for (int i = 0; i < porcentajes.size(); ++i) {
        const int a = i + 1 < porcentajes.size() ? w * porcentajes[i] / 100 : w - usados;
        out << qMax(0, a);
        usados += a;
    }
    return out;
}

// Leading extra columns, the invoices' check boxes, keep their width; 27 is added back because
// anchosColumnas subtracts it, and no section goes below 40.
void TFBscRemesa::formResize()
{
    const std::pair<MetaGrid *, const QVector<int> *> grids[] = {{smDBGridUI, &kPorcRemesas},
                                                                 {smDBGridFac, &kPorcFacturas}};
    for (const auto &[g, porc] : grids) {
        QHeaderView *h = g->view()->horizontalHeader();
        // The check-box column of the invoices keeps its own width; the rule shares the rest.
        const int extra = g->model()->columnCount() - porc->size();
        int ancho = g->view()->viewport()->width() + 27;
        for (int c = 0; c < extra; ++c)
            ancho -= h->sectionSize(c);
        const QVector<int> a = anchosColumnas(ancho, *porc);
        for (int i = 0; i < a.size(); ++i)
            h->resizeSection(extra + i, qMax(40, a[i]));
    }
}

void TFBscRemesa::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    formResize();
}

void TFBscRemesa::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Placement and splitter height are restored once only; a stored height over 60 is applied and
    // the lower pane keeps at least 60, a read failure keeps the default split.
    if (!m_mostrado) {
        m_mostrado = true;
        if (!FormStorage->restaura()) centraEnPantalla(this);
        try {
            bool ok = false;
            const int alto =
                Datos()->leeSeccion(QLatin1String(kSeccionPanel)).value(QStringLiteral("Alto")).toInt(&ok);
            if (ok && alto > 60) Splitter->setSizes({alto, qMax(60, Splitter->height() - alto)});
        } catch (const DbError &) {
        }
    }
    formResize();
}

void TFBscRemesa::done(int r)
{
    // Placement is stored only while the dialog is visible.
    if (isVisible()) {
        FormStorage->guarda();
        try {
            Datos()->grabaSeccion(QLatin1String(kSeccionPanel),
                                  {{QStringLiteral("Alto"), QString::number(Splitter->sizes().value(0))}});
        } catch (const DbError &) {
            // Placement is a convenience: a failed store keeps the previous one.
        }
    }
    QDialog::done(r);
}
