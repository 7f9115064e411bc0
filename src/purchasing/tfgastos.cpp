/*
 * Builds the expense record window over the shared ZGasto dataset, with a general page (header,
 * supplier, address, payment and amounts) and an observations page. Data-aware controls read and
 * write ZGasto directly. Picking a supplier, from the combo or from the picker, copies that
 * supplier's fiscal, address, bank and payment data from ZBscProve into the expense. refrescaPago
 * keeps the enabled state in step with PAGADO: once an expense is paid, the supplier,
 * payment-form, due-date and amount controls are disabled. It runs on ZGasto's field and state
 * changes and after each action that can change the record.
 */
#include "tfgastos.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "direccion.h"
#include "grids/tfbuscar.h"
#include "lib01_compras.h"
#include "mail/tfeditmail.h"
#include "patients/ui/controlesficha.h"
#include "shell/cinta.h"
#include "shell/dbcheckbox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"
#include "shell/dbrichedit.h"
#include "shell/tfprincipal.h"
#include "tfdirfac.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Ficha;

namespace {

// The grey background marks amount fields that are derived rather than typed.
const char *kReadOnlyStyle = "QLineEdit { background: #eceef1; }";

} // namespace

// m_g is the shared ZGasto from TDatos; the window works on it but does not create it.
TFGastos::TFGastos(QWidget *parent) : TMyForm(parent), m_g(Datos()->ZGasto)
{
    setObjectName(QStringLiteral("FGastos"));
    setWindowTitle(QStringLiteral("286"));
    resize(860, 560);
    preparaTemaIconos();

    creaGeneral();
    creaObservaciones();

    // A negative field index, or the PAGADO column, reruns refrescaPago. Changes to other fields
    // leave the enabled state as it is.
    connect(m_g, &Dataset::recordChanged, this, [this](int f) {
        if (f < 0 || f == m_g->fieldIndex(QStringLiteral("PAGADO"))) refrescaPago();
    });
    // A change of dataset state, such as starting or ending an edit, also reruns it.
    connect(m_g, &Dataset::stateChanged, this, &TFGastos::refrescaPago);

    // Translation runs after both pages are built, so it reaches their controls.
    traduceVentana();
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_g);
    // This first call sets the enabled state for the record that is current when the window opens.
    refrescaPago();
}

TFGastos::~TFGastos() = default;

void TFGastos::creaGeneral()
{
    TDatos *d = Datos();
    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));
    // The same icon serves the payment-form and expense-type buttons.
    const QIcon ref = QIcon::fromTheme(QStringLiteral("document-open"));

    // Document and supplier.
    auto *cab = new QFrame(pgGen);
    cab->setObjectName(QStringLiteral("pnCabecera"));
    cab->setFrameShape(QFrame::StyledPanel);
    DBReferencia = new DBEdit(m_g, QStringLiteral("REFERENCIA"), cab);
    DBReferencia->setObjectName(QStringLiteral("DBReferencia"));
    QFont fb = DBReferencia->font();
    fb.setBold(true);
    DBReferencia->setFont(fb);
    DBFecha = new DBDateEdit(m_g, QStringLiteral("FECHA"), cab);
    DBFecha->setObjectName(QStringLiteral("DBFecha"));
    DBFecha->setAllowEmpty(false);
    DBFecha->setMaximumWidth(130);
    DBProveedor = new DBLookupCombo(cab);
    DBProveedor->setObjectName(QStringLiteral("DBProveedor"));
    // ORIGEN holds the supplier's id, matched against ZBscProve's ID and shown by its NOMBRE.
    DBProveedor->setDataSource(m_g, QStringLiteral("ORIGEN"));
    DBProveedor->setListSource(d->ZBscProve, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    DBProveedor->setEmptyText(QStringLiteral("76"));
    DBProveedor->setMinimumWidth(260);
    // The supplier list is reread each time the popup opens, so suppliers added elsewhere appear.
    connect(DBProveedor, &DBLookupCombo::aboutToShowPopup, this, &TFGastos::releeProveedores);
    // activated fires only on a user's pick, so supplier data are copied on a user's choice, not
    // whenever ORIGEN changes.
    connect(DBProveedor, &QComboBox::activated, this, [this] { copiaProveedor(); });
    btProve = boton(cab, "btProve", QStringLiteral("297"), QIcon::fromTheme(QStringLiteral("edit-find")),
                    QStringLiteral("…"));
    connect(btProve, &QToolButton::clicked, this, &TFGastos::btProveClick);
    btDir = boton(cab, "btDir", QStringLiteral("164"), QIcon::fromTheme(QStringLiteral("go-home")),
                  QStringLiteral("…"));
    connect(btDir, &QToolButton::clicked, this, &TFGastos::btDirClick);
    // DIRECCION is composed by rehaceDireccion and cannot be typed here; the address is changed
    // through btDir.
    DBDireccion = new DBMemo(m_g, QStringLiteral("DIRECCION"), cab);
    DBDireccion->setObjectName(QStringLiteral("DBDireccion"));
    DBDireccion->setReadOnly(true);
    DBDireccion->setFixedHeight(72);
    DBDireccion->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #eceef1; }"));

    auto *gc = new QGridLayout(cab);
    gc->setContentsMargins(8, 6, 8, 6);
    gc->setHorizontalSpacing(8);
    gc->addWidget(etiqueta(QStringLiteral("43"), cab), 0, 0);
    gc->addWidget(fila(cab, {DBReferencia, marca(QStringLiteral("REFERENCIA"), cab)}), 0, 1);
    gc->addWidget(etiqueta(QStringLiteral("108"), cab), 0, 2);
    gc->addWidget(DBFecha, 0, 3, Qt::AlignLeft);
    gc->addWidget(etiqueta(QStringLiteral("297"), cab), 1, 0);
    gc->addWidget(fila(cab, {DBProveedor, btProve, btDir}), 1, 1, 1, 3);
    gc->addWidget(etiqueta(QStringLiteral("82"), cab), 2, 0, Qt::AlignRight | Qt::AlignTop);
    gc->addWidget(DBDireccion, 2, 1, 1, 3);
    gc->setColumnStretch(1, 1);
    gc->setColumnStretch(3, 1);

    // Payment.
    gbPago = new QGroupBox(QStringLiteral("73"), pgGen);
    gbPago->setObjectName(QStringLiteral("gbPago"));
    DBpagado = new DBCheckBox(m_g, QStringLiteral("PAGADO"), gbPago);
    DBpagado->setObjectName(QStringLiteral("DBpagado"));
    DBpagado->setText(QStringLiteral("71"));
    // clicked fires only on a user's click, after the box has stored its value.
    connect(DBpagado, &QCheckBox::clicked, this, &TFGastos::pagadoClick);
    DBLFPago = new DBLookupCombo(gbPago);
    DBLFPago->setObjectName(QStringLiteral("DBLFPago"));
    DBLFPago->setDataSource(m_g, QStringLiteral("FORMAPAGO"));
    DBLFPago->setListSource(d->ZFPago, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    DBLFPago->setEmptyText(QStringLiteral("76"));
    DBLFPago->setMinimumWidth(160);
    connect(DBLFPago, &QComboBox::activated, this, &TFGastos::refrescaPago);
    btFPago = boton(gbPago, "btFPago", QStringLiteral("65"), ref, QStringLiteral("…"));
    connect(btFPago, &QToolButton::clicked, this, &TFGastos::btFPagoClick);
    DBVencimiento = new DBDateEdit(m_g, QStringLiteral("F_VENCIMIENTO"), gbPago);
    DBVencimiento->setObjectName(QStringLiteral("DBVencimiento"));
    DBVencimiento->setMaximumWidth(130);
    pCobro = new QWidget(gbPago);
    pCobro->setObjectName(QStringLiteral("pCobro"));
    DBFPagado = new DBDateEdit(m_g, QStringLiteral("F_PAGADO"), pCobro);
    DBFPagado->setObjectName(QStringLiteral("DBFPagado"));
    DBFPagado->setMaximumWidth(130);
    auto *hc = new QHBoxLayout(pCobro);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->addWidget(new QLabel(QStringLiteral("72"), pCobro));
    hc->addWidget(DBFPagado);
    hc->addStretch();
    pCobro->setVisible(false);

    auto *gp = new QGridLayout(gbPago);
    gp->setHorizontalSpacing(8);
    gp->addWidget(DBpagado, 0, 1);
    gp->addWidget(etiqueta(QStringLiteral("65"), gbPago), 1, 0);
    gp->addWidget(fila(gbPago, {DBLFPago, btFPago}), 1, 1);
    gp->addWidget(etiqueta(QStringLiteral("383"), gbPago), 2, 0);
    gp->addWidget(DBVencimiento, 2, 1, Qt::AlignLeft);
    gp->addWidget(pCobro, 3, 0, 1, 2);
    gp->setColumnStretch(1, 1);
    gp->setRowStretch(4, 1);

    // Amounts: bases and withholding are typed, the rest follows.
    gbEconomico = new QGroupBox(QStringLiteral("132"), pgGen);
    gbEconomico->setObjectName(QStringLiteral("gbEconomico"));
    // Controls built read-only also take no focus and get the grey style, so tabbing skips them.
    auto importe = [this](const char *name, const char *campo, bool soloLectura) {
        auto *e = new DBEdit(m_g, QLatin1String(campo), gbEconomico);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(90);
        if (soloLectura) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setStyleSheet(QLatin1String(kReadOnlyStyle));
        }
        return e;
    };
    DBBase1 = importe("DBBase1", "BASE1", false);
    DBBase2 = importe("DBBase2", "BASE2", false);
    DBBase3 = importe("DBBase3", "BASE3", false);
    DBBase4 = importe("DBBase4", "BASE4", false);
    // The VAT rates are not typed here; nuevoGasto fills them from the company's rates.
    DBIva1 = importe("DBIva1", "IVA1", true);
    DBIva2 = importe("DBIva2", "IVA2", true);
    DBIva3 = importe("DBIva3", "IVA3", true);
    DBImpIva1 = importe("DBImpIva1", "IMPIVA1", true);
    DBImpIva2 = importe("DBImpIva2", "IMPIVA2", true);
    DBImpIva3 = importe("DBImpIva3", "IMPIVA3", true);
    DBIrpf = importe("DBIrpf", "IRPF", false);
    DBImpIrpf = importe("DBImpIrpf", "IMPIRPF", true);
    DBTotal = importe("DBTotal", "TOTAL", true);
    QFont ft = DBTotal->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.15);
    DBTotal->setFont(ft);
    JvDBTipoGasto = new DBLookupCombo(gbEconomico);
    JvDBTipoGasto->setObjectName(QStringLiteral("JvDBTipoGasto"));
    JvDBTipoGasto->setDataSource(m_g, QStringLiteral("TIPO_GASTO"));
    JvDBTipoGasto->setListSource(d->ZTipoGasto, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    JvDBTipoGasto->setEmptyText(QStringLiteral("76"));
    connect(JvDBTipoGasto, &QComboBox::activated, this, &TFGastos::refrescaPago);
    btTipoGasto = boton(gbEconomico, "btTipoGasto", QStringLiteral("5157"), ref, QStringLiteral("…"));
    connect(btTipoGasto, &QToolButton::clicked, this, &TFGastos::btTipoGastoClick);

    auto *ge = new QGridLayout(gbEconomico);
    ge->setHorizontalSpacing(8);
    auto titulo = [this](const char *key) {
        auto *l = new QLabel(QLatin1String(key), gbEconomico);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    ge->addWidget(titulo("45"), 0, 1);
    ge->addWidget(titulo("116"), 0, 2);
    ge->addWidget(titulo("89"), 0, 3);
    // Rows 1 to 4 hold the four bases. Only the first three rows have a VAT rate and amount; the
    // fourth row's rate and amount cells stay empty.
    const char *filas[4] = {"5020", "5021", "5022", "5023"};
    DBEdit *bases[4] = {DBBase1, DBBase2, DBBase3, DBBase4};
    DBEdit *ivas[3] = {DBIva1, DBIva2, DBIva3};
    DBEdit *cuotas[3] = {DBImpIva1, DBImpIva2, DBImpIva3};
    for (int k = 0; k < 4; ++k) {
        ge->addWidget(etiqueta(QLatin1String(filas[k]), gbEconomico), k + 1, 0);
        ge->addWidget(bases[k], k + 1, 1);
        if (k < 3) {
            ge->addWidget(ivas[k], k + 1, 2);
            ge->addWidget(cuotas[k], k + 1, 3);
        }
    }
    // IRPF sits in row 5, with its percent and amount in the rate and amount columns.
    ge->addWidget(etiqueta(QStringLiteral("117"), gbEconomico), 5, 0);
    ge->addWidget(DBIrpf, 5, 2);
    ge->addWidget(DBImpIrpf, 5, 3);
    auto *linea = new QFrame(gbEconomico);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    ge->addWidget(linea, 6, 0, 1, 4);
    auto *lt = etiqueta(QStringLiteral("298"), gbEconomico);
    lt->setFont(ft);
    ge->addWidget(lt, 7, 0, 1, 3);
    ge->addWidget(DBTotal, 7, 3);
    ge->addWidget(etiqueta(QStringLiteral("5157"), gbEconomico), 8, 0);
    ge->addWidget(fila(gbEconomico, {JvDBTipoGasto, btTipoGasto}), 8, 1, 1, 3);
    for (int c = 1; c <= 3; ++c)
        ge->setColumnStretch(c, 1);
    ge->setRowStretch(9, 1);

    // The payment and amount boxes share the width in a 2 to 3 ratio.
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(gbPago, 2);
    abajo->addWidget(gbEconomico, 3);
    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(cab);
    v->addLayout(abajo, 1);
}

void TFGastos::creaObservaciones()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("69"));
    DBObservaciones = new DBRichEdit(m_g, QStringLiteral("OBSERVACIONES"), TabSheet2);
    DBObservaciones->setObjectName(QStringLiteral("DBObservaciones"));
    // Observations are shown read-only here; the button below opens them in abreWP for writing.
    DBObservaciones->setReadOnly(true);
    // Observations are written in the rich-text editor window.
    btObservaciones = boton(TabSheet2, "btObservaciones", QStringLiteral("69"),
                            QIcon::fromTheme(QStringLiteral("document-edit"),
                                             QIcon::fromTheme(QStringLiteral("document-properties"))),
                            QStringLiteral("11"));
    btObservaciones->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btObservaciones, &QToolButton::clicked, this,
            [this] { abreWP(m_g, QStringLiteral("OBSERVACIONES"), buscaTraduccion(69), 0); });
    auto *barra = new QHBoxLayout;
    barra->addWidget(btObservaciones);
    barra->addStretch();
    auto *v = new QVBoxLayout(TabSheet2);
    v->addLayout(barra);
    v->addWidget(DBObservaciones, 1);
}

void TFGastos::releeProveedores()
{
    Dataset *z = Datos()->ZBscProve;
    try {
        // An open list is refreshed and a closed one is opened. A database error is shown, and the
        // list keeps what it had.
        if (z->isOpen())
            z->refresh();
        else
            z->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
}

void TFGastos::copiaProveedor()
{
    // Nothing is copied without a current expense row and a supplier in ORIGEN.
    if (!m_g->isOpen() || m_g->recNo() < 0) return;
    Field origen = m_g->field(QStringLiteral("ORIGEN"));
    if (origen.isNull()) return;
    Dataset *p = Datos()->ZBscProve;
    if (!p->isOpen()) releeProveedores();
    // locate moves ZBscProve's current row onto the supplier. If the supplier isn't found, the
    // expense is left as it is.
    if (!p->isOpen() || !p->locate(QStringLiteral("ID"), origen.asInteger())) return;
    if (!m_g->isEditing() && !m_g->edit()) return;
    try {
        // These eight fields are copied as they are, so an empty supplier value clears the
        // expense's value.
        for (const char *c :
             {"NOMBRE", "CIF", "NOMBREFISCAL", "DOMICILIO", "POBLACION", "CDPOSTAL", "BANCO", "CUENTA"}) {
            const QString n = QLatin1String(c);
            m_g->field(n).setValue(p->field(n).value());
        }
        // Province and payment form are copied only when the supplier has one, so a value already
        // on the expense survives an empty supplier field.
        for (const char *c : {"PROVINCIA", "FORMAPAGO"}) {
            const QString n = QLatin1String(c);
            if (!p->field(n).isEmpty()) m_g->field(n).setValue(p->field(n).value());
        }
        // The address is rebuilt after all its parts have been copied.
        rehaceDireccion(m_g);
    } catch (const Abort &) {
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // FORMAPAGO may have changed, so the enabled state is refreshed.
    refrescaPago();
}

void TFGastos::refrescaPago()
{
    // Paid means PAGADO is exactly 1. A closed dataset or a missing row counts as unpaid, which
    // leaves the controls enabled.
    const bool pagado =
        m_g->isOpen() && m_g->recNo() >= 0 && m_g->field(QStringLiteral("PAGADO")).asInteger() == 1;
    const bool picker = static_cast<bool>(fabricaVentana(QStringLiteral("TFBuscarProveedor")));
    DBProveedor->setEnabled(!pagado);
    // The picker button also needs a TFBuscarProveedor window to be available.
    btProve->setEnabled(!pagado && picker);
    DBLFPago->setEnabled(!pagado);
    btFPago->setEnabled(!pagado);
    DBVencimiento->setEnabled(!pagado);
    // Disabling the group also disables the expense type combo and its button inside it. DBpagado
    // and F_PAGADO stay enabled, so a payment can still be unticked.
    gbEconomico->setEnabled(!pagado);
}

void TFGastos::pagadoClick(bool marcado)
{
    // The box has stored its value already; a payment just ticked is dated today.
    if (marcado && m_g->isEditing()) {
        try {
            // Unticking leaves F_PAGADO as it is, and an Abort from a rule leaves the date unset.
            m_g->field(QStringLiteral("F_PAGADO")).setValue(QDate::currentDate());
        } catch (const Abort &) {
        }
    }
    refrescaPago();
}

void TFGastos::btFPagoClick()
{
    Ficha::eligeReferencia(QStringLiteral("TFFormaPago"), m_g, QStringLiteral("FORMAPAGO"), this);
    refrescaPago();
}

void TFGastos::btTipoGastoClick()
{
    Ficha::eligeReferencia(QStringLiteral("TFTipoGasto"), m_g, QStringLiteral("TIPO_GASTO"), this);
    refrescaPago();
}

void TFGastos::btProveClick()
{
    const FabricaVentana fabrica = fabricaVentana(QStringLiteral("TFBuscarProveedor"));
    // Nothing happens when no picker can be made or the expense has no row.
    if (!fabrica || !m_g->isOpen() || m_g->recNo() < 0) return;
    auto *picker = qobject_cast<TFBuscar *>(fabrica(this));
    if (!picker) return;
    Field origen = m_g->field(QStringLiteral("ORIGEN"));
    // The condition is cleared so the picker lists every supplier, opening on the current one (or
    // on key 0 when ORIGEN is null).
    picker->setCondicion(QString());
    picker->setClaveInicial(origen.isNull() ? 0 : origen.asInteger());
    if (picker->exec() != QDialog::Accepted) return;
    Dataset *lista = picker->lista();
    if (!lista || !lista->isOpen() || lista->recNo() < 0) return;
    const QVariant elegido = lista->field(QStringLiteral("ID")).value();
    // No choice, or the same supplier again, changes nothing, so data already copied and later
    // edited are not overwritten.
    if (elegido.isNull() || (!origen.isNull() && elegido.toInt() == origen.asInteger())) return;
    if (!m_g->isEditing() && !m_g->edit()) return;
    try {
        // An Abort from a rule on ORIGEN returns before any supplier data are copied.
        m_g->field(QStringLiteral("ORIGEN")).setValue(elegido.toInt());
    } catch (const Abort &) {
        return;
    }
    // A supplier just created from the picker is not in the list yet.
    releeProveedores();
    copiaProveedor();
}

void TFGastos::btDirClick()
{
    if (!m_g->isOpen() || m_g->recNo() < 0) return;
    // A paid expense opens the address dialog for viewing only.
    const bool pagado = m_g->field(QStringLiteral("PAGADO")).asInteger() == 1;
    TFDirFac::editaDireccion(m_g, !pagado, this);
}

void TFGastos::formShow()
{
    TMyForm::formShow();
    // The supplier list is reread before the window shows, so the supplier combo shows current
    // names.
    releeProveedores();
    PageControl1->setCurrentWidget(pgGen);
    refrescaPago();
    // A new expense starts with the focus on its reference, the first required field.
    if (m_g->state() == DsState::Insert) DBReferencia->setFocus(Qt::OtherFocusReason);
}

void TFGastos::btOkClick()
{
    // OK does nothing unless ZGasto is editing. post runs only when actualizaRegistro succeeds,
    // and ZGasto's beforePost rules then apply.
    if (!m_g->isEditing()) return;
    if (actualizaRegistro()) m_g->post();
}

void TFGastos::btNuevoClick()
{
    // The new expense is appended by nuevoGasto, unpaid, dated today and with the company's VAT
    // rates.
    nuevoRegistro(PageControl1, pgGen, &nuevoGasto, DBReferencia);
}
