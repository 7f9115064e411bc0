#pragma once
// Drop-down list bound to a column: each item shows a text and stores its value (the item's
// data; the text itself when an item has none). Translation changes the texts, never the values.
#include "dblink.h"

#include <QComboBox>

class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    DBComboBox(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }
    /// Replaces the items; values, when given, are stored instead of the texts.
    void setItems(const QStringList &texts, const QStringList &values = QStringList());
    /// The value an item stores.
    QString itemValue(int index) const;
    /// Reloads the shown item from the record (after items were added one by one).
    void refresh();

private:
    DBLink *m_link;
};
