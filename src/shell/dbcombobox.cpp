/*
 * Binds a combo box to one field through a DBLink. refresh selects the item whose stored value
 * equals the field's text. Choosing an item writes that value back, but only when beginEdit allows
 * the edit.
 */
#include "dbcombobox.h"

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(new DBLink(this))
{
    m_link->onRefresh = [this] { refresh(); };
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (!m_link->beginEdit()) return;
        m_link->applyText(i >= 0 ? itemValue(i) : QString());
    });
    refresh();
}

DBComboBox::DBComboBox(Dataset *ds, const QString &field, QWidget *parent) : DBComboBox(parent)
{
    setDataSource(ds, field);
}

void DBComboBox::setItems(const QStringList &texts, const QStringList &values)
{
    clear();
    for (int i = 0; i < texts.size(); ++i)
        addItem(texts.at(i), i < values.size() ? QVariant(values.at(i)) : QVariant());
    refresh();
}

QString DBComboBox::itemValue(int index) const
{
    const QVariant d = itemData(index);
    return d.isValid() ? d.toString() : itemText(index);
}

void DBComboBox::refresh()
{
    int found = -1;
    if (m_link->hasField()) {
        const QString v = m_link->field().asString();
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemValue(i) == v) found = i;
    }
    // When nothing matches, or there is no field, the index is -1. The box then shows no item
    // rather than a wrong one.
    setCurrentIndex(found);
}
