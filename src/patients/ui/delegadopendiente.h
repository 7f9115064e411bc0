#pragma once
// The picture of a pending document (not paid, not collected) in a grid column: drawn at the
// left of an otherwise empty cell for rows whose flag column holds 0.
#include <QPointer>
#include <QStyledItemDelegate>

class Dataset;

class DelegadoPendiente : public QStyledItemDelegate
{
public:
    DelegadoPendiente(Dataset *ds, const QString &campo, QObject *parent);
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    /// Whether the row shows the picture.
    bool pendiente(int row) const;

private:
    QPointer<Dataset> m_ds;
    QString m_campo;
};
