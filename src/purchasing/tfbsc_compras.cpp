/*
 * Builds the list windows of suppliers, products, other contacts and expenses on top of
 * TFBusqueda. Each constructor hands TFBusqueda a definition (dataset, key, find and create
 * routines, record window class and delete texts) and turns on the buttons it needs. FormShow then
 * reloads the list; products and other contacts first build the list condition from their own
 * selectors in hazSQL. duplica moves the shared dataset onto the list's current row before copying
 * it. pintaCelda decorates column 0, and the document buttons open the documents of the current
 * list row.
 */
#include "purchasing/tfbsc_compras.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "mail/tfbuscar_docs.h"
#include "mail/vcard.h"
#include "purchasing/lib01_compras.h"
#include "sales/duplica.h"
#include "shell/tfprincipal.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A checkable, text-only button that stretches across the selector row. Callers read isChecked
// when they build a condition.
QToolButton *conmutador(const QString &texto, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setCheckable(true);
    b->setText(texto);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// ---------------------------------------------------------------- suppliers

TFBscProveedores::TFBscProveedores(QWidget *parent)
    : TFBusqueda(
          defPorId("FBscProveedores", &TDatos::ZProve, "TFProveedores", buscaProve, nuevoProve, "297", "143"),
          parent)
{
    muestraBuscar(true);
    muestraActivos(true);
    muestraBoton(btEmail, true);
    muestraBoton(btDocument, true);
}

void TFBscProveedores::FormShow()
{
    // The base class sets up the window first; the reload afterwards brings in suppliers stored
    // since the list was last shown.
    TFBusqueda::FormShow();
    recargaLista();
}

// ---------------------------------------------------------------- products and services

namespace {

// Products are keyed by their ARTICULO code rather than by an id, so the definition is filled in
// by hand. The key is trimmed before lookup, so a code with trailing blanks in the list still
// finds its product.
DefBusqueda defProductos()
{
    DefBusqueda d;
    d.ventana = QStringLiteral("FBscProductos");
    d.cursor = [] { return Datos()->ZArt; };
    d.clave = QStringLiteral("ARTICULO");
    d.busca = [](const QVariant &k) { return buscaProducto(k.toString().trimmed()); };
    d.nuevo = nuevoProducto;
    d.claseFicha = QStringLiteral("TFProducto");
    d.textoBorraUno = QStringLiteral("288");
    d.textoBorraVarios = QStringLiteral("311");
    return d;
}

} // namespace

TFBscProductos::TFBscProductos(QWidget *parent) : TFBusqueda(defProductos(), parent)
{
    muestraBuscar(true);
    muestraActivos(true);
    muestraBoton(btDup, true);
    cbTipo = new QComboBox(pnlBuscar);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // The plural captions of the type entries: the shared texts 288 and 290 are "Product" and
    // the "years" of an age.
    cbTipo->addItems({QStringLiteral("27"), QStringLiteral("5211"), QStringLiteral("5210")});
    lySelectores->addWidget(cbTipo);
    // Choosing a type rebuilds the condition and reloads at once.
    connect(cbTipo, &QComboBox::activated, this, [this] { hazSQL(); });
    // The plan page of the reports tab is hidden in the product list.
    pgInformes->setTabVisible(pgInformes->indexOf(pgPlan), false);
}

void TFBscProductos::FormShow()
{
    TFBusqueda::FormShow();
    // The selectors decide the list: the stored filter is not applied here.
    hazSQL();
}

// The active selector goes through hazSQL, so the type choice is combined with it rather than
// lost.
void TFBscProductos::cbActivosChange()
{
    hazSQL();
}

void TFBscProductos::hazSQL()
{
    // Type index 0 adds no term, 1 adds SERVICIO = 0 and 2 adds SERVICIO = 1. For example, if
    // condicionActivos returns X and index 2 is chosen, the condition is "X AND SERVICIO = 1";
    // with an empty X it is just "SERVICIO = 1".
    QString c = condicionActivos();
    const int tipo = cbTipo->currentIndex();
    if (tipo == 1 || tipo == 2) {
        if (!c.isEmpty()) c += QStringLiteral(" AND ");
        c += tipo == 1 ? QStringLiteral("SERVICIO = 0") : QStringLiteral("SERVICIO = 1");
    }
    setCondicion(c);
    recargaLista();
}

QVariant TFBscProductos::duplica()
{
    // ZArt is positioned on the list's current row first. If that product can't be found, nothing
    // is copied and a null QVariant is returned.
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    // dupRecArt asks for the new code through this callback. The callback shows a text dialog
    // prefilled with *texto and writes back only when OK is pressed. An empty code from dupRecArt
    // means no copy was made.
    const QString codigo =
        dupRecArt(*Datos()->ZArt, [this](const QString &caption, const QString &prompt, QString *texto) {
            bool ok = false;
            const QString t = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, *texto, &ok);
            if (ok) *texto = t;
            return ok;
        });
    return codigo.isEmpty() ? QVariant() : QVariant(codigo);
}

bool TFBscProductos::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    // Columns other than 0 return false and keep their default painting. Column 0 is cleared with
    // the base colour and painted with the row's COLOR category.
    if (idx.column() != 0) return false;
    p->fillRect(opt.rect, opt.palette.base());
    pintaCategoria(p, opt, valorFila(idx.row(), "COLOR"));
    return true;
}

// ---------------------------------------------------------------- other contacts

TFBscOtros::TFBscOtros(QWidget *parent)
    : TFBusqueda(defPorId("FBscOtros", &TDatos::ZOtros, "TFOtros", buscaOtros, nuevoOtros, "42", "100"),
                 parent)
{
    muestraBuscar(true);
    muestraBoton(btEmail, true);
    muestraBoton(btOutLook, true);
    setDisponible(btOutLook);
    connect(btOutLook, &QToolButton::clicked, this, [this] { btOutLookClick(); });
    muestraBoton(btDocument, true);
    // Two toggles narrow the list to opportunities, to contacts, or to either. Each click rebuilds
    // the condition.
    btOportunidad = conmutador(QStringLiteral("5212"), QStringLiteral("267"), pnlBuscar);
    btOportunidad->setObjectName(QStringLiteral("btOportunidad"));
    btContacto = conmutador(QStringLiteral("248"), QStringLiteral("248"), pnlBuscar);
    btContacto->setObjectName(QStringLiteral("btContacto"));
    lySelectores->addWidget(btOportunidad);
    lySelectores->addWidget(btContacto);
    connect(btOportunidad, &QToolButton::clicked, this, [this] { hazSQL(); });
    connect(btContacto, &QToolButton::clicked, this, [this] { hazSQL(); });
}

void TFBscOtros::FormShow()
{
    TFBusqueda::FormShow();
    hazSQL();
}

void TFBscOtros::hazSQL()
{
    // The toggles are joined with OR. With both checked the condition is " ES_OPORTUNIDAD = 1 OR
    // ES_CONTACTO = 1". With neither checked it is empty.
    QString c;
    if (btOportunidad->isChecked()) c = QStringLiteral(" ES_OPORTUNIDAD = 1");
    if (btContacto->isChecked()) {
        if (!c.isEmpty()) c += QStringLiteral(" OR");
        c += QStringLiteral(" ES_CONTACTO = 1");
    }
    setCondicion(c);
    recargaLista();
}

// ---------------------------------------------------------------- expenses

TFBscGastos::TFBscGastos(QWidget *parent)
    : TFBusqueda(defPorId("FBscGastos", &TDatos::ZGasto, "TFGastos", buscaGasto, nuevoGasto, "328", "286"),
                 parent)
{
    muestraFiltro(true);
    muestraBoton(btDup, true);
    muestraBoton(btFicha, true);
    // In the expense list the record button opens the expense's supplier, so it carries the
    // supplier tooltip.
    btFicha->setToolTip(QStringLiteral("297"));
    muestraBoton(btDocument, true);
}

void TFBscGastos::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

void TFBscGastos::ActiveSourceDataChange()
{
    // After the base class has updated the buttons for the new row, the supplier button is
    // disabled when no TFProveedores window can be made.
    TFBusqueda::ActiveSourceDataChange();
    if (!fabricaVentana(QStringLiteral("TFProveedores"))) btFicha->setEnabled(false);
}

void TFBscGastos::btFichaClick()
{
    // The supplier is found through buscaProve, which repositions the shared ZProve.
    abreRelacionado(QStringLiteral("TFProveedores"), buscaProve, Datos()->ZProve);
}

QVariant TFBscGastos::duplica()
{
    // dupRecID returns the new expense's id. Zero or less counts as no copy and gives a null
    // result.
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    const int id = dupRecID(*Datos()->ZGasto);
    return id > 0 ? QVariant(id) : QVariant();
}

bool TFBscGastos::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    if (idx.column() != 0) return false;
    // Only rows whose PAGADO is exactly 0 get the pending image. A null or non-zero PAGADO falls
    // back to default painting.
    const QVariant pagado = valorFila(idx.row(), "PAGADO");
    if (pagado.isNull() || pagado.toInt() != 0) return false;
    pintaImagen(p, opt, QStringLiteral("imgPendiente"));
    return true;
}

// ---------------------------------------------------------------- documents

namespace {
// The list's current row, when there is one.
Dataset *filaActual(Dataset *l)
{
    // Null for a missing, closed or empty list, so the document buttons do nothing when there is
    // no row.
    return l && l->isOpen() && !l->isEmpty() ? l : nullptr;
}
} // namespace

void TFBscProveedores::btDocumentClick()
{
    // A supplier's documents are those filed under its own ID, titled with its NOMBRE.
    if (Dataset *l = filaActual(ZBusca()))
        abreDocumentosFicha(this, l->field(QStringLiteral("ID")).asInteger(),
                            l->field(QStringLiteral("NOMBRE")).asString());
}

void TFBscOtros::btDocumentClick()
{
    // The supplier's and the contact's own documents (ID_FICHA): listed by their source ID 0
    // they would show every record's own documents.
    if (Dataset *l = filaActual(ZBusca()))
        abreDocumentosFicha(this, l->field(QStringLiteral("ID")).asInteger(),
                            l->field(QStringLiteral("NOMBRE")).asString());
}

void TFBscGastos::btDocumentClick()
{
    // Expense documents are listed through abreDocumentosOrigen with the fixed 5, the expense's ID
    // and its ORIGEN supplier.
    if (Dataset *l = filaActual(ZBusca()))
        abreDocumentosOrigen(this, 5, l->field(QStringLiteral("ID")).asInteger(),
                             l->field(QStringLiteral("ORIGEN")).asInteger());
}

void TFBscOtros::btOutLookClick()
{
    // The address book comes as vCard files exported by the desktop's address book.
    const QStringList archivos = QFileDialog::getOpenFileNames(
        this, buscaTraduccion(587), QString(), QStringLiteral("vCard (*.vcf *.vcard);;* (*)"));
    // Cancelling the file dialog returns before anything is imported.
    if (archivos.isEmpty()) return;
    ResultadoImportacion r;
    // When syncOutlook returns false, no summary is shown and the list is not refreshed.
    if (!syncOutlook(archivos, &r)) return;
    // The translated text's three arguments take the new, updated and skipped counts. At most the
    // first 20 warnings are appended, one per line.
    QString texto = buscaTraduccion(6623).arg(r.nuevos).arg(r.actualizados).arg(r.omitidos);
    if (!r.avisos.isEmpty()) texto += QStringLiteral("\n\n") + r.avisos.mid(0, 20).join(QLatin1Char('\n'));
    Aviso(texto);
    // The list is refreshed so imported and updated contacts appear.
    refrescaLista();
}
