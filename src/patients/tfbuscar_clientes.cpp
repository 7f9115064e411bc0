/*
 * Two pickers over CLIENTES rows. TFBuscarCliente loads and creates rows through the shared ZCli
 * routines. TFBuscarClienteSeg adds two check boxes that restrict the list by SEGURO, and a
 * delegate that paints a coloured box in the first column. Each class keeps one window per run in
 * a static QPointer. The boxes become a condition through condicionCliSeg, both before the first
 * load and on every click.
 */
#include "patients/tfbuscar_clientes.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QTableView>
#include <QToolBar>

// ---------------------------------------------------------------- patients

TFBuscarCliente::TFBuscarCliente(QWidget *parent) : TFBuscarCliente(QStringLiteral("FBuscarCliente"), parent)
{
}

TFBuscarCliente::TFBuscarCliente(const QString &nombre, QWidget *parent) : TFBuscar(nombre, parent)
{
    setWindowTitle(QStringLiteral("100"));
}

TFBuscarCliente *TFBuscarCliente::instancia(QWidget *parent)
{
    // Qt clears the QPointer when the window is deleted, so a deleted picker is never handed out
    // again.
    static QPointer<TFBuscarCliente> p;
    return instanciaDe(p, parent);
}

void TFBuscarCliente::nuevaFicha()
{
    nuevoCli();
}

bool TFBuscarCliente::buscaFicha()
{
    // Loads ZCli on the ID of the list's current row, so the record window edits that patient.
    return buscaCli(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarCliente::datasetFicha() const
{
    return Datos()->ZCli;
}

// ---------------------------------------------------------------- patients and insurers

namespace {

/// The row marker of the leading column: a box 3 pixels in from the sides and 2 from top and
/// bottom, red for an insurer and blue for a patient, with a black border.
class MarcaClienteSeg : public QStyledItemDelegate
{
public:
    // The window is also the delegate's parent, so the delegate is deleted with the window it asks
    // for colours.
    explicit MarcaClienteSeg(TFBuscarClienteSeg *w) : QStyledItemDelegate(w), m_w(w) {}
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const override
    {
        // The ordinary cell is painted first and the box is drawn over it.
        QStyledItemDelegate::paint(p, opt, idx);
        const QColor c = m_w->colorMarca(idx.row());
        if (!c.isValid()) return;
        // Example: a cell 30 by 20 at (0,0) gives a box at (3,2) that is 24 by 16.
        const QRect caja = opt.rect.adjusted(3, 2, -3, -2);
        p->save();
        p->fillRect(caja, c);
        p->setPen(Qt::black);
        // The rectangle loses a pixel on the right and at the bottom because drawRect with a
        // one-pixel pen covers one pixel more than the width and the height.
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
    ToolBar->hide();
    // Both boxes start ticked, so the first load shows patients and insurers.
    cbCli = new QCheckBox(QStringLiteral("42"), pnCriterios);
    cbCli->setObjectName(QStringLiteral("cbCli"));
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
    // clicked is not emitted by setChecked, so reiniciaCriterios ticking the boxes does not reload
    // the list.
    connect(cbCli, &QCheckBox::clicked, this, &TFBuscarClienteSeg::cbClick);
    connect(cbSeg, &QCheckBox::clicked, this, &TFBuscarClienteSeg::cbClick);
}

TFBuscarClienteSeg *TFBuscarClienteSeg::instancia(QWidget *parent)
{
    static QPointer<TFBuscarClienteSeg> p;
    return instanciaDe(p, parent);
}

QString TFBuscarClienteSeg::condicionCliSeg(bool clientes, bool seguros)
{
    if (clientes && seguros) return QString();
    if (clientes) return QStringLiteral(" SEGURO = 0");
    if (seguros) return QStringLiteral(" SEGURO = 1");
    // A row with a null SEGURO matches neither "SEGURO = 0" nor "SEGURO = 1", so it shows only
    // while both boxes are ticked.
    return QStringLiteral(" SEGURO = -1");
}

void TFBuscarClienteSeg::cbClick()
{
    setCondicionCriterios(condicionCliSeg(cbCli->isChecked(), cbSeg->isChecked()));
    // The condition is set before the refresh, so the reload uses it.
    refrescaPicker();
}

QColor TFBuscarClienteSeg::colorMarca(int fila) const
{
    Dataset *ds = lista();
    // A row outside the open list gives an invalid colour, and paint then draws no box.
    if (!ds || !ds->isOpen() || fila < 0 || fila >= ds->recordCount()) return QColor();
    const int f = ds->fieldIndex(QStringLiteral("SEGURO"));
    // Without a SEGURO column every row counts as a patient and is painted blue.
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
        // The delegate is created once and reused on later shows.
        if (!m_marca) m_marca = new MarcaClienteSeg(this);
        v->setItemDelegateForColumn(0, m_marca);
    } else {
        // When the first column is bound to a field, the delegate is removed and the view's own
        // delegate paints that column.
        v->setItemDelegateForColumn(0, nullptr);
    }
}

void TFBuscarClienteSeg::reiniciaCriterios()
{
    // Only the ticks are reset here; cargaInicial turns them into the condition.
    cbCli->setChecked(true);
    cbSeg->setChecked(true);
}

void TFBuscarClienteSeg::cargaInicial()
{
    // The condition is set before the base class loads, so the first load already follows the
    // boxes.
    setCondicionCriterios(condicionCliSeg(cbCli->isChecked(), cbSeg->isChecked()));
    TFBuscarCliente::cargaInicial();
}
