/*
 * Implements the concrete pickers built on TFBuscar for patients, suppliers, products, services,
 * patients with insurers, and invoices. Each picker keeps one instance per class through
 * instanciaDe. Each plugs into the base through three overrides: nuevaFicha creates a new record,
 * buscaFicha positions the record dataset on the key of the list's current row, and datasetFicha
 * names that dataset. The patient-and-insurer picker and the invoice picker hide the base toolbar
 * and fill pnCriterios with their own controls. They turn those controls into a condition string
 * with a static helper, hand it to setCondicion and then call refrescaPicker. Their cargaInicial
 * sets the condition before the first fill.
 */
#include "tfbuscar_ventanas.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"
#include "purchasing/lib01_compras.h"
#include "shell/dblookupcombo.h"
#include "shell/tfprincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

namespace {

/// The one kept picker of a class: created on first use over the main window when there is
/// one (so it lives for the run whatever window asked first), else over the caller.
template <typename T> T *instanciaDe(QPointer<T> &p, QWidget *parent)
{
    // QPointer becomes null once the picker is destroyed, so a deleted picker is built again on
    // the next call instead of a dangling pointer being returned.
    if (!p) {
        QWidget *padre = TFPrincipal::instance() ? static_cast<QWidget *>(TFPrincipal::instance()) : parent;
        p = new T(padre);
    }
    return p.data();
}

} // namespace

// ---------------------------------------------------------------- patients

TFBuscarCliente::TFBuscarCliente(QWidget *parent) : TFBuscarCliente(QStringLiteral("FBuscarCliente"), parent)
{
}

// This second constructor lets TFBuscarClienteSeg reuse the patient picker under its own window
// name, which the base receives as nombre.
TFBuscarCliente::TFBuscarCliente(const QString &nombre, QWidget *parent) : TFBuscar(nombre, parent)
{
    setWindowTitle(QStringLiteral("100"));
}

TFBuscarCliente *TFBuscarCliente::instancia(QWidget *parent)
{
    // A function-local static gives one pointer per picker class, shared by every caller of
    // instancia.
    static QPointer<TFBuscarCliente> p;
    return instanciaDe(p, parent);
}

void TFBuscarCliente::nuevaFicha()
{
    nuevoCli();
}

bool TFBuscarCliente::buscaFicha()
{
    // The integer ID comes from the current row of the list, and buscaCli's result tells the base
    // whether the record was found.
    return buscaCli(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarCliente::datasetFicha() const
{
    return Datos()->ZCli;
}

// ---------------------------------------------------------------- suppliers

TFBuscarProveedor::TFBuscarProveedor(QWidget *parent) : TFBuscar(QStringLiteral("FBuscarProveedor"), parent)
{
    setWindowTitle(QStringLiteral("143"));
}

TFBuscarProveedor *TFBuscarProveedor::instancia(QWidget *parent)
{
    static QPointer<TFBuscarProveedor> p;
    return instanciaDe(p, parent);
}

void TFBuscarProveedor::nuevaFicha()
{
    nuevoProve();
}

bool TFBuscarProveedor::buscaFicha()
{
    return buscaProve(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarProveedor::datasetFicha() const
{
    return Datos()->ZProve;
}

// ---------------------------------------------------------------- products and services

TFBuscarArticulo::TFBuscarArticulo(QWidget *parent) : TFBuscarArticulo(QStringLiteral("FBuscarArticulo"), parent)
{
}

TFBuscarArticulo::TFBuscarArticulo(const QString &nombre, QWidget *parent) : TFBuscar(nombre, parent)
{
    setWindowTitle(QStringLiteral("289"));
}

TFBuscarArticulo *TFBuscarArticulo::instancia(QWidget *parent)
{
    static QPointer<TFBuscarArticulo> p;
    return instanciaDe(p, parent);
}

void TFBuscarArticulo::nuevaFicha()
{
    nuevoProducto();
}

bool TFBuscarArticulo::buscaFicha()
{
    // Products are looked up by the text field ARTICULO rather than by an integer ID as for
    // patients and suppliers.
    return buscaProducto(lista()->field(QStringLiteral("ARTICULO")).asString());
}

Dataset *TFBuscarArticulo::datasetFicha() const
{
    return Datos()->ZArt;
}

// This class inherits the product overrides, so a chosen service is opened and created through the
// product record. Only the window name, the title and multiple selection differ.
TFBuscarServicio::TFBuscarServicio(QWidget *parent) : TFBuscarArticulo(QStringLiteral("FBuscarServicio"), parent)
{
    setWindowTitle(QStringLiteral("656"));
    setSeleccionMultiple(true);
}

TFBuscarServicio *TFBuscarServicio::instancia(QWidget *parent)
{
    static QPointer<TFBuscarServicio> p;
    return instanciaDe(p, parent);
}

// ---------------------------------------------------------------- patients and insurers

namespace {

/// The row marker of the leading column: a box 3 pixels in from the sides and 2 from top and
/// bottom, red for an insurer and blue for a patient, with a black border.
class MarcaClienteSeg : public QStyledItemDelegate
{
public:
    // The delegate keeps the window so it can ask for the colour of each row. Being parented to
    // the window, it is destroyed with it.
    explicit MarcaClienteSeg(TFBuscarClienteSeg *w) : QStyledItemDelegate(w), m_w(w) {}
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const override
    {
        // The base painting runs first, so the marker box covers whatever the cell already shows.
        QStyledItemDelegate::paint(p, opt, idx);
        const QColor c = m_w->colorMarca(idx.row());
        // An invalid colour, meaning a closed list or a row out of range, leaves the cell as the
        // base painted it.
        if (!c.isValid()) return;
        // For example, a cell of 20x18 at (0,0) gives a box starting at (3,2) that is 14 wide and
        // 14 high.
        const QRect caja = opt.rect.adjusted(3, 2, -3, -2);
        // save and restore keep the pen change from leaking into the view's later painting.
        p->save();
        p->fillRect(caja, c);
        p->setPen(Qt::black);
        // The outline is one pixel smaller on the right and bottom so that a one-pixel pen lands
        // on the box's last column and row rather than one beyond them.
        p->drawRect(caja.adjusted(0, 0, -1, -1));
        p->restore();
    }

private:
    TFBuscarClienteSeg *m_w;
};

} // namespace

TFBuscarClienteSeg::TFBuscarClienteSeg(QWidget *parent)
    : TFBuscarCliente(QStringLiteral("FBuscarClienteSeg"), parent)
{
    setWindowTitle(QStringLiteral("5200"));
    // The base toolbar is hidden, and the two check boxes in pnCriterios are this picker's only
    // criteria.
    ToolBar->hide();
    cbCli = new QCheckBox(QStringLiteral("42"), pnCriterios);
    cbCli->setObjectName(QStringLiteral("cbCli"));
    // Both boxes start ticked, which condicionCliSeg turns into no condition at all.
    cbCli->setChecked(true);
    cbSeg = new QCheckBox(QStringLiteral("2002"), pnCriterios);
    cbSeg->setObjectName(QStringLiteral("cbSeg"));
    cbSeg->setChecked(true);
    auto *lay = new QHBoxLayout(pnCriterios);
    lay->setContentsMargins(2, 0, 2, 0);
    lay->setSpacing(16);
    lay->addWidget(cbCli);
    lay->addWidget(cbSeg);
    lay->addStretch(1);
    pnCriterios->show();
    // clicked fires only on user action, so the setChecked calls above do not trigger a reload.
    connect(cbCli, &QCheckBox::clicked, this, &TFBuscarClienteSeg::cbClick);
    connect(cbSeg, &QCheckBox::clicked, this, &TFBuscarClienteSeg::cbClick);
}

TFBuscarClienteSeg *TFBuscarClienteSeg::instancia(QWidget *parent)
{
    static QPointer<TFBuscarClienteSeg> p;
    return instanciaDe(p, parent);
}

// Maps the two boxes onto SEGURO. Both ticked gives an empty condition, patients only gives "
// SEGURO = 0", insurers only gives " SEGURO = 1", and neither gives " SEGURO = -1". The leading
// space lets the result follow other text.
QString TFBuscarClienteSeg::condicionCliSeg(bool clientes, bool seguros)
{
    if (clientes && seguros) return QString();
    if (clientes) return QStringLiteral(" SEGURO = 0");
    if (seguros) return QStringLiteral(" SEGURO = 1");
    return QStringLiteral(" SEGURO = -1");
}

void TFBuscarClienteSeg::cbClick()
{
    // The condition is rebuilt from both boxes each time, so the order of the clicks does not
    // matter.
    setCondicion(condicionCliSeg(cbCli->isChecked(), cbSeg->isChecked()));
    refrescaPicker();
}

QColor TFBuscarClienteSeg::colorMarca(int fila) const
{
    Dataset *ds = lista();
    // A row outside the open list gives an invalid colour, which the delegate reads as "draw
    // nothing".
    if (!ds || !ds->isOpen() || fila < 0 || fila >= ds->recordCount()) return QColor();
    const int f = ds->fieldIndex(QStringLiteral("SEGURO"));
    // A list without a SEGURO column, or any value other than 1, paints the row blue as a patient.
    const bool seguro = f >= 0 && ds->valueAt(fila, f).toInt() == 1;
    return seguro ? QColor(Qt::red) : QColor(Qt::blue);
}

void TFBuscarClienteSeg::FormShow()
{
    TFBuscarCliente::FormShow();
    // Only a leading column bound to no field carries the marker.
    QTableView *v = smDBGridUI->view();
    const auto &cols = smDBGridUI->model()->columns();
    if (!cols.isEmpty() && cols.first().campo.isEmpty()) {
        // The delegate is created once and reused on later showings.
        if (!m_marca) m_marca = new MarcaClienteSeg(this);
        v->setItemDelegateForColumn(0, m_marca);
    } else {
        // Passing nullptr returns column 0 to the view's default delegate when the loaded layout
        // starts with a bound column.
        v->setItemDelegateForColumn(0, nullptr);
    }
}

void TFBuscarClienteSeg::cargaInicial()
{
    // The condition is set before the base load so that the first fill already follows the check
    // boxes.
    setCondicion(condicionCliSeg(cbCli->isChecked(), cbSeg->isChecked()));
    TFBuscarCliente::cargaInicial();
}

// ---------------------------------------------------------------- invoices

TFBuscarFactura::TFBuscarFactura(QWidget *parent) : TFBuscar(QStringLiteral("FBuscarFactura"), parent)
{
    setWindowTitle(QStringLiteral("283"));
    ToolBar->hide();

    cbFechas = new QComboBox(pnCriterios);
    cbFechas->setObjectName(QStringLiteral("cbFechas"));
    cbFechas->addItems({QStringLiteral("5620"), QStringLiteral("218"), QStringLiteral("5621"),
                        QStringLiteral("5622"), QStringLiteral("5623"), QStringLiteral("5624"),
                        QStringLiteral("5625")});
    // Helper shared by both date boxes: today's date, a calendar popup and a day/month/year
    // display.
    auto fecha = [this](const char *name) {
        auto *e = new QDateEdit(QDate::currentDate(), pnCriterios);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return e;
    };
    FDesdeV = fecha("FDesdeV");
    FHastaV = fecha("FHastaV");
    JvDBOrigen = new DBLookupCombo(pnCriterios);
    JvDBOrigen->setObjectName(QStringLiteral("JvDBOrigen"));
    JvDBOrigen->setEmptyText(QStringLiteral("27"));
    JvDBOrigen->setMinimumContentsLength(16);
    JvDBOrigen->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTipo = new QComboBox(pnCriterios);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItems({QStringLiteral("277"), QStringLiteral("278"), QStringLiteral("280")});
    // Translated at the first showing: the boxes must not keep the width of the text ids.
    cbTipo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbFechas->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btBusca = new QPushButton(QStringLiteral("16"), pnCriterios);
    btBusca->setObjectName(QStringLiteral("btBusca"));
    btBusca->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    // With autoDefault off, the button does not become the one pressed by Return inside a dialog.
    btBusca->setAutoDefault(false);

    auto *lay = new QHBoxLayout(pnCriterios);
    lay->setContentsMargins(2, 0, 2, 0);
    lay->setSpacing(6);
    lay->addWidget(cbFechas);
    lay->addWidget(FDesdeV);
    lay->addWidget(new QLabel(QStringLiteral("-"), pnCriterios));
    lay->addWidget(FHastaV);
    lay->addSpacing(10);
    // The origin combo takes the spare width of the row (stretch 1).
    lay->addWidget(JvDBOrigen, 1);
    lay->addSpacing(10);
    lay->addWidget(cbTipo);
    lay->addWidget(btBusca);
    pnCriterios->show();
    resize(940, 500);

    // qOverload selects the int overload of currentIndexChanged.
    connect(cbFechas, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFBuscarFactura::cbFechasChange);
    connect(btBusca, &QPushButton::clicked, this, &TFBuscarFactura::btBuscaClick);
    // Called once here so that the date boxes start enabled or disabled to match the first entry.
    cbFechasChange();
}

TFBuscarFactura *TFBuscarFactura::instancia(QWidget *parent)
{
    static QPointer<TFBuscarFactura> p;
    return instanciaDe(p, parent);
}

// Builds the invoice condition from three parts: a date range when fechas > 0, an origin when
// origen is not 0, and a series clause. The parts are joined with " and". Example: fechas 0,
// origen 7 and serie 2 give " origen = " with 7 quoted, then " and (serie = " with A quoted, " OR
// serie = " with B quoted, and ")".
QString TFBuscarFactura::condicionFactura(int fechas, const QDate &desde, const QDate &hasta, int origen, int serie)
{
    QString c;
    if (fechas > 0)
        c = QStringLiteral(" fecha between ") + sqlQuote(desde.toString(QStringLiteral("MM/dd/yyyy"))) +
            QStringLiteral(" and ") + sqlQuote(hasta.toString(QStringLiteral("MM/dd/yyyy")));
    if (origen != 0)
        c += (c.isEmpty() ? QStringLiteral(" origen = ") : QStringLiteral(" and origen = ")) +
             sqlQuote(QString::number(origen));
    QString s;
    // Index 0 means series A, 1 means series B and 2 means either. Any other index, such as -1 for
    // an empty combo, adds no series clause.
    switch (serie) {
    case 0:
        s = QStringLiteral(" serie = ") + sqlQuote(QStringLiteral("A"));
        break;
    case 1:
        s = QStringLiteral(" serie = ") + sqlQuote(QStringLiteral("B"));
        break;
    case 2:
        s = QStringLiteral(" (serie = ") + sqlQuote(QStringLiteral("A")) + QStringLiteral(" OR serie = ") +
            sqlQuote(QStringLiteral("B")) + QLatin1Char(')');
        break;
    default:
        break;
    }
    // " and" is added only when something precedes it, so the result never starts with a
    // conjunction.
    if (!s.isEmpty()) c += c.isEmpty() ? s : QStringLiteral(" and") + s;
    return c;
}

void TFBuscarFactura::cbFechasChange()
{
    const int i = cbFechas->currentIndex();
    // Entries 1 to 5 are preset ranges computed by ponFechas from the current boxes. Entry 6 keeps
    // the typed dates, and entry 0 uses none.
    if (i >= 1 && i <= 5) {
        const RangoFechas r = ponFechas(i, {FDesdeV->date(), FHastaV->date()});
        FDesdeV->setDate(r.desde);
        FHastaV->setDate(r.hasta);
    }
    // The date boxes can be edited only while the chosen entry filters by date.
    const bool fechas = i >= 1 && i <= 6;
    FDesdeV->setEnabled(fechas);
    FHastaV->setEnabled(fechas);
}

int TFBuscarFactura::origenElegido() const
{
    // A key that does not convert to an integer gives 0, which condicionFactura treats as no
    // origin condition.
    return JvDBOrigen->keyValue().toInt();
}

bool TFBuscarFactura::eligeOrigen(int id)
{
    // An id of 0 selects the first entry. Any other id must be in the loaded list; otherwise the
    // method returns false and leaves the selection unchanged.
    const int i = id == 0 ? 0 : JvDBOrigen->findData(id);
    if (i < 0) return false;
    JvDBOrigen->setCurrentIndex(i);
    return true;
}

void TFBuscarFactura::btBuscaClick()
{
    setCondicion(condicionFactura(cbFechas->currentIndex(), FDesdeV->date(), FHastaV->date(), origenElegido(),
                                  cbTipo->currentIndex()));
    refrescaPicker();
}

void TFBuscarFactura::cargaInicial()
{
    TDatos *dm = Datos();
    Dataset *cli = dm->ZBscCli;
    // A failure to open the origin list is reported, but the load goes on with whatever the combo
    // already holds.
    try {
        if (cli->isOpen())
            cli->refresh();
        else
            cli->open();
    } catch (const std::exception &e) {
        MostrarError(QString::fromUtf8(e.what()), QString());
    }
    // The list source is bound only once. On later loads the combo just reloads its entries from
    // the refreshed dataset.
    if (JvDBOrigen->listSource() != cli)
        JvDBOrigen->setListSource(cli, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    else
        JvDBOrigen->reloadList();
    // Run again so that a preset range is recomputed every time the picker loads.
    cbFechasChange();
    // The ORIGEN of the invoice header's current record, when there is one, preselects the combo.
    // A value of 0 leaves the combo as it was.
    const int origen = dm->ZCab->isOpen() && !dm->ZCab->isEmpty()
                           ? dm->ZCab->field(QStringLiteral("ORIGEN")).asInteger()
                           : 0;
    if (origen != 0) eligeOrigen(origen);
    // The search runs once with the restored criteria, and only then is the list positioned.
    btBuscaClick();
    posicionInicial();
}
