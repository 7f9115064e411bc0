/*
 * Loads the column as HTML when Qt takes it for rich text, and as plain text otherwise. On commit
 * it stores the editor's HTML, or a null text when the document is empty.
 */
#include "dbrichedit.h"

#include <QFocusEvent>

DBRichEdit::DBRichEdit(QWidget *parent) : QTextEdit(parent), m_link(new DBLink(this))
{
    setAcceptRichText(true);
    m_link->onRefresh = [this] { refresh(); };
    m_link->onCommit = [this] { return store(); };
    connect(this, &QTextEdit::textChanged, this, [this] {
        // Only the first change starts the edit; later ones find the link already modified.
        if (m_loading || m_link->isModified()) return;
        if (m_link->beginEdit()) m_link->setModified(true);
    });
    refresh();
}

DBRichEdit::DBRichEdit(Dataset *ds, const QString &field, QWidget *parent) : DBRichEdit(parent)
{
    setDataSource(ds, field);
}

void DBRichEdit::refresh()
{
    m_loading = true;
    QTextEdit::setReadOnly(!m_link->canModify());
    const QString v = m_link->hasField() ? m_link->field().asString() : QString();
    if (Qt::mightBeRichText(v))
        setHtml(v);
    else
        setPlainText(v);
    // Loading counts as no change, so isModified reports only the user's edits.
    document()->setModified(false);
    m_loading = false;
}

bool DBRichEdit::store()
{
    const bool ok = m_link->applyText(document()->isEmpty() ? QString() : toHtml());
    if (ok) document()->setModified(false);
    return ok;
}

void DBRichEdit::focusOutEvent(QFocusEvent *e)
{
    QTextEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    m_link->commit();
}
