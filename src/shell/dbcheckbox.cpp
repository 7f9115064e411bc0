/*
 * Keeps a check box and one field in step through a DBLink. The link's refresh hook reads the
 * field into the box, and a click writes the checked or unchecked text back at once, but only when
 * beginEdit allows the edit.
 */
#include "dbcheckbox.h"

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(new DBLink(this))
{
    m_link->onRefresh = [this] { refresh(); };
    // A click is a complete choice: it is stored at once, not when the box loses the focus.
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_link->beginEdit()) return;
        m_link->applyText(on ? m_checked : m_unchecked);
    });
    refresh();
}

DBCheckBox::DBCheckBox(Dataset *ds, const QString &field, QWidget *parent) : DBCheckBox(parent)
{
    setDataSource(ds, field);
}

void DBCheckBox::setValueChecked(const QString &v)
{
    m_checked = v;
    refresh();
}

void DBCheckBox::setValueUnchecked(const QString &v)
{
    m_unchecked = v;
    refresh();
}

void DBCheckBox::refresh()
{
    bool on = false;
    if (m_link->hasField()) {
        const QString v = m_link->field().asString();
        // A bool column also counts as checked when its value is true, even if its text is not
        // equal to m_checked.
        on = v.compare(m_checked, Qt::CaseInsensitive) == 0 ||
             (m_link->field().def().type == QMetaType::Bool && m_link->field().value().toBool());
    }
    setChecked(on);
}
