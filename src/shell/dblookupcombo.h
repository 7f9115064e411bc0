#pragma once
// Drop-down list bound to a key column, listing the rows of another dataset: it stores the list's
// key field and shows its display field. The first entry, shown as the empty text, clears the
// value when empty values are allowed.
#include "dblink.h"

#include <QComboBox>
#include <QPointer>

class DBLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }

    /// The rows offered: keyField is stored, listField shown. The list follows the dataset when
    /// rows are added, removed or renamed.
    void setListSource(Dataset *list, const QString &keyField, const QString &listField);
    Dataset *listSource() const { return m_list; }
    /// Text shown when nothing is chosen (a text identifier until the window is translated).
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    /// Whether the user may choose "nothing" (the empty entry at the top of the list).
    void setAllowEmpty(bool on);
    bool allowEmpty() const { return m_allowEmpty; }
    /// The key of the entry shown; null when nothing is chosen.
    QVariant keyValue() const;
    /// Reads the list dataset again.
    void reloadList();

    void showPopup() override;

signals:
    /// Emitted before the list drops down, so a window can refresh the list dataset first.
    void aboutToShowPopup();

private:
    void refresh();
    void choose(int index);

    DBLink *m_link;
    QPointer<Dataset> m_list;
    QString m_keyField, m_listField, m_emptyText;
    bool m_allowEmpty = true;
    bool m_filling = false;
    QList<QMetaObject::Connection> m_listConns;
};
