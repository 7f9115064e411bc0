#pragma once
// Rich text bound to a blob or text column, stored as Qt HTML. Older plain-text values load as
// plain text and are written back as HTML once edited.
#include "dblink.h"

#include <QTextEdit>

class DBRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit DBRichEdit(QWidget *parent = nullptr);
    DBRichEdit(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }
    /// The user changed the text since it was loaded or stored (the editor's modified flag).
    bool isModified() const { return document()->isModified(); }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void refresh();
    bool store();

    DBLink *m_link;
    bool m_loading = false;
};
