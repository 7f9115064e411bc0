/*
 * Edit window for one sales document: an invoice or a quote, as the constructor's flag chooses,
 * with the header dataset (ZCab or ZPres) and the lines dataset (ZLin or ZLinPres) taken from the
 * data module. The header widgets are bound to the header fields. Lines are edited cell by cell in
 * a MetaGrid through EdicionCeldas, whose escribe hook checks each value with compruebaValor
 * before writing it. formShow installs a callback in refrescoFactura or refrescoPresupuesto and
 * the destructor clears it. Through that callback the engine runs refresca after each
 * recalculation, which re-reads totals, group visibility and button states. Storing goes through
 * grabaDocumento, and print, mail, PDF and documents first store any pending change. Every button
 * handler runs inside protegido.
 */
#include "sales/tfdocumentoventa.h"

#include "agenda/lib01_agenda.h"
#include "agenda/ui/tdlgeventedit.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/tfbuscar.h"
#include "grids/ui/edicionceldas.h"
#include "grids/ui/metagrid.h"
#include "mail/lib01_docs.h"
#include "mail/lib01_mail.h"
#include "mail/tfbuscar_docs.h"
#include "mail/tfeditmail.h"
#include "patients/lib01_clientes.h"
#include "patients/ui/controlesficha.h"
#include "purchasing/tfdirfac.h"
#include "reports/informes.h"
#include "sales/calculo.h"
#include "sales/documento_venta.h"
#include "sales/lib01_ventas.h"
#include "shell/cinta.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblink.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"
#include "shell/frontera.h"
#include "shell/tfdlg.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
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
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Ficha;

namespace {

// One line column: parte is the column's share of the free width in ajustaColumnas. TOTAL's share
// is not used, because the last column takes whatever is left.
struct ColumnaLinea
{
    const char *campo;
    const char *titulo;
    int parte; ///< width share in percent
    int tipo;
};
constexpr ColumnaLinea kColumnas[] = {{"ARTICULO", "101", 12, 9}, {"DESCRIPCION", "288", 46, 9},
                                      {"UNIDADES", "374", 8, 8},  {"PVP", "375", 14, 8},
                                      {"DTO", "373", 7, 8},       {"TOTAL", "298", 14, 8}};

// These two columns get an ellipsis action in their cell editor: an article picker for ARTICULO
// and a rich-text editor for DESCRIPCION.
bool conElipsis(const QString &campo)
{
    return campo == QLatin1String("ARTICULO") || campo == QLatin1String("DESCRIPCION");
}

} // namespace

// True when any visible top-level widget has the given object name; hidden windows do not count.
bool ventanaAbierta(const char *nombre)
{
    const auto ws = QApplication::topLevelWidgets();
    for (QWidget *w : ws)
        if (w->isVisible() && w->objectName() == QLatin1String(nombre)) return true;
    return false;
}

// ---------------------------------------------------------------- construction

TFDocumentoVenta::TFDocumentoVenta(bool factura, QWidget *parent)
    : TMyForm(parent), m_factura(factura), m_cab(factura ? Datos()->ZCab : Datos()->ZPres),
      m_lin(factura ? Datos()->ZLin : Datos()->ZLinPres)
{
    resize(980, 680);
    // The order matters: creaLineas adds its tabs to PageControl1 and creates pTotales, which
    // creaTotales then fills.
    creaCabecera();
    creaLineas();
    creaTotales();

    connect(m_cab, &Dataset::stateChanged, this, &TFDocumentoVenta::actualizaEstado);
    connect(m_lin, &Dataset::stateChanged, this, &TFDocumentoVenta::actualizaEstado);
    connect(m_lin, &Dataset::layoutChanged, this, &TFDocumentoVenta::actualizaEstado);
    connect(m_lin, &Dataset::scrolled, this, &TFDocumentoVenta::actualizaEstado);
    // Only a change to OBSERVACIONES reloads the text browser; negative field indexes are ignored.
    connect(m_cab, &Dataset::recordChanged, this, [this](int f) {
        if (f >= 0 && m_cab->isOpen() && m_cab->fieldDef(f).name == QLatin1String("OBSERVACIONES"))
            DBObservaciones->setHtml(m_cab->field(f).asString());
    });
}

TFDocumentoVenta::~TFDocumentoVenta()
{
    // The engine calls back after each recalculation only while the window is there.
    if (m_factura)
        refrescoFactura = nullptr;
    else
        refrescoPresupuesto = nullptr;
}

void TFDocumentoVenta::creaCabecera()
{
    auto *arriba = new QWidget(this);
    // The top bar built here is put above the form's content at the end of creaCabecera.
    m_barraSuperior = new QVBoxLayout;
    auto *h = new QHBoxLayout(arriba);
    h->setContentsMargins(0, 0, 0, 0);

    gbCabecera = new QGroupBox(QStringLiteral("163"), arriba);
    gbCabecera->setObjectName(QStringLiteral("gbCabecera"));
    m_rejilla = new QGridLayout(gbCabecera);

    DBCliente = new DBLookupCombo(gbCabecera);
    DBCliente->setObjectName(QStringLiteral("DBCliente"));
    DBCliente->setDataSource(m_cab, QStringLiteral("ORIGEN"));
    DBCliente->setEmptyText(QStringLiteral("76"));
    DBCliente->setMinimumWidth(260);
    btCli = boton(gbCabecera, "btCli", QStringLiteral("5116"), QIcon::fromTheme(QStringLiteral("edit-find")),
                  QStringLiteral("..."));
    btDir = boton(gbCabecera, "btDir", QStringLiteral("164"), QIcon::fromTheme(QStringLiteral("go-home")),
                  QStringLiteral("..."));
    // The address is read-only here; it changes only through btDir's dialog followed by
    // ponDireccion.
    DBMemo1 = new DBMemo(m_cab, QStringLiteral("DIRECCION"), gbCabecera);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFixedHeight(62);
    // Both number fields sit in one row; actualizaEstado shows NUMERO only for a record being
    // inserted and NUMDOCU otherwise.
    DBNumero = campo(m_cab, gbCabecera, "DBNumero", "NUMERO");
    DBNumDocu = campo(m_cab, gbCabecera, "DBNumDocu", "NUMDOCU");
    DBNumDocu->setReadOnly(true);
    DBFecha = new DBDateEdit(m_cab, QStringLiteral("FECHA"), gbCabecera);
    DBFecha->setObjectName(QStringLiteral("DBFecha"));

    m_rejilla->addWidget(etiqueta(QStringLiteral("5116"), gbCabecera), 0, 0);
    m_rejilla->addWidget(fila(gbCabecera, {DBCliente, btCli, btDir}), 0, 1, 1, 3);
    m_rejilla->addWidget(DBMemo1, 1, 1, 1, 3);
    m_rejilla->addWidget(etiqueta(QStringLiteral("5004"), gbCabecera), 2, 0);
    m_rejilla->addWidget(fila(gbCabecera, {DBNumero, DBNumDocu}, -1), 2, 1);
    m_rejilla->addWidget(etiqueta(QStringLiteral("108"), gbCabecera), 2, 2);
    m_rejilla->addWidget(DBFecha, 2, 3);
    m_rejilla->setColumnStretch(1, 1);

    gbPago = new QGroupBox(QStringLiteral("46"), arriba);
    gbPago->setObjectName(QStringLiteral("gbPago"));
    DBLFPago = new DBLookupCombo(gbPago);
    DBLFPago->setObjectName(QStringLiteral("DBLFPago"));
    DBLFPago->setDataSource(m_cab, QStringLiteral("FORMAPAGO"));
    DBLFPago->setListSource(Datos()->ZFPago, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    DBLFPago->setEmptyText(QStringLiteral("76"));
    btFPago = boton(gbPago, "btFPago", QStringLiteral("65"), QIcon::fromTheme(QStringLiteral("edit-find")),
                    QStringLiteral("..."));
    m_panelDerecho = new QVBoxLayout(gbPago);
    m_panelDerecho->addWidget(etiqueta(QStringLiteral("65"), gbPago));
    m_panelDerecho->addWidget(fila(gbPago, {DBLFPago, btFPago}));

    h->addWidget(gbCabecera, 3);
    h->addWidget(gbPago, 2);

    // The top bar: document actions.
    auto *barra = new QHBoxLayout;
    // The program's own pictures where the desktop's theme has none (a PDF file, a letter).
    preparaTemaIconos();
    // Icon order: the program's own picture, then the theme's, then a generic file icon. Every
    // button starts disabled.
    auto mk = [this](const char *name, const char *hint, const char *icono) {
        QIcon i = iconoQuelmar(QLatin1String(icono));
        if (i.isNull())
            i = QIcon::fromTheme(QLatin1String(icono), style()->standardIcon(QStyle::SP_FileIcon));
        auto *b = new QPushButton(i, QString(), this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        b->setAutoDefault(false);
        b->setEnabled(false);
        return b;
    };
    btPdf = mk("btPdf", "360", "imgPdf");
    btDoc = mk("btDoc", "544", "folder-documents");
    btEnvEMail = mk("btEnvEMail", "110", "imgMail");
    btPrint = mk("btPrint", "109", "document-print");
    for (QPushButton *b : {btPdf, btDoc, btEnvEMail, btPrint})
        barra->addWidget(b);
    // Printing, the PDF, the documents and mail go through the report, document and mail modules.
    btPrint->setEnabled(true);
    // btPdf and btEnvEMail stay disabled here; actualizaEstado and refresca enable them once there
    // is a stored document (and, for mail, an address).
    btDoc->setEnabled(true);
    connect(btPrint, &QPushButton::clicked, this, [this] { protegido([this] { btPrintClick(); }); });
    connect(btPdf, &QPushButton::clicked, this, [this] { protegido([this] { btPdfClick(); }); });
    connect(btDoc, &QPushButton::clicked, this, [this] { protegido([this] { btDocClick(); }); });
    connect(btEnvEMail, &QPushButton::clicked, this, [this] { protegido([this] { btEnvEMailClick(); }); });
    barra->addStretch();
    m_barraSuperior->addLayout(barra);
    m_barraSuperior->addWidget(arriba);
    // The bar is inserted at the top only when the form's layout is a QVBoxLayout; with any other
    // layout it is not added.
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout())) lay->insertLayout(0, m_barraSuperior);

    connect(btCli, &QToolButton::clicked, this, [this] { protegido([this] { btCliClick(); }); });
    connect(btDir, &QToolButton::clicked, this, [this] { protegido([this] { btDirClick(); }); });
    connect(btFPago, &QToolButton::clicked, this, [this] { protegido([this] { btFPagoClick(); }); });
    // The patient list is reloaded each time the drop-down opens, so patients added elsewhere
    // appear.
    connect(DBCliente, &DBLookupCombo::aboutToShowPopup, this, [this] { abreListaClientes(); });
    connect(DBCliente, QOverload<int>::of(&QComboBox::activated), this,
            [this] { protegido([this] { DBClienteChange(); }); });
    connect(DBLFPago, QOverload<int>::of(&QComboBox::activated), this, [this] { refresca(); });
}

void TFDocumentoVenta::creaLineas()
{
    pgLineas = new QWidget;
    pgLineas->setObjectName(QStringLiteral("pgLineas"));
    // The lines tab gets one text id for invoices and another for quotes.
    PageControl1->addTab(pgLineas, m_factura ? QStringLiteral("44") : QStringLiteral("78"));

    SMDBGridUI = new MetaGrid(pgLineas);
    SMDBGridUI->setObjectName(QStringLiteral("SMDBGridUI"));
    SMDBGridUI->setDataset(m_lin);
    SMDBGridUI->setFilterBarVisible(false);
    SMDBGridUI->setFooterVisible(false);
    SMDBGridUI->setCheckBoxes(false);
    QVector<GridColumn> cols;
    // Invoices get an extra first column with no field, read-only and 45 pixels wide. editaCelda
    // answers it with warning 621, and ajustaColumnas gives it anchoPrimera's width.
    if (m_factura) {
        GridColumn c;
        c.titulo = buscaTraduccion(QStringLiteral("2031"));
        c.ancho = 45;
        c.soloLectura = true;
        cols << c;
    }
    for (const ColumnaLinea &d : kColumnas) {
        GridColumn c;
        c.campo = QLatin1String(d.campo);
        c.titulo = buscaTraduccion(QLatin1String(d.titulo));
        c.tipo = d.tipo;
        // TOTAL is read-only in the grid; escribeCelda and editaCelda both refuse read-only
        // columns.
        c.soloLectura = c.campo == QLatin1String("TOTAL");
        cols << c;
    }
    SMDBGridUI->setColumns(cols);
    SMDBGridUI->applyLayout();
    QTableView *v = SMDBGridUI->view();
    // A line cell's text goes through the column's checks when its editor closes; the code and
    // the description carry an ellipsis button.
    EdicionCeldas::Ganchos g;
    g.dataset = [this] { return m_lin; };
    g.escribe = [this](int fila, int col, const QString &t) { return escribeCelda(fila, col, t); };
    g.prepara = [this](QLineEdit *e, const QModelIndex &idx) {
        if (conElipsis(SMDBGridUI->model()->column(idx.column()).campo)) {
            QAction *a = e->addAction(QIcon::fromTheme(QStringLiteral("document-properties")),
                                      QLineEdit::TrailingPosition);
            a->setObjectName(QStringLiteral("elipsis"));
            a->setText(QStringLiteral("..."));
            const int col = idx.column();
            connect(a, &QAction::triggered, this, [this, col] { editButtonClick(col); });
        } else {
            // Columns without the ellipsis hold numbers, so their editor is right-aligned.
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    };
    m_celdas = new EdicionCeldas(v, std::move(g), this);
    v->setItemDelegate(m_celdas);
    // The view never starts editing by itself. Editing begins only through editaCelda (double
    // click, F2 or the buttons), which checks bloqueado and the read-only flag.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's filter catches F2, and the viewport's filter catches resizes and double clicks
    // (eventFilter).
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);

    auto barraBoton = [this](const char *name, const char *hint, const char *icono, const char *otro = "") {
        auto *b = boton(pgLineas, name, QLatin1String(hint),
                        QIcon::fromTheme(QLatin1String(icono), QIcon::fromTheme(QLatin1String(otro))),
                        QLatin1String(hint));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    btInsLin = barraBoton("btInsLin", "5808", "list-add");
    btAddLin = barraBoton("btAddLin", "5802", "list-add");
    btEdit = barraBoton("btEdit", "171", "document-edit", "document-properties");
    btDel = barraBoton("btDel", "172", "list-remove");
    btRefresh = barraBoton("btRefresh", "433", "view-refresh");
    // btRefresh is hidden, though actualizaEstado still sets its enabled state.
    btRefresh->setVisible(false);
    btOkLin = barraBoton("btOkLin", "5806", "dialog-ok-apply", "emblem-default");
    btNoLin = barraBoton("btNoLin", "5807", "dialog-cancel", "process-stop");
    btOpen = barraBoton("btOpen", "5803", "appointment-new", "x-office-calendar");
    // The appointment button exists only for invoices; actualizaEstado enables it for a line with
    // an appointment.
    btOpen->setVisible(m_factura);
    btOpen->setEnabled(false);
    connect(btOpen, &QToolButton::clicked, this, [this] { protegido([this] { btOpenClick(); }); });
    connect(btInsLin, &QToolButton::clicked, this, [this] { protegido([this] { btInsLinClick(); }); });
    connect(btAddLin, &QToolButton::clicked, this, [this] { protegido([this] { btAddLinClick(); }); });
    connect(btEdit, &QToolButton::clicked, this, [this] { protegido([this] { btEditClick(); }); });
    connect(btDel, &QToolButton::clicked, this, [this] { protegido([this] { btDelClick(); }); });
    connect(btOkLin, &QToolButton::clicked, this, [this] { protegido([this] { btOkLinClick(); }); });
    connect(btNoLin, &QToolButton::clicked, this, [this] { protegido([this] { btNoLinClick(); }); });

    auto *barra = new QHBoxLayout;
    for (QToolButton *b : {btInsLin, btAddLin, btEdit, btDel, btOkLin, btNoLin, btOpen})
        barra->addWidget(b);
    barra->addStretch();
    barra->addWidget(btRefresh);

    pTotales = new QWidget(pgLineas);
    pTotales->setObjectName(QStringLiteral("pTotales"));
    auto *v2 = new QVBoxLayout(pgLineas);
    v2->addLayout(barra);
    v2->addWidget(SMDBGridUI, 1);
    v2->addWidget(pTotales);

    pgObservaciones = new QWidget;
    pgObservaciones->setObjectName(QStringLiteral("pgObservaciones"));
    PageControl1->addTab(pgObservaciones, QStringLiteral("69"));
    DBObservaciones = new QTextBrowser(pgObservaciones);
    DBObservaciones->setObjectName(QStringLiteral("DBObservaciones"));
    btTexto = boton(pgObservaciones, "btTexto", QStringLiteral("69"),
                    QIcon::fromTheme(QStringLiteral("document-edit")), QStringLiteral("69"));
    btTexto->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btTexto, &QToolButton::clicked, this, [this] { protegido([this] { btTextoClick(); }); });
    auto *v3 = new QVBoxLayout(pgObservaciones);
    v3->addWidget(btTexto, 0, Qt::AlignLeft);
    v3->addWidget(DBObservaciones, 1);
}

void TFDocumentoVenta::creaTotales()
{
    auto *h = new QHBoxLayout(pTotales);
    h->setContentsMargins(0, 0, 0, 0);
    // The groups are added to the row in creation order: base, VAT, surcharge, IRPF, discount,
    // total.
    auto grupo = [this, h](const char *name, const char *titulo) {
        auto *g = new QGroupBox(QLatin1String(titulo), pTotales);
        g->setObjectName(QLatin1String(name));
        h->addWidget(g);
        return g;
    };
    // Amounts are read-only unless editable is passed; in this window only the IRPF and discount
    // percentages are editable.
    auto importe = [this](QWidget *p, const char *name, const char *columna, bool editable = false) {
        DBEdit *e = campo(m_cab, p, name, columna);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setReadOnly(!editable);
        e->setMinimumWidth(70);
        return e;
    };
    gbBase = grupo("gbBase", "45");
    eBase = importe(gbBase, "BASE", "BASE");
    (new QVBoxLayout(gbBase))->addWidget(eBase);

    gbIva = grupo("gbIva", "116");
    auto *gi = new QGridLayout(gbIva);
    gbRe = grupo("gbRe", "122");
    auto *gr = new QGridLayout(gbRe);
    // Four rates, each with an amount below it; k = 0 binds IVA1 and IMPIVA1 in column 0, and RE1
    // and IMPRE1 likewise in the surcharge group.
    for (int k = 0; k < 4; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        DBEdit *iva = importe(gbIva, "IVA" + n, "IVA" + n);
        iva->setMinimumWidth(40);
        gi->addWidget(iva, 0, k);
        gi->addWidget(importe(gbIva, "IMPIVA" + n, "IMPIVA" + n), 1, k);
        DBEdit *re = importe(gbRe, "RE" + n, "RE" + n);
        re->setMinimumWidth(40);
        gr->addWidget(re, 0, k);
        gr->addWidget(importe(gbRe, "IMPRE" + n, "IMPRE" + n), 1, k);
    }
    gbIrpf = grupo("gbIrpf", "117");
    auto *gw = new QHBoxLayout(gbIrpf);
    eIrpf = importe(gbIrpf, "IRPF", "IRPF", true);
    eIrpf->setMinimumWidth(40);
    eImpIrpf = importe(gbIrpf, "IMPIRPF", "IMPIRPF");
    gw->addWidget(eIrpf);
    gw->addWidget(eImpIrpf);
    gbDto = grupo("gbDto", "167");
    auto *gd = new QHBoxLayout(gbDto);
    eDto = importe(gbDto, "DTO", "DTO", true);
    // The discount percentage takes at most two characters.
    eDto->setMaxLength(2);
    eDto->setMinimumWidth(40);
    eImpDto = importe(gbDto, "IMPDTO", "IMPDTO");
    gd->addWidget(eDto);
    gd->addWidget(eImpDto);
    gbTotal = grupo("gbTotal", "298");
    eTotal = importe(gbTotal, "TOTAL", "TOTAL");
    QFont f = eTotal->font();
    f.setBold(true);
    eTotal->setFont(f);
    (new QVBoxLayout(gbTotal))->addWidget(eTotal);
    h->addStretch();
}

// ---------------------------------------------------------------- show and refresh

void TFDocumentoVenta::formShow()
{
    TMyForm::formShow();
    // Each showing opens on the lines tab.
    PageControl1->setCurrentWidget(pgLineas);
    abreListaClientes();
    DBLFPago->reloadList();
    // The engine calls this after a recalculation until the destructor clears it again.
    std::function<void()> alCalcular = [this] { refresca(); };
    if (m_factura)
        refrescoFactura = alCalcular;
    else
        refrescoPresupuesto = alCalcular;
    setActiveSource(m_cab);
    refresca();
    actualizaEstado();
    // An initial layout of the columns; later ones follow the viewport's resizes through
    // eventFilter.
    ajustaColumnas();
}

void TFDocumentoVenta::abreListaClientes()
{
    Dataset *cli = listaClientes();
    try {
        if (cli->isOpen())
            cli->refresh();
        else
            cli->open();
    } catch (const DbError &e) {
        // A database error is shown, and the look-up still gets attached to the list as it stands.
        muestraErrorDb(e);
    }
    if (DBCliente->listSource() != cli)
        DBCliente->setListSource(cli, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    else
        DBCliente->reloadList();
}

void TFDocumentoVenta::refresca()
{
    if (!m_cab->isOpen()) return;
    const bool hay = !m_cab->isEmpty();
    // bloqueado is asked only when there is a record; a locked document disables the patient,
    // payment and totals controls.
    const bool bloq = hay && bloqueado();
    DBCliente->setEnabled(!bloq);
    btCli->setEnabled(!bloq);
    DBLFPago->setEnabled(!bloq);
    btFPago->setEnabled(!bloq);
    pTotales->setEnabled(!bloq);
    // The VAT and surcharge groups appear when the engine gave the document such amounts.
    auto num = [this, hay](const char *c) { return hay ? m_cab->field(QLatin1String(c)).asFloat() : 0.0; };
    const bool conIva =
        num("IMPIVA1") != 0 || num("IMPIVA2") != 0 || num("IMPIVA3") != 0 || num("IMPIVA4") != 0;
    // The surcharge group is shown when RECARGO is 1.
    const bool conRe = hay && m_cab->field(QStringLiteral("RECARGO")).asInteger() == 1;
    gbIva->setVisible(conIva);
    gbRe->setVisible(conRe);
    // IRPF is offered only on invoices, and only when the document has a non-zero rate.
    gbIrpf->setVisible(m_factura && num("IRPF") != 0);
    if (hay) DBObservaciones->setHtml(m_cab->field(QStringLiteral("OBSERVACIONES")).asString());
    // Mail goes to the customer's address; the button says where and is off without one.
    const QString para =
        hay ? buscaMailCli(m_cab->field(QStringLiteral("ORIGEN")).asInteger()).trimmed() : QString();
    // buscaMailCli is asked for the header's ORIGEN, and an empty or blank answer disables the
    // mail button.
    btEnvEMail->setEnabled(hay && !para.isEmpty());
    btEnvEMail->setToolTip(para.isEmpty() ? buscaTraduccion(110)
                                          : buscaTraduccion(110) + QStringLiteral(": ") + para);
    actualizaEstado();
}

void TFDocumentoVenta::actualizaEstado()
{
    // During a recalculation every line goes through edit and store; the window is refreshed
    // once the engine is done (refresca).
    if (!m_cab->isOpen() || m_cab->controlsDisabled() || m_lin->controlsDisabled()) return;
    // A record being inserted has no stored number or document yet, so the output buttons are
    // hidden.
    const bool nuevo = m_cab->state() == DsState::Insert;
    DBNumero->setVisible(nuevo);
    DBNumero->setEnabled(nuevo);
    DBNumDocu->setVisible(!nuevo);
    for (QPushButton *b : {btPdf, btDoc, btEnvEMail, btPrint})
        b->setVisible(!nuevo);
    // One PDF per document: once made, it is in the document list.
    btPdf->setEnabled(!nuevo && !m_cab->isEmpty() && m_cab->field(QStringLiteral("PDF")).asInteger() <= 0);
    const bool bloq = !m_cab->isEmpty() && bloqueado();
    // While a line is in edit, the insert, add, edit and delete buttons give way to store-line and
    // cancel-line.
    const bool editando = m_lin->isOpen() && m_lin->isEditing();
    const bool lineas = m_lin->isOpen() && !m_lin->isEmpty();
    for (QToolButton *b : {btInsLin, btAddLin, btEdit, btDel})
        b->setVisible(!editando);
    btOpen->setVisible(m_factura && !editando);
    btOkLin->setVisible(editando);
    btNoLin->setVisible(editando);
    btInsLin->setEnabled(!bloq);
    btAddLin->setEnabled(!bloq);
    btEdit->setEnabled(!bloq && lineas);
    btDel->setEnabled(!bloq && lineas);
    btRefresh->setEnabled(lineas);
    btOkLin->setEnabled(!bloq);
    btNoLin->setEnabled(!bloq);
    btTexto->setEnabled(!bloq);
    // The appointment a line invoices, with the date of the service in the hint.
    const bool cita = m_factura && lineas && m_lin->recNo() >= 0 &&
                      m_lin->hasField(QStringLiteral("AGENDA")) &&
                      m_lin->field(QStringLiteral("AGENDA")).asInteger() > 0;
    btOpen->setEnabled(cita);
    btOpen->setToolTip(
        cita && m_lin->hasField(QStringLiteral("FECHA_SERV"))
            ? buscaTraduccion(5803) + QStringLiteral(" ") +
                  m_lin->field(QStringLiteral("FECHA_SERV")).asDate().toString(QStringLiteral("dd/MM/yyyy"))
            : buscaTraduccion(5803));
}

void TFDocumentoVenta::btOpenClick()
{
    if (m_lin->isEmpty() || m_lin->recNo() < 0) return;
    // The appointment is read from the current line's AGENDA; 0 or below opens nothing.
    const int cita = m_lin->field(QStringLiteral("AGENDA")).asInteger();
    // An appointment deleted meanwhile is not found: nothing opens.
    if (cita > 0 && LoadEvent(cita)) TDlgEventEdit::Execute(VpDataStore(), cita, this);
}

void TFDocumentoVenta::ajustaColumnas()
{
    // Laying the columns out can resize the viewport (a scroll bar comes or goes).
    if (m_ajustando) return;
    m_ajustando = true;
    struct Fin
    {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_ajustando};
    DatasetModel *m = SMDBGridUI->model();
    const int w0 = anchoPrimera();
    // The grid's width less the row indicator and the scroll bar, measured rather than assumed:
    // the shares then fill the visible width without a horizontal scroll bar.
    const int libre = qMax(0, SMDBGridUI->view()->viewport()->width() - w0 - 2);
    int usado = 0;
    int c = 0;
    if (w0 > 0) m->setColumnLayout(c++, true, w0);
    for (const ColumnaLinea &d : kColumnas) {
        const bool ultima = QLatin1String(d.campo) == QLatin1String("TOTAL");
        const int ancho = ultima ? qMax(40, libre - usado) : libre * d.parte / 100;
        usado += ancho;
        m->setColumnLayout(c++, true, ancho);
    }
    SMDBGridUI->applyLayout();
    // A column is never narrower than its title; what the titles took beyond their shares
    // comes off the description, the widest.
    QHeaderView *h = SMDBGridUI->view()->horizontalHeader();
    int total = 0;
    for (int i = 0; i < h->count(); ++i)
        total += h->sectionSize(i);
    // Example: sections summing to 830 against 753 + 45 = 798 give exceso 32, which comes off
    // DESCRIPCION but never below 60 pixels.
    const int exceso = total - (libre + w0);
    const int desc = columnaDeCampo(*m, QStringLiteral("DESCRIPCION"));
    if (exceso > 0 && desc >= 0) {
        m->setColumnLayout(desc, true, qMax(60, h->sectionSize(desc) - exceso));
        SMDBGridUI->applyLayout();
    }
}

void TFDocumentoVenta::resizeEvent(QResizeEvent *e)
{
    // The columns are not laid out here; the viewport's own resize event schedules ajustaColumnas
    // in eventFilter.
    TMyForm::resizeEvent(e);
}

// ---------------------------------------------------------------- header

void TFDocumentoVenta::btCliClick()
{
    TFBuscar *p = picker(pickerClientes(), this);
    // Nothing happens without a picker or without a current document; the picker opens on the
    // current ORIGEN.
    if (!p || m_cab->isEmpty()) return;
    const int actual = m_cab->field(QStringLiteral("ORIGEN")).asInteger();
    p->setClaveInicial(actual);
    if (p->exec() != QDialog::Accepted || !p->lista() || p->lista()->recNo() < 0) return;
    const int id = p->lista()->field(QStringLiteral("ID")).asInteger();
    // Choosing the same patient again changes nothing and does not put the header in edit.
    if (id == actual) return;
    if (!m_cab->isEditing() && !m_cab->edit()) return;
    m_cab->field(QStringLiteral("ORIGEN")).setValue(id);
    // The list is reloaded before DBClienteChange, so a patient just created in the picker can be
    // located.
    abreListaClientes();
    DBClienteChange();
}

void TFDocumentoVenta::DBClienteChange()
{
    Dataset *cli = listaClientes();
    if (m_cab->isEmpty() || !cli->isOpen()) return;
    const QVariant id = m_cab->field(QStringLiteral("ORIGEN")).value();
    // A null ORIGEN, or one not in the list, leaves the header's customer data as it was.
    if (id.isNull() || !cli->locate(QStringLiteral("ID"), id)) return;
    copiaCliente(*m_cab, *cli, m_factura);
    refresca();
}

void TFDocumentoVenta::btDirClick()
{
    if (m_cab->isEmpty()) return;
    // The dialog writes the expense form of the address; a sales document's text also names
    // the country and breaks lines its own way.
    if (TFDirFac::editaDireccion(m_cab, DBCliente->isEnabled(), this)) ponDireccion(*m_cab);
}

void TFDocumentoVenta::btFPagoClick()
{
    // Reloads and refreshes only when eligeReferencia reports that a payment form was set.
    if (eligeReferencia(QStringLiteral("TFFormaPago"), m_cab, QStringLiteral("FORMAPAGO"), this)) {
        DBLFPago->reloadList();
        refresca();
    }
}

void TFDocumentoVenta::btTextoClick()
{
    if (m_cab->isEmpty()) return;
    bool ok = false;
    const QString html =
        textoLargo(buscaTraduccion(69), m_cab->field(QStringLiteral("OBSERVACIONES")).asString(), &ok);
    // Cancelling the editor leaves the field alone and does not put the header in edit.
    if (!ok) return;
    if (!m_cab->isEditing() && !m_cab->edit()) return;
    m_cab->field(QStringLiteral("OBSERVACIONES")).setValue(html);
    DBObservaciones->setHtml(html);
}

QString TFDocumentoVenta::textoLargo(const QString &titulo, const QString &html, bool *aceptado)
{
    const QString out = editaTextoRico(html, titulo, aceptado);
    // The plain text is kept only when accepted; editButtonClick builds the line's summary from
    // it.
    if (*aceptado) textoPlanoUltimo = QTextDocumentFragment::fromHtml(out).toPlainText();
    return out;
}

// ---------------------------------------------------------------- lines

void TFDocumentoVenta::editButtonClick(int columna)
{
    DatasetModel *m = SMDBGridUI->model();
    if (columna < 0 || columna >= m->columnCount()) return;
    const QString campo = m->column(columna).campo;
    // A column with no field (the invoice's first column) gives warning 621.
    if (campo.isEmpty()) {
        Aviso(buscaTraduccion(621));
        return;
    }
    if (!m_lin->isOpen() || bloqueado()) return;
    if (campo == QLatin1String("ARTICULO")) {
        // The open cell editor is closed with false before the modal picker runs, so no half-typed
        // cell is written under it.
        cierraEditor(false);
        TFBuscar *p = picker(QStringLiteral("TFBuscarArticulo"), this);
        if (!p) return;
        const QString actual =
            m_lin->isEmpty() ? QString() : m_lin->field(QStringLiteral("ARTICULO")).asString();
        p->setArticuloInicial(actual);
        if (p->exec() != QDialog::Accepted || !p->lista() || p->lista()->recNo() < 0) return;
        const QString codigo = p->lista()->field(QStringLiteral("ARTICULO")).asString();
        // With no lines, a new one is appended for the chosen article. The code is written only
        // when it differs from the line's current one.
        if (m_lin->isEmpty() && !m_lin->append()) return;
        if (!m_lin->isEditing() && !m_lin->edit()) return;
        if (codigo != actual) m_lin->field(QStringLiteral("ARTICULO")).setValue(codigo);
    } else if (campo == QLatin1String("DESCRIPCION")) {
        cierraEditor(false);
        if (m_lin->isEmpty()) return;
        bool ok = false;
        // Cleared first, so a summary left from an earlier editing cannot reach this line.
        textoPlanoUltimo.clear();
        const QString html = textoLargo(m_lin->field(QStringLiteral("DESCRIPCION")).asString(),
                                        m_lin->field(QStringLiteral("TEXTO")).asString(), &ok);
        if (!ok) return;
        if (!m_lin->isEditing() && !m_lin->edit()) return;
        m_lin->field(QStringLiteral("TEXTO")).setValue(html);
        const QString resumen = resumenTexto(textoPlanoUltimo);
        // An empty summary keeps the line's current description.
        if (!resumen.isEmpty()) m_lin->field(QStringLiteral("DESCRIPCION")).setValue(resumen);
    }
    actualizaEstado();
}

void TFDocumentoVenta::btInsLinClick()
{
    cierraEditor();
    // A line in edit is stored first; if the store is refused, nothing is inserted.
    if (m_lin->isEditing() && !m_lin->post()) return;
    // insert places the new line at the current row, and an empty list takes an append; editing
    // then starts on the article cell.
    if (!(m_lin->isEmpty() ? m_lin->append() : m_lin->insert())) return;
    editaCelda(m_lin->recNo(), columnaDeCampo(*SMDBGridUI->model(), QStringLiteral("ARTICULO")));
}

void TFDocumentoVenta::btAddLinClick()
{
    cierraEditor();
    if (m_lin->isEditing() && !m_lin->post()) return;
    // The new line lands right after the one that was current.
    bool ok;
    // Example: three lines with the current at row 0; next moves to row 1 and insert puts the new
    // line there, right after row 0. From the last row it appends.
    if (m_lin->isEmpty() || m_lin->recNo() >= m_lin->recordCount() - 1)
        ok = m_lin->append();
    else {
        m_lin->next();
        ok = m_lin->insert();
    }
    if (!ok) return;
    editaCelda(m_lin->recNo(), columnaDeCampo(*SMDBGridUI->model(), QStringLiteral("ARTICULO")));
}

void TFDocumentoVenta::btEditClick()
{
    if (m_lin->isEmpty()) return;
    if (!m_lin->isEditing() && !m_lin->edit()) return;
    const QModelIndex cur = SMDBGridUI->view()->currentIndex();
    // The current cell is edited when it is valid and writable; otherwise editing starts on the
    // article column.
    const int col = cur.isValid() && !SMDBGridUI->model()->column(cur.column()).soloLectura
                        ? cur.column()
                        : columnaDeCampo(*SMDBGridUI->model(), QStringLiteral("ARTICULO"));
    editaCelda(m_lin->recNo(), col);
}

void TFDocumentoVenta::btDelClick()
{
    cierraEditor(false);
    if (m_lin->isEmpty()) return;
    if (m_lin->isEditing()) m_lin->cancel();
    // Cancelling the edit can drop a line that was only appended, so emptiness is checked again
    // before removing.
    if (m_lin->isEmpty()) return;
    if (!m_lin->remove()) return;
    // After a removal the totals are recomputed by the invoice engine or the quote engine,
    // according to the document kind.
    if (m_factura)
        calculo();
    else
        calculoPresupuestos();
}

void TFDocumentoVenta::btOkLinClick()
{
    cierraEditor();
    // Stores the line if it is still in edit; buttons and totals follow through the dataset's
    // signals.
    if (m_lin->isEditing()) m_lin->post();
}

void TFDocumentoVenta::btNoLinClick()
{
    cierraEditor(false);
    if (m_lin->isEditing()) m_lin->cancel();
}

// Returns false for a locked document, a column with no field or a read-only column, or a value
// compruebaValor rejects (after showing its warning). Control characters are stripped and the text
// trimmed before both the check and the write.
bool TFDocumentoVenta::escribeCelda(int fila, int columna, const QString &texto)
{
    if (!m_lin->isOpen() || bloqueado()) return false;
    DatasetModel *m = SMDBGridUI->model();
    const int fi = m->fieldIndexOf(columna);
    if (fi < 0 || m->column(columna).soloLectura) return false;
    const QString campo = m->column(columna).campo;
    const QString t = sinControles(texto, false).trimmed();
    const QString aviso = compruebaValor(*m_lin, campo, t);
    if (!aviso.isEmpty()) {
        Aviso(aviso);
        return false;
    }
    return EdicionCeldas::escribeEnDataset(m_lin, *m, fila, columna, t) == EdicionCeldas::Escritura::Hecha;
}

void TFDocumentoVenta::editaCelda(int fila, int columna)
{
    DatasetModel *m = SMDBGridUI->model();
    // Out-of-range cells are ignored, and read-only columns or a locked document open no editor.
    if (columna < 0 || columna >= m->columnCount() || fila < 0) return;
    if (m->column(columna).campo.isEmpty()) {
        Aviso(buscaTraduccion(621));
        return;
    }
    if (m->column(columna).soloLectura || bloqueado()) return;
    m_celdas->edita(m->index(fila, columna));
}

void TFDocumentoVenta::cierraEditor(bool guardar)
{
    m_celdas->cierra(guardar);
}

bool TFDocumentoVenta::eventFilter(QObject *o, QEvent *e)
{
    QTableView *v = SMDBGridUI->view();
    // Laid out once the resize is over: the header rebuilds widgets of its own, which must not
    // happen while the window is still showing its children.
    if (o == v->viewport() && e->type() == QEvent::Resize && !m_ajustePendiente) {
        // m_ajustePendiente merges a burst of resizes into one ajustaColumnas on the next turn of
        // the event loop.
        m_ajustePendiente = true;
        QTimer::singleShot(0, this, [this] {
            m_ajustePendiente = false;
            ajustaColumnas();
        });
    }
    if (o == v->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex idx = v->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint());
        if (idx.isValid()) protegido([&] { editaCelda(idx.row(), idx.column()); });
        // Double clicks on the viewport are always consumed, even outside a cell, so nothing else
        // reacts to them.
        return true;
    }
    if (o == v && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // F2 opens the current cell; other keys go on to TMyForm's filter.
        if (k == Qt::Key_F2) {
            const QModelIndex idx = v->currentIndex();
            if (idx.isValid()) protegido([&] { editaCelda(idx.row(), idx.column()); });
            return true;
        }
    }
    return TMyForm::eventFilter(o, e);
}

// ---------------------------------------------------------------- store, cancel, close

void TFDocumentoVenta::btOkClick()
{
    cierraEditor();
    // actualizaRegistro can refuse, and then nothing is stored.
    if (!actualizaRegistro()) return;
    // A refused save keeps everything pending and the header in edit, so store and cancel stay
    // offered for another try.
    if (!grabaDocumento(*m_cab, *m_lin) && !m_cab->isEditing() && !m_cab->isEmpty()) m_cab->edit();
    refresca();
}

void TFDocumentoVenta::btPrintClick()
{
    cierraEditor();
    if (!actualizaRegistro()) return;
    // What is printed is what the window shows: changes not yet saved are saved first.
    if (m_cab->isEditing() || m_lin->isEditing() || m_cab->hasPendingChanges() ||
        m_lin->hasPendingChanges()) {
        const bool guardado = grabaDocumento(*m_cab, *m_lin);
        if (!guardado && !m_cab->isEditing() && !m_cab->isEmpty()) m_cab->edit();
        refresca();
        if (!guardado) return;
    }
    // The report module may have no instance, and then nothing prints; "FV" or "PV" tells it the
    // document kind.
    if (TInformes *informes = TInformes::instance())
        informes->imprimeDocumento(m_factura ? QStringLiteral("FV") : QStringLiteral("PV"),
                                   m_cab->field(QStringLiteral("ID")).asInteger(), false);
}

void TFDocumentoVenta::btEnvEMailClick()
{
    cierraEditor();
    if (!actualizaRegistro()) return;
    // What is mailed is what the window shows: changes not yet saved are saved first.
    if (m_cab->isEditing() || m_lin->isEditing() || m_cab->hasPendingChanges() ||
        m_lin->hasPendingChanges()) {
        const bool guardado = grabaDocumento(*m_cab, *m_lin);
        if (!guardado && !m_cab->isEditing() && !m_cab->isEmpty()) m_cab->edit();
        refresca();
        if (!guardado) return;
    }
    // The document's ID and kind code are passed to the mail module, as the print path does for
    // the report module.
    enviaDocumentoVenta(m_cab->field(QStringLiteral("ID")).asInteger(),
                        m_factura ? QStringLiteral("FV") : QStringLiteral("PV"));
}

// Shared by the PDF and document buttons: true only when nothing is left pending (or the save
// succeeded) and there is a document.
bool TFDocumentoVenta::guardaAntes()
{
    cierraEditor();
    if (!actualizaRegistro()) return false;
    if (m_cab->isEditing() || m_lin->isEditing() || m_cab->hasPendingChanges() ||
        m_lin->hasPendingChanges()) {
        const bool guardado = grabaDocumento(*m_cab, *m_lin);
        if (!guardado && !m_cab->isEditing() && !m_cab->isEmpty()) m_cab->edit();
        refresca();
        if (!guardado) return false;
    }
    return !m_cab->isEmpty();
}

void TFDocumentoVenta::btPdfClick()
{
    // The PDF shows what is stored: pending changes are saved first.
    if (!guardaAntes()) return;
    const int id = m_cab->field(QStringLiteral("ID")).asInteger();
    generaDoc(QString::number(id), m_factura ? QStringLiteral("FV") : QStringLiteral("PV"));
    // The PDF's key is read back from VENTAS and put into the header's PDF field with
    // setStoredValue; once it is above 0, actualizaEstado disables btPdf.
    const QVariant pdf = Datos()->db().scalar(QStringLiteral("SELECT PDF FROM VENTAS WHERE ID = ?"), {id});
    if (pdf.isValid() && !pdf.isNull()) m_cab->setStoredValue(QStringLiteral("PDF"), pdf);
    refresca();
}

void TFDocumentoVenta::btDocClick()
{
    if (!guardaAntes()) return;
    // The kind code is 4 for invoices and 1 for quotes, followed by the document's ID, its ORIGEN
    // and its PDF key.
    abreDocumentosOrigen(this, m_factura ? 4 : 1, m_cab->field(QStringLiteral("ID")).asInteger(),
                         m_cab->field(QStringLiteral("ORIGEN")).asInteger(),
                         m_cab->field(QStringLiteral("PDF")).asInteger());
}

void TFDocumentoVenta::btNoClick()
{
    // The cell editor is discarded before the form's cancel, and cancelaDatosCache then runs on
    // both datasets.
    cierraEditor(false);
    TMyForm::btNoClick();
    cancelaDatosCache({m_cab, m_lin});
    refresca();
}

bool TFDocumentoVenta::formCloseQuery()
{
    cierraEditor();
    if (!actualizaRegistro()) return false;
    // The window closes only when actualizaRegistro accepts and grabaDatos2 succeeds for the
    // header and the lines.
    return grabaDatos2({m_cab, m_lin});
}
