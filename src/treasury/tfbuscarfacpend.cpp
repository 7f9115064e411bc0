/*
 * Sets up the pending-invoice picker on top of TFBuscar: several rows can be ticked, a footer
 * shows totals, the add and delete buttons are hidden, and a checkable button that ticks all rows
 * is added to the toolbar. Every change of ticks, including a reload of the model, recomputes the
 * footer totals and the picker's state. The record opened from a row is the sales invoice found by
 * that row's ID, held in the data module's ZCab.
 */
#include "treasury/tfbuscarfacpend.h"

#include "data/tdatos.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "sales/lib01_ventas.h"
#include "shell/tfprincipal.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

TFBuscarFacPend::TFBuscarFacPend(QWidget *parent) : TFBuscar(QStringLiteral("FBuscarFacPend"), parent)
{
    setWindowTitle(QStringLiteral("6810"));
    setSeleccionMultiple(true);
    smDBGridUI->setFooterVisible(true);
    // Invoices are made and deleted in the invoice list, not here.
    btAdd->setVisible(false);
    btDel->setVisible(false);
    btCheck = new QToolButton(ToolBar);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btCheck->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all")));
    btCheck->setToolTip(QStringLiteral("432"));
    btCheck->setText(QStringLiteral("432"));
    btCheck->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btCheck->setCheckable(true);
    btCheck->setAutoRaise(true);
    ToolBar->addWidget(btCheck);
    resize(900, 480);

    connect(btCheck, &QToolButton::toggled, this, &TFBuscarFacPend::btCheckClick);
    // Both tick changes and a model reset go to marcasCambian, so the footer never keeps totals of
    // rows that a reload dropped.
    connect(smDBGridUI->model(), &DatasetModel::selectionChanged, this, &TFBuscarFacPend::marcasCambian);
    connect(smDBGridUI->model(), &QAbstractItemModel::modelReset, this, &TFBuscarFacPend::marcasCambian);
}

TFBuscarFacPend *TFBuscarFacPend::instancia(QWidget *parent)
{
    static QPointer<TFBuscarFacPend> p;
    return instanciaDe(p, parent);
}

bool TFBuscarFacPend::buscaFicha()
{
    return buscaFacturaV(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarFacPend::datasetFicha() const
{
    return Datos()->ZCab;
}

bool TFBuscarFacPend::puedeSeleccionar() const
{
    // Selecting is only offered with at least one ticked row; the row under the cursor alone does
    // not count.
    return smDBGridUI->model()->selectedCount() > 0;
}

QList<int> TFBuscarFacPend::facturasMarcadas() const
{
    QList<int> ids;
    // The ID is read from each ticked row, so with no ticks the list comes back empty.
    for (const int fila : filasSeleccionadas())
        ids << valor(fila, QStringLiteral("ID")).toInt();
    return ids;
}

void TFBuscarFacPend::btCheckClick(bool on)
{
    DatasetModel *m = smDBGridUI->model();
    if (on)
        m->selectAll();
    else
        m->clearSelection();
    marcasCambian();
}

void TFBuscarFacPend::marcasCambian()
{
    calculaTotales(*smDBGridUI->model());
    actualizaEstado();
}

void TFBuscarFacPend::cargaInicial()
{
    {
        // The blocker puts the button up without firing btCheckClick, so the ticks are not cleared
        // and the totals are not recomputed before the base class reloads.
        const QSignalBlocker b(btCheck);
        btCheck->setChecked(false);
    }
    TFBuscar::cargaInicial();
    // Totals and state are recomputed once, after the rows have been reloaded.
    marcasCambian();
}
