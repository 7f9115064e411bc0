/*
 * Keeps a status strip under a grid up to date: the record count on the right and, when any
 * condition applies, a highlighted sentence naming the conditions with a button that removes them.
 * Each model signal that can change rows or filters calls actualiza, which rebuilds both texts
 * from the model and the condiciones hook. quita clears the model's filters, runs the alQuitar
 * hook, then refreshes.
 */
#include "marcafiltro.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

MarcaFiltro::MarcaFiltro(DatasetModel *modelo, QWidget *parent) : QWidget(parent), m_modelo(modelo)
{
    setObjectName(QStringLiteral("pnlEstadoLista"));
    lbFiltro = new QLabel(this);
    lbFiltro->setObjectName(QStringLiteral("lbFiltroActivo"));
    lbFiltro->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff1b8; border: 1px solid #e0c050; border-radius: 3px; padding: 1px 6px; }"));
    lbFiltro->setTextFormat(Qt::PlainText);
    // A long filter is cut on screen, never the window widened: the whole of it is the tool tip.
    lbFiltro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btQuitar = new QToolButton(this);
    btQuitar->setObjectName(QStringLiteral("btQuitaFiltro"));
    btQuitar->setText(QStringLiteral("5609"));
    btQuitar->setToolTip(QStringLiteral("5609"));
    btQuitar->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-clear"), style()->standardIcon(QStyle::SP_DialogResetButton)));
    btQuitar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btQuitar->setAutoRaise(true);
    lbFilas = new QLabel(this);
    lbFilas->setObjectName(QStringLiteral("lbFilas"));
    lbFilas->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(6, 2, 6, 2);
    h->addWidget(lbFiltro, 1);
    h->addWidget(btQuitar);
    h->addStretch(0);
    h->addWidget(lbFilas);
    // Both start hidden, and actualiza shows them only when there is a condition to describe.
    lbFiltro->setVisible(false);
    btQuitar->setVisible(false);

    connect(btQuitar, &QToolButton::clicked, this, &MarcaFiltro::quita);
    // Filter changes, resets, inserted or removed rows and layout changes can each change the
    // count or the conditions.
    connect(modelo, &DatasetModel::filtersChanged, this, &MarcaFiltro::actualiza);
    connect(modelo, &QAbstractItemModel::modelReset, this, &MarcaFiltro::actualiza);
    connect(modelo, &QAbstractItemModel::rowsInserted, this, &MarcaFiltro::actualiza);
    connect(modelo, &QAbstractItemModel::rowsRemoved, this, &MarcaFiltro::actualiza);
    connect(modelo, &QAbstractItemModel::layoutChanged, this, &MarcaFiltro::actualiza);
}

QString MarcaFiltro::enPalabras() const
{
    // Conditions from the condiciones hook come first, then one for each column that has a filter
    // value.
    QStringList partes = condiciones ? condiciones() : QStringList();
    for (const GridColumn &col : m_modelo->columns()) {
        if (col.filtro.isEmpty()) continue;
        // Text 516 is used when the value is one of the column's list entries, compared without
        // case, and 522 otherwise; the parts are joined with text 450.
        const bool deLista = col.lista.contains(col.filtro, Qt::CaseInsensitive);
        partes << col.titulo + QLatin1Char(' ') + buscaTraduccion(deLista ? 516 : 522) + QLatin1Char(' ') +
                      col.filtro;
    }
    return partes.join(QLatin1Char(' ') + buscaTraduccion(450) + QLatin1Char(' '));
}

void MarcaFiltro::actualiza()
{
    const Dataset *ds = m_modelo->dataset();
    // A missing or closed dataset counts 0 rows. Exactly 1 takes text 5607 and any other count
    // 5606, with n formatted by the program locale.
    const int n = ds && ds->isOpen() ? ds->recordCount() : 0;
    lbFilas->setText(buscaTraduccion(n == 1 ? 5607 : 5606).arg(programLocale().toString(n)));
    const QString palabras = enPalabras();
    const bool hay = !palabras.isEmpty();
    lbFiltro->setText(hay ? buscaTraduccion(5608) + QLatin1Char(' ') + palabras : QString());
    lbFiltro->setToolTip(palabras);
    lbFiltro->setVisible(hay);
    btQuitar->setVisible(hay);
}

void MarcaFiltro::quita()
{
    quitaFiltro(*m_modelo);
    if (alQuitar) alQuitar();
    actualiza();
}
