/*
 * Builds the column chooser as a checkable list over a DatasetModel. cargaDe fills the list and
 * records which grid column each row stands for. marcas turns the ticks back into one flag per
 * grid column, and aplica passes those flags, or a reset, to the grid functions according to
 * exec()'s result. cargaDe must run before marcas or aplica, so that the row-to-column map matches
 * the list.
 */
#include "tffields.h"

#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFFields::TFFields(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FFields"));
    setWindowTitle(QStringLiteral("5615"));

    Campos = new QListWidget(JvPanel1);
    Campos->setObjectName(QStringLiteral("Campos"));
    Campos->setAlternatingRowColors(true);
    Campos->setUniformItemSizes(true);
    auto *inner = new QVBoxLayout(JvPanel1);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->addWidget(Campos);

    btRestablecer = new QPushButton(QStringLiteral("154"), this);
    btRestablecer->setObjectName(QStringLiteral("btRestablecer"));
    btRestablecer->setAutoDefault(false);
    // Beside OK and Cancel, on the far side of the row.
    if (auto *outer = qobject_cast<QBoxLayout *>(layout())) {
        for (int i = 0; i < outer->count(); ++i) {
            auto *row = qobject_cast<QBoxLayout *>(outer->itemAt(i)->layout());
            if (row && row->indexOf(btOk) >= 0) {
                row->insertWidget(0, btRestablecer);
                break;
            }
        }
    }
    // done(Restablecer) makes exec() return 2, which aplica treats as a reset, neither OK nor
    // Cancel.
    connect(btRestablecer, &QPushButton::clicked, this, [this] { done(Restablecer); });
    resize(320, 420);
    traduceVentana();
}

void TFFields::cargaDe(const DatasetModel &grid)
{
    Campos->clear();
    m_columnas.clear();
    // Each listed row appends its grid column to m_columnas, so list row i and m_columnas[i]
    // always refer to the same column.
    for (int c = 0; c < grid.columns().size(); ++c) {
        const GridColumn &col = grid.column(c);
        if (col.fija) continue;
        // A column with an empty title is listed under its field name.
        auto *item = new QListWidgetItem(col.titulo.isEmpty() ? col.campo : col.titulo, Campos);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(col.visible ? Qt::Checked : Qt::Unchecked);
        m_columnas << c;
    }
}

QVector<bool> TFFields::marcas(const DatasetModel &grid) const
{
    // Columns missing from the list stay true. With columns 0 (fixed), 1 and 2, m_columnas is {1,
    // 2}, so list row 0 sets out[1]. The bounds checks keep a list and map that are out of step
    // from indexing past either vector.
    QVector<bool> out(grid.columns().size(), true);
    for (int i = 0; i < m_columnas.size() && i < Campos->count(); ++i)
        if (m_columnas[i] < out.size()) out[m_columnas[i]] = Campos->item(i)->checkState() == Qt::Checked;
    return out;
}

void TFFields::aplica(DatasetModel &grid, int result) const
{
    // Any other result, Cancel included, leaves the grid as it was.
    if (result == QDialog::Accepted)
        aplicaSeleccionCampos(grid, marcas(grid));
    else if (result == Restablecer)
        restableceCampos(grid);
}
