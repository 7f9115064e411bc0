/*
 * Binds a plain text editor to a column through DBLink. The first change starts the dataset's edit
 * and marks the link modified, and leaving the control commits the whole text through applyText.
 * m_loading keeps the editor's own setPlainText calls, in refresh and when trimming, from counting
 * as typing.
 */
#include "dbmemo.h"

#include <QFocusEvent>
#include <QTextCursor>

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new DBLink(this))
{
    m_link->onRefresh = [this] { refresh(); };
    m_link->onCommit = [this] { return m_link->applyText(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    refresh();
}

DBMemo::DBMemo(Dataset *ds, const QString &field, QWidget *parent) : DBMemo(parent)
{
    setDataSource(ds, field);
}

void DBMemo::refresh()
{
    m_loading = true;
    QPlainTextEdit::setReadOnly(!m_link->canModify());
    if (m_link->hasField()) {
        const FieldDef &d = m_link->field().def();
        // Only non-blob text columns get a limit; 0 means unlimited.
        m_maxLength = d.type == QMetaType::QString && !d.isBlob ? d.size : 0;
        setPlainText(m_link->field().asString());
    } else {
        m_maxLength = 0;
        setPlainText(QString());
    }
    m_loading = false;
}

void DBMemo::onTextChanged()
{
    if (m_loading) return;
    if (!m_link->isModified()) {
        // A refused beginEdit has already reloaded the text, undoing the change.
        if (!m_link->beginEdit()) return;
        m_link->setModified(true);
    }
    // A plain text edit has no length limit of its own: cut what the column cannot hold.
    if (m_maxLength > 0 && toPlainText().size() > m_maxLength) {
        m_loading = true;
        QTextCursor c = textCursor();
        // The caret stays where it was, or lands at the new end when it lay in the cut part: with
        // limit 10 and caret at 12, it goes to 10.
        const int pos = qMin(c.position(), m_maxLength);
        setPlainText(toPlainText().left(m_maxLength));
        c = textCursor();
        c.setPosition(pos);
        setTextCursor(c);
        m_loading = false;
    }
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    m_link->commit();
}
