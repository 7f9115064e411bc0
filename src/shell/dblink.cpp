#include "dblink.h"

#include "data/formato.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QTimer>
#include <QWidget>

namespace {
// Every live link, so a store can first collect what the user typed into any control of its
// dataset. Few controls exist at a time; a list is enough.
QList<DBLink *> &allLinks()
{
    static QList<DBLink *> links;
    return links;
}

bool isFloat(int t)
{
    return t == QMetaType::Double || t == QMetaType::Float;
}
bool isInteger(int t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}
} // namespace

QString textoEdicion(const Field &f)
{
    const QVariant v = f.value();
    if (v.isNull()) return QString();
    const FieldDef &d = f.def();
    const int t = v.userType();
    if (isFloat(t)) {
        // Grouping is left out on purpose: "1.234" typed back would read as one point two.
        QString mask =
            !d.editFormat.isEmpty() ? d.editFormat : (d.currency ? QStringLiteral("0.00") : d.displayFormat);
        mask.remove(QLatin1Char(','));
        if (mask.isEmpty()) {
            QLocale loc = programLocale();
            loc.setNumberOptions(QLocale::OmitGroupSeparator);
            return loc.toString(v.toDouble(), 'g', 15);
        }
        return formatNumber(v.toDouble(), mask);
    }
    if (isInteger(t)) return QString::number(v.toLongLong());
    return valueToText(d, v);
}

DBLink::DBLink(QWidget *control) : QObject(control), m_control(control)
{
    allLinks().append(this);
}

DBLink::~DBLink()
{
    allLinks().removeOne(this);
}

void DBLink::setDataSource(Dataset *ds, const QString &fieldName)
{
    for (const auto &c : std::as_const(m_conns))
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    m_fieldName = fieldName;
    m_modified = false;
    if (m_ds) {
        m_conns << connect(m_ds, &Dataset::recordChanged, this, &DBLink::onRecordChanged)
                << connect(m_ds, &Dataset::stateChanged, this, &DBLink::onStateChanged);
        m_wasEditing = m_ds->isEditing();
    }
    reload();
}

int DBLink::fieldIndex() const
{
    return m_ds ? m_ds->fieldIndex(m_fieldName) : -1;
}

bool DBLink::hasField() const
{
    return m_ds && m_ds->isOpen() && m_ds->recNo() >= 0 && m_ds->recNo() < m_ds->recordCount() &&
           fieldIndex() >= 0;
}

Field DBLink::field() const
{
    return m_ds ? Field(m_ds.data(), fieldIndex()) : Field();
}

bool DBLink::canModify() const
{
    return !m_readOnly && m_ds && m_ds->isOpen() && !m_ds->isReadOnly() && fieldIndex() >= 0;
}

void DBLink::setReadOnly(bool ro)
{
    m_readOnly = ro;
    reload();
}

bool DBLink::beginEdit()
{
    if (!canModify()) {
        reload();
        return false;
    }
    if (m_ds->isEditing()) return true;
    // While the dataset enters edit (or appends a first record) it reloads every control; this
    // one keeps what the user is typing.
    const bool ok = guarded([this] { return m_ds->edit(); });
    if (!ok) reload();
    return ok;
}

bool DBLink::guarded(const std::function<bool()> &fn)
{
    m_applying = true;
    bool ok = false;
    try {
        ok = fn();
    } catch (const Abort &) {
        // the rule has shown its own message
    } catch (const DbError &e) {
        muestraErrorDb(e);
    } catch (const std::exception &e) {
        // conversion errors of typed text and anything else a rule raised
        mensaje(QString::fromUtf8(e.what()));
    }
    m_applying = false;
    return ok;
}

bool DBLink::applyText(const QString &typed)
{
    if (m_applying) return false;
    if (!hasField() && !beginEdit()) return false;
    // Whatever control the text came from, no control character reaches a column (tabs and
    // line breaks only where the column or the control holds several lines), and a text the
    // column cannot hold is refused here with the column's name rather than by the engine at
    // the store.
    const FieldDef &d = field().def();
    const bool varias =
        d.isBlob ||
        (m_control && (m_control->inherits("QPlainTextEdit") || m_control->inherits("QTextEdit")));
    const QString text = sinControles(typed, varias);
    const bool ok = guarded([this, &text] {
        Field f = field();
        if (!cabeEnCampo(f, text)) abortSilently();
        f.setText(text);
        return true;
    });
    if (ok) {
        reload();
    } else if (m_control) {
        // Back to the control the value came from, once the message box has gone.
        QPointer<QWidget> c = m_control;
        QTimer::singleShot(0, m_control, [c] {
            if (c && c->isVisible()) c->setFocus(Qt::OtherFocusReason);
        });
    }
    return ok;
}

bool DBLink::applyValue(const QVariant &value)
{
    if (m_applying) return false;
    if (!beginEdit()) return false;
    const bool ok = guarded([this, &value] {
        Field f = field();
        f.setValue(value);
        return true;
    });
    reload();
    return ok;
}

void DBLink::reload()
{
    m_modified = false;
    if (onRefresh) onRefresh();
}

bool DBLink::commit()
{
    if (!m_modified) return true;
    return onCommit ? onCommit() : true;
}

bool DBLink::updateRecord(Dataset *ds)
{
    const QList<DBLink *> links = allLinks();
    for (DBLink *l : links) {
        if (l->m_ds == ds && l->m_modified && !l->commit()) return false;
    }
    return true;
}

void DBLink::onRecordChanged(int field)
{
    if (m_applying) return;
    if (field < 0 || field == fieldIndex()) reload();
}

void DBLink::onStateChanged()
{
    const bool editing = m_ds && m_ds->isEditing();
    // A store or cancel ends what was typed; a change of state started by this control's own
    // typing must not wipe the first keystroke.
    if (!m_applying && (!m_modified || (m_wasEditing && !editing))) reload();
    m_wasEditing = editing;
    emit stateChanged();
}
