/*
 * Fills the combo from the list dataset with one item per row that has a non-null key: the
 * formatted display field is the text and the key is the item data. An empty item sits at index 0
 * when allowed. refresh selects the item whose key matches the bound column, and choosing an item
 * stores its key through the link's applyValue. m_filling stops refresh from running on a
 * half-built list, and reloadList calls it once the list is full.
 */
#include "dblookupcombo.h"

#include "data/formato.h"

DBLookupCombo::DBLookupCombo(QWidget *parent) : QComboBox(parent), m_link(new DBLink(this))
{
    // No onCommit is set, because a choice is stored at once and the link is never left holding
    // pending text.
    m_link->onRefresh = [this] { refresh(); };
    connect(this, &QComboBox::activated, this, &DBLookupCombo::choose);
    reloadList();
}

void DBLookupCombo::setListSource(Dataset *list, const QString &keyField, const QString &listField)
{
    for (const auto &c : std::as_const(m_listConns))
        disconnect(c);
    m_listConns.clear();
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    if (m_list) {
        // Any layout change, or an edit of the key or display field, rebuilds the whole list.
        m_listConns << connect(m_list, &Dataset::layoutChanged, this, &DBLookupCombo::reloadList)
                    << connect(m_list, &Dataset::recordChanged, this, [this](int f) {
                           // Scrolling the list dataset (f = -1) changes nothing shown here.
                           if (f >= 0 && m_list &&
                               (f == m_list->fieldIndex(m_listField) || f == m_list->fieldIndex(m_keyField)))
                               reloadList();
                       });
    }
    reloadList();
}

void DBLookupCombo::setEmptyText(const QString &text)
{
    m_emptyText = text;
    setPlaceholderText(text);
    // Item 0 is the empty entry only while empty values are allowed.
    if (m_allowEmpty && count() > 0) setItemText(0, text);
}

void DBLookupCombo::setAllowEmpty(bool on)
{
    m_allowEmpty = on;
    reloadList();
}

void DBLookupCombo::reloadList()
{
    m_filling = true;
    clear();
    if (m_allowEmpty) addItem(m_emptyText, QVariant());
    if (m_list && m_list->isOpen()) {
        const int k = m_list->fieldIndex(m_keyField), t = m_list->fieldIndex(m_listField);
        if (k >= 0 && t >= 0) {
            const FieldDef &td = m_list->fieldDef(t);
            for (int row = 0; row < m_list->recordCount(); ++row) {
                const QVariant key = m_list->valueAt(row, k);
                // Rows with a null key are left out, so a null column value can only match the
                // empty entry.
                if (key.isNull()) continue;
                addItem(formatForDisplay(td, m_list->valueAt(row, t)), key);
            }
        }
    }
    m_filling = false;
    refresh();
}

QVariant DBLookupCombo::keyValue() const
{
    const int i = currentIndex();
    return i >= 0 ? itemData(i) : QVariant();
}

void DBLookupCombo::refresh()
{
    if (m_filling) return;
    int found = -1;
    if (m_link->hasField()) {
        const Field f = m_link->field();
        if (f.isNull()) {
            // Without the empty entry, a null value selects nothing (index -1).
            found = m_allowEmpty ? 0 : -1;
        } else {
            const QString v = f.asString();
            // Starts past the empty entry. Keys compare as strings, so an integer key 7 matches a
            // column holding "7", and the first match wins.
            const int first = m_allowEmpty ? 1 : 0;
            for (int i = first; i < count() && found < 0; ++i)
                if (itemData(i).toString() == v) found = i;
        }
    } else if (m_allowEmpty) {
        found = 0;
    }
    setCurrentIndex(found);
}

void DBLookupCombo::choose(int index)
{
    if (!m_link->beginEdit()) return;
    // applyValue always reloads the control, so a refused value puts back the selection of the
    // stored one.
    m_link->applyValue(index >= 0 ? itemData(index) : QVariant());
}

void DBLookupCombo::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}
