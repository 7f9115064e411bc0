/*
 * Edits the current row of the shared contact dataset ZOtros through three tabs: general data
 * bound to its columns, rich-text notes, and a communications page that loads only when its tab is
 * shown. A two-item checklist mirrors the ES_OPORTUNIDAD and ES_CONTACTO flags. cargaFuncion fills
 * it from the row, and copiaFuncion writes it back, putting the row into edit only when a value
 * really differs. The dataset's state, layout and record signals keep the checklist, the province
 * button and the link buttons in step with the row. A stored contact can be turned into a client
 * or supplier, or can open the one it is already linked to. An action bar above the pages opens
 * documents, a new merged communication or the follow-up list, and these need a stored row.
 */
#include "tfotros.h"

#include "agenda/ui/listaseguimiento.h"
#include "conversion_otros.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "lib01_compras.h"
#include "mail/lib01_mail.h"
#include "mail/tfbuscar_docs.h"
#include "mail/tfeditmail.h"
#include "mail/ui/comunicaciones.h"
#include "patients/lib01_clientes.h"
#include "patients/ui/controlesficha.h"
#include "shell/cinta.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"
#include "shell/libengine_ui.h"
#include "shell/tfprincipal.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Column names for the two Funcion items, in item order: item 0 reads and writes kOportunidad and
// item 1 kContacto. The loops in cargaFuncion and copiaFuncion rely on this order matching the
// list built in creaGeneral.
const QString kOportunidad = QStringLiteral("ES_OPORTUNIDAD");
const QString kContacto = QStringLiteral("ES_CONTACTO");

// Builds a tool button with object name, tooltip and icon. Its text defaults to an ellipsis when
// none is given.
QToolButton *boton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon,
                   const QString &text = QStringLiteral("…"))
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setText(text);
    return b;
}

// A row counts as current only when the dataset is open and recNo is zero or more. A negative
// recNo is treated as having no row, so every caller below skips field access then.
bool tieneFila(Dataset *ds)
{
    return ds->isOpen() && ds->recNo() >= 0;
}

} // namespace

using Ficha::campo;
using Ficha::etiqueta;
using Ficha::fila;
using Ficha::lista;
using Ficha::marca;
using Ficha::nuevoRegistro;
using Ficha::provinciasDelPais;

// The pages are built before any dataset signal is connected. The closing calls then fill the
// views once, because the signals only report later changes.
TFOtros::TFOtros(QWidget *parent) : TMyForm(parent), m_otros(Datos()->ZOtros)
{
    setObjectName(QStringLiteral("FOtros"));
    setWindowTitle(QStringLiteral("267"));
    resize(860, 580);
    preparaTemaIconos();

    creaGeneral();
    creaNotas();
    // The communications page reads its data lazily: carga runs each time its tab becomes the
    // current one, not when it is built.
    pgEnvios = new PaginaComunicaciones(m_otros);
    PageControl1->addTab(pgEnvios, QStringLiteral("168"));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (PageControl1->widget(i) == pgEnvios) pgEnvios->carga();
    });
    creaPie();

    // A state change alone can move the row into or out of Insert, and that hides or shows the
    // link buttons and the action commands.
    connect(m_otros, &Dataset::stateChanged, this, &TFOtros::muestraVinculos);
    connect(m_otros, &Dataset::layoutChanged, this, [this] {
        muestraVinculos();
        cargaFuncion();
        actualizaProvincia();
    });
    // A negative field index is handled as if every field changed. Otherwise only a change to one
    // of the two flag columns reloads the checklist, and only a change to PAIS re-tests the
    // province button.
    connect(m_otros, &Dataset::recordChanged, this, [this](int f) {
        if (f < 0 || f == m_otros->fieldIndex(kOportunidad) || f == m_otros->fieldIndex(kContacto))
            cargaFuncion();
        if (f < 0 || f == m_otros->fieldIndex(QStringLiteral("PAIS"))) actualizaProvincia();
    });

    traduceVentana();
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_otros);
    muestraVinculos();
    cargaFuncion();
    actualizaProvincia();
}

TFOtros::~TFOtros() = default;

void TFOtros::creaGeneral()
{
    TDatos *d = Datos();
    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));
    const QIcon ref = QIcon::fromTheme(QStringLiteral("document-open"));

    // Both helpers bind a control to a column of m_otros. lookup also takes the reference dataset
    // that supplies its choices.
    auto edit = [this](QWidget *p, const char *name, const char *col) {
        return campo(m_otros, p, name, col);
    };
    auto lookup = [this](QWidget *p, const char *name, const char *col, Dataset *tabla) {
        return lista(m_otros, p, name, col, tabla, 170);
    };

    // Identity and what the contact is to the clinic.
    gbPrincipal = new QGroupBox(QStringLiteral("133"), pgGen);
    DBNombre = edit(gbPrincipal, "DBNombre", "NOMBRE");
    QFont negrita = DBNombre->font();
    negrita.setBold(true);
    DBNombre->setFont(negrita);
    DBCif = edit(gbPrincipal, "DBCif", "CIF");
    DBCif->setMaximumWidth(140);
    DBContacto = edit(gbPrincipal, "DBContacto", "CONTACTO");
    DBCargo = edit(gbPrincipal, "DBCargo", "CARGO");
    JvDBSector = lookup(gbPrincipal, "JvDBSector", "SECTOR", d->ZSector);
    JvDBGrupo = lookup(gbPrincipal, "JvDBGrupo", "GRUPO", d->ZGrupo);
    // btFPago opens the TFGrupo picker and writes the GRUPO column, not a payment field.
    btSector = boton(gbPrincipal, "btSector", QStringLiteral("62"), ref);
    btFPago = boton(gbPrincipal, "btFPago", QStringLiteral("287"), ref);
    connect(btSector, &QToolButton::clicked, this, [this] {
        Ficha::eligeReferencia(QStringLiteral("TFSector"), m_otros, QStringLiteral("SECTOR"), this);
    });
    connect(btFPago, &QToolButton::clicked, this, [this] {
        Ficha::eligeReferencia(QStringLiteral("TFGrupo"), m_otros, QStringLiteral("GRUPO"), this);
    });

    // The item texts are numeric strings, like the other captions and tooltips here. Items are
    // only checkable and never selectable, so a click toggles the mark without moving a selection.
    Funcion = new QListWidget(gbPrincipal);
    Funcion->setObjectName(QStringLiteral("Funcion"));
    for (const char *t : {"267", "248"}) {
        auto *it = new QListWidgetItem(QLatin1String(t), Funcion);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // The height fits exactly two rows, plus both frame edges and 6 pixels. For example, 18-pixel
    // rows and a 1-pixel frame give 36 + 2 + 6 = 44.
    Funcion->setFixedHeight(Funcion->sizeHintForRow(0) * 2 + 2 * Funcion->frameWidth() + 6);
    Funcion->setMinimumWidth(170);
    Funcion->setSelectionMode(QAbstractItemView::NoSelection);
    // itemChanged also fires when cargaFuncion sets the marks. The flag blocks writing back then,
    // otherwise just loading a record would put it into edit.
    connect(Funcion, &QListWidget::itemChanged, this, [this] {
        if (!m_cargandoFuncion) copiaFuncion();
    });

    auto *g = new QGridLayout(gbPrincipal);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta(QStringLiteral("51"), gbPrincipal), 0, 0);
    g->addWidget(fila(gbPrincipal, {DBNombre, marca(QStringLiteral("NOMBRE"), gbPrincipal)}), 0, 1, 1, 3);
    g->addWidget(etiqueta(QStringLiteral("50"), gbPrincipal), 1, 0);
    g->addWidget(DBCif, 1, 1, Qt::AlignLeft);
    g->addWidget(etiqueta(QStringLiteral("62"), gbPrincipal), 2, 0);
    g->addWidget(fila(gbPrincipal, {JvDBSector, btSector}), 2, 1);
    g->addWidget(etiqueta(QStringLiteral("287"), gbPrincipal), 2, 2);
    g->addWidget(fila(gbPrincipal, {JvDBGrupo, btFPago}), 2, 3);
    g->addWidget(etiqueta(QStringLiteral("54"), gbPrincipal), 3, 0);
    g->addWidget(DBContacto, 3, 1);
    g->addWidget(etiqueta(QStringLiteral("55"), gbPrincipal), 3, 2);
    g->addWidget(DBCargo, 3, 3);
    g->addWidget(Funcion, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // Address and ways to reach the contact.
    gbDireccion = new QGroupBox(QStringLiteral("52"), pgGen);
    DBDomicilio = edit(gbDireccion, "DBDomicilio", "DOMICILIO");
    DBPoblacion = edit(gbDireccion, "DBPoblacion", "POBLACION");
    DBCdPostal = edit(gbDireccion, "DBCdPostal", "CDPOSTAL");
    DBCdPostal->setMaximumWidth(100);
    DBTelefonos = edit(gbDireccion, "DBTelefonos", "TELEFONOS");
    DBFax = edit(gbDireccion, "DBFax", "FAX");
    DBEmail = edit(gbDireccion, "DBEmail", "EMAIL");
    DBMovil = edit(gbDireccion, "DBMovil", "MOVIL");
    DBWeb = edit(gbDireccion, "DBWeb", "WEB");
    JvDBProvincia = lookup(gbDireccion, "JvDBProvincia", "PROVINCIA", d->ZProvincia);
    JvDBPais = lookup(gbDireccion, "JvDBPais", "PAIS", d->ZPais);
    btProvincia = boton(gbDireccion, "btProvincia", QStringLiteral("57"), ref);
    connect(btProvincia, &QToolButton::clicked, this, [this] {
        Ficha::eligeReferencia(QStringLiteral("TFProvincias"), m_otros, QStringLiteral("PROVINCIA"), this);
    });
    SpeedButton1 = boton(gbDireccion, "SpeedButton1", QStringLiteral("61"),
                         TFPrincipal::imagen(QStringLiteral("imgMail")));
    // The address comes from the edit's current text, so an address typed but not yet stored is
    // used. The name is read from the stored NOMBRE field.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        enviaMail(DBEmail->text(), m_otros->field(QStringLiteral("NOMBRE")).asString(), QString());
    });
    SpeedButton2 = boton(gbDireccion, "SpeedButton2", QStringLiteral("166"),
                         QIcon::fromTheme(QStringLiteral("web-browser")));
    // Opens the stored WEB value with surrounding spaces removed, and does nothing when there is
    // no current row.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        if (tieneFila(m_otros)) abrepagina(m_otros->field(QStringLiteral("WEB")).asString().trimmed());
    });

    auto *ga = new QGridLayout(gbDireccion);
    ga->setHorizontalSpacing(8);
    ga->addWidget(etiqueta(QStringLiteral("52"), gbDireccion), 0, 0);
    ga->addWidget(DBDomicilio, 0, 1, 1, 3);
    ga->addWidget(etiqueta(QStringLiteral("56"), gbDireccion), 1, 0);
    ga->addWidget(DBCdPostal, 1, 1, Qt::AlignLeft);
    ga->addWidget(etiqueta(QStringLiteral("53"), gbDireccion), 1, 2);
    ga->addWidget(DBPoblacion, 1, 3);
    ga->addWidget(etiqueta(QStringLiteral("57"), gbDireccion), 2, 0);
    ga->addWidget(fila(gbDireccion, {JvDBProvincia, btProvincia}), 2, 1);
    ga->addWidget(etiqueta(QStringLiteral("253"), gbDireccion), 2, 2);
    ga->addWidget(JvDBPais, 2, 3);
    ga->addWidget(etiqueta(QStringLiteral("58"), gbDireccion), 3, 0);
    ga->addWidget(DBTelefonos, 3, 1);
    ga->addWidget(etiqueta(QStringLiteral("60"), gbDireccion), 3, 2);
    ga->addWidget(DBMovil, 3, 3);
    ga->addWidget(etiqueta(QStringLiteral("59"), gbDireccion), 4, 0);
    ga->addWidget(DBFax, 4, 1);
    ga->addWidget(etiqueta(QStringLiteral("61"), gbDireccion), 4, 2);
    ga->addWidget(fila(gbDireccion, {DBEmail, SpeedButton1}), 4, 3);
    ga->addWidget(etiqueta(QStringLiteral("166"), gbDireccion), 5, 0);
    ga->addWidget(fila(gbDireccion, {DBWeb, SpeedButton2}), 5, 1, 1, 3);
    ga->setColumnStretch(1, 1);
    ga->setColumnStretch(3, 1);

    // What the contact became.
    gbVinculos = new QGroupBox(pgGen);
    gbVinculos->setObjectName(QStringLiteral("gbVinculos"));
    btCliente = new QPushButton(gbVinculos);
    btCliente->setObjectName(QStringLiteral("btCliente"));
    btCliente->setIcon(
        QIcon::fromTheme(QStringLiteral("user-identity"), QIcon::fromTheme(QStringLiteral("contact-new"))));
    btProveedor = new QPushButton(gbVinculos);
    btProveedor->setObjectName(QStringLiteral("btProveedor"));
    btProveedor->setIcon(
        QIcon::fromTheme(QStringLiteral("system-users"), QIcon::fromTheme(QStringLiteral("folder"))));
    // With auto-default off, a focused link button does not take the Enter key, which would start
    // a conversion or open a linked record.
    for (QPushButton *b : {btCliente, btProveedor}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(200);
    }
    connect(btCliente, &QPushButton::clicked, this, &TFOtros::btClienteClick);
    connect(btProveedor, &QPushButton::clicked, this, &TFOtros::btProveedorClick);
    auto *hv = new QHBoxLayout(gbVinculos);
    hv->setContentsMargins(8, 6, 8, 6);
    hv->addWidget(btCliente);
    hv->addWidget(btProveedor);
    hv->addStretch();

    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(gbPrincipal);
    v->addWidget(gbDireccion);
    v->addWidget(gbVinculos);
    v->addStretch();
}

void TFOtros::creaNotas()
{
    pgNotas = new QWidget;
    pgNotas->setObjectName(QStringLiteral("pgNotas"));
    PageControl1->addTab(pgNotas, QStringLiteral("165"));
    DBObservaciones = new DBRichEdit(m_otros, QStringLiteral("OBSERVACIONES"), pgNotas);
    DBObservaciones->setObjectName(QStringLiteral("DBObservaciones"));
    btTexto = boton(pgNotas, "btTexto", QStringLiteral("171"),
                    QIcon::fromTheme(QStringLiteral("document-edit"),
                                     QIcon::fromTheme(QStringLiteral("document-properties"))),
                    QStringLiteral("171"));
    btTexto->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The notes are edited in a separate editor bound to OBSERVACIONES, with the contact's name
    // passed along as the title text.
    connect(btTexto, &QToolButton::clicked, this, [this] {
        abreWP(m_otros, QStringLiteral("OBSERVACIONES"), m_otros->field(QStringLiteral("NOMBRE")).asString(),
               0);
    });
    auto *v = new QVBoxLayout(pgNotas);
    v->addWidget(btTexto, 0, Qt::AlignLeft);
    v->addWidget(DBObservaciones, 1);
}

void TFOtros::creaPie()
{
    // Documents, mail merge, follow-up and the desktop mail client are later parts of the
    // program; their commands wait for them in a bar above the pages.
    auto *barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("pnAcciones"));
    auto *h = new QHBoxLayout(barra);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // Every bar button starts disabled. btDoc is switched on at once, btCombinar and btSeguimiento
    // are switched on by muestraVinculos, and nothing here enables btCorreoEscritorio.
    auto mk = [barra, h](const char *name, const char *texto, const QIcon &icon) {
        auto *b = new QToolButton(barra);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(texto));
        b->setToolTip(QLatin1String(texto));
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setEnabled(false);
        h->addWidget(b);
        return b;
    };
    btDoc = mk("btDoc", "544", TFPrincipal::imagen(QStringLiteral("imgDoc")));
    btDoc->setEnabled(true);
    connect(btDoc, &QToolButton::clicked, this, [this] {
        // The contact must be stored: its documents hang from its ID.
        if (m_otros->state() == DsState::Insert || !m_otros->isOpen() || m_otros->isEmpty()) return;
        abreDocumentosFicha(this, m_otros->field(QStringLiteral("ID")).asInteger(),
                            m_otros->field(QStringLiteral("NOMBRE")).asString());
    });
    btCombinar = mk("btCombinar", "111", QIcon::fromTheme(QStringLiteral("mail-message-new")));
    connect(btCombinar, &QToolButton::clicked, this, [this] {
        // A non-positive id means the page has no stored contact to address the new communication
        // from.
        if (pgEnvios->idFicha() <= 0) return;
        PageControl1->setCurrentWidget(pgEnvios);
        pgEnvios->nueva();
    });
    btSeguimiento = mk("btSeguimiento", "268", QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    connect(btSeguimiento, &QToolButton::clicked, this, &TFOtros::btSeguimientoClick);
    btCorreoEscritorio =
        mk("btCorreoEscritorio", "157", QIcon::fromTheme(QStringLiteral("mail-send-receive")));
    h->addStretch();
    // The bar is placed first in the form's layout only when that layout is vertical. Otherwise it
    // stays an unplaced child.
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout())) lay->insertWidget(0, barra);
}

// The base class may refuse the close, for example over pending changes. ZEnv is closed only once
// the close goes ahead.
bool TFOtros::formCloseQuery()
{
    if (!TMyForm::formCloseQuery()) return false;
    // The communications read for this record are not left behind for the next one.
    Datos()->ZEnv->close();
    return true;
}

// Each showing starts on the general tab, filters provinces by the contact's country and resets
// the follow-up origin group to 300. It then refreshes the views and focuses the name when the row
// is being edited.
void TFOtros::formShow()
{
    TMyForm::formShow();
    PageControl1->setCurrentWidget(pgGen);
    provinciasDelPais(m_otros);
    m_grupoOrigen = 300;
    muestraVinculos();
    cargaFuncion();
    actualizaProvincia();
    if (m_otros->isEditing()) DBNombre->setFocus(Qt::OtherFocusReason);
}

// A mark is set only when there is a row, the column exists and its value is exactly 1. Any other
// value, a missing column or no row leaves it unchecked.
void TFOtros::cargaFuncion()
{
    m_cargandoFuncion = true;
    const bool hay = tieneFila(m_otros);
    const QString campos[2] = {kOportunidad, kContacto};
    for (int i = 0; i < 2; ++i) {
        const bool marcado =
            hay && m_otros->hasField(campos[i]) && m_otros->field(campos[i]).asInteger() == 1;
        Funcion->item(i)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
    m_cargandoFuncion = false;
}

// Returns false only when the row could not be put into edit. In that case the marks are reloaded
// from the record, so the list does not show values that were never stored.
bool TFOtros::copiaFuncion()
{
    if (!tieneFila(m_otros)) return true;
    const QString campos[2] = {kOportunidad, kContacto};
    for (int i = 0; i < 2; ++i) {
        const int valor = Funcion->item(i)->checkState() == Qt::Checked ? 1 : 0;
        Field f = m_otros->field(campos[i]);
        // An empty flag reads as unchecked: writing a 0 over it would make an untouched contact
        // look changed and ask to be stored on the way out.
        if (f.asInteger() == valor) continue;
        // The row enters edit at most once: after the first changed flag, isEditing holds for the
        // second one. For example, checking only item 1 against a stored 0 edits the row and
        // writes 1 to ES_CONTACTO alone.
        if (!m_otros->isEditing() && !m_otros->edit()) {
            cargaFuncion();
            return false;
        }
        f.setValue(valor);
    }
    return true;
}

// The province picker is enabled only for a current row whose PAIS column exists and is not empty.
void TFOtros::actualizaProvincia()
{
    btProvincia->setEnabled(tieneFila(m_otros) && m_otros->hasField(QStringLiteral("PAIS")) &&
                            !m_otros->field(QStringLiteral("PAIS")).isEmpty());
}

// A contact with no row, or one still being inserted, has no ID to link or hang data from. Such a
// contact hides the link group, disables the three action commands and hides the communications
// tab.
void TFOtros::muestraVinculos()
{
    const bool nuevo = !tieneFila(m_otros) || m_otros->state() == DsState::Insert;
    btCliente->setVisible(!nuevo);
    btProveedor->setVisible(!nuevo);
    gbVinculos->setVisible(!nuevo);
    btDoc->setEnabled(!nuevo);
    btCombinar->setEnabled(!nuevo);
    btSeguimiento->setEnabled(!nuevo);
    actualizaPaginas();
    if (nuevo) return;
    // An empty link field shows the offer to convert, always enabled. A filled one shows the
    // caption plus the linked record's code, and is enabled only when a window of class clase can
    // be built.
    auto rotula = [this](QPushButton *b, const QString &campo, int titulo, int pasar, const QString &clase,
                         QString (*codigo)(int)) {
        const Field f = m_otros->field(campo);
        if (f.isNull()) {
            b->setText(buscaTraduccion(pasar));
            b->setEnabled(true);
            return;
        }
        QString cod;
        // A lookup error leaves the code empty, so the button still shows its caption followed by
        // ": ".
        try {
            cod = codigo(f.asInteger());
        } catch (const DbError &) {
        }
        b->setText(buscaTraduccion(titulo) + QStringLiteral(": ") + cod);
        // Opening the linked record needs its window.
        b->setEnabled(bool(fabricaVentana(clase)));
    };
    rotula(btCliente, QStringLiteral("ID_CLIENTE"), 42, 588, QStringLiteral("TFClientes"), &codigoCli);
    rotula(btProveedor, QStringLiteral("ID_PROVEEDOR"), 297, 589, QStringLiteral("TFProveedores"),
           &codigoProve);
}

// Two paths, chosen by the link field. When it is filled, the linked record is located, its
// dataset is put into edit and its window runs modally. When it is empty, the user confirms, the
// contact is committed and convierte creates the new record.
void TFOtros::vinculo(const QString &campo, const QString &clase, int preguntaId, bool (*busca)(int),
                      Dataset *destino, bool (*convierte)())
{
    if (!tieneFila(m_otros) || m_otros->state() == DsState::Insert) return;
    const Field f = m_otros->field(campo);
    if (!f.isNull()) {
        const FabricaVentana fabrica = fabricaVentana(clase);
        if (!fabrica) return;
        try {
            // A record that is not found, or a dataset that cannot enter edit, ends the action
            // without a message. Only a DbError is reported.
            if (!busca(f.asInteger()) || !destino->edit()) return;
        } catch (const DbError &e) {
            MostrarError(buscaTraduccion(96), e.message());
            return;
        }
        // The window is owned here and deleted when the call returns. It is shown only when it is
        // a QDialog.
        std::unique_ptr<QWidget> w(fabrica(this));
        if (auto *dlg = qobject_cast<QDialog *>(w.get())) dlg->exec();
        muestraVinculos();
        return;
    }
    // The question text is wrapped in Spanish opening and closing question marks.
    if (!Confirm(QStringLiteral("¿") + buscaTraduccion(preguntaId) + QStringLiteral("?"))) return;
    // What is still in the controls and the check marks go into the contact before it is stored
    // together with the new record.
    if (!actualizaRegistro() || !copiaFuncion()) return;
    // A failed conversion only shows message 95. The link buttons are refreshed either way, so a
    // successful one immediately shows the new code.
    if (!convierte()) mensaje(buscaTraduccion(95));
    muestraVinculos();
}

// Opens a modal list of the contact's follow-up entries, keyed by its stored ID and the origin
// group.
void TFOtros::btSeguimientoClick()
{
    // The annotations hang from the contact's ID: it must be stored.
    if (!tieneFila(m_otros) || m_otros->state() == DsState::Insert) return;
    const Field id = m_otros->field(QStringLiteral("ID"));
    if (id.isNull()) return;
    QDialog d(this);
    d.setObjectName(QStringLiteral("FSeguimientoOtros"));
    d.setWindowTitle(buscaTraduccion(268) + QStringLiteral(" - ") +
                     m_otros->field(QStringLiteral("NOMBRE")).asString());
    auto *lista = new ListaSeguimiento(&d);
    auto *v = new QVBoxLayout(&d);
    v->addWidget(lista, 1);
    // Falls back to group 300 when m_grupoOrigen is zero or negative.
    lista->setOrigen(id.asInteger(), m_grupoOrigen > 0 ? m_grupoOrigen : 300);
    d.resize(820, 380);
    d.exec();
}

void TFOtros::btClienteClick()
{
    vinculo(QStringLiteral("ID_CLIENTE"), QStringLiteral("TFClientes"), 588, &buscaCli, Datos()->ZCli,
            &pasar_a_cliente);
}

void TFOtros::btProveedorClick()
{
    vinculo(QStringLiteral("ID_PROVEEDOR"), QStringLiteral("TFProveedores"), 589, &buscaProve,
            Datos()->ZProve, &pasar_a_proveedor);
}

// The marks go into the record before the base OK stores it. If the row cannot enter edit, OK is
// abandoned. The link buttons are refreshed afterwards because a stored insert now has an ID.
void TFOtros::btOkClick()
{
    if (!copiaFuncion()) return;
    TMyForm::btOkClick();
    muestraVinculos();
}

// The checklist is reloaded only when nuevoRegistro reports success, so the marks follow the new
// row's values.
void TFOtros::btNuevoClick()
{
    if (nuevoRegistro(PageControl1, pgGen, &nuevoOtros, DBNombre)) cargaFuncion();
}

// Uses the same "new" test as muestraVinculos, so the communications tab shows only for a stored
// contact.
void TFOtros::actualizaPaginas()
{
    const bool nuevo = !tieneFila(m_otros) || m_otros->state() == DsState::Insert;
    PageControl1->setTabVisible(PageControl1->indexOf(pgEnvios), !nuevo);
}
