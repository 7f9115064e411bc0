/*
 * Date-and-time entry bound to one field through a DBLink. setFormat turns a Qt date format into a
 * fixed-width input mask plus a list of digit segments. refresh writes the field through that
 * format; typedDateTime reads the segments back; store checks the result and hands it to the link
 * as text. Commits come from Enter, from losing focus to something other than a popup or another
 * window, and from picking a day in the calendar popup.
 */
#include "dbdateedit.h"

#include "data/formato.h"
#include "data/mensajes.h"
#include "data/traduccion.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QString kDefaultMask = QStringLiteral("dd/mm/yyyy hh:nn");

// A 16 px icon: a white page, a red header strip, and a 3 by 4 grid of dots.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(180, 40, 40));
    p.setPen(QColor(110, 110, 110));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}
} // namespace

DBDateEdit::DBDateEdit(QWidget *parent) : QLineEdit(parent), m_link(new DBLink(this))
{
    m_link->onRefresh = [this] { refresh(); };
    // The link receives store's result, so an invalid or missing date can stop the commit.
    m_link->onCommit = [this] { return store(); };
    QAction *cal = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    connect(cal, &QAction::triggered, this, &DBDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Typing only marks the field as modified. The value is stored when the link commits.
        if (m_link->beginEdit()) m_link->setModified(true);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { m_link->commit(); });
    setFormat(qtDateFormat(kDefaultMask));
    refresh();
}

DBDateEdit::DBDateEdit(Dataset *ds, const QString &field, QWidget *parent) : DBDateEdit(parent)
{
    setDataSource(ds, field);
}

// For example, "d/M/yy" becomes "dd/MM/yyyy" with the mask "00/00/0000". Its segments are d at 0
// (length 2), M at 3 (length 2) and y at 6 (length 4). Both h and H become "HH".
void DBDateEdit::setFormat(const QString &qtFormat)
{
    // Every part becomes fixed width so each sits at a known place in the masked text; a format
    // with parts that cannot be typed as digits (month names, am/pm) falls back to the default.
    QString norm, mask;
    QList<Segment> segs;
    bool supported = true;
    for (int i = 0; i < qtFormat.size() && supported;) {
        const QChar c = qtFormat.at(i);
        int run = 1;
        while (i + run < qtFormat.size() && qtFormat.at(i + run) == c)
            ++run;
        QString part;
        QChar kind;
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('h') ||
            c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s')) {
            // Three or more repeats, such as ddd or MMM, stand for names, which cannot be typed as
            // digits.
            if (run > 2) supported = false;
            kind = c == QLatin1Char('H') ? QLatin1Char('h') : c;
            part = kind == QLatin1Char('h') ? QStringLiteral("HH") : QString(2, c);
        } else if (c == QLatin1Char('y')) {
            kind = c;
            part = QStringLiteral("yyyy");
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            supported = false;
        } else {
            for (int k = 0; k < run; ++k) {
                norm += c;
                // Literal digits and mask control characters are escaped, so the mask treats them
                // as fixed text.
                mask += (c.isDigit() || QStringLiteral("#<>!\\[]{};").contains(c)) ? QStringLiteral("\\") + c
                                                                                   : QString(c);
            }
            i += run;
            continue;
        }
        segs.append({kind, int(norm.size()), int(part.size())});
        norm += part;
        mask += QString(part.size(), QLatin1Char('0')); // digits that may stay blank
        i += run;
    }
    if (!supported || segs.isEmpty()) {
        setFormat(qtDateFormat(kDefaultMask));
        return;
    }
    // refresh calls this every time, so an unchanged format returns before the input mask is set
    // again.
    if (norm == m_format) return;
    m_format = norm;
    m_segments = segs;
    // ";_" makes underscore the blank character. typedDateTime strips it before reading the
    // digits.
    setInputMask(mask + QStringLiteral(";_"));
}

void DBDateEdit::refresh()
{
    // Read-only status follows the link on each refresh.
    QLineEdit::setReadOnly(!m_link->canModify());
    if (!m_link->hasField()) {
        setText(QString());
        return;
    }
    const Field f = m_link->field();
    const QString mask = f.def().displayFormat.isEmpty() ? kDefaultMask : f.def().displayFormat;
    setFormat(qtDateFormat(mask));
    setText(f.isNull() ? QString() : f.asDateTime().toString(m_format));
}

// With "dd/MM/yyyy HH:mm", the text "05/03/24__ __:__" reads as 5 March 2024 at 00:00. Two-digit
// years below 50 become 20xx, and the rest become 19xx. A blank time part counts as zero. Any
// blank date part, or an impossible date such as 31/02, sets ok to false.
QDateTime DBDateEdit::typedDateTime(bool *ok) const
{
    const QString t = displayText();
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    bool anyDate = false, anyMissing = false, anyTyped = false;
    for (const Segment &seg : m_segments) {
        QString digits = t.mid(seg.pos, seg.len);
        digits.remove(QLatin1Char('_'));
        digits.remove(QLatin1Char(' '));
        const bool dateKind =
            seg.kind == QLatin1Char('d') || seg.kind == QLatin1Char('M') || seg.kind == QLatin1Char('y');
        if (digits.isEmpty()) {
            if (dateKind) anyMissing = true;
            continue; // an empty time part reads as 0
        }
        anyTyped = true;
        const int n = digits.toInt();
        switch (seg.kind.toLatin1()) {
        case 'd':
            d = n;
            anyDate = true;
            break;
        case 'M':
            mo = n;
            anyDate = true;
            break;
        case 'y':
            y = digits.size() <= 2 ? n + (n < 50 ? 2000 : 1900) : n;
            anyDate = true;
            break;
        case 'h':
            h = n;
            break;
        case 'm':
            mi = n;
            break;
        case 's':
            s = n;
            break;
        default:
            break;
        }
    }
    // A fully blank text is accepted here as an empty value. store then decides whether empty is
    // allowed.
    if (!anyTyped) {
        *ok = true;
        return QDateTime();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    *ok = anyDate && !anyMissing && date.isValid() && time.isValid();
    return *ok ? QDateTime(date, time) : QDateTime();
}

// Unreadable text produces a message naming the typed text and the field's label. An empty value
// that is not allowed uses the Dataset::requiredMessage hook when one is set, or a fallback
// message otherwise. Either way, focus returns here and false is returned.
bool DBDateEdit::store()
{
    bool ok = false;
    const QDateTime dt = typedDateTime(&ok);
    if (!ok || (!dt.isValid() && !m_allowEmpty)) {
        const FieldDef def = m_link->hasField() ? m_link->field().def() : FieldDef();
        if (!ok) {
            QString typed = displayText();
            typed.remove(QLatin1Char('_'));
            const QString label = def.label.isEmpty() ? def.name : def.label;
            mensaje(buscaTraduccion(QStringLiteral("5602")).arg(typed.trimmed(), label));
        } else if (Dataset::requiredMessage) {
            Dataset::requiredMessage(def);
        } else {
            mensaje((def.label.isEmpty() ? def.name : def.label) + buscaTraduccion(QStringLiteral("273")));
        }
        setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The value is always stored as "dd/MM/yyyy HH:mm:ss", whatever the display format. An empty
    // date is stored as empty text.
    return m_link->applyText(dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
}

void DBDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Losing focus to a popup, such as the calendar, or to another window does not commit. Text
    // still being entered is not validated early.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    m_link->commit();
}

void DBDateEdit::showCalendar()
{
    if (!m_link->canModify()) return;
    // The popup is built once and reused. It is parented to this edit, so it is destroyed along
    // with it.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        lay->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DBDateEdit::pickDate);
        connect(m_calendar, &QCalendarWidget::activated, this, &DBDateEdit::pickDate);
    }
    bool ok = false;
    const QDateTime cur = typedDateTime(&ok);
    // The calendar opens on the typed date, or on today when none can be read.
    m_calendar->setSelectedDate(ok && cur.isValid() ? cur.date() : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void DBDateEdit::pickDate(const QDate &d)
{
    // The popup is hidden before beginEdit, so it closes even when the edit is refused.
    if (m_popup) m_popup->hide();
    if (!m_link->beginEdit()) return;
    bool ok = false;
    const QDateTime cur = typedDateTime(&ok);
    // The time already typed is kept, or midnight is used when none can be read. Picking a day is
    // a complete choice, so it commits straight away.
    const QTime time = ok && cur.isValid() ? cur.time() : QTime(0, 0);
    setText(QDateTime(d, time).toString(m_format));
    m_link->setModified(true);
    m_link->commit();
}
