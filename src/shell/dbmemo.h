/*
 * The link drives the editor. A refresh reloads its text and length limit, the first edit starts
 * the dataset's edit, and leaving the control stores the text, unless focus went to a popup or
 * another window.
 */
#pragma once
// Several-line plain text bound to a text or blob column.
#include "dblink.h"

#include <QPlainTextEdit>

class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    DBMemo(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void refresh();
    void onTextChanged();

    DBLink *m_link;
    bool m_loading = false;
    int m_maxLength = 0;
};
