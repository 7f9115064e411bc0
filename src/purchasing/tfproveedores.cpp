/*
 * Builds and runs the supplier card over the current ZProve row: a header with name and code, a
 * general page with address and more-data subpages, a notes page, a purchases grid, and the
 * communications and follow-up pages. The purchases, communications and follow-up are loaded only
 * when their tab is selected, through paginaCambiada. Those three tabs are shown only for a stored
 * supplier with an ID. actualizaPaginas applies this again on every state or layout change of
 * ZProve and after OK. Closing the card also closes ZEnv.
 */
#include "tfproveedores.h"

#include "agenda/ui/listaseguimiento.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "lib01_compras.h"
#include "mail/tfeditmail.h"
#include "mail/ui/comunicaciones.h"
#include "patients/ui/barraformato.h"
#include "patients/ui/controlesficha.h"
#include "patients/ui/delegadopendiente.h"
#include "shell/cinta.h"
#include "shell/dbcheckbox.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"
#include "shell/tfprincipal.h"
#include "shell/validadores.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Ficha;

namespace {

// Lists open sorted by the first column of their rows (the key, shown or not).
void ordenaPorPrimera(DatasetModel &m)
{
    // This does nothing when the model has no dataset, the dataset is closed or it has no fields.
    Dataset *ds = m.dataset();
    if (ds && ds->isOpen() && ds->fieldCount() > 0) m.sortBy(ds->fieldDef(0).name, true);
}

// Longest IBAN any country issues.
constexpr int kLargoIban = 34;

} // namespace

TFProveedores::TFProveedores(QWidget *parent) : TMyForm(parent), m_prove(Datos()->ZProve)
{
    setObjectName(QStringLiteral("FProveedores"));
    setWindowTitle(QStringLiteral("143"));
    resize(900, 600);
    preparaTemaIconos();

    creaCabecera();
    creaGeneral();
    creaNotas();
    creaCompras();

    // This is connected only after all pages exist, so the currentChanged signals emitted while
    // tabs are added never reach paginaCambiada with pages still unset.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFProveedores::paginaCambiada);
    connect(m_prove, &Dataset::stateChanged, this, &TFProveedores::actualizaPaginas);
    connect(m_prove, &Dataset::layoutChanged, this, &TFProveedores::actualizaPaginas);

    traduceVentana();
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_prove);
    actualizaPaginas();
}

TFProveedores::~TFProveedores() = default;

void TFProveedores::creaCabecera()
{
    // Creates the header and fills DBNombre and DBCod.
    cabeceraNombreCodigo(m_prove, this, DBNombre, DBCod);
}

void TFProveedores::creaGeneral()
{
    TDatos *d = Datos();
    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));
    const QIcon ref = QIcon::fromTheme(QStringLiteral("document-open"));
    auto edit = [this](QWidget *p, const char *name, const char *col) {
        return campo(m_prove, p, name, col);
    };
    auto lookup = [this](QWidget *p, const char *name, const char *col, Dataset *tabla) {
        return lista(m_prove, p, name, col, tabla);
    };

    auto *grupo = new QGroupBox(QStringLiteral("133"), pgGen);
    DBNombreFiscal = edit(grupo, "DBNombreFiscal", "NOMBREFISCAL");
    // Fiscal name, CIF and IBAN go through the Mayusculas validator.
    DBNombreFiscal->setValidator(new Mayusculas(DBNombreFiscal));
    DBDni = edit(grupo, "DBDni", "CIF");
    DBDni->setValidator(new Mayusculas(DBDni));
    DBDni->setMaximumWidth(160);
    DBContacto = edit(grupo, "DBContacto", "CONTACTO");
    DBCargo = edit(grupo, "DBCargo", "CARGO");
    DBActivo = new DBCheckBox(m_prove, QStringLiteral("ACTIVO"), grupo);
    DBActivo->setObjectName(QStringLiteral("DBActivo"));
    DBActivo->setText(QStringLiteral("102"));
    auto *g = new QGridLayout(grupo);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta(QStringLiteral("103"), grupo), 0, 0);
    g->addWidget(DBNombreFiscal, 0, 1, 1, 3);
    g->addWidget(etiqueta(QStringLiteral("50"), grupo), 1, 0);
    g->addWidget(DBDni, 1, 1);
    g->addWidget(DBActivo, 1, 3);
    g->addWidget(etiqueta(QStringLiteral("54"), grupo), 2, 0);
    g->addWidget(DBContacto, 2, 1);
    g->addWidget(etiqueta(QStringLiteral("55"), grupo), 2, 2);
    g->addWidget(DBCargo, 2, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    Pag2 = new QTabWidget(pgGen);
    Pag2->setObjectName(QStringLiteral("Pag2"));
    pgDomicilio = new QWidget;
    pgDomicilio->setObjectName(QStringLiteral("pgDomicilio"));
    Pag2->addTab(pgDomicilio, QStringLiteral("52"));
    // paginaDomicilio builds the address widgets and writes them into these members by position,
    // so the order of this list has to match the order it expects.
    paginaDomicilio(m_prove, pgDomicilio,
                    {&DBDomicilio, &DBCdPostal, &DBPoblacion, &JvDBProvincia, &JvDBPais, &DBTelefonos,
                     &DBMovil, &DBFax, &DBEmail, &SpeedButton1, &DBWeb, &SpeedButton2});

    pgMasDatos = new QWidget;
    pgMasDatos->setObjectName(QStringLiteral("pgMasDatos"));
    Pag2->addTab(pgMasDatos, QStringLiteral("132"));
    JvDBFPago = lookup(pgMasDatos, "JvDBFPago", "FORMAPAGO", d->ZFPago);
    btFPago = boton(pgMasDatos, "btFPago", QStringLiteral("65"), ref, QStringLiteral("…"));
    connect(btFPago, &QToolButton::clicked, this, &TFProveedores::btFPagoClick);
    JvDBSector = lookup(pgMasDatos, "JvDBSector", "SECTOR", d->ZSector);
    btSector = boton(pgMasDatos, "btSector", QStringLiteral("62"), ref, QStringLiteral("…"));
    connect(btSector, &QToolButton::clicked, this, &TFProveedores::btSectorClick);
    for (DBLookupCombo *c : {JvDBFPago, JvDBSector})
        connect(c, &DBLookupCombo::aboutToShowPopup, c, [c] {
            try {
                if (c->listSource() && c->listSource()->isOpen()) c->listSource()->refresh();
            } catch (const DbError &) {
            }
        });
    DBBanco = edit(pgMasDatos, "DBBanco", "BANCO");
    DBIban = edit(pgMasDatos, "DBIban", "IBAN");
    DBIban->setValidator(new Mayusculas(DBIban));
    DBIban->setMaxLength(kLargoIban);

    auto *gm = new QGridLayout(pgMasDatos);
    gm->setHorizontalSpacing(8);
    gm->addWidget(etiqueta(QStringLiteral("65"), pgMasDatos), 0, 0);
    gm->addWidget(fila(pgMasDatos, {JvDBFPago, btFPago}), 0, 1);
    gm->addWidget(etiqueta(QStringLiteral("62"), pgMasDatos), 0, 2);
    gm->addWidget(fila(pgMasDatos, {JvDBSector, btSector}), 0, 3);
    gm->addWidget(etiqueta(QStringLiteral("63"), pgMasDatos), 1, 0);
    gm->addWidget(DBBanco, 1, 1);
    gm->addWidget(etiqueta(QStringLiteral("610"), pgMasDatos), 1, 2);
    gm->addWidget(DBIban, 1, 3);
    gm->setColumnStretch(1, 1);
    gm->setColumnStretch(3, 1);
    gm->setRowStretch(2, 1);

    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(grupo);
    v->addWidget(Pag2, 1);
}

void TFProveedores::creaNotas()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("165"));
    Editor = new DBRichEdit(m_prove, QStringLiteral("OBSERVACIONES"), TabSheet2);
    Editor->setObjectName(QStringLiteral("Editor"));
    barraFormato = new BarraFormato(Editor, TabSheet2);
    // The full editor window on the observations.
    btTexto = boton(TabSheet2, "btTexto", QStringLiteral("204"),
                    QIcon::fromTheme(QStringLiteral("document-edit"),
                                     QIcon::fromTheme(QStringLiteral("document-properties"))));
    connect(btTexto, &QToolButton::clicked, this, [this] {
        abreWP(m_prove, QStringLiteral("OBSERVACIONES"), m_prove->field(QStringLiteral("NOMBRE")).asString(),
               0);
    });
    auto *h = new QHBoxLayout;
    h->addWidget(barraFormato, 1);
    h->addWidget(btTexto);
    auto *v = new QVBoxLayout(TabSheet2);
    v->addLayout(h);
    v->addWidget(Editor, 1);
}

void TFProveedores::creaCompras()
{
    pgCompras = new QWidget;
    pgCompras->setObjectName(QStringLiteral("pgCompras"));
    PageControl1->addTab(pgCompras, QStringLiteral("286"));
    Dataset *z = Datos()->ZCompras;
    smDBGridCompras = new MetaGrid(pgCompras);
    smDBGridCompras->setObjectName(QStringLiteral("smDBGridCompras"));
    smDBGridCompras->setDataset(z);
    // The fallback columns are used only when cargaColumnas finds no stored layout for this
    // window's grid.
    if (!smDBGridCompras->cargaColumnas(objectName(), true)) {
        // No metadata row describes this grid: the designed columns, pending picture first.
        auto col = [](const char *campo, const char *titulo, int ancho, int tipo, bool moneda = false) {
            GridColumn c;
            c.campo = QLatin1String(campo);
            c.titulo = buscaTraduccion(QLatin1String(titulo));
            c.ancho = ancho;
            c.tipo = tipo;
            c.moneda = moneda;
            c.soloLectura = true;
            return c;
        };
        // An unbound, fixed 22-pixel column whose cell DelegadoPendiente draws from PAGADO.
        GridColumn marcaPendiente;
        marcaPendiente.ancho = 22;
        marcaPendiente.fija = true;
        marcaPendiente.soloLectura = true;
        smDBGridCompras->setColumns({marcaPendiente, col("NUMDOCU", "43", 95, 9), col("FECHA", "108", 85, 12),
                                     col("TIPO_GASTO", "5157", 130, 9), col("FORMAPAGO", "65", 110, 9),
                                     col("BASEDES", "88", 90, 8, true), col("IMPIVA", "89", 80, 8, true),
                                     col("TOTAL", "298", 90, 8, true), col("F_VENCIMIENTO", "383", 85, 12),
                                     col("F_PAGADO", "72", 85, 12)});
    }
    smDBGridCompras->setFilterBarVisible(false);
    smDBGridCompras->setCheckBoxes(false);
    // Column 0 gets the pending delegate whether the columns came from the stored layout or from
    // the fallback.
    smDBGridCompras->view()->setItemDelegateForColumn(
        0, new DelegadoPendiente(z, QStringLiteral("PAGADO"), smDBGridCompras->view()));
    // The layout is applied only after the columns and the delegate are set.
    smDBGridCompras->applyLayout();
    anchoTitulos(smDBGridCompras);
    auto *v = new QVBoxLayout(pgCompras);
    v->addWidget(smDBGridCompras, 1);

    // The communications and follow-up annotations of a stored supplier.
    pgEnvios = new PaginaComunicaciones(m_prove);
    PageControl1->addTab(pgEnvios, QStringLiteral("168"));
    PageControl1->setTabVisible(PageControl1->indexOf(pgEnvios), false);
    pgSeguimiento = new QWidget;
    pgSeguimiento->setObjectName(QStringLiteral("pgSeguimiento"));
    PageControl1->addTab(pgSeguimiento, QStringLiteral("182"));
    PageControl1->setTabVisible(PageControl1->indexOf(pgSeguimiento), false);
    listaSeg = new ListaSeguimiento(pgSeguimiento);
    auto *vs = new QVBoxLayout(pgSeguimiento);
    vs->addWidget(listaSeg, 1);
}

int TFProveedores::idProveedor() const
{
    // Returns -1 when the dataset is closed, has no current row or has a null ID.
    if (!m_prove->isOpen() || m_prove->recNo() < 0) return -1;
    const Field f = m_prove->field(QStringLiteral("ID"));
    return f.isNull() ? -1 : f.asInteger();
}

void TFProveedores::actualizaPaginas()
{
    // A row being inserted counts as new even before it has an ID, so its purchases and
    // communications stay hidden until it is stored.
    const bool nuevo = m_prove->state() == DsState::Insert || idProveedor() < 0;
    PageControl1->setTabVisible(PageControl1->indexOf(pgCompras), !nuevo);
    PageControl1->setTabVisible(PageControl1->indexOf(pgEnvios), !nuevo);
    PageControl1->setTabVisible(PageControl1->indexOf(pgSeguimiento), !nuevo);
}

void TFProveedores::paginaCambiada(int index)
{
    QWidget *p = PageControl1->widget(index);
    // Each tab is reloaded every time it is selected, so purchases and communications stored
    // elsewhere appear without reopening the card.
    if (p == TabSheet2)
        Editor->setFocus(Qt::OtherFocusReason);
    else if (p == pgCompras)
        cargaCompras();
    else if (p == pgEnvios)
        pgEnvios->carga();
    else if (p == pgSeguimiento)
        listaSeg->setOrigen(idProveedor(), 200);
}

void TFProveedores::cargaCompras()
{
    // This runs from the purchases tab, which actualizaPaginas hides while idProveedor is -1.
    const int id = idProveedor();
    Dataset *z = Datos()->ZCompras;
    // The view's amounts are money wherever the metadata does not say so.
    for (const char *c : {"BASEDES", "IMPIVA", "TOTAL"})
        z->defineField(QLatin1String(c)).currency = true;
    try {
        // Example: for supplier 57 this reads VGASTOS rows with ORIGEN 57 and TIPO equal to FC
        // quoted by sqlQuote.
        z->reopen(QStringLiteral("SELECT * FROM VGASTOS WHERE ORIGEN = ") + QString::number(id) +
                  QStringLiteral(" AND TIPO = ") + sqlQuote(QStringLiteral("FC")));
        ordenaPorPrimera(*smDBGridCompras->model());
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // This is outside the try, so the totals are recomputed even when the reopen failed.
    calculaTotales(*smDBGridCompras->model());
}

void TFProveedores::btFPagoClick()
{
    Ficha::eligeReferencia(QStringLiteral("TFFormaPago"), m_prove, QStringLiteral("FORMAPAGO"), this);
}

void TFProveedores::btSectorClick()
{
    Ficha::eligeReferencia(QStringLiteral("TFSector"), m_prove, QStringLiteral("SECTOR"), this);
}

bool TFProveedores::formCloseQuery()
{
    // ZEnv is closed only when the base class lets the card close.
    if (!TMyForm::formCloseQuery()) return false;
    // The communications read for this record are not left behind for the next one.
    Datos()->ZEnv->close();
    return true;
}

void TFProveedores::formShow()
{
    TMyForm::formShow();
    PageControl1->setCurrentWidget(pgGen);
    Pag2->setCurrentWidget(pgDomicilio);
    provinciasDelPais(m_prove);
    // This is the origin group this card announces, the same 200 the follow-up list uses.
    m_grupoOrigen = 200;
    actualizaPaginas();
    // A new supplier starts with the focus on the CIF.
    if (m_prove->state() == DsState::Insert) DBDni->setFocus(Qt::OtherFocusReason);
}

void TFProveedores::btOkClick()
{
    // OK does nothing unless the row is being edited or inserted.
    if (!m_prove->isEditing()) return;
    // The row is posted only when actualizaRegistro agrees. The tabs are refreshed either way, so
    // a first store makes purchases, communications and follow-up appear.
    if (actualizaRegistro()) m_prove->post();
    actualizaPaginas();
}

void TFProveedores::btNuevoClick()
{
    // Starts a new supplier through nuevoProve, back on the general page, with the focus on the
    // CIF.
    nuevoRegistro(PageControl1, pgGen, &nuevoProve, DBDni);
}
