/*
 * Keeps a one-line edit in step with its DBLink. The link's onRefresh redraws the text from the
 * column, and its onCommit hands the typed text to applyText. The first keystroke puts the dataset
 * into edit and marks the link modified. Return, or leaving the control, commits. Focus-in swaps
 * the display text for the edit text while nothing is pending.
 */
#include "dbedit.h"

#include "data/formato.h"
#include "validadores.h"

#include <QFocusEvent>

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(new DBLink(this))
{
    // A paste can bring characters no column holds; a window's own validator replaces this one
    // and does the same (Mayusculas).
    setValidator(new SinControles(this));
    m_link->onRefresh = [this] { refresh(); };
    m_link->onCommit = [this] { return store(); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        // When beginEdit refuses, it has already reloaded the control, so the keystroke is undone
        // and the link stays unmodified.
        if (m_link->beginEdit()) m_link->setModified(true);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { m_link->commit(); });
    refresh();
}

DBEdit::DBEdit(Dataset *ds, const QString &field, QWidget *parent) : DBEdit(parent)
{
    setDataSource(ds, field);
}

void DBEdit::refresh()
{
    const bool ro = !m_link->canModify();
    QLineEdit::setReadOnly(ro);
    if (!m_link->hasField()) {
        setText(QString());
        return;
    }
    const Field f = m_link->field();
    const FieldDef &d = f.def();
    const bool isText = d.type == QMetaType::QString || d.type == QMetaType::UnknownType;
    const QString mascara = mascaraEntrada(d);
    if (inputMask() != mascara) setInputMask(mascara);
    // With no mask, only non-blob text columns with a positive size limit the length. Every other
    // column gets 32767, QLineEdit's default maximum. For example, a text column of size 40 gets
    // 40 and a double column gets 32767.
    if (mascara.isEmpty()) setMaxLength(isText && !d.isBlob && d.size > 0 ? d.size : 32767);
    const bool number = d.type == QMetaType::Double || d.type == QMetaType::Float ||
                        d.type == QMetaType::Int || d.type == QMetaType::LongLong ||
                        d.type == QMetaType::Short;
    setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // Edit text only while the caret is here and typing is allowed; a read-only control shows the
    // display text even when focused.
    setText(hasFocus() && !ro ? textoEdicion(f) : f.displayText());
    // The caret goes to the end while editing, and to the start otherwise so a long value shows
    // its beginning.
    setCursorPosition(hasFocus() ? text().size() : 0);
}

bool DBEdit::store()
{
    return m_link->applyText(text());
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // A pending edit keeps what the user typed. Otherwise the display text gives way to the edit
    // text, all selected so the first keystroke replaces it.
    if (!m_link->isModified() && m_link->hasField() && m_link->canModify()) {
        setText(textoEdicion(m_link->field()));
        selectAll();
    }
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A context menu or another window taking over is not leaving the control.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    // Unmodified, refresh brings back the display text in place of the edit text shown while
    // focused.
    if (m_link->isModified())
        m_link->commit();
    else
        refresh();
}
