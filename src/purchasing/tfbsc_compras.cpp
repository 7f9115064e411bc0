#include "grids/tfbsc_listas.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "patients/lib01_clientes.h"
#include "purchasing/lib01_compras.h"
#include "sales/duplica.h"
#include "shell/tfprincipal.h"

#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool porId(const QVariant &k, bool (*busca)(int))
{
    bool ok = false;
    const int id = k.toInt(&ok);
    return ok && busca(id);
}

DefBusqueda def(const char *ventana, Dataset *TDatos::*cursor, const char *claseFicha, bool (*busca)(int),
                void (*nuevo)(), const char *uno, const char *varios)
{
    DefBusqueda d;
    d.ventana = QLatin1String(ventana);
    d.cursor = [cursor] { return Datos()->*cursor; };
    d.claseFicha = QLatin1String(claseFicha);
    d.busca = [busca](const QVariant &k) { return porId(k, busca); };
    d.nuevo = nuevo;
    d.textoBorraUno = QLatin1String(uno);
    d.textoBorraVarios = QLatin1String(varios);
    return d;
}

DefBusqueda literal(DefBusqueda d)
{
    d.captionsLiterales = true;
    return d;
}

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

/// A copy of the patient or insurer in ZCli. The clinical-history number names one person's
/// history: the copy is a new person and gets a number of its own from the store rule (a
/// copied number would be refused as taken, so no copy could ever be made).
QVariant duplicaFicha()
{
    const int id = dupRecID(*Datos()->ZCli, {QStringLiteral("HISTORIA"), QStringLiteral("CODIGO")});
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace

// ---------------------------------------------------------------- patients

TFBscClientes::TFBscClientes(QWidget *parent)
    : TFBusqueda(literal(def("FBscClientes", &TDatos::ZCli, "TFClientes", buscaCli, nuevoCli, "42", "100")), parent)
{
    muestraBuscar(true);
    muestraActivos(true);
    Label1->setText(QStringLiteral("2003"));
    muestraBoton(btEmail, true);
    muestraBoton(btDup, true);
    muestraBoton(btDocument, true);
    btDocument->setToolTip(QStringLiteral("2000"));
    // The patient's documents window comes with the document store.
    setNoDisponible(btDocument);
}

void TFBscClientes::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

QVariant TFBscClientes::duplica()
{
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    return duplicaFicha();
}

// ---------------------------------------------------------------- insurers

TFBscSeguro::TFBscSeguro(QWidget *parent)
    : TFBusqueda(literal(def("FBscSeguro", &TDatos::ZCli, "TFSeguro", buscaCli, nuevoSeg, "42", "100")), parent)
{
    muestraBuscar(true);
    muestraBoton(btEmail, true);
    muestraBoton(btDup, true);
    muestraBoton(btDocument, true);
    btDocument->setToolTip(QStringLiteral("2000"));
    setNoDisponible(btDocument);
}

void TFBscSeguro::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

QVariant TFBscSeguro::duplica()
{
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    return duplicaFicha();
}

// ---------------------------------------------------------------- suppliers

TFBscProveedores::TFBscProveedores(QWidget *parent)
    : TFBusqueda(def("FBscProveedores", &TDatos::ZProve, "TFProveedores", buscaProve, nuevoProve, "297", "143"),
                 parent)
{
    muestraBuscar(true);
    muestraActivos(true);
    muestraBoton(btEmail, true);
    muestraBoton(btDocument, true);
    setNoDisponible(btDocument);
}

void TFBscProveedores::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

// ---------------------------------------------------------------- products and services

namespace {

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
    connect(cbTipo, &QComboBox::activated, this, [this] { hazSQL(); });
    pgInformes->setTabVisible(pgInformes->indexOf(pgPlan), false);
}

void TFBscProductos::FormShow()
{
    TFBusqueda::FormShow();
    // The selectors decide the list: the stored filter is not applied here.
    hazSQL();
}

void TFBscProductos::cbActivosChange()
{
    hazSQL();
}

void TFBscProductos::hazSQL()
{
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
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    const QString codigo = dupRecArt(*Datos()->ZArt, [this](const QString &caption, const QString &prompt,
                                                             QString *texto) {
        bool ok = false;
        const QString t = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, *texto, &ok);
        if (ok) *texto = t;
        return ok;
    });
    return codigo.isEmpty() ? QVariant() : QVariant(codigo);
}

bool TFBscProductos::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    if (idx.column() != 0) return false;
    p->fillRect(opt.rect, opt.palette.base());
    pintaCategoria(p, opt, valorFila(idx.row(), "COLOR"));
    return true;
}

// ---------------------------------------------------------------- other contacts

TFBscOtros::TFBscOtros(QWidget *parent)
    : TFBusqueda(def("FBscOtros", &TDatos::ZOtros, "TFOtros", buscaOtros, nuevoOtros, "42", "100"), parent)
{
    muestraBuscar(true);
    muestraBoton(btEmail, true);
    muestraBoton(btOutLook, true);
    muestraBoton(btDocument, true);
    setNoDisponible(btDocument);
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
    : TFBusqueda(def("FBscGastos", &TDatos::ZGasto, "TFGastos", buscaGasto, nuevoGasto, "328", "286"), parent)
{
    muestraFiltro(true);
    muestraBoton(btDup, true);
    muestraBoton(btFicha, true);
    btFicha->setToolTip(QStringLiteral("297"));
    muestraBoton(btDocument, true);
    setNoDisponible(btDocument);
}

void TFBscGastos::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

void TFBscGastos::ActiveSourceDataChange()
{
    TFBusqueda::ActiveSourceDataChange();
    if (!fabricaVentana(QStringLiteral("TFProveedores"))) btFicha->setEnabled(false);
}

void TFBscGastos::btFichaClick()
{
    abreRelacionado(QStringLiteral("TFProveedores"), buscaProve, Datos()->ZProve);
}

QVariant TFBscGastos::duplica()
{
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    const int id = dupRecID(*Datos()->ZGasto);
    return id > 0 ? QVariant(id) : QVariant();
}

bool TFBscGastos::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    if (idx.column() != 0) return false;
    const QVariant pagado = valorFila(idx.row(), "PAGADO");
    if (pagado.isNull() || pagado.toInt() != 0) return false;
    pintaImagen(p, opt, QStringLiteral("imgPendiente"));
    return true;
}
