#pragma once
// Date (and time) edit bound to a date column. Unlike QDateEdit it can be empty: the text follows
// the column's mask ("dd/mm/yyyy hh:nn" unless the metadata gives another one), blank positions
// show as "_", a cleared text stores an empty date where allowed, and a calendar drops down from
// the button at its right end.
#include "dblink.h"

#include <QDateTime>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

class DBDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    DBDateEdit(Dataset *ds, const QString &field, QWidget *parent = nullptr);

    void setDataSource(Dataset *ds, const QString &field) { m_link->setDataSource(ds, field); }
    DBLink *dataLink() const { return m_link; }
    void setReadOnly(bool ro) { m_link->setReadOnly(ro); }
    /// Whether a cleared text may store an empty date (true unless told otherwise).
    void setAllowEmpty(bool on) { m_allowEmpty = on; }
    bool allowEmpty() const { return m_allowEmpty; }

    /// The Qt format the control edits in (derived from the column's display mask).
    QString format() const { return m_format; }
    /// The typed text read as a date-time: null when empty, ok=false when it is no date.
    QDateTime typedDateTime(bool *ok) const;
    /// Opens the calendar.
    void showCalendar();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    struct Segment
    {
        QChar kind; // d M y h m s
        int pos;
        int len;
    };
    void setFormat(const QString &qtFormat);
    void refresh();
    bool store();
    void pickDate(const QDate &d);

    DBLink *m_link;
    QString m_format;
    QList<Segment> m_segments;
    bool m_allowEmpty = true;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
