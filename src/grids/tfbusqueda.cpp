/*
 * Builds a generic list window from a DefBusqueda. The left column holds collapsible sections for
 * actions, find, the filter summary, and reports and templates. The right side holds a title band,
 * a toolbar, a filter status strip and a MetaGrid over the read-only dataset m_lista. The
 * constructor creates the widgets and then connects them. The first showEvent runs FormShow, which
 * loads the grid layout and the view name from ZGrid and ZColGrid, the saved filter and the report
 * tree. recargaLista then reads "SELECT * FROM view" with the current condition. New, edit, delete
 * and duplicate go through the definition's cursor and record window, then re-read only the
 * affected keys through refrescaFilas. Static std::function hooks set elsewhere enable reports,
 * mail merge, templates and sending mail. Controls without their hook stay in m_noDisponibles,
 * which every later enabling pass respects.
 */
#include "grids/tfbusqueda.h"
#include "grids/ui/arbolinformes.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/clavesgrabadas.h"
#include "grids/libengine_grids.h"
#include "grids/tffiltro.h"
#include "grids/ui/marcafiltro.h"
#include "grids/ui/metagrid.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"
#include "shell/traduce.h"
#include "shell/validadores.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These keys name the placement values stored under the window's object name. guardaEstado writes
// them and restauraEstado reads them back, so renaming a key orphans the values already saved.
const char *const kClaveFiltroTop = "jvFiltro.Top";
const char *const kClaveFiltroAncho = "jvFiltro.Width";
const char *const kClavePanelAncho = "Panel14.Width";

/// A picture of the desktop's icon theme, or the style's own when the theme has none.
QIcon icono(const char *tema, QStyle::StandardPixmap alternativa, const QWidget *w)
{
    TFPrincipal::imagen(QString()); // makes sure the theme search is set up
    const QIcon i = QIcon::fromTheme(QLatin1String(tema));
    // The widget is used only for its style, so w must not be null.
    return i.isNull() ? w->style()->standardIcon(alternativa) : i;
}

// Builds an auto-raised toolbar button with a 22-pixel icon. An empty theme name yields a null
// theme icon, so the style's picture is used, as happens for btSum.
QToolButton *botonBarra(const char *nombre, const QString &hint, const char *tema, QStyle::StandardPixmap alt,
                        QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(hint);
    b->setIcon(icono(tema, alt, parent));
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

// Builds a section header: bold text beside an arrow, fixed at 28 pixels high and stretching in
// width. alternaSeccion later switches the arrow between down (open) and right (closed).
QToolButton *cabecera(const char *nombre, const QString &texto, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setArrowType(Qt::DownArrow);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(28);
    b->setStyleSheet(
        QStringLiteral("QToolButton { font-weight: bold; color: #1f3b5a; background: #dfe7f0; border: none;"
                       " border-bottom: 1px solid #b8c6d6; text-align: left; padding-left: 4px; }"
                       "QToolButton:hover { background: #d2deeb; }"));
    return b;
}

/// Shows a record window modally and releases it.
void muestraModal(QWidget *w)
{
    // A factory that produced nothing leaves nothing to show or release.
    if (!w) return;
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->exec();
    } else {
        // The window is released here, not by itself.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        QEventLoop loop;
        // Processing events until the window hides makes the caller block the way exec does, and
        // WaitForMoreEvents sleeps between events instead of spinning.
        while (w->isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    delete w;
}

} // namespace

// m_lista is parented to the window and read-only. Its afterOpen hook takes the metadata name from
// m_vista, which FormShow fills, so the view name is in place before the list first opens.
// creaControles must precede conecta because conecta wires the widgets it builds. The final
// ActiveSourceDataChange disables the row actions while the list is still closed.
TFBusqueda::TFBusqueda(const DefBusqueda &def, QWidget *parent) : QWidget(parent), m_def(def)
{
    setObjectName(def.ventana);
    setAttribute(Qt::WA_DeleteOnClose);
    m_lista = new Dataset(&Datos()->db(), QStringLiteral("ZBusca"), this);
    m_lista->setReadOnly(true);
    m_lista->afterOpen = [this](Dataset &ds) {
        ds.setMetadataName(m_vista);
        Datos()->AfterOpen(ds);
    };
    creaControles();
    conecta();
    ActiveSourceDataChange();
}

TFBusqueda::~TFBusqueda() = default;

DatasetModel *TFBusqueda::modelo() const
{
    return smDBGridUI->model();
}

// ---------------------------------------------------------------- controls

void TFBusqueda::creaControles()
{
    // The filter panel starts without a parent. Its summary moves into the left column in
    // creaIzquierda, and the panel itself moves onto the right side at the end of creaDerecha, so
    // it must exist before both run.
    jvFiltro = new TFFiltro(nullptr);
    jvFiltro->setObjectName(QStringLiteral("jvFiltro"));
    // The filter panel obtains the value list of a field by its field id through buscaColumnLista.
    jvFiltro->setProveedorListas([](int idCampo) { return buscaColumnLista(idCampo); });

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    // creaIzquierda creates Panel14 and creaDerecha creates m_derecha, so each must run before its
    // widget is added to the splitter.
    creaIzquierda();
    split->addWidget(Panel14);
    creaDerecha();
    split->addWidget(m_derecha);
    // Spare width goes to the list side. The starting sizes of 220 and 780 add up to the window's
    // width of 1000.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 780});
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(split);
    resize(1000, 640);
}

void TFBusqueda::creaIzquierda()
{
    Panel14 = new QWidget;
    Panel14->setObjectName(QStringLiteral("Panel14"));
    Panel14->setMinimumWidth(170);
    Panel14->resize(220, Panel14->height());
    Panel14->setAutoFillBackground(true);
    QPalette pal = Panel14->palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF7, 0xFA));
    Panel14->setPalette(pal);
    auto *col = new QVBoxLayout(Panel14);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Actions.
    hdAcciones = cabecera("hdAcciones", QStringLiteral("15"), Panel14);
    pnlAcciones = new QWidget(Panel14);
    pnlAcciones->setObjectName(QStringLiteral("pnlAcciones"));
    barraAcciones = new QToolBar(pnlAcciones);
    barraAcciones->setObjectName(QStringLiteral("barraAcciones"));
    barraAcciones->setOrientation(Qt::Vertical);
    barraAcciones->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barraAcciones->setIconSize(QSize(20, 20));
    const bool lit = m_def.captionsLiterales;
    auto accion = [this](const char *nombre, const QString &texto, const char *tema,
                         QStyle::StandardPixmap alt) {
        auto *a = new QAction(icono(tema, alt, this), texto, this);
        a->setObjectName(QLatin1String(nombre));
        barraAcciones->addAction(a);
        // Each action's button is made to fill the width of the vertical bar, so the captions line
        // up to the left.
        if (auto *b = qobject_cast<QToolButton *>(barraAcciones->widgetForAction(a)))
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return a;
    };
    // The literal captions carry their keyboard accelerators; they are texts of the table too,
    // so a list in another language does not keep them in Spanish.
    alNew = accion("alNew", lit ? QStringLiteral("5616") : QStringLiteral("10"), "document-new",
                   QStyle::SP_FileIcon);
    alEdit = accion("alEdit", lit ? QStringLiteral("5617") : QStringLiteral("11"), "document-properties",
                    QStyle::SP_FileDialogDetailedView);
    alDel = accion("alDel", lit ? QStringLiteral("5618") : QStringLiteral("12"), "edit-delete",
                   QStyle::SP_TrashIcon);
    alReload = accion("alReload", lit ? QStringLiteral("5619") : QStringLiteral("13"), "view-refresh",
                      QStyle::SP_BrowserReload);
    // The invoice action has the same caption in every list and shows only when the definition
    // asks for it.
    alFact = accion("alFact", QStringLiteral("80"), "x-office-document", QStyle::SP_DialogApplyButton);
    alFact->setVisible(m_def.accionFactura);
    auto *la = new QVBoxLayout(pnlAcciones);
    la->setContentsMargins(4, 2, 4, 4);
    la->addWidget(barraAcciones);
    col->addWidget(hdAcciones);
    col->addWidget(pnlAcciones);

    // Find.
    hdBuscar = cabecera("hdBuscar", QStringLiteral("16"), Panel14);
    pnlBuscar = new QWidget(Panel14);
    pnlBuscar->setObjectName(QStringLiteral("pnlBuscar"));
    Search = new QLineEdit(pnlBuscar);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setClearButtonEnabled(true);
    Search->setValidator(new SinControles(Search));
    // The magnifier inside the box runs the same search as pressing Return.
    QAction *lupa = Search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    lupa->setObjectName(QStringLiteral("btBuscar"));
    // The lambda reads cbInicio only when it is triggered, so creating the box a few lines below
    // is fine.
    connect(lupa, &QAction::triggered, this, [this] { buscaTexto(cbInicio->isChecked()); });
    cbInicio = new QCheckBox(QStringLiteral("18"), pnlBuscar);
    cbInicio->setObjectName(QStringLiteral("cbInicio"));
    cbInicio->setChecked(true);
    cbMode = new QComboBox(pnlBuscar);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->addItems({QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("22")});
    Siguiente = new QLabel(QStringLiteral("19"), pnlBuscar);
    Siguiente->setObjectName(QStringLiteral("Siguiente"));
    Siguiente->setStyleSheet(QStringLiteral("QLabel { color: #1a5fb4; text-decoration: underline; }"));
    Siguiente->setCursor(Qt::PointingHandCursor);
    // The label works as a link for the next match. QLabel has no click signal, so eventFilter
    // handles the click, and the label stays hidden until a search finds something.
    Siguiente->setVisible(false);
    Siguiente->installEventFilter(this);
    lbSinResultado = new QLabel(pnlBuscar);
    lbSinResultado->setObjectName(QStringLiteral("lbSinResultado"));
    lbSinResultado->setStyleSheet(QStringLiteral("QLabel { color: #b3261e; }"));
    lbSinResultado->setWordWrap(true);
    lbSinResultado->setVisible(false);
    Label1 = new QLabel(QStringLiteral("102"), pnlBuscar);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbActivos = new QComboBox(pnlBuscar);
    cbActivos->setObjectName(QStringLiteral("cbActivos"));
    cbActivos->addItems({QStringLiteral("25"), QStringLiteral("26"), QStringLiteral("27")});
    Label1->setVisible(false);
    // The active/inactive selector stays hidden until muestraActivos(true) is called.
    cbActivos->setVisible(false);
    auto *lb = new QVBoxLayout(pnlBuscar);
    lb->setContentsMargins(6, 4, 6, 6);
    lb->setSpacing(4);
    lb->addWidget(Search);
    lb->addWidget(cbInicio);
    lb->addWidget(cbMode);
    lb->addWidget(Siguiente);
    lb->addWidget(lbSinResultado);
    lb->addWidget(Label1);
    lb->addWidget(cbActivos);
    // An empty layout is placed at the bottom of the find section for further selectors.
    lySelectores = new QVBoxLayout;
    lySelectores->setSpacing(4);
    lb->addLayout(lySelectores);
    col->addWidget(hdBuscar);
    col->addWidget(pnlBuscar);
    hdBuscar->setVisible(false);
    // The find section is hidden by default and only appears through muestraBuscar.
    pnlBuscar->setVisible(false);

    // Filter summary.
    hdFiltro = cabecera("hdFiltro", QStringLiteral("17"), Panel14);
    pnlFiltro = new QWidget(Panel14);
    pnlFiltro->setObjectName(QStringLiteral("pnlFiltro"));
    auto *lf = new QVBoxLayout(pnlFiltro);
    lf->setContentsMargins(4, 2, 4, 4);
    btFiltro = new QToolButton(pnlFiltro);
    btFiltro->setObjectName(QStringLiteral("btFiltro"));
    btFiltro->setText(QStringLiteral("17"));
    btFiltro->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    btFiltro->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btFiltro->setAutoRaise(true);
    lf->addWidget(btFiltro);
    QWidget *resumen = jvFiltro->resumen();
    // The summary widget belongs to jvFiltro but is shown in the left column, while the panel
    // itself floats over the list.
    resumen->setParent(pnlFiltro);
    lf->addWidget(resumen, 1);
    col->addWidget(hdFiltro);
    col->addWidget(pnlFiltro, 1);
    hdFiltro->setVisible(false);
    pnlFiltro->setVisible(false);

    // Reports and templates.
    hdInformes = cabecera("hdInformes", QStringLiteral("23"), Panel14);
    pnlInformes = new QWidget(Panel14);
    pnlInformes->setObjectName(QStringLiteral("pnlInformes"));
    pgInformes = new QTabWidget(pnlInformes);
    pgInformes->setObjectName(QStringLiteral("pgInformes"));
    pgInf = new QWidget;
    pgInf->setObjectName(QStringLiteral("pgInf"));
    ArbolInf = new QTreeWidget(pgInf);
    ArbolInf->setObjectName(QStringLiteral("ArbolInf"));
    ArbolInf->setHeaderHidden(true);
    ArbolInf->setRootIsDecorated(false);
    auto *bi = new QHBoxLayout;
    btPreview = botonBarra("btPreview", QStringLiteral("109"), "document-print-preview",
                           QStyle::SP_FileDialogContentsView, pgInf);
    btDesign =
        botonBarra("btDesign", QString(), "document-page-setup", QStyle::SP_FileDialogDetailedView, pgInf);
    btPdf = botonBarra("btPdf", QStringLiteral("431"), "application-pdf", QStyle::SP_DialogSaveButton, pgInf);
    bi->addWidget(btPreview);
    bi->addWidget(btDesign);
    bi->addWidget(btPdf);
    bi->addStretch();
    auto *li = new QVBoxLayout(pgInf);
    li->setContentsMargins(2, 2, 2, 2);
    li->addLayout(bi);
    li->addWidget(ArbolInf, 1);
    pgPlan = new QWidget;
    pgPlan->setObjectName(QStringLiteral("pgPlan"));
    ArbolPlan = new QTreeWidget(pgPlan);
    ArbolPlan->setObjectName(QStringLiteral("ArbolPlan"));
    ArbolPlan->setHeaderHidden(true);
    ArbolPlan->setRootIsDecorated(false);
    auto *bp = new QHBoxLayout;
    btDocPlan = botonBarra("btDocPlan", QString(), "x-office-document", QStyle::SP_FileIcon, pgPlan);
    btPlantillas =
        botonBarra("btPlantillas", QStringLiteral("24"), "folder-templates", QStyle::SP_DirOpenIcon, pgPlan);
    bp->addWidget(btDocPlan);
    bp->addWidget(btPlantillas);
    bp->addStretch();
    auto *lp = new QVBoxLayout(pgPlan);
    lp->setContentsMargins(2, 2, 2, 2);
    lp->addLayout(bp);
    lp->addWidget(ArbolPlan, 1);
    pgInformes->addTab(pgInf, QStringLiteral("23"));
    pgInformes->addTab(pgPlan, QStringLiteral("24"));
    auto *lr = new QVBoxLayout(pnlInformes);
    lr->setContentsMargins(2, 2, 2, 2);
    lr->addWidget(pgInformes);
    col->addWidget(hdInformes);
    // The reports section takes twice the spare height that the filter summary gets, stretch 2
    // against 1.
    col->addWidget(pnlInformes, 2);

    // Preview and design work once the report module installed its windows; the templates
    // window and document generation come with the document store.
    if (!imprimeInformeLista) setNoDisponible(btPreview);
    if (!disenaInformeLista) setNoDisponible(btDesign);
    // Document generation from a template is always unavailable here, so arbolPlanCambia never
    // enables it.
    setNoDisponible(btDocPlan);
    // The templates hook is checked once, when the window is built: a hook installed later does
    // not connect this button.
    if (abreVentanaPlantillas)
        connect(btPlantillas, &QToolButton::clicked, this,
                [this] { protegido([] { abreVentanaPlantillas(); }); });
    else
        setNoDisponible(btPlantillas);
    btDesign->setToolTip(QStringLiteral("6045"));
    // Right-clicking the tree shows the three actions added below. arbolInfCambia enables them,
    // and conecta tells them apart by object name.
    ArbolInf->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto &[nombre, texto] : {std::pair{"aInfPreview", "109"}, std::pair{"aInfImprimir", "6038"},
                                        std::pair{"aInfDisenar", "6045"}}) {
        auto *a = new QAction(QString::fromLatin1(texto), ArbolInf);
        a->setObjectName(QLatin1String(nombre));
        ArbolInf->addAction(a);
    }
}

void TFBusqueda::creaDerecha()
{
    auto *der = new QWidget;
    der->setObjectName(QStringLiteral("pnlDerecha"));
    auto *lay = new QVBoxLayout(der);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *cab = new QWidget(der);
    cab->setObjectName(QStringLiteral("pnlTitulo"));
    cab->setAutoFillBackground(true);
    cab->setStyleSheet(QStringLiteral("#pnlTitulo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                      " stop:0 #2c5a85, stop:1 #5d8bb5); }"));
    Titulo = new QLabel(cab);
    Titulo->setObjectName(QStringLiteral("Titulo"));
    Titulo->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 13pt; font-weight: bold; }"));
    btCerrar = new QToolButton(cab);
    btCerrar->setObjectName(QStringLiteral("btCerrar"));
    btCerrar->setToolTip(QStringLiteral("306"));
    btCerrar->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btCerrar->setAutoRaise(true);
    // Inside an MDI sub-window the frame is closed so the sub-window goes with the list. Otherwise
    // the widget closes itself.
    connect(btCerrar, &QToolButton::clicked, this, [this] {
        if (auto *s = qobject_cast<QMdiSubWindow *>(parentWidget()))
            s->close();
        else
            close();
    });
    auto *lc = new QHBoxLayout(cab);
    lc->setContentsMargins(10, 4, 4, 4);
    lc->addWidget(Titulo, 1);
    lc->addWidget(btCerrar);
    lay->addWidget(cab);

    ToolBar1 = new QToolBar(der);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(22, 22));
    ToolButton2 = botonBarra("ToolButton2", QStringLiteral("136"), "open-menu", QStyle::SP_FileDialogListView,
                             ToolBar1);
    ToolButton2->setPopupMode(QToolButton::InstantPopup);
    btDup = botonBarra("btDup", QStringLiteral("540"), "edit-copy", QStyle::SP_FileLinkIcon, ToolBar1);
    btCheck = botonBarra("btCheck", QStringLiteral("432"), "edit-select-all", QStyle::SP_DialogApplyButton,
                         ToolBar1);
    btCheck->setCheckable(true);
    btEmail = botonBarra("btEmail", QStringLiteral("168"), "mail-message-new",
                         QStyle::SP_MessageBoxInformation, ToolBar1);
    btEnvEmail =
        botonBarra("btEnvEmail", QStringLiteral("110"), "mail-send", QStyle::SP_ArrowForward, ToolBar1);
    // The empty theme name leads to the style icon, which the text-only Σ caption then replaces.
    btSum = botonBarra("btSum", QStringLiteral("541"), "", QStyle::SP_FileDialogInfoView, ToolBar1);
    btSum->setText(QStringLiteral("Σ"));
    btSum->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btSum->setStyleSheet(
        QStringLiteral("QToolButton { font-size: 14pt; font-weight: bold; padding: 0 4px; }"));
    btFicha = botonBarra("btFicha", QString(), "go-jump", QStyle::SP_DirHomeIcon, ToolBar1);
    btDocument =
        botonBarra("btDocument", QStringLiteral("544"), "folder-documents", QStyle::SP_DirOpenIcon, ToolBar1);
    btExcel = botonBarra("btExcel", QStringLiteral("542"), "x-office-spreadsheet",
                         QStyle::SP_DialogSaveButton, ToolBar1);
    btToPdf = botonBarra("btToPdf", QStringLiteral("360"), "application-pdf", QStyle::SP_FileDialogNewFolder,
                         ToolBar1);
    btOutLook = botonBarra("btOutLook", QStringLiteral("587"), "mail-send-receive", QStyle::SP_BrowserReload,
                           ToolBar1);
    // The program's own pictures where it has one, so the bar matches the cells and the ribbon.
    const struct
    {
        QToolButton *boton;
        const char *imagen;
    } propias[] = {{btCheck, "imgOk"},     {btEmail, "imgMail"},  {btEnvEmail, "imgAttach"},
                   {btDocument, "imgDoc"}, {btExcel, "imgExcel"}, {btToPdf, "imgPdf"}};
    // TFPrincipal::imagen returning a null icon leaves the theme or style picture set by
    // botonBarra.
    for (const auto &p : propias) {
        const QIcon i = TFPrincipal::imagen(QLatin1String(p.imagen));
        if (!i.isNull()) p.boton->setIcon(i);
    }
    for (QToolButton *b : {ToolButton2, btDup, btCheck, btEmail, btEnvEmail, btSum, btFicha, btDocument,
                           btExcel, btToPdf, btOutLook})
        ToolBar1->addWidget(b)->setObjectName(b->objectName() + QStringLiteral("Accion"));
    // Hidden in the base; a subclass shows what it offers.
    for (QToolButton *b : {btDup, btEmail, btEnvEmail, btFicha, btDocument, btToPdf, btOutLook})
        muestraBoton(b, false);
    // Document generation arrives with the document subsystem.
    for (QToolButton *b : {btToPdf, btOutLook})
        setNoDisponible(b);
    if (!combinaCorreoLista) setNoDisponible(btEmail);
    lay->addWidget(ToolBar1);

    // The grid shows m_lista with a check box per row, a filter bar and a footer.
    smDBGridUI = new MetaGrid(der);
    smDBGridUI->setDataset(m_lista);
    smDBGridUI->setCheckBoxes(true);
    smDBGridUI->setFilterBarVisible(true);
    smDBGridUI->setFooterVisible(true);
    // Cell painting is handed to this window's pintaCelda, and its result is returned to the grid.
    smDBGridUI->pintaCelda = [this](QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) {
        return pintaCelda(p, o, i);
    };
    pnlEstadoLista = new MarcaFiltro(smDBGridUI->model(), der);
    // The strip lists the ticked filter lines only while the current condition came from the
    // filter panel and is not empty.
    pnlEstadoLista->condiciones = [this] {
        QStringList lineas;
        if (m_condicionDelFiltro && !m_condicion.isEmpty())
            for (const TFiltroDinamico::Linea &l : jvFiltro->filtro().lineas())
                if (l.marcada) lineas << l.texto;
        return lineas;
    };
    pnlEstadoLista->alQuitar = [this] {
        // The default filter stays stored; the list reloads without it.
        if (m_condicionDelFiltro && !m_condicion.isEmpty()) jvFiltro->limpiaTodo();
    };
    // These are aliases to the strip's own widgets, so they are not owned separately here.
    lbFilas = pnlEstadoLista->lbFilas;
    lbFiltroActivo = pnlEstadoLista->lbFiltro;
    btQuitaFiltro = pnlEstadoLista->btQuitar;
    lay->addWidget(pnlEstadoLista);
    lay->addWidget(smDBGridUI, 1);

    // The footer toggles of both pop-ups act on the right-clicked column.
    Operations = new QMenu(this);
    Operations->setObjectName(QStringLiteral("Operations"));
    const struct
    {
        const char *texto;
        FooterKind kind;
    } pies[] = {{"159", FooterKind::Count},
                {"158", FooterKind::Sum},
                {"160", FooterKind::Average},
                {"161", FooterKind::Maximum},
                {"162", FooterKind::Minimum}};
    for (const auto &pie : pies) {
        QAction *a = Operations->addAction(QLatin1String(pie.texto));
        const FooterKind k = pie.kind;
        connect(a, &QAction::triggered, this, [this, k] { alternaPieColumna(k); });
        m_accionesPie << a;
    }
    // Every list reaches the filter panel from its grid menu, whether or not it shows the
    // filter summary.
    QAction *aFiltro = new QAction(QStringLiteral("17"), this);
    aFiltro->setObjectName(QStringLiteral("aFiltro"));
    aFiltro->setIcon(icono("edit-find", QStyle::SP_FileDialogContentsView, this));
    connect(aFiltro, &QAction::triggered, this, &TFBusqueda::muestraPanelFiltro);
    smDBGridUI->menu()->addSeparator();
    smDBGridUI->menu()->addAction(aFiltro);
    // The quick-search submenu stays hidden until ponBusquedasRapidas adds at least one entry.
    mnBusquedas = new QMenu(QStringLiteral("5611"), this);
    mnBusquedas->setObjectName(QStringLiteral("mnBusquedas"));
    smDBGridUI->menu()->addSeparator();
    m_aBusquedas = smDBGridUI->menu()->addMenu(mnBusquedas);
    m_aBusquedas->setVisible(false);
    // The toolbar's menu button opens the grid's own context menu.
    ToolButton2->setMenu(smDBGridUI->menu());

    jvFiltro->setParent(der);
    jvFiltro->setAutoFillBackground(true);
    // The filter panel floats over the list at (5,5) with a size of 555x425. The restablecer
    // signal restores the same geometry.
    jvFiltro->setGeometry(5, 5, 555, 425);
    jvFiltro->hide();

    m_derecha = der;
}

// A widget placed in a QToolBar is hidden through its toolbar action, so the method looks up the
// action that holds the button.
void TFBusqueda::muestraBoton(QToolButton *b, bool on)
{
    for (QAction *a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == b) a->setVisible(on);
}

void TFBusqueda::setDisponible(QWidget *control)
{
    // Leaving the set lets later enabling passes treat the control like any other.
    m_noDisponibles.remove(control);
    control->setEnabled(true);
}

void TFBusqueda::setNoDisponible(QWidget *control)
{
    // The set is checked by ActiveSourceDataChange, arbolInfCambia and arbolPlanCambia, so a
    // control placed in it stays disabled whatever the list holds.
    m_noDisponibles.insert(control);
    control->setEnabled(false);
}

void TFBusqueda::conecta()
{
    connect(hdAcciones, &QToolButton::clicked, this, [this] { alternaSeccion(pnlAcciones, hdAcciones); });
    connect(hdBuscar, &QToolButton::clicked, this, [this] { alternaSeccion(pnlBuscar, hdBuscar); });
    connect(hdFiltro, &QToolButton::clicked, this, [this] { alternaSeccion(pnlFiltro, hdFiltro); });
    connect(hdInformes, &QToolButton::clicked, this, [this] { alternaSeccion(pnlInformes, hdInformes); });

    connect(alNew, &QAction::triggered, this, [this] { protegido([this] { alNewExecute(); }); });
    connect(alEdit, &QAction::triggered, this, [this] { protegido([this] { alEditExecute(); }); });
    connect(alDel, &QAction::triggered, this, [this] { protegido([this] { alDelExecute(); }); });
    connect(alReload, &QAction::triggered, this, [this] { protegido([this] { aReloadExecute(); }); });
    connect(alFact, &QAction::triggered, this, [this] { protegido([this] { alFactExecute(); }); });
    // Activating a row edits it only when alEdit is enabled, that is, when the list has rows and a
    // record window is registered.
    connect(smDBGridUI, &MetaGrid::activated, this, [this](int) {
        if (alEdit->isEnabled()) protegido([this] { alEditExecute(); });
    });

    connect(Search, &QLineEdit::returnPressed, this, [this] { buscaTexto(cbInicio->isChecked()); });
    // Editing the text invalidates the previous hit, so the next-match link hides and the red
    // marking clears.
    connect(Search, &QLineEdit::textEdited, this, [this] {
        Siguiente->setVisible(false);
        marcaBusqueda(true);
    });
    connect(cbActivos, &QComboBox::activated, this, [this] { cbActivosChange(); });

    connect(btDup, &QToolButton::clicked, this, [this] { protegido([this] { btDupClick(); }); });
    connect(btFicha, &QToolButton::clicked, this, [this] { protegido([this] { btFichaClick(); }); });
    connect(btDocument, &QToolButton::clicked, this, [this] { protegido([this] { btDocumentClick(); }); });
    connect(btToPdf, &QToolButton::clicked, this, [this] { btToPdfClick(); });
    // Ticking selects every row and unticking clears the selection. The footers are then
    // recomputed for the new selection.
    connect(btCheck, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            modelo()->selectAll();
        else
            modelo()->clearSelection();
        modelo()->recomputeFooters();
    });
    connect(btSum, &QToolButton::clicked, this, [this] { calculaTotales(*modelo()); });
    connect(btExcel, &QToolButton::clicked, this, [this] { smDBGridUI->exportar(); });
    connect(btEnvEmail, &QToolButton::clicked, this, [this] { protegido([this] { btEnvEmailClick(); }); });
    connect(btEmail, &QToolButton::clicked, this, [this] {
        if (combinaCorreoLista) protegido([this] { combinaCorreoLista(this); });
    });
    connect(btFiltro, &QToolButton::clicked, this, &TFBusqueda::muestraPanelFiltro);
    connect(btPdf, &QToolButton::clicked, this, [this] {
        if (m_lista->isEmpty())
            mensaje(buscaTraduccion(545));
        else
            Confirm(buscaTraduccion(546));
    });

    DatasetModel *m = modelo();
    connect(m, &DatasetModel::selectionChanged, this, [m] { m->recomputeFooters(); });
    // Rows ticked before a filter-bar change are unticked, so no hidden row stays selected.
    connect(m, &DatasetModel::filtersChanged, this, [m] {
        m->clearSelection();
        m->recomputeFooters();
    });
    // A change of layout or content re-evaluates the buttons and redraws the filter status strip.
    connect(m_lista, &Dataset::layoutChanged, this, [this] {
        ActiveSourceDataChange();
        actualizaMarcaFiltro();
    });
    connect(this, &TFBusqueda::listaAbierta, this, &TFBusqueda::actualizaMarcaFiltro);
    connect(m_lista, &Dataset::stateChanged, this, [this] { ActiveSourceDataChange(); });
    // The footer entries are re-evaluated for the right-clicked column before either menu appears.
    connect(smDBGridUI->view(), &QWidget::customContextMenuRequested, this, [this] { actualizaMenuPie(); });
    connect(smDBGridUI->menu(), &QMenu::aboutToShow, this, [this] { actualizaMenuPie(); });
    connect(Operations, &QMenu::aboutToShow, this, [this] { actualizaMenuPie(); });

    connect(jvFiltro, &TFFiltro::condicionCambiada, this,
            [this](const QString &c) { aplicaCondicionFiltro(c); });
    connect(jvFiltro, &TFFiltro::ocultar, jvFiltro, &QWidget::hide);
    connect(jvFiltro, &TFFiltro::restablecer, this, [this] { jvFiltro->setGeometry(5, 5, 555, 425); });

    // Tab 0 reloads the reports and any other tab reloads the templates, each time the user
    // switches.
    connect(pgInformes, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0)
            abreInformes();
        else
            abrePlantillas();
    });
    connect(ArbolInf, &QTreeWidget::currentItemChanged, this, [this] { arbolInfCambia(); });
    connect(ArbolInf, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        // Only a child item is a report. Double-clicking a group does nothing, and so does any
        // double-click when no print hook is installed.
        if (it && it->parent() && imprimeInformeLista) previewInforme(false);
    });
    connect(btPreview, &QToolButton::clicked, this, [this] { previewInforme(false); });
    connect(btDesign, &QToolButton::clicked, this, [this] { disenaInforme(); });
    for (QAction *a : ArbolInf->actions())
        connect(a, &QAction::triggered, this, [this, a] {
            if (a->objectName() == QLatin1String("aInfDisenar"))
                disenaInforme();
            else
                previewInforme(a->objectName() == QLatin1String("aInfImprimir"));
        });
    connect(ArbolPlan, &QTreeWidget::currentItemChanged, this, [this] { arbolPlanCambia(); });
    // Re-expanding on every collapse keeps the report tree always open, which matches its hidden
    // root decoration.
    connect(ArbolInf, &QTreeWidget::itemCollapsed, ArbolInf,
            [](QTreeWidgetItem *it) { it->setExpanded(true); });
    // Sets the starting enabled state of the report and template buttons before anything is
    // selected.
    arbolInfCambia();
    arbolPlanCambia();
}

void TFBusqueda::alternaSeccion(QWidget *pnl, QToolButton *cab)
{
    // isHidden reflects an explicit hide even before the window is first shown, so a section can
    // be toggled early.
    const bool abrir = pnl->isHidden();
    pnl->setVisible(abrir);
    cab->setArrowType(abrir ? Qt::DownArrow : Qt::RightArrow);
}

void TFBusqueda::muestraBuscar(bool on)
{
    hdBuscar->setVisible(on);
    pnlBuscar->setVisible(on);
}

void TFBusqueda::muestraFiltro(bool on)
{
    hdFiltro->setVisible(on);
    pnlFiltro->setVisible(on);
}

void TFBusqueda::muestraActivos(bool on)
{
    Label1->setVisible(on);
    cbActivos->setVisible(on);
}

// ---------------------------------------------------------------- showing

void TFBusqueda::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // FormShow runs only on the first showing, because m_mostrado is set inside it.
    if (!m_mostrado) FormShow();
    // The sub-window is looked up and hooked only once. A widget not yet inside one tries again on
    // its next showing.
    if (!m_subventana) {
        if (auto *s = qobject_cast<QMdiSubWindow *>(parentWidget())) {
            m_subventana = s;
            // Leaving the window drops the filter-bar values, so a list never looks empty
            // for a filter nobody remembers typing.
            connect(s, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates antes, Qt::WindowStates ahora) {
                        // The values are dropped only on the change from active to inactive.
                        if ((antes & Qt::WindowActive) && !(ahora & Qt::WindowActive)) quitaFiltro(*modelo());
                    });
        }
    }
}

void TFBusqueda::FormShow()
{
    // Guards against a direct second call as well as a second showing.
    if (m_mostrado) return;
    m_mostrado = true;
    m_tipoDoc.clear();
    // The grid layout is loaded under the window's object name. When no layout exists, the window
    // has no view, filter or reports.
    m_hayGrid = smDBGridUI->cargaColumnas(objectName(), true);
    if (m_hayGrid) {
        // Title, grid id, view, report group and key type are read from the current record of
        // ZGrid.
        Dataset *g = Datos()->ZGrid;
        setWindowTitle(g->field(QStringLiteral("TITULO")).asString());
        m_idGrid = g->field(QStringLiteral("ID")).asInteger();
        m_vista = g->field(QStringLiteral("VISTA")).asString().trimmed();
        m_grupoInformes = g->field(QStringLiteral("GRUPO_INFORMES")).asString().trimmed();
        m_tipoClave = g->field(QStringLiteral("TIPO_CLAVE")).asString().trimmed();
        Dataset *cg = Datos()->ZColGrid;
        // The filter panel takes its fields from the column rows of ZColGrid.
        jvFiltro->filtro().cargaCampos(*cg);
        ponBusquedasRapidas();
        abreFiltroGuardado();
        pgInformes->setCurrentIndex(0);
        abreInformes();
    }
    // Saved placement is applied after the layout, then traduce runs, and the title band copies
    // the window title as it stands after that.
    restauraEstado();
    jvFiltro->hide();
    traduce(this);
    jvFiltro->refresca();
    Titulo->setText(windowTitle());
    // Typing starts a search straight away in the lists that offer one.
    if (!pnlBuscar->isHidden()) Search->setFocus();
}

// Each ZColGrid row with BUSQUEDA_RAPIDA = 1 adds an entry that carries its IDCAMPO. A missing
// TITULO column gives empty captions. A missing flag or id column returns before the submenu's
// visibility is updated, so it keeps its previous state.
void TFBusqueda::ponBusquedasRapidas()
{
    mnBusquedas->clear();
    const Dataset &cg = *Datos()->ZColGrid;
    const int fRapida = cg.fieldIndex(QStringLiteral("BUSQUEDA_RAPIDA"));
    const int fTitulo = cg.fieldIndex(QStringLiteral("TITULO"));
    const int fId = cg.fieldIndex(QStringLiteral("IDCAMPO"));
    if (fRapida < 0 || fId < 0) return;
    for (int r = 0; r < cg.recordCount(); ++r) {
        if (cg.valueAt(r, fRapida).toInt() != 1) continue;
        const QString titulo = fTitulo >= 0 ? cg.valueAt(r, fTitulo).toString().trimmed() : QString();
        const int idCampo = cg.valueAt(r, fId).toInt();
        QAction *a = mnBusquedas->addAction(titulo);
        a->setData(idCampo);
        // The lambda reads the field id and caption from the action when triggered, not when the
        // entry is built.
        connect(a, &QAction::triggered, this, [this, a] { busquedaRapida(a->data().toInt(), a->text()); });
    }
    m_aBusquedas->setVisible(!mnBusquedas->actions().isEmpty());
}

void TFBusqueda::busquedaRapida(int idCampo, const QString &caption)
{
    jvFiltro->busquedaRapida(idCampo, caption);
}

void TFBusqueda::abreFiltroGuardado()
{
    // The saved filter is read from an Xml folder next to the executable.
    const QString xml = QCoreApplication::applicationDirPath() + QStringLiteral("/Xml");
    m_condicion = jvFiltro->abreFiltro(m_idGrid, xml);
    // The flag records that the condition came from the filter panel, which the status strip and
    // its clear action depend on.
    m_condicionDelFiltro = true;
}

void TFBusqueda::aplicaCondicionFiltro(const QString &c)
{
    m_condicion = c;
    m_condicionDelFiltro = true;
    recargaLista();
}

// ---------------------------------------------------------------- the list

void TFBusqueda::congela(bool on)
{
    // congela(true) stops grid repaints and dataset control updates during close and open. Every
    // congela(true) must be matched by congela(false), or the grid stays frozen.
    smDBGridUI->setUpdatesEnabled(!on);
    if (on)
        m_lista->disableControls();
    else
        m_lista->enableControls();
}

// Rebuilds the SQL from the view and the current condition. For example, view V and condition
// "ACTIVO = 1" give "SELECT * FROM V", a newline and "WHERE ACTIVO = 1". An empty condition adds
// no WHERE.
void TFBusqueda::recargaLista()
{
    modelo()->clearSelection();
    // Unticking the select-all button keeps it in step with the cleared selection.
    btCheck->setChecked(false);
    QString sql = QStringLiteral("SELECT * FROM ") + m_vista;
    if (!m_condicion.isEmpty()) sql += QStringLiteral("\nWHERE ") + m_condicion;
    congela(true);
    m_lista->close();
    m_lista->setSql(sql);
    abreLista();
    congela(false);
    // The footers, buttons and listeners are brought up to date only after the grid is unfrozen.
    modelo()->recomputeFooters();
    ActiveSourceDataChange();
    emit listaAbierta();
}

void TFBusqueda::abreLista()
{
    try {
        m_lista->open();
        // reapplySort keeps the user's column sort across the reopen. When open fails, the sort is
        // not reapplied.
        modelo()->reapplySort();
    } catch (const DbError &e) {
        // A lost server connection is said as such: the next reload connects again.
        if (e.kind() == DbErrorKind::ConnectionLost)
            muestraErrorDb(e);
        else
            MostrarError(buscaTraduccion(32), e.message());
    }
    // Once the list is on screen, its rows are indexed by key, so the first record stored
    // afterwards shows as quickly as the next ones.
    QTimer::singleShot(0, m_lista, [l = m_lista, clave = m_def.clave] { l->prepareRefresh(clave); });
}

// Reopens with the SQL already set, so the condition stays. Unlike recargaLista, the selection and
// the select-all button are left alone.
void TFBusqueda::aReloadExecute()
{
    congela(true);
    m_lista->close();
    abreLista();
    congela(false);
    modelo()->recomputeFooters();
    ActiveSourceDataChange();
    emit listaAbierta();
}

void TFBusqueda::refrescaLista()
{
    // The key of the cursor's current record is kept so the list can return to it after reading
    // again.
    QVariant clave;
    Dataset *c = m_def.cursor ? m_def.cursor() : nullptr;
    if (c && c->isOpen() && !c->isEmpty() && c->hasField(m_def.clave)) clave = c->field(m_def.clave).value();
    congela(true);
    m_lista->close();
    abreLista();
    if (!clave.isNull()) irAClave(clave);
    // The list values of the grid are reloaded through cargaListas before unfreezing.
    cargaListas(*modelo());
    congela(false);
    modelo()->recomputeFooters();
    ActiveSourceDataChange();
    emit listaAbierta();
}

void TFBusqueda::refrescaFilas(const QVariantList &claves, const QVariant &irA)
{
    // A list not open yet reads everything when it opens.
    if (!m_lista->isOpen() || claves.isEmpty()) return;
    try {
        // Only the given keys are read again, and irA names the row to move to afterwards.
        m_lista->refreshRows(m_def.clave, claves, irA);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
    } catch (const std::invalid_argument &) {
        // A key that cannot be one of this list's names no row of it.
    }
    // Buttons are re-evaluated because the re-read rows may have left the list empty or non-empty.
    ActiveSourceDataChange();
}

QVariant TFBusqueda::claveFila(int fila) const
{
    const int f = m_lista->fieldIndex(m_def.clave);
    // A missing key field or a row out of range gives a null variant, which alDelExecute skips.
    if (f < 0 || fila < 0 || fila >= m_lista->recordCount()) return QVariant();
    return m_lista->valueAt(fila, f);
}

// Opens the record window for the ORIGEN of the current row. A non-numeric origin, a failed busca
// or no registered factory means nothing opens. The cursor is put in edit before the window is
// built. The window is run only when it is a QDialog and is deleted in every case.
void TFBusqueda::abreRelacionado(const QString &clase, bool (*busca)(int), Dataset *cursor)
{
    if (!m_lista->isOpen() || m_lista->isEmpty()) return;
    const FabricaVentana fab = fabricaVentana(clase);
    if (!fab) return;
    bool ok = false;
    const int origen = valorFila(m_lista->recNo(), "ORIGEN").toInt(&ok);
    if (!ok || !busca(origen)) return;
    if (!cursor->isEditing()) cursor->edit();
    QWidget *w = fab(this);
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    delete w;
}

QVariant TFBusqueda::valorFila(int fila, const char *campo) const
{
    const int f = m_lista->fieldIndex(QLatin1String(campo));
    if (f < 0 || fila < 0 || fila >= m_lista->recordCount()) return QVariant();
    return m_lista->valueAt(fila, f);
}

bool TFBusqueda::irAClave(const QVariant &clave)
{
    if (clave.isNull() || !m_lista->isOpen() || !m_lista->hasField(m_def.clave)) return false;
    const int f = m_lista->fieldIndex(m_def.clave);
    const QString buscada = clave.toString().trimmed();
    // Keys are compared as trimmed strings, so an integer 42 matches a stored "42 ". The first
    // matching row becomes current.
    for (int r = 0; r < m_lista->recordCount(); ++r) {
        if (m_lista->valueAt(r, f).toString().trimmed() == buscada) {
            m_lista->setRecNo(r);
            return true;
        }
    }
    return false;
}

QString TFBusqueda::condicionActivos() const
{
    // Entry 0 keeps active records and entry 1 inactive ones. Entry 2, or no entry (-1), removes
    // the condition.
    switch (cbActivos->currentIndex()) {
    case 0:
        return QStringLiteral("ACTIVO = 1");
    case 1:
        return QStringLiteral("ACTIVO = 0");
    default:
        return QString();
    }
}

void TFBusqueda::cbActivosChange()
{
    setCondicion(condicionActivos());
    recargaLista();
}

// Row-level buttons need an open, non-empty list, while mail sending and reload need only an open
// list. For example, an open empty list with a registered record window enables New, Reload and
// btEnvEmail only.
void TFBusqueda::ActiveSourceDataChange()
{
    const bool abierta = m_lista->isOpen();
    const bool filas = abierta && !m_lista->isEmpty();
    auto pon = [this](QWidget *w, bool on) { w->setEnabled(on && !m_noDisponibles.contains(w)); };
    for (QToolButton *b : {btCheck, btExcel, btDup, btDocument, btSum, btEmail, btFicha, btToPdf})
        pon(b, filas);
    pon(btEnvEmail, abierta);
    // A record window counts only when its class is named and a factory is registered for it.
    const bool hayFicha = !m_def.claseFicha.isEmpty() && bool(fabricaVentana(m_def.claseFicha));
    alEdit->setEnabled(filas && hayFicha);
    alDel->setEnabled(filas);
    alNew->setEnabled(abierta && hayFicha);
    alReload->setEnabled(abierta);
}

bool TFBusqueda::ordenaComoTitulo(const QString &campo)
{
    const int c = columnaDeCampo(*modelo(), campo);
    if (c < 0) return false;
    modelo()->clearSortMarks();
    // Emitting the header's click signal makes the grid sort as if the user clicked that title.
    // Clearing the marks first keeps earlier marks from remaining.
    emit smDBGridUI->view()->horizontalHeader()->sectionClicked(c);
    return true;
}

QString TFBusqueda::filtroEnPalabras() const
{
    return pnlEstadoLista->enPalabras();
}

void TFBusqueda::actualizaMarcaFiltro()
{
    pnlEstadoLista->actualiza();
}

void TFBusqueda::quitaFiltros()
{
    pnlEstadoLista->quita();
}

void TFBusqueda::muestraPanelFiltro()
{
    // Without a grid layout there are no fields to filter on.
    if (!m_hayGrid) return;
    // Wide enough for its rows (captions grow with the language), never wider than the list.
    const int cabe = jvFiltro->parentWidget() ? jvFiltro->parentWidget()->width() - jvFiltro->x() - 5 : 0;
    const int necesita = jvFiltro->anchoNecesario();
    if (jvFiltro->width() < necesita && cabe > jvFiltro->width())
        jvFiltro->resize(std::min(necesita, cabe), jvFiltro->height());
    jvFiltro->show();
    jvFiltro->raise();
}

// ---------------------------------------------------------------- find

bool TFBusqueda::buscaTexto(bool desdeInicio)
{
    const QString texto = Search->text();
    // Empty text returns at once and leaves the marking and the link as they are.
    if (texto.isEmpty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor on either return path.
    const auto restaura = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const int actual = m_lista->recNo();
    // A "next" search starts one row past the current one, and the mode box decides how the text
    // is matched.
    const int desde = desdeInicio ? 0 : actual + 1;
    const CeldaGrid celda = buscaEnGrid(*modelo(), texto, cbMode->currentIndex(), desde);
    // A negative row means no cell matched.
    if (celda.fila >= 0) {
        smDBGridUI->setCurrentCell(celda.fila, celda.columna);
        Siguiente->setVisible(true);
        marcaBusqueda(true);
        return true;
    }
    // Nothing found: the current row never moved, so it is still the one the user was on; the
    // box says so rather than leave the user wondering whether anything happened.
    Siguiente->setVisible(false);
    marcaBusqueda(false);
    return false;
}

void TFBusqueda::marcaBusqueda(bool encontrado)
{
    if (encontrado) {
        // When the field is already clean, the method returns without resetting the style sheet,
        // so typing causes no restyling.
        if (lbSinResultado->isHidden() && Search->styleSheet().isEmpty()) return;
        Search->setStyleSheet(QString());
        lbSinResultado->setVisible(false);
        return;
    }
    Search->setStyleSheet(QStringLiteral("QLineEdit { background: #fbdcdc; color: #8c1d18; }"));
    lbSinResultado->setText(buscaTraduccion(5610).arg(Search->text()));
    lbSinResultado->setVisible(true);
}

bool TFBusqueda::SiguienteClick()
{
    return buscaTexto(false);
}

bool TFBusqueda::eventFilter(QObject *o, QEvent *e)
{
    // The release is consumed, so the label does nothing else with it.
    if (o == Siguiente && e->type() == QEvent::MouseButtonRelease) {
        SiguienteClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- selection and footers

QString TFBusqueda::listaSeleccion() const
{
    // The keys of the selected rows are listed, and the last argument is true only when TIPO_CLAVE
    // is "A".
    return listaClaves(*modelo(), ModoClaves::Seleccion, m_tipoClave == QLatin1String("A"));
}

QString TFBusqueda::listaMarcados() const
{
    return listaClaves(*modelo(), ModoClaves::Marcados, false);
}

void TFBusqueda::alternaPieColumna(FooterKind kind)
{
    alternaPie(*modelo(), columnaDerecha(), kind);
}

int TFBusqueda::columnaDerecha() const
{
    const int c = smDBGridUI->rightClickedColumn();
    // With no right-clicked column, the toggle applies to column 0.
    return c < 0 ? 0 : c;
}

void TFBusqueda::actualizaMenuPie()
{
    const int c = smDBGridUI->rightClickedColumn();
    // A column bound to no field leaves the entries as they were.
    if (c < 0 || modelo()->fieldIndexOf(c) < 0) return;
    const bool decimal = modelo()->isDecimal(c);
    // Sum, average, maximum and minimum make sense only for decimal columns. Count stays enabled
    // for any bound column.
    for (int i = 1; i < m_accionesPie.size(); ++i)
        m_accionesPie[i]->setEnabled(decimal);
    m_accionesPie[0]->setEnabled(true);
}

// ---------------------------------------------------------------- reports and templates

void TFBusqueda::abreInformes()
{
    Dataset *inf = Datos()->ZInf;
    try {
        inf->close();
        // Reads the reports of the list's group plus the report with ID 1. A non-numeric group
        // gives parameter 0.
        inf->setSql(
            QStringLiteral("SELECT * FROM INFORMES\nWHERE GRUPO = :GRUPO\nOR ID = 1\nORDER BY ORDEN"));
        inf->setParam(QStringLiteral("GRUPO"), m_grupoInformes.toInt());
        inf->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
        // On failure the tree is emptied so no stale report can be chosen.
        ArbolInf->clear();
        return;
    }
    llenaArbol(ArbolInf, *inf, 0, QStringLiteral("NOMBRE"), true, QStringLiteral("ICONO"));
    arbolInfCambia();
}

void TFBusqueda::abrePlantillas()
{
    Dataset *pl = Datos()->ZPlantillas;
    try {
        // Reopening picks up templates added since the last visit.
        if (pl->isOpen()) pl->close();
        pl->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
        ArbolPlan->clear();
        return;
    }
    llenaArbol(ArbolPlan, *pl, 1, QStringLiteral("DESCRIPCION"), false, QStringLiteral("TIPO"));
    arbolPlanCambia();
}

void TFBusqueda::arbolInfCambia()
{
    QTreeWidgetItem *it = ArbolInf->currentItem();
    // Only a child item is a report, so group items leave the buttons and context actions
    // disabled.
    const bool hoja = it && it->parent();
    for (QWidget *b :
         {static_cast<QWidget *>(btPreview), static_cast<QWidget *>(btDesign), static_cast<QWidget *>(btPdf)})
        b->setEnabled(hoja && !m_noDisponibles.contains(b));
    for (QAction *a : ArbolInf->actions())
        a->setEnabled(hoja && (a->objectName() == QLatin1String("aInfDisenar") ? bool(disenaInformeLista)
                                                                               : bool(imprimeInformeLista)));
}

// These hooks stay empty until other code assigns them. creaIzquierda checks them once to disable
// preview and design.
std::function<void(const InformeDeLista &, bool)> TFBusqueda::imprimeInformeLista;
std::function<void(const InformeDeLista &)> TFBusqueda::disenaInformeLista;

bool TFBusqueda::informeActual(InformeDeLista &out) const
{
    QTreeWidgetItem *it = ArbolInf->currentItem();
    // A missing item or a group item gives no report.
    if (!it || !it->parent()) return false;
    Dataset *inf = Datos()->ZInf;
    // The item's UserRole + 2 value is taken as its row in ZInf, and it is checked against the
    // current record count.
    const int fila = it->data(0, Qt::UserRole + 2).toInt();
    if (!inf->isOpen() || fila < 0 || fila >= inf->recordCount()) return false;
    const auto col = [inf, fila](const char *c) {
        const int i = inf->fieldIndex(QString::fromLatin1(c));
        return i >= 0 ? inf->valueAt(fila, i) : QVariant();
    };
    // Clearing out first keeps no field from a previous call.
    out = InformeDeLista{};
    out.plantilla = col("INFORME").toString().trimmed();
    out.grupo = col("GRUPO").toInt();
    out.vista = col("TABLA").toString().trimmed();
    out.orderBy = col("ORDER_BY").toString().trimmed();
    // Without an order of its own the report follows the list's sort.
    if (out.orderBy.isEmpty()) out.orderBy = m_lista->orderBy();
    // The report receives the selected keys and the list's current condition along with its
    // template.
    out.claves = listaSeleccion();
    out.where = condicion();
    // A row without an INFORME template is not a usable report.
    return !out.plantilla.isEmpty();
}

void TFBusqueda::previewInforme(bool imprimir)
{
    InformeDeLista i;
    if (!imprimeInformeLista || !informeActual(i)) return;
    // Capturing by reference is fine because protegido runs the call before i goes out of scope.
    protegido([&] { imprimeInformeLista(i, imprimir); });
}

void TFBusqueda::disenaInforme()
{
    InformeDeLista i;
    if (!disenaInformeLista || !informeActual(i)) return;
    protegido([&] { disenaInformeLista(i); });
}

void TFBusqueda::arbolPlanCambia()
{
    QTreeWidgetItem *it = ArbolPlan->currentItem();
    // Only items whose UserRole + 1 value is above 2 enable the document button, and only when it
    // is not marked unavailable.
    const bool doc = it && it->data(0, Qt::UserRole + 1).toInt() > 2;
    btDocPlan->setEnabled(doc && !m_noDisponibles.contains(btDocPlan));
}

// ---------------------------------------------------------------- actions

bool TFBusqueda::muestraFicha()
{
    // Returns false when no record window is registered, so alEditExecute skips the re-read.
    const FabricaVentana fab = fabricaVentana(m_def.claseFicha);
    if (!fab) return false;
    Dataset *c = m_def.cursor ? m_def.cursor() : nullptr;
    // When the definition asks for it, the cursor's current record is put into edit before the
    // window opens. An empty cursor, or one already editing, is left alone.
    if (m_def.fichaEnEdicion && c && c->isOpen() && !c->isEmpty() && !c->isEditing()) c->edit();
    muestraModal(fab(this));
    return true;
}

void TFBusqueda::alNewExecute()
{
    const FabricaVentana fab = fabricaVentana(m_def.claseFicha);
    // New needs both a record window and the definition's nuevo callback.
    if (!fab || !m_def.nuevo) return;
    m_def.nuevo();
    // The new record's key exists only once it is stored: the cursor tells it.
    ClavesGrabadas grabadas(m_def.cursor ? m_def.cursor() : nullptr, m_def.clave);
    muestraModal(fab(this));
    // Only the keys stored while the window was open are read again, and the list moves to the
    // current one. Storing nothing means no re-read.
    refrescaFilas(grabadas.claves(), grabadas.claveActual());
}

void TFBusqueda::alEditExecute()
{
    if (!m_lista->isOpen() || m_lista->isEmpty() || !m_def.busca) return;
    // A record removed meanwhile: nothing happens.
    const QVariant clave = claveFila(m_lista->recNo());
    if (!m_def.busca(clave)) return;
    ClavesGrabadas grabadas(m_def.cursor ? m_def.cursor() : nullptr, m_def.clave);
    // The edited key is added so its row is re-read even if nothing else is reported as stored.
    grabadas.agrega(clave);
    if (!muestraFicha()) return;
    refrescaFilas(grabadas.claves(), grabadas.claveActual());
}

void TFBusqueda::alDelExecute()
{
    if (!m_lista->isOpen() || m_lista->isEmpty() || !m_def.busca) return;
    DatasetModel *m = modelo();
    // The selection counts from two rows: with one ticked row the current row is the one meant.
    const bool varios = m->selectedCount() >= 2;
    const QString pregunta = buscaTraduccion(30) + QLatin1Char(' ') +
                             buscaTraduccion(varios ? m_def.textoBorraVarios : m_def.textoBorraUno) +
                             QLatin1Char('?');
    if (!Confirm(pregunta)) return;
    QVariantList claves;
    if (varios) {
        // At most kMaxClaves selected rows are collected.
        for (int fila : m->selectedRows(kMaxClaves))
            claves << claveFila(fila);
    } else {
        claves << claveFila(m_lista->recNo());
    }
    for (const QVariant &k : claves) {
        if (k.isNull() || !m_def.busca(k)) continue; // gone meanwhile: skipped
        // The first refused deletion stops the loop, and the remaining keys are not tried.
        if (!borraRegistro()) break;
    }
    m->clearSelection();
    // The rows asked about are read again: the deleted ones go, a refused one stays.
    refrescaFilas(claves);
}

bool TFBusqueda::borraRegistro()
{
    Dataset *c = m_def.cursor ? m_def.cursor() : nullptr;
    if (!c || !c->isOpen() || c->isEmpty()) return false;
    // Stops when the cursor is missing, closed or empty, or when remove reports failure.
    if (!c->remove()) return false;
    // A cursor with cached updates writes the deletion at once through grabaDatosCache.
    if (c->cachedUpdates()) return grabaDatosCache({c});
    return true;
}

void TFBusqueda::btDupClick()
{
    if (!Confirm(buscaTraduccion(549))) return;
    const QVariant nueva = duplica();
    // A null key or an empty string key means no copy was made, so nothing is re-read.
    if (nueva.isNull() || (nueva.typeId() == QMetaType::QString && nueva.toString().isEmpty())) return;
    // The new row is read in and becomes current.
    refrescaFilas({nueva}, nueva);
}

void TFBusqueda::btToPdfClick()
{
    // Document generation belongs to the document store; until then the button stays disabled.
}

// ---------------------------------------------------------------- placement and lifetime

void TFBusqueda::guardaEstado()
{
    QHash<QString, QString> v;
    // Values are stored as text, and restauraEstado parses them back with toInt.
    v.insert(QLatin1String(kClaveFiltroTop), QString::number(jvFiltro->y()));
    v.insert(QLatin1String(kClaveFiltroAncho), QString::number(jvFiltro->width()));
    v.insert(QLatin1String(kClavePanelAncho), QString::number(Panel14->width()));
    try {
        Datos()->grabaSeccion(objectName(), v);
    } catch (const DbError &) {
        // Placement is a convenience: a failed store keeps the previous one.
    }
}

void TFBusqueda::restauraEstado()
{
    QHash<QString, QString> v;
    try {
        v = Datos()->leeSeccion(objectName());
    } catch (const DbError &) {
        return;
    }
    bool ok = false;
    const int top = v.value(QLatin1String(kClaveFiltroTop)).toInt(&ok);
    // A negative top is ignored, and a saved width of 100 or less is rejected so the filter panel
    // cannot shrink to nothing.
    if (ok && top >= 0) jvFiltro->move(jvFiltro->x(), top);
    const int ancho = v.value(QLatin1String(kClaveFiltroAncho)).toInt(&ok);
    if (ok && ancho > 100) jvFiltro->resize(ancho, jvFiltro->height());
    const int panel = v.value(QLatin1String(kClavePanelAncho)).toInt(&ok);
    // The saved panel width must reach Panel14's minimum width of 170.
    if (ok && panel >= Panel14->minimumWidth()) {
        auto *split = findChild<QSplitter *>(QStringLiteral("Splitter1"));
        // Before layout the splitter may be narrow, so the total is at least panel + 200. For
        // example, panel 260 in a 1000-wide splitter gives 260/740, and in a 0-wide one gives
        // 260/200.
        const int total = qMax(split->width(), panel + 200);
        split->setSizes({panel, total - panel});
        Panel14->resize(panel, Panel14->height());
    }
}

void TFBusqueda::closeEvent(QCloseEvent *e)
{
    // A window that was never shown does not overwrite the saved placement with its defaults.
    if (m_mostrado) guardaEstado();
    QWidget::closeEvent(e);
}

void TFBusqueda::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // A top-level list, not inside a sub-window, drops its filter-bar values when it loses
    // activation, just as the sub-window handler does.
    if (e->type() == QEvent::ActivationChange && !m_subventana && !isActiveWindow() && m_mostrado)
        quitaFiltro(*modelo());
}

// Builds a definition for lists keyed by an integer. The cursor member is read from Datos() on
// every call, not captured once. busca rejects a key that does not convert to int before calling
// the record lookup.
DefBusqueda defPorId(const char *ventana, Dataset *TDatos::*cursor, const char *claseFicha,
                     bool (*busca)(int), void (*nuevo)(), const char *uno, const char *varios)
{
    DefBusqueda d;
    d.ventana = QLatin1String(ventana);
    d.cursor = [cursor] { return Datos()->*cursor; };
    d.claseFicha = QLatin1String(claseFicha);
    d.busca = [busca](const QVariant &k) {
        bool ok = false;
        const int id = k.toInt(&ok);
        return ok && busca(id);
    };
    d.nuevo = nuevo;
    d.textoBorraUno = QLatin1String(uno);
    d.textoBorraVarios = QLatin1String(varios);
    return d;
}

void TFBusqueda::btEnvEmailClick()
{
    if (!m_lista->isOpen() || m_lista->isEmpty()) return;
    const int elegidas = modelo()->selectedCount();
    // Nothing selected gives a message instead of a send, and so does a selection of kMaxClaves
    // rows or more.
    if (elegidas == 0) {
        mensaje(buscaTraduccion(545));
        return;
    }
    if (elegidas >= kMaxClaves) {
        mensaje(buscaTraduccion(619));
        return;
    }
    // The address, name and PDF flag come from the current record of m_lista. A missing field
    // gives empty text or 0.
    auto texto = [this](const char *c) {
        const QString n = QString::fromLatin1(c);
        return m_lista->hasField(n) ? m_lista->field(n).asString().trimmed() : QString();
    };
    const int pdf =
        m_lista->hasField(QStringLiteral("PDF")) ? m_lista->field(QStringLiteral("PDF")).asInteger() : 0;
    // Without the send hook nothing happens.
    if (enviaCorreoFila) enviaCorreoFila(texto("EMAIL"), texto("NOMBRE"), pdf);
}

// These hooks start empty. Other code assigns them to enable mail sending, the templates window
// and mail merge.
std::function<void(const QString &, const QString &, int)> TFBusqueda::enviaCorreoFila;
std::function<void()> TFBusqueda::abreVentanaPlantillas;
std::function<void(TFBusqueda *)> TFBusqueda::combinaCorreoLista;
