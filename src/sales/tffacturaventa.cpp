/*
 * The invoice window adds to the sales document base the series, due date, patient, payment state,
 * bank account and rectification fields, all bound to the header dataset m_cab. refresca is the
 * hub: it rereads from the database whether the shown invoice is issued or annulled and stores
 * this in m_emitida and m_anulada. From those flags and the header fields it decides which
 * controls are visible or enabled, and bloqueado() uses the same flags. The series combo maps by
 * index onto kSeries, follows the SERIE field through sincronizaSerie, and is enabled only while
 * the header is being inserted. Handlers that change the record end by calling refresca.
 */
#include "sales/tffacturaventa.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfbuscar.h"
#include "patients/ui/controlesficha.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "shell/dbcheckbox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Ficha;

namespace {
// Series codes in the same order as the DBSerie entries; index 3, "R", is the one that shows the
// rectification group.
const char *const kSeries[] = {"A", "B", "P", "R"};
}

TFFacturaVenta::TFFacturaVenta(QWidget *parent) : TFDocumentoVenta(true, parent)
{
    setObjectName(QStringLiteral("FFacturaVenta"));
    setWindowTitle(QStringLiteral("44"));
    QWidget *g = gbCabecera;
    DBSerie = new QComboBox(g);
    DBSerie->setObjectName(QStringLiteral("DBSerie"));
    for (const char *t : {"277", "278", "279", "276"})
        DBSerie->addItem(QLatin1String(t));
    JvDBPaciente = new DBLookupCombo(g);
    JvDBPaciente->setObjectName(QStringLiteral("JvDBPaciente"));
    JvDBPaciente->setDataSource(m_cab, QStringLiteral("PACIENTE"));
    JvDBPaciente->setEmptyText(QStringLiteral("76"));
    DBVencimiento = new DBDateEdit(m_cab, QStringLiteral("F_VENCIMIENTO"), g);
    DBVencimiento->setObjectName(QStringLiteral("DBVencimiento"));
    m_rejilla->addWidget(etiqueta(QStringLiteral("5003"), g), 3, 0);
    m_rejilla->addWidget(DBSerie, 3, 1);
    m_rejilla->addWidget(etiqueta(QStringLiteral("5005"), g), 3, 2);
    m_rejilla->addWidget(DBVencimiento, 3, 3);
    m_rejilla->addWidget(etiqueta(QStringLiteral("42"), g), 4, 0);
    m_rejilla->addWidget(JvDBPaciente, 4, 1, 1, 3);

    QWidget *p = gbPago;
    DBCobrado = new DBCheckBox(m_cab, QStringLiteral("COBRADO"), p);
    DBCobrado->setObjectName(QStringLiteral("DBCobrado"));
    DBCobrado->setText(QStringLiteral("281"));
    pCobro = new QWidget(p);
    pCobro->setObjectName(QStringLiteral("pCobro"));
    DBFCobro = new DBDateEdit(m_cab, QStringLiteral("F_COBRO"), pCobro);
    DBFCobro->setObjectName(QStringLiteral("DBFCobro"));
    auto *hc = new QHBoxLayout(pCobro);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->addWidget(etiqueta(QStringLiteral("285"), pCobro));
    hc->addWidget(DBFCobro, 1);
    pCuenta = new QWidget(p);
    pCuenta->setObjectName(QStringLiteral("pCuenta"));
    DBCuenta = campo(m_cab, pCuenta, "DBCuenta", "CUENTA");
    DBCuenta->setMinimumWidth(220);
    auto *hk = new QHBoxLayout(pCuenta);
    hk->setContentsMargins(0, 0, 0, 0);
    hk->addWidget(etiqueta(QStringLiteral("64"), pCuenta));
    hk->addWidget(DBCuenta, 1);
    btPresupuesto = new QPushButton(p);
    btPresupuesto->setObjectName(QStringLiteral("btPresupuesto"));
    btPresupuesto->setAutoDefault(false);
    m_panelDerecho->addWidget(DBCobrado);
    m_panelDerecho->addWidget(pCobro);
    m_panelDerecho->addWidget(pCuenta);
    m_panelDerecho->addWidget(btPresupuesto);
    lbEmitida = new QLabel(p);
    lbEmitida->setObjectName(QStringLiteral("lbEmitida"));
    lbEmitida->setWordWrap(true);
    btRectificar = new QPushButton(QStringLiteral("6711"), p);
    btRectificar->setObjectName(QStringLiteral("btRectificar"));
    btRectificar->setAutoDefault(false);
    btAnular = new QPushButton(QStringLiteral("6712"), p);
    btAnular->setObjectName(QStringLiteral("btAnular"));
    btAnular->setAutoDefault(false);
    m_panelDerecho->addWidget(lbEmitida);
    m_panelDerecho->addWidget(btRectificar);
    m_panelDerecho->addWidget(btAnular);
    m_panelDerecho->addStretch();

    gbRectificativa = new QGroupBox(QStringLiteral("282"), this);
    gbRectificativa->setObjectName(QStringLiteral("gbRectificativa"));
    DBMotivo = campo(m_cab, gbRectificativa, "DBMotivo", "MOTIVO");
    DBDocOrg = campo(m_cab, gbRectificativa, "DBDocOrg", "NUMDOCU_ORIGEN");
    DBDocOrg->setReadOnly(true);
    btFac = boton(gbRectificativa, "btFac", QStringLiteral("44"),
                  QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("..."));
    auto *hr = new QHBoxLayout(gbRectificativa);
    hr->addWidget(etiqueta(QStringLiteral("5110"), gbRectificativa));
    hr->addWidget(DBMotivo, 3);
    hr->addWidget(etiqueta(QStringLiteral("44"), gbRectificativa));
    hr->addWidget(DBDocOrg, 1);
    hr->addWidget(btFac);
    m_barraSuperior->addWidget(gbRectificativa);

    connect(DBSerie, QOverload<int>::of(&QComboBox::activated), this,
            [this] { protegido([this] { DBSerieChange(); }); });
    connect(DBCobrado, &QCheckBox::clicked, this, [this] { protegido([this] { DBCobradoClick(); }); });
    connect(btFac, &QToolButton::clicked, this, [this] { protegido([this] { btFacClick(); }); });
    connect(btPresupuesto, &QPushButton::clicked, this,
            [this] { protegido([this] { btPresupuestoClick(); }); });
    connect(btRectificar, &QPushButton::clicked, this,
            [this] { protegido([this] { btRectificarClick(); }); });
    connect(btAnular, &QPushButton::clicked, this, [this] { protegido([this] { btAnularClick(); }); });
    // The patient list is reread each time the popup opens, so it reflects the database at that
    // moment; a database error is shown and the popup still opens.
    connect(JvDBPaciente, &DBLookupCombo::aboutToShowPopup, this, [] {
        try {
            Datos()->ZBscCli->refresh();
        } catch (const DbError &e) {
            muestraErrorDb(e);
        }
    });
    // The series is selectable only while the header is in Insert state; formShow applies the same
    // rule when the window is shown.
    connect(m_cab, &Dataset::stateChanged, this,
            [this] { DBSerie->setEnabled(m_cab->state() == DsState::Insert); });
    traduceVentana();
}

Dataset *TFFacturaVenta::listaClientes() const
{
    return Datos()->ZBscCliSeg;
}

bool TFFacturaVenta::bloqueado() const
{
    // An invoice is locked once it is issued or marked paid (COBRADO = 1); a closed or empty
    // header is never locked.
    return m_cab->isOpen() && !m_cab->isEmpty() &&
           (m_emitida || m_cab->field(QStringLiteral("COBRADO")).asInteger() == 1);
}

void TFFacturaVenta::btRectificarClick()
{
    // Only an issued invoice can be rectified; cancelling the reason prompt stops before anything
    // is written.
    if (m_cab->isEmpty() || !m_emitida) return;
    bool ok = false;
    const QString motivo = QInputDialog::getText(this, buscaTraduccion(6711), buscaTraduccion(6714),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    const int id = m_cab->field(QStringLiteral("ID")).asInteger();
    int nueva = 0;
    try {
        // On a database error the message is shown and the window keeps the original invoice.
        nueva = rectificaFactura(Datos()->db(), id, motivo.trimmed());
    } catch (const DbError &e) {
        mensaje(e.message());
        return;
    }
    // The rectifying invoice is shown: issued already, it is what the user prints and sends.
    buscaFacturaV(nueva);
    // The combo is resynced so it shows the series of the invoice now loaded.
    sincronizaSerie();
    refresca();
}

void TFFacturaVenta::btAnularClick()
{
    // Annulling needs an issued invoice that is not yet annulled, plus the user's confirmation
    // naming its number.
    if (m_cab->isEmpty() || !m_emitida || m_anulada) return;
    const QString numero = m_cab->field(QStringLiteral("NUMDOCU")).asString();
    if (!Confirm(buscaTraduccion(6713).arg(numero))) return;
    const int id = m_cab->field(QStringLiteral("ID")).asInteger();
    try {
        anulaFactura(Datos()->db(), id);
    } catch (const DbError &e) {
        mensaje(e.message());
        return;
    }
    // The same invoice is reloaded so that refresca reads its ANULADA flag and hides the rectify
    // and annul buttons.
    buscaFacturaV(id);
    refresca();
}

void TFFacturaVenta::btNuevoClick()
{
    nuevaFac();
    sincronizaSerie();
    refresca();
}

void TFFacturaVenta::formShow()
{
    Dataset *pac = Datos()->ZBscCli;
    // A closed patient list is opened and an open one refreshed; a failure is reported and the
    // window still shows.
    try {
        if (pac->isOpen())
            pac->refresh();
        else
            pac->open();
    } catch (const DbError &e) {
        muestraErrorDb(e);
    }
    // The list source is set only when it differs, so later shows do not rebind the combo.
    if (JvDBPaciente->listSource() != pac)
        JvDBPaciente->setListSource(pac, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    TFDocumentoVenta::formShow();
    sincronizaSerie();
    DBSerie->setEnabled(m_cab->state() == DsState::Insert);
    refresca();
}

void TFFacturaVenta::sincronizaSerie()
{
    // Nothing changes when there is no record or SERIE matches none of kSeries; the combo then
    // keeps its previous index.
    if (!m_cab->isOpen() || m_cab->isEmpty()) return;
    const QString s = m_cab->field(QStringLiteral("SERIE")).asString();
    for (int i = 0; i < 4; ++i)
        if (s == QLatin1String(kSeries[i])) DBSerie->setCurrentIndex(i);
}

void TFFacturaVenta::DBSerieChange()
{
    const int i = DBSerie->currentIndex();
    // Ignores an index outside kSeries and an empty header; if the header cannot be put into
    // editing, nothing is written.
    if (i < 0 || i > 3 || m_cab->isEmpty()) return;
    if (!m_cab->isEditing() && !m_cab->edit()) return;
    const QString s = QLatin1String(kSeries[i]);
    if (m_cab->field(QStringLiteral("SERIE")).asString() != s)
        m_cab->field(QStringLiteral("SERIE")).setValue(s);
    refresca();
}

void TFFacturaVenta::DBCobradoClick()
{
    // Checking paid while editing stamps today as the collection date; unchecking leaves F_COBRO
    // as it was.
    if (DBCobrado->isChecked() && m_cab->isEditing())
        m_cab->field(QStringLiteral("F_COBRO")).setValue(QDate::currentDate());
    refresca();
}

void TFFacturaVenta::btFacClick()
{
    TFBuscar *p = picker(QStringLiteral("TFBuscarFactura"), this);
    // Nothing happens without a picker or a current invoice; a cancelled pick, or one with no row
    // (recNo below 0), writes nothing.
    if (!p || m_cab->isEmpty()) return;
    if (p->exec() != QDialog::Accepted || !p->lista() || p->lista()->recNo() < 0) return;
    const QVariant id = p->lista()->field(QStringLiteral("ID")).value();
    const QVariant numdocu = p->lista()->field(QStringLiteral("NUMDOCU")).value();
    if (!m_cab->isEditing() && !m_cab->edit()) return;
    DBDocOrg->setFocus();
    // The origin number and its ID both come from the same picked row.
    m_cab->field(QStringLiteral("NUMDOCU_ORIGEN")).setValue(numdocu);
    m_cab->field(QStringLiteral("IDFAC_ORIGEN")).setValue(id);
}

void TFFacturaVenta::btPresupuestoClick()
{
    if (m_cab->isEmpty()) return;
    const int id = m_cab->field(QStringLiteral("ID")).asInteger();
    // If no quote is found for this invoice, no window opens.
    if (!buscaPresupuestoDesdeFactura(id)) return;
    const FabricaVentana f = fabricaVentana(QStringLiteral("TFPresupuestoVenta"));
    if (!f) return;
    // The factory's widget runs modally if it is a dialog, is deleted in either case, and then
    // this window refreshes.
    QWidget *w = f(this);
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    delete w;
    refresca();
}

void TFFacturaVenta::refresca()
{
    // The flags are reset first, so a closed, empty, new or unnumbered header counts as neither
    // issued nor annulled.
    m_emitida = false;
    m_anulada = false;
    if (m_cab->isOpen() && !m_cab->isEmpty() && m_cab->state() != DsState::Insert &&
        !m_cab->field(QStringLiteral("NUMERO")).isEmpty()) {
        try {
            const int id = m_cab->field(QStringLiteral("ID")).asInteger();
            // Issued means the invoice has a registration record (ID above 0), and the database is
            // asked on every refresh. Annulled is read from VENTAS.ANULADA, but only for an issued
            // invoice. A database error leaves whichever flags were already set.
            m_emitida = registroDeFactura(Datos()->db(), id) > 0;
            m_anulada =
                m_emitida && Datos()->db()
                                     .scalar(QStringLiteral("SELECT ANULADA FROM VENTAS WHERE ID = ?"), {id})
                                     .toInt() == 1;
        } catch (const DbError &e) {
            muestraErrorDb(e);
        }
    }
    // The base refresh runs after the flags are set; bloqueado(), called further down, reads
    // m_emitida.
    TFDocumentoVenta::refresca();
    lbEmitida->setVisible(m_emitida);
    lbEmitida->setText(m_anulada ? QStringLiteral("<b>%1</b>").arg(buscaTraduccion(6715))
                                 : buscaTraduccion(6710));
    btRectificar->setVisible(m_emitida && !m_anulada);
    btAnular->setVisible(m_emitida && !m_anulada);
    // The date of an issued invoice cannot be changed.
    DBFecha->setEnabled(!m_emitida);
    if (!m_cab->isOpen() || m_cab->isEmpty()) return;
    const bool pagada = m_cab->field(QStringLiteral("COBRADO")).asInteger() == 1;
    const bool bloq = bloqueado();
    DBVencimiento->setEnabled(!bloq);
    // The collection date row shows only for a paid invoice.
    pCobro->setVisible(pagada);
    // The account matters for methods charged by bank receipt.
    bool recibo = false;
    Dataset *fp = Datos()->ZFPago;
    const QVariant metodo = m_cab->field(QStringLiteral("FORMAPAGO")).value();
    // Looks up the header's FORMAPAGO in ZFPago and reads its RECIBO flag. For example, FORMAPAGO
    // 3 matching a row with ID 3 and RECIBO 1 shows the account row. If the ID or RECIBO column is
    // missing, the loop never runs and the row stays hidden.
    if (fp->isOpen() && !metodo.isNull()) {
        const int id = fp->fieldIndex(QStringLiteral("ID"));
        const int rec = fp->fieldIndex(QStringLiteral("RECIBO"));
        for (int r = 0; r < fp->recordCount() && id >= 0 && rec >= 0; ++r)
            if (fp->valueAt(r, id).toInt() == metodo.toInt()) recibo = fp->valueAt(r, rec).toInt() == 1;
    }
    pCuenta->setVisible(recibo);
    // The rectification group shows only for series "R", at index 3.
    gbRectificativa->setVisible(DBSerie->currentIndex() == 3);
    const QString presupuesto = numeroPresupuestoV(m_cab->field(QStringLiteral("ID")).asInteger());
    // Shown only when a quote number exists for this invoice; it reads text 78, a space, then that
    // number.
    btPresupuesto->setVisible(!presupuesto.isEmpty());
    btPresupuesto->setText(buscaTraduccion(78) + QLatin1Char(' ') + presupuesto);
    // Disabled while a window named FPresupuestoVenta is open, which is the name
    // TFPresupuestoVenta gives itself.
    btPresupuesto->setEnabled(!ventanaAbierta("FPresupuestoVenta"));
}
