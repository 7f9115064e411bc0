#pragma once
// The picture of a pending document (not paid, not collected) in a grid column: drawn at the
// left of an otherwise empty cell for rows whose flag column holds 0; every other row is
// painted by the grid's own delegate, so a settled document keeps its tick.
#include <QPointer>
#include <QStyledItemDelegate>

class Dataset;
class QAbstractItemView;

class DelegadoPendiente : public QStyledItemDelegate
{
public:
    /// Rows that are not pending are painted by the view's delegate as it was when this one was
    /// made for a column of it.
    DelegadoPendiente(Dataset *ds, const QString &campo, QAbstractItemView *view);
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    /// Whether the row shows the picture.
    bool pendiente(int row) const;

private:
    QPointer<Dataset> m_ds;
    QPointer<QAbstractItemDelegate> m_base;
    QString m_campo;
};
