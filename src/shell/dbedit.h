#pragma once
// One-line text edit bound to a column: the display format while the user is elsewhere, the
// edit format while the caret is in it, the column's width as the maximum length.
#include "dblink.h"

#include <QLineEdit>

class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    /// Read-only on top of what the dataset allows (hides QLineEdit::setReadOnly on purpose: the
    /// control is also read-only while its dataset is).
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void refresh();
    bool store();

    DBLink *m_link;
};
