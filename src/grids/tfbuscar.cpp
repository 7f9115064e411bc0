/*
 * Implements the kept lookup picker. The list dataset is built in creaLista against the current
 * data module. Each new showing goes through setVisible into FormShow, which loads the columns
 * from the grid metadata and sets the sort, then carga rebuilds "SELECT * FROM vista WHERE
 * condicion" and reopens. Add and edit open the member's record window over the shared dataset and
 * afterwards re-read only the affected rows by key. In multi-selection mode, ticks are mirrored by
 * key into m_marcados and re-applied after every model reset. Closing saves the window's place,
 * clears the filter and forgets the caller's condition and initial keys.
 */
#include "tfbuscar.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/clavesgrabadas.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/marcafiltro.h"
#include "grids/ui/metagrid.h"
#include "shell/formplacement.h"
#include "shell/teclado.h"
#include "shell/tfprincipal.h"
#include "shell/traduce.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QIcon icono(QWidget *w, const char *tema, QStyle::StandardPixmap reserva)
{
    // Uses the theme icon when the theme has one and falls back to the style's standard pixmap
    // otherwise.
    return QIcon::fromTheme(QLatin1String(tema), w->style()->standardIcon(reserva));
}

} // namespace

TFBuscar::TFBuscar(const QString &nombre, QWidget *parent) : QDialog(parent)
{
    setObjectName(nombre);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(760, 480);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->setIconSize(QSize(16, 16));
    auto accion = [this](QToolBar *tb, const char *name, const QIcon &icon, const QString &text,
                         const QString &hint) {
        QAction *a = tb->addAction(icon, text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    btAdd = accion(ToolBar, "btAdd", icono(this, "list-add", QStyle::SP_FileDialogNewFolder),
                   QStringLiteral("170"), QStringLiteral("170"));
    btEdit = accion(ToolBar, "btEdit", icono(this, "document-edit", QStyle::SP_FileDialogDetailedView),
                    QStringLiteral("171"), QStringLiteral("171"));
    btDel = accion(ToolBar, "btDel", icono(this, "list-remove", QStyle::SP_TrashIcon), QStringLiteral("172"),
                   QStringLiteral("172"));
    ToolBar->addSeparator();
    btRefresh = accion(ToolBar, "btRefresh", icono(this, "view-refresh", QStyle::SP_BrowserReload),
                       QStringLiteral("5340"), QStringLiteral("5340"));

    DBNavigator1 = new QToolBar(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    DBNavigator1->setIconSize(QSize(16, 16));
    nbFirst = accion(DBNavigator1, "nbFirst", icono(this, "go-first", QStyle::SP_MediaSkipBackward),
                     QStringLiteral("5341"), QStringLiteral("5341"));
    nbPrior = accion(DBNavigator1, "nbPrior", icono(this, "go-previous", QStyle::SP_MediaSeekBackward),
                     QStringLiteral("5342"), QStringLiteral("5342"));
    nbNext = accion(DBNavigator1, "nbNext", icono(this, "go-next", QStyle::SP_MediaSeekForward),
                    QStringLiteral("5343"), QStringLiteral("5343"));
    nbLast = accion(DBNavigator1, "nbLast", icono(this, "go-last", QStyle::SP_MediaSkipForward),
                    QStringLiteral("5344"), QStringLiteral("5344"));

    pnCriterios = new QWidget(this);
    pnCriterios->setObjectName(QStringLiteral("pnCriterios"));
    // Stays hidden until a member fills it with its criteria.
    pnCriterios->hide();

    smDBGridUI = new MetaGrid(this);
    smDBGridUI->setFooterVisible(false);
    // Check boxes stay off until setSeleccionMultiple turns them on.
    smDBGridUI->setCheckBoxes(false);

    btSelect = new QPushButton(QStringLiteral("5"), this);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    // As the default button, Enter in the dialog selects.
    btSelect->setDefault(true);
    btSelect->setIcon(icono(this, "dialog-ok", QStyle::SP_DialogOkButton));
    btFin = new QPushButton(QStringLiteral("6"), this);
    btFin->setObjectName(QStringLiteral("btFin"));
    btFin->setIcon(icono(this, "window-close", QStyle::SP_DialogCloseButton));
    FormStorage = new FormPlacement(this);

    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setSpacing(6);
    barra->addWidget(ToolBar);
    barra->addWidget(pnCriterios);
    barra->addStretch(1);
    barra->addWidget(DBNavigator1);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(btSelect);
    botones->addWidget(btFin);
    // Typing in the filter bar narrows the list: the count and the filter in words say so.
    pnlEstadoLista = new MarcaFiltro(smDBGridUI->model(), this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 8);
    lay->setSpacing(6);
    lay->addLayout(barra);
    lay->addWidget(pnlEstadoLista);
    lay->addWidget(smDBGridUI, 1);
    lay->addLayout(botones);

    connect(btSelect, &QPushButton::clicked, this, &TFBuscar::btSelectClick);
    // Close rejects through done, so the same closing steps run as for OK.
    connect(btFin, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btAdd, &QAction::triggered, this, [this] { btAddClick(); });
    connect(btEdit, &QAction::triggered, this, [this] { btEditClick(); });
    connect(btDel, &QAction::triggered, this, [this] { btDelClick(); });
    connect(btRefresh, &QAction::triggered, this, &TFBuscar::refrescaPicker);
    // Builds a slot for one Dataset navigation member. The actions exist before creaLista has made
    // a list, so the slot does nothing while there is no open list.
    auto mueve = [this](bool (Dataset::*paso)()) {
        return [this, paso] {
            if (m_lista && m_lista->isOpen()) (m_lista->*paso)();
        };
    };
    connect(nbFirst, &QAction::triggered, this, mueve(&Dataset::first));
    connect(nbPrior, &QAction::triggered, this, mueve(&Dataset::prior));
    connect(nbNext, &QAction::triggered, this, mueve(&Dataset::next));
    connect(nbLast, &QAction::triggered, this, mueve(&Dataset::last));
    // Grid activation goes through btSelectClick, so an empty list can never be accepted this way.
    connect(smDBGridUI, &MetaGrid::activated, this, [this](int) { btSelectClick(); });

    DatasetModel *m = smDBGridUI->model();
    connect(m, &DatasetModel::selectionChanged, this, &TFBuscar::onSeleccion);
    // A reset (reload, re-sort, refilter) drops the model's ticks, and restauraSeleccion puts back
    // the ones kept by key.
    connect(m, &QAbstractItemModel::modelReset, this, &TFBuscar::restauraSeleccion);
    connect(smDBGridUI, &MetaGrid::titleClicked, this, [this] {
        // A new order starts a new selection, as on every grid.
        m_marcados.clear();
    });
}

TFBuscar::~TFBuscar() = default;

void TFBuscar::setClaveInicial(int id)
{
    m_claveInicial = id;
}

void TFBuscar::setArticuloInicial(const QString &codigo)
{
    m_articuloInicial = codigo;
}

void TFBuscar::setCondicion(const QString &condicion)
{
    m_condicion = condicion;
}

void TFBuscar::setCondicionCriterios(const QString &condicion)
{
    m_condicionCriterios = condicion;
}

QString TFBuscar::condicion() const
{
    const QString llamada = m_condicion.trimmed();
    const QString criterios = m_condicionCriterios.trimmed();
    // When either part is blank after trimming, the other part is returned as stored. When both
    // are set: "ACTIVO = 1" and "SERIE = 'A'" give "(ACTIVO = 1) AND (SERIE = 'A')".
    if (llamada.isEmpty() || criterios.isEmpty())
        return llamada.isEmpty() ? m_condicionCriterios : m_condicion;
    return QStringLiteral("(") + llamada + QStringLiteral(") AND (") + criterios + QLatin1Char(')');
}

Dataset *TFBuscar::lista() const
{
    return m_lista;
}

QVector<int> TFBuscar::filasSeleccionadas() const
{
    return smDBGridUI->model()->selectedRows();
}

QVariant TFBuscar::valor(int fila, const QString &campo) const
{
    if (!m_lista || !m_lista->isOpen()) return QVariant();
    const int f = m_lista->fieldIndex(campo);
    // Null for a closed list or an unknown field.
    return f < 0 ? QVariant() : m_lista->valueAt(fila, f);
}

void TFBuscar::setSeleccionMultiple(bool on)
{
    m_multiple = on;
    // The model's check boxes and the key bookkeeping in onSeleccion follow the same flag.
    smDBGridUI->setCheckBoxes(on);
}

void TFBuscar::creaLista()
{
    // The picker outlives a data module that is closed and opened again (a test, a change of
    // database): its list must read through the current connection.
    if (m_lista && m_datos == Datos()) return;
    if (m_lista) {
        // The grid is detached before the old list is deleted, so it never holds the deleted
        // dataset.
        smDBGridUI->setDataset(nullptr);
        delete m_lista;
        m_lista = nullptr;
    }
    m_datos = Datos();
    // With no data module there is no list. Every other method checks m_lista for null.
    if (!m_datos) return;
    m_lista = new Dataset(&m_datos->db(), QStringLiteral("ZBusca"), this);
    m_lista->setReadOnly(true);
    m_lista->setMetadataName(nombreMetadatos());
    // ZBuscaAfterOpen: the metadata step on every opening of the list.
    m_lista->onFieldsReady = [](Dataset &ds) {
        if (Datos()) Datos()->AfterOpen(ds);
    };
    smDBGridUI->setDataset(m_lista);
    // ActiveSourceDataChange
    connect(m_lista, &Dataset::stateChanged, this, &TFBuscar::actualizaEstado);
    connect(m_lista, &Dataset::layoutChanged, this, &TFBuscar::actualizaEstado);
}

void TFBuscar::construyeColumnas()
{
    MetaGrid *g = smDBGridUI;
    if (!g->cargaColumnas(objectName(), false)) {
        // Without its metadata row the picker keeps the columns it had.
        setWindowTitle(buscaTraduccion(m_tituloDisenado));
        return;
    }
    // After a successful load, the title, the listed view and the count of fixed columns are read
    // from the current row of Datos()->ZGrid.
    Dataset *zg = Datos()->ZGrid;
    const QString titulo = zg->field(QStringLiteral("TITULO")).asString().trimmed();
    m_vista = zg->field(QStringLiteral("VISTA")).asString().trimmed();
    const int cplus = zg->field(QStringLiteral("CPLUS")).asInteger();
    // A positive CPLUS puts that many columnasFijas ahead of the metadata columns.
    if (cplus > 0) {
        QVector<GridColumn> cols = columnasFijas(cplus);
        cols += g->model()->columns();
        g->setColumns(cols);
    }
    // Captured once, before the first metadata title replaces it, so a later failed load can
    // restore the designed title.
    if (m_tituloDisenado.isEmpty()) m_tituloDisenado = windowTitle();
    setWindowTitle(buscaTraduccion(titulo));
}

void TFBuscar::FormShow()
{
    // The list must exist before the columns and the layout are bound to it. Translation runs only
    // once per picker.
    creaLista();
    if (!m_traducido) {
        m_traducido = true;
        traduce(this);
    }
    construyeColumnas();
    DatasetModel *m = smDBGridUI->model();
    cargaListas(*m);
    // A sort kept from an earlier showing stays (its mark is already on its column); the first
    // showing sorts by the first column a user sees.
    if (m->sortField().isEmpty() || columnaDeCampo(*m, m->sortField()) < 0) {
        const int c = primeraColumnaVisible(*m);
        if (c >= 0) titleClick(*m, c);
    }
    smDBGridUI->applyLayout();
    // Loading comes after the layout, so the rows arrive in the final columns and sort.
    cargaInicial();
    actualizaEstado();
}

void TFBuscar::cargaInicial()
{
    btRefreshClick();
    posicionInicial();
}

void TFBuscar::carga()
{
    if (!m_lista) return;
    // Old ticks and the model selection are cleared, since the reloaded rows may differ.
    m_marcados.clear();
    smDBGridUI->model()->clearSelection();
    // Records whether the fields existed before this load. A first successful open then needs the
    // layout applied again.
    const bool camposAntes = m_lista->isOpen();
    m_lista->disableControls();
    m_lista->close();
    QString sql = QStringLiteral("SELECT * FROM ") + m_vista;
    const QString donde = condicion();
    // A blank condition leaves out WHERE and lists every row of the view.
    if (!donde.trimmed().isEmpty()) sql += QStringLiteral("\nWHERE ") + donde;
    m_lista->setSql(sql);
    try {
        m_lista->open();
        // The kept sort is applied again to the new rows.
        smDBGridUI->model()->reapplySort();
        // Indexed by key once on screen, for the records stored from the picker.
        QTimer::singleShot(0, m_lista, [l = m_lista, clave = campoClave()] { l->prepareRefresh(clave); });
    } catch (const std::exception &e) {
        MostrarError(buscaTraduccion(QStringLiteral("96")), QString::fromUtf8(e.what()));
    }
    m_lista->enableControls();
    // Filter cells exist only for columns bound to a field the list has.
    if (!camposAntes && m_lista->isOpen()) smDBGridUI->applyLayout();
    actualizaEstado();
    pnlEstadoLista->actualiza();
}

void TFBuscar::btRefreshClick()
{
    carga();
}

void TFBuscar::refrescaPicker()
{
    // Same as a refresh, with grid repainting suspended while the reload runs.
    smDBGridUI->setUpdatesEnabled(false);
    carga();
    smDBGridUI->setUpdatesEnabled(true);
}

void TFBuscar::posicionInicial()
{
    if (!m_lista || !m_lista->isOpen() || m_lista->isEmpty()) return;
    bool ok = false;
    // ARTICULO wins over ID when both are set and the list has that field. For example, an empty
    // code and key 7 locate ID 7, and the first row is used when 7 is not listed.
    if (!m_articuloInicial.isEmpty() && m_lista->hasField(QStringLiteral("ARTICULO")))
        ok = m_lista->locate(QStringLiteral("ARTICULO"), m_articuloInicial);
    else if (m_claveInicial != 0 && m_lista->hasField(QStringLiteral("ID")))
        ok = m_lista->locate(QStringLiteral("ID"), m_claveInicial);
    if (!ok) m_lista->first();
}

bool TFBuscar::posiciona(const QString &campo, const QVariant &valor)
{
    // A null value returns false without moving.
    if (!m_lista || !m_lista->isOpen() || valor.isNull()) return false;
    return m_lista->locate(campo, valor);
}

void TFBuscar::actualizaEstado()
{
    const bool abierta = m_lista && m_lista->isOpen();
    const bool filas = abierta && !m_lista->isEmpty();
    const QString clase = claseFicha();
    // A record window exists only when the member names a class and that class has a registered
    // factory.
    const bool ficha = !clase.isEmpty() && bool(fabricaVentana(clase));
    btAdd->setEnabled(abierta && ficha);
    btEdit->setEnabled(filas && ficha);
    // Delete needs only rows and a shared dataset, not a record window.
    btDel->setEnabled(filas && datasetFicha() != nullptr);
    btSelect->setEnabled(filas && puedeSeleccionar());
    for (QAction *a : {nbFirst, nbPrior, nbNext, nbLast})
        a->setEnabled(filas);
    // Refresh is available whenever a list exists, even a closed one, so a failed load can be
    // retried.
    btRefresh->setEnabled(m_lista != nullptr);
}

void TFBuscar::btSelectClick()
{
    if (!m_lista || !m_lista->isOpen() || m_lista->isEmpty()) return;
    done(QDialog::Accepted);
}

void TFBuscar::N1Click()
{
    smDBGridUI->chooseColumns();
}

void TFBuscar::N1691Click()
{
    smDBGridUI->saveLayout();
}

// ---------------------------------------------------------------- record maintenance

void TFBuscar::btAddClick()
{
    if (!fabricaVentana(claseFicha()) || !m_lista || !m_lista->isOpen()) return;
    nuevaFicha();
    abreFicha();
}

void TFBuscar::btEditClick()
{
    if (!fabricaVentana(claseFicha()) || !m_lista || !m_lista->isOpen() || m_lista->isEmpty()) return;
    Dataset *ds = datasetFicha();
    // Edit needs the row's record loaded into the shared dataset and that dataset in edit state.
    // If either fails, no window opens.
    if (!ds || !buscaFicha()) return;
    if (!ds->edit()) return;
    abreFicha();
}

void TFBuscar::abreFicha()
{
    const FabricaVentana fabrica = fabricaVentana(claseFicha());
    if (!fabrica) return;
    Dataset *ds = datasetFicha();
    // Built over the shared dataset and key field, grabadas supplies the keys to re-read and the
    // key to go to once the window closes.
    ClavesGrabadas grabadas(ds, campoClave());
    // A record loaded for editing: its row is re-read even if the window changes its key.
    if (ds && ds->state() == DsState::Edit) grabadas.agrega(grabadas.claveActual());
    // The window may delete itself during exec, which leaves the QPointer null. Deleting null then
    // does nothing.
    QPointer<QWidget> w = fabrica(this);
    if (auto *d = qobject_cast<QDialog *>(w.data())) d->exec();
    delete w.data();
    refrescaFilas(grabadas.claves(), grabadas.claveActual());
    const QString campo = campoPosicion();
    // When the list lacks the key field, refreshRows cannot position, so the list is moved to the
    // shared record's campoPosicion value instead.
    if (m_lista && !m_lista->hasField(campoClave()) && ds && ds->isOpen() && !ds->isEmpty() &&
        ds->hasField(campo))
        posiciona(campo, ds->field(campo).value());
}

void TFBuscar::refrescaFilas(const QVariantList &claves, const QVariant &irA)
{
    // Does nothing for a closed list or an empty key list. A database error is shown, and the
    // buttons are updated either way.
    if (!m_lista || !m_lista->isOpen() || claves.isEmpty()) return;
    try {
        m_lista->refreshRows(campoClave(), claves, irA);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(QStringLiteral("96")), e.message());
    } catch (const std::invalid_argument &) {
        // A key that cannot be one of this list's names no row of it.
    }
    actualizaEstado();
}

void TFBuscar::borraFicha(Dataset *ds)
{
    // The base removes without further checks. Members override this to add their own deletion
    // steps.
    ds->remove();
}

void TFBuscar::btDelClick()
{
    if (!m_lista || !m_lista->isOpen() || m_lista->isEmpty()) return;
    Dataset *ds = datasetFicha();
    if (!ds) return;
    const int fila = m_lista->recNo();
    // The key is read before deletion, since the row is gone afterwards.
    const QVariant clave =
        m_lista->hasField(campoClave()) ? m_lista->field(campoClave()).value() : QVariant();
    // The question comes only after the record has loaded. When loading fails nothing is deleted,
    // but the list is still refreshed.
    if (buscaFicha() && Confirm(buscaTraduccion(QStringLiteral("30")) + QLatin1Char(' ') +
                                buscaTraduccion(textoBorrar()) + QLatin1Char('?')))
        borraFicha(ds);
    // Without a key field the whole list is reloaded instead of one row.
    if (clave.isNull())
        refrescaPicker();
    else
        refrescaFilas({clave});
    // The list stays about where it was rather than jumping to the top.
    if (m_lista->isOpen() && !m_lista->isEmpty())
        m_lista->setRecNo(qBound(0, fila, m_lista->recordCount() - 1));
}

// ---------------------------------------------------------------- kept multi-selection

QString TFBuscar::claveDeFila(int fila) const
{
    if (!m_lista || m_lista->fieldCount() == 0) return QString();
    // The first field's text form identifies a row across reloads. A list with no fields gives an
    // empty key.
    return valueToText(m_lista->fieldDef(0), m_lista->valueAt(fila, 0));
}

void TFBuscar::onSeleccion()
{
    // The grid forgets the ticks of rows a filter hides; the picker keeps them by key so that
    // narrowing the list, ticking, and narrowing again adds up.
    if (!m_multiple || m_restaurando || !m_lista || !m_lista->isOpen()) return;
    const DatasetModel *m = smDBGridUI->model();
    for (int r = 0; r < m_lista->recordCount(); ++r) {
        const QString k = claveDeFila(r);
        if (m->isSelected(r))
            m_marcados.insert(k);
        else
            m_marcados.remove(k);
    }
}

void TFBuscar::restauraSeleccion()
{
    // Runs after each model reset. It only adds ticks, so rows the user unticked stay unticked
    // unless their key is still kept.
    if (!m_multiple || m_marcados.isEmpty() || !m_lista || !m_lista->isOpen()) return;
    m_restaurando = true;
    DatasetModel *m = smDBGridUI->model();
    for (int r = 0; r < m_lista->recordCount(); ++r)
        if (m_marcados.contains(claveDeFila(r)) && !m->isSelected(r)) m->setSelected(r, true);
    m_restaurando = false;
}

// ---------------------------------------------------------------- showing and closing

void TFBuscar::done(int r)
{
    // The place is saved only when the window was on screen. The filter-bar values are cleared on
    // every close.
    if (isVisible()) FormStorage->guarda();
    quitaFiltro(*smDBGridUI->model());
    if (m_lista) grabaDatos(*m_lista);
    QDialog::done(r);
}

void TFBuscar::setVisible(bool visible)
{
    // Must be computed before the base call, which changes isVisible.
    const bool cierra = !visible && isVisible();
    if (visible && !isVisible()) {
        // Criteria from a previous showing are dropped before FormShow builds the statement.
        m_condicionCriterios.clear();
        reiniciaCriterios();
        FormShow();
        // The place is restored once per picker. When nothing is stored, the window is widened to
        // its columns and centred.
        if (!m_colocado) {
            m_colocado = true;
            if (!FormStorage->restaura()) {
                ajustaAncho();
                centraEnPantalla(this);
            }
        }
    }
    QDialog::setVisible(visible);
    // Tab order is set after the base call, once the widgets are shown.
    if (visible) ordenaTabulacionAlMostrar(this);
    // Positioning before the window had its size scrolled the grid sideways; the leading
    // columns belong in sight.
    if (visible) smDBGridUI->view()->horizontalScrollBar()->setValue(0);
    // The picker is kept for the run: what this caller asked for must not reach the next one.
    if (cierra) {
        m_condicion.clear();
        // Cleared only when the window goes from shown to hidden. Hiding an already hidden window
        // keeps what a caller set for its next showing.
        m_claveInicial = 0;
        m_articuloInicial.clear();
    }
}

void TFBuscar::ajustaAncho()
{
    // A first showing without a stored place is as wide as its columns, within the screen.
    int ancho = 0;
    for (const GridColumn &c : smDBGridUI->model()->columns())
        if (c.visible) ancho += c.ancho;
    if (ancho <= 0) return;
    QTableView *v = smDBGridUI->view();
    // Adds the row header, the scrollbar and 30 px of margin to the total of the visible column
    // widths.
    ancho += v->verticalHeader()->sizeHint().width() + v->verticalScrollBar()->sizeHint().width() + 30;
    const QScreen *s = screen();
    const int maximo = s ? s->availableGeometry().width() * 9 / 10 : 1200;
    // The window never shrinks. For example, a width of 760, a need of 1300 and a 1920 px screen
    // (limit 1728) give 1300. Without a screen the limit is 1200.
    resize(qBound(width(), ancho, qMax(width(), maximo)), height());
}

TFBuscar *picker(const QString &clase, QWidget *parent)
{
    const FabricaVentana f = fabricaVentana(clase);
    // Null when the class has no factory or the factory builds something other than a TFBuscar.
    return f ? qobject_cast<TFBuscar *>(f(parent)) : nullptr;
}

QWidget *padrePicker(QWidget *parent)
{
    // The main window is preferred as parent whenever it exists.
    return TFPrincipal::instance() ? static_cast<QWidget *>(TFPrincipal::instance()) : parent;
}
