/*
 * Implements the modal reference window: a toolbar navigator, a MetaGrid and select and close
 * buttons over one dataset held through a guarded pointer. setDataset ties the dataset's state and
 * layout signals to actualizaEstado, which enables the buttons. Showing the window runs formShow,
 * which opens the dataset, builds the columns (designed, from grid metadata, or the description
 * alone), sets the caption, installs the cell editors and sizes the columns by percentages. Double
 * clicks and F2 reach editaCelda through an event filter. Every navigator action, and done, first
 * closes the open cell editor, so typed text is stored before the dataset moves or the window
 * closes.
 */
#include "tfaux.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/tfaux_ventanas.h"
#include "grids/ui/edicionceldas.h"
#include "grids/ui/metagrid.h"
#include "shell/formplacement.h"
#include "shell/teclado.h"
#include "shell/traduce.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Cells are edited through persistent editors the window opens itself: the shared grid model
// is read-only, so the editor writes into the dataset directly and the model follows it.
namespace {
// A lost connection while rereading must not escape into the event loop: the user sees the
// error and the rows already held stay on screen.
void refresca(Dataset *d)
{
    // Only errors derived from std::exception are caught; their what() text becomes the message.
    try {
        d->refresh();
    } catch (const std::exception &e) {
        MostrarError(QString::fromUtf8(e.what()), QString());
    }
}
} // namespace

TFAux::TFAux(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
    resize(520, 420);

    DBNavigator1 = new QToolBar(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each button is an action of the toolbar, named so it can be found by object name, and
    // returned so its member pointer can hold it.
    auto boton = [this](const QString &name, const QString &text, const QString &hint) {
        QAction *a = DBNavigator1->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    nbFirst = boton(QStringLiteral("nbFirst"), QStringLiteral("|<"), QStringLiteral("5341"));
    nbPrior = boton(QStringLiteral("nbPrior"), QStringLiteral("<"), QStringLiteral("5342"));
    nbNext = boton(QStringLiteral("nbNext"), QStringLiteral(">"), QStringLiteral("5343"));
    nbLast = boton(QStringLiteral("nbLast"), QStringLiteral(">|"), QStringLiteral("5344"));
    nbInsert = boton(QStringLiteral("nbInsert"), QStringLiteral("+"), QStringLiteral("170"));
    nbDelete = boton(QStringLiteral("nbDelete"), QStringLiteral("−"), QStringLiteral("172"));
    nbEdit = boton(QStringLiteral("nbEdit"), QStringLiteral("▲"), QStringLiteral("171"));
    nbPost = boton(QStringLiteral("nbPost"), QStringLiteral("✓"), QStringLiteral("183"));
    nbCancel = boton(QStringLiteral("nbCancel"), QStringLiteral("✗"), QStringLiteral("4"));
    nbRefresh = boton(QStringLiteral("nbRefresh"), QStringLiteral("↻"), QStringLiteral("5340"));

    smDBGridUI = new MetaGrid(this);
    smDBGridUI->setFooterVisible(false);
    // Qt delivers a table's mouse events to its viewport and its key events to the view, so both
    // get the filter: double clicks are caught on the first, F2 on the second.
    smDBGridUI->view()->installEventFilter(this);
    smDBGridUI->view()->viewport()->installEventFilter(this);
    // Double clicks open the cell editor here; the view's own edit triggers stay off.
    EdicionCeldas::Ganchos g;
    // The hook asks for the dataset each time, so it follows later setDataset calls instead of
    // keeping the one present at construction.
    g.dataset = [this] { return dataset(); };
    g.escribe = [this](int fila, int col, const QString &t) { return escribeCelda(fila, col, t); };
    g.prepara = [this](QLineEdit *e, const QModelIndex &idx) {
        // A column with a typing mask (the bank account) is typed through it.
        const int fi = smDBGridUI->model()->fieldIndexOf(idx.column());
        // A cell can be prepared while no dataset is set, so the mask is only applied when there
        // is one and the column is bound to a field.
        if (m_ds && fi >= 0) e->setInputMask(mascaraEntrada(m_ds->fieldDef(fi)));
    };
    g.pintaEncima = [this](QPainter *p, const QRect &r, const QModelIndex &idx) { pintaCelda(p, r, idx); };
    // m_celdas is used by cierraEditor and ponDelegados, so nothing that calls them may run before
    // this point of the constructor.
    m_celdas = new EdicionCeldas(smDBGridUI->view(), std::move(g), this);
    QAction *guardar = smDBGridUI->menu()->addAction(QStringLiteral("169"));
    guardar->setObjectName(QStringLiteral("N1691"));
    connect(guardar, &QAction::triggered, smDBGridUI, &MetaGrid::saveLayout);

    btSelect = new QPushButton(QStringLiteral("5"), this);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    // Being the default button, select is what Enter presses in the dialog.
    btSelect->setDefault(true);
    btFin = new QPushButton(QStringLiteral("6"), this);
    btFin->setObjectName(QStringLiteral("btFin"));
    FormStorage = new FormPlacement(this);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(btSelect);
    botones->addWidget(btFin);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBNavigator1);
    lay->addWidget(smDBGridUI, 1);
    lay->addLayout(botones);

    connect(btSelect, &QPushButton::clicked, this, &TFAux::btSelectClick);
    // Close goes through done, so it also stores a pending edit and the window placement; a
    // refused store keeps the window open here too.
    connect(btFin, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Wraps each navigator action: it does nothing without an open dataset, closes the cell editor
    // first (storing its text) so the operation sees the typed value, and refreshes the button
    // states afterwards.
    auto conDs = [this](auto fn) {
        return [this, fn] {
            if (!m_ds || !m_ds->isOpen()) return;
            cierraEditor();
            fn(m_ds.data());
            actualizaEstado();
        };
    };
    connect(nbFirst, &QAction::triggered, this, conDs([](Dataset *d) { d->first(); }));
    connect(nbPrior, &QAction::triggered, this, conDs([](Dataset *d) { d->prior(); }));
    connect(nbNext, &QAction::triggered, this, conDs([](Dataset *d) { d->next(); }));
    connect(nbLast, &QAction::triggered, this, conDs([](Dataset *d) { d->last(); }));
    connect(nbInsert, &QAction::triggered, this, conDs([](Dataset *d) {
                // The new row is only inserted when checkBrowseMode gives true.
                if (d->checkBrowseMode()) d->insert();
            }));
    connect(nbDelete, &QAction::triggered, this, conDs([](Dataset *d) {
                // While editing, remove runs even on an empty dataset; otherwise an empty dataset
                // is left alone.
                if (!d->isEmpty() || d->isEditing()) d->remove();
            }));
    connect(nbEdit, &QAction::triggered, this, conDs([](Dataset *d) {
                if (!d->isEmpty()) d->edit();
            }));
    connect(nbPost, &QAction::triggered, this, conDs([](Dataset *d) { d->post(); }));
    connect(nbCancel, &QAction::triggered, this, conDs([](Dataset *d) { d->cancel(); }));
    connect(nbRefresh, &QAction::triggered, this, conDs([](Dataset *d) {
                if (d->checkBrowseMode()) refresca(d);
            }));
}

TFAux::~TFAux() = default;

void TFAux::setDataset(Dataset *ds)
{
    // The old dataset's connections are dropped first, so it no longer drives this window's
    // buttons. Being a QPointer, m_ds turns null if the dataset is destroyed.
    disconnect(m_stateConn);
    disconnect(m_scrollConn);
    m_ds = ds;
    smDBGridUI->setDataset(ds);
    if (ds) {
        m_stateConn = connect(ds, &Dataset::stateChanged, this, &TFAux::actualizaEstado);
        m_scrollConn = connect(ds, &Dataset::layoutChanged, this, &TFAux::actualizaEstado);
    }
    actualizaEstado();
}

// Example: width 500 and {70, 15, 15} give W = 458, then 458*70/100 = 320 and 458*15/100 = 68, and
// the last column gets 458 - 388 = 70. An empty list gives an empty result.
QVector<int> TFAux::anchosColumnas(int anchoGrid, const QVector<int> &porcentajes)
{
    const int w = anchoGrid - 42;
    QVector<int> out(porcentajes.size());
    if (out.isEmpty()) return out;
    if (out.size() == 1) {
        out[0] = w;
        return out;
    }
    int suma = 0;
    for (int i = 0; i + 1 < out.size(); ++i) {
        out[i] = w * porcentajes[i] / 100;
        suma += out[i];
    }
    // The remainder goes to the last column, so the widths add up exactly to W whatever the
    // integer division dropped.
    out.last() = w - suma;
    return out;
}

void TFAux::formShow()
{
    cierraEditor();
    // A failed open is reported and showing goes on; the later steps check isOpen, so the window
    // appears with no rows.
    if (m_ds && !m_ds->isOpen()) {
        try {
            m_ds->open();
        } catch (const std::exception &e) {
            MostrarError(QString::fromUtf8(e.what()), QString());
        }
    }
    bool metadatos = false;
    if (columnasDisenadas()) {
        disenaColumnas();
        // Designed columns stay, but the caption still comes from the grid's metadata row.
        metadatos = buscaGrid(objectName(), smDBGridUI->objectName());
    } else if (smDBGridUI->cargaColumnas(objectName(), false)) {
        metadatos = true;
        // Metadata widths become the shares of the window's width.
        const auto &cols = smDBGridUI->model()->columns();
        // Each visible width counts at least 1, so a column stored with width 0 still gets a
        // share.
        int total = 0;
        for (const GridColumn &c : cols)
            if (c.visible) total += qMax(1, c.ancho);
        QVector<int> p;
        for (const GridColumn &c : cols)
            p << (c.visible && total > 0 ? qMax(1, c.ancho) * 100 / total : 0);
        int visibles = 0;
        for (const GridColumn &c : cols)
            visibles += c.visible ? 1 : 0;
        // With a single visible column its share is set to exactly 100.
        if (visibles == 1)
            for (int i = 0; i < cols.size(); ++i)
                p[i] = cols[i].visible ? 100 : 0;
        m_porcentajes = p;
    } else {
        // With neither designed columns nor metadata, the base design (the description alone) is
        // used.
        disenaColumnas();
    }
    if (metadatos) {
        const QString titulo = Datos()->ZGrid->field(QStringLiteral("TITULO")).asString();
        // An empty TITULO falls back to the designed caption.
        setWindowTitle(titulo.isEmpty() ? m_tituloDisenado : titulo);
    } else {
        setWindowTitle(m_tituloDisenado);
    }
    traduce(this);
    // Delegates are set per column index, so this must follow the column build.
    ponDelegados();
    if (m_ds && m_ds->isOpen() && m_ds->checkBrowseMode()) refresca(m_ds);
    // Sizes the columns with the percentages just chosen.
    formResize();
    actualizaEstado();
}

void TFAux::disenaColumnas()
{
    // Without a DESCRIPCION field nothing changes: the grid keeps whatever columns and percentages
    // it had.
    if (!m_ds || !m_ds->hasField(QStringLiteral("DESCRIPCION"))) return;
    GridColumn c;
    c.campo = QStringLiteral("DESCRIPCION");
    c.titulo = QStringLiteral("70");
    smDBGridUI->setColumns({c});
    m_porcentajes = {100};
}

void TFAux::formResize()
{
    DatasetModel *m = smDBGridUI->model();
    const auto &cols = m->columns();
    QVector<int> visibles, porcentajes;
    for (int c = 0; c < cols.size(); ++c) {
        if (!cols[c].visible) continue;
        visibles << c;
        // m_porcentajes is indexed by grid column, hidden ones included; a column without an entry
        // counts 0.
        porcentajes << m_porcentajes.value(c, 0);
    }
    if (visibles.isEmpty()) return;
    const QVector<int> anchos = anchosColumnas(
        smDBGridUI->view()->viewport()->width() + smDBGridUI->view()->verticalHeader()->width(), porcentajes);
    for (int i = 0; i < visibles.size(); ++i)
        smDBGridUI->view()->horizontalHeader()->resizeSection(visibles[i], qMax(20, anchos[i]));
}

void TFAux::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    formResize();
}

void TFAux::ponDelegados()
{
    QTableView *v = smDBGridUI->view();
    const auto &cols = smDBGridUI->model()->columns();
    for (int c = 0; c < cols.size(); ++c)
        v->setItemDelegateForColumn(c, cols[c].tipo == 3 ? nullptr : m_celdas);
}

bool TFAux::escribeCelda(int row, int column, const QString &text)
{
    // Only a write reported as done counts as success.
    return EdicionCeldas::escribeEnDataset(m_ds, *smDBGridUI->model(), row, column, text) ==
           EdicionCeldas::Escritura::Hecha;
}

void TFAux::editaCelda(const QModelIndex &idx)
{
    if (!idx.isValid() || !m_ds) return;
    DatasetModel *m = smDBGridUI->model();
    const GridColumn &col = m->column(idx.column());
    // Read-only columns and columns bound to no field are never edited.
    if (col.soloLectura || m->fieldIndexOf(idx.column()) < 0) return;
    if (col.campo == QLatin1String("COLOR")) {
        // ponColor works on the current row, so the clicked row is made current first; if it
        // cannot be, nothing happens.
        if (idx.row() != m_ds->recNo() && !m_ds->setRecNo(idx.row())) return;
        smDBGridUIEditButtonClick();
        return;
    }
    if (col.tipo == 3) {
        // A yes/no cell flips; there is nothing to type.
        const int fi = m->fieldIndexOf(idx.column());
        // Any non-zero value counts as yes, so it is written back as 0; zero or null becomes 1.
        const bool on = m_ds->valueAt(idx.row(), fi).toInt() != 0;
        escribeCelda(idx.row(), idx.column(), on ? QStringLiteral("0") : QStringLiteral("1"));
        return;
    }
    m_celdas->edita(idx);
}

bool TFAux::ponColor(const QColor &c)
{
    if (!m_ds || !m_ds->isOpen() || m_ds->isEmpty() || !c.isValid() ||
        !m_ds->hasField(QStringLiteral("COLOR")))
        return false;
    // The colour is only set into the field; the row stays in edit until it is posted or done
    // stores it.
    if (!m_ds->isEditing() && !m_ds->edit()) return false;
    m_ds->field(QStringLiteral("COLOR")).setValue(TFCat::colorABgr(c));
    return true;
}

void TFAux::smDBGridUIEditButtonClick()
{
    if (!m_ds || !m_ds->isOpen() || m_ds->isEmpty() || !m_ds->hasField(QStringLiteral("COLOR"))) return;
    const QColor actual = TFCat::bgrAColor(m_ds->field(QStringLiteral("COLOR")).asInteger());
    // A cancelled dialog returns an invalid colour, and then the row is left untouched.
    const QColor c = QColorDialog::getColor(actual, this);
    if (c.isValid()) ponColor(c);
}

bool TFAux::pintaCelda(QPainter *p, const QRect &r, const QModelIndex &idx) const
{
    const DatasetModel *m = smDBGridUI->model();
    if (!m_ds || m->column(idx.column()).campo != QLatin1String("COLOR")) return false;
    const QVariant v = m_ds->valueAt(idx.row(), m->fieldIndexOf(idx.column()));
    const QRect caja = r.adjusted(2, 2, -2, -2);
    p->save();
    p->fillRect(r, Qt::white);
    // A null colour leaves a white box with only its border.
    if (!v.isNull()) p->fillRect(caja, TFCat::bgrAColor(v.toInt()));
    p->setPen(QColor(0x80, 0x80, 0x80));
    // The rectangle is shrunk by one pixel because a one-pixel pen draws one pixel beyond the
    // width and height given.
    p->drawRect(caja.adjusted(0, 0, -1, -1));
    p->restore();
    return true;
}

void TFAux::cierraEditor(bool guardar)
{
    // With guardar true (the default) the typed text is written to the dataset before the editor
    // closes.
    m_celdas->cierra(guardar);
}

bool TFAux::eventFilter(QObject *o, QEvent *e)
{
    QTableView *v = smDBGridUI->view();
    if (o == v->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(e);
        editaCelda(v->indexAt(me->position().toPoint()));
        // The event is consumed, so the view's own double-click handling never runs.
        return true;
    }
    if (o == v && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        editaCelda(v->currentIndex());
        return true;
    }
    // Every other event goes on as usual.
    return QDialog::eventFilter(o, e);
}

void TFAux::actualizaEstado()
{
    const bool abierto = m_ds && m_ds->isOpen();
    // Navigation, insert, edit and refresh are off while a row is in edit; post and cancel are
    // only on then. Delete stays on whenever there are rows.
    const bool editando = abierto && m_ds->isEditing();
    const bool filas = abierto && !m_ds->isEmpty();
    btSelect->setEnabled(puedeSeleccionar() && filas);
    for (QAction *a : {nbFirst, nbPrior, nbNext, nbLast})
        a->setEnabled(filas && !editando);
    nbInsert->setEnabled(abierto && !editando);
    nbDelete->setEnabled(filas);
    nbEdit->setEnabled(filas && !editando);
    nbPost->setEnabled(editando);
    nbCancel->setEnabled(editando);
    nbRefresh->setEnabled(abierto && !editando);
}

void TFAux::btSelectClick()
{
    cierraEditor();
    if (!puedeSeleccionar() || !m_ds || m_ds->isEmpty()) return;
    // A refused pending edit keeps the window open.
    if (!m_ds->checkBrowseMode()) return;
    done(QDialog::Accepted);
}

void TFAux::quitaFiltroGrid()
{
    quitaFiltro(*smDBGridUI->model());
}

void TFAux::done(int r)
{
    cierraEditor();
    // A pending edit is stored; a refused store keeps the window open so nothing typed is lost
    // (the navigator's cancel discards it).
    if (m_ds && m_ds->isEditing() && !m_ds->post()) return;
    // Placement is only stored from a visible window, so a second done after hiding does not store
    // it again.
    if (isVisible()) FormStorage->guarda();
    // quitaFiltro keeps the current record, so the caller still reads the row the user picked from
    // the unfiltered dataset.
    quitaFiltroGrid();
    QDialog::done(r);
}

void TFAux::setVisible(bool visible)
{
    // formShow runs on each change from hidden to shown; the stored placement is only restored on
    // the first show, or the window is centred when there is none.
    if (visible && !isVisible()) {
        formShow();
        if (!m_colocado) {
            m_colocado = true;
            if (!FormStorage->restaura()) centraEnPantalla(this);
        }
    }
    QDialog::setVisible(visible);
    // Sized again after showing, when the viewport has its shown width.
    if (visible) formResize();
    if (visible) ordenaTabulacionAlMostrar(this);
}

TFAux *creaVentanaAux(const QString &clase, QWidget *parent)
{
    QString n = clase;
    // Only the leading T is removed: "TFSector" becomes "FSector"; a name without the TF prefix is
    // compared as it is.
    if (n.startsWith(QLatin1String("TF"))) n.remove(0, 1);
    if (n == QLatin1String("FFamilia")) return new TFFamilia(parent);
    if (n == QLatin1String("FSector")) return new TFSector(parent);
    if (n == QLatin1String("FFormaPago")) return new TFFormaPago(parent);
    if (n == QLatin1String("FProvincias")) return new TFProvincias(parent);
    if (n == QLatin1String("FGrupo")) return new TFGrupo(parent);
    if (n == QLatin1String("FCuentas")) return new TFCuentas(parent);
    if (n == QLatin1String("FTipoGasto")) return new TFTipoGasto(parent);
    if (n == QLatin1String("FTipoIncidencia")) return new TFTipoIncidencia(parent);
    if (n == QLatin1String("FCat")) return new TFCat(parent);
    if (n == QLatin1String("FRecursos")) return new TFRecursos(parent);
    if (n == QLatin1String("FAgente")) return new TFAgente(parent);
    if (n == QLatin1String("FEnviado")) return new TFEnviado(parent);
    // An unknown name gives null, and nothing is created.
    return nullptr;
}
