/*
 * Paints a grid column in which rows whose flag column holds 0 get a small picture on a plain
 * background. All other rows go to the delegate the view had before this one was installed.
 * pendiente reads the flag straight from the dataset by row number.
 */
#include "delegadopendiente.h"

#include "data/dataset.h"
#include "shell/tfprincipal.h"

#include <QAbstractItemView>
#include <QPainter>

// m_base is taken from the view now, so this delegate must be made before it replaces the view's
// delegate.
DelegadoPendiente::DelegadoPendiente(Dataset *ds, const QString &campo, QAbstractItemView *view)
    : QStyledItemDelegate(view), m_ds(ds), m_base(view->itemDelegate()), m_campo(campo)
{
}

bool DelegadoPendiente::pendiente(int row) const
{
    // Out-of-range rows, a closed dataset or a missing column all count as not pending.
    if (!m_ds || !m_ds->isOpen() || row < 0 || row >= m_ds->recordCount()) return false;
    const int f = m_ds->fieldIndex(m_campo);
    if (f < 0) return false;
    const QVariant v = m_ds->valueAt(row, f);
    // A row without the flag at all is not claimed to be pending.
    return !v.isNull() && v.toInt() == 0;
}

void DelegadoPendiente::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    if (!pendiente(index.row())) {
        // When m_base is this delegate itself, the base class paints instead, which avoids endless
        // recursion.
        if (m_base && m_base != this)
            m_base->paint(p, opt, index);
        else
            QStyledItemDelegate::paint(p, opt, index);
        return;
    }
    p->fillRect(opt.rect, opt.state & QStyle::State_Selected ? opt.palette.highlight() : opt.palette.base());
    // The picture is at most 16 pixels square and leaves 1 pixel above and below. A 22-pixel row
    // gets 16, placed 3 pixels from the top; a 12-pixel row gets 10.
    const int lado = qMin(16, opt.rect.height() - 2);
    const QPixmap pm = TFPrincipal::imagen(QStringLiteral("imgPendiente")).pixmap(lado, lado);
    p->drawPixmap(opt.rect.left() + 2, opt.rect.top() + (opt.rect.height() - lado) / 2, pm);
}
