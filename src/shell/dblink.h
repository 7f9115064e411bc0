#pragma once
// The tie between one control and one column of a dataset's current record. The control asks
// the link to put the dataset into edit when the user starts typing and to store the typed text
// through the column's set-text rule when the user leaves; the link tells the control to reload
// whenever the record, the row or the dataset's state changes underneath it.
#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class DBLink : public QObject
{
    Q_OBJECT
public:
    explicit DBLink(QWidget *control);
    ~DBLink() override;

    void setDataSource(Dataset *ds, const QString &fieldName);
    Dataset *dataset() const { return m_ds; }
    QString fieldName() const { return m_fieldName; }

    /// True when the dataset is open, has a current record and holds the column.
    bool hasField() const;
    /// The bound column; only meaningful when hasField().
    Field field() const;
    /// True when the user may change the value: a writable open dataset and a control that is
    /// not read-only.
    bool canModify() const;
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_readOnly; }

    /// The control holds text the user typed that the record does not have yet.
    bool isModified() const { return m_modified; }
    void setModified(bool m) { m_modified = m; }

    /// Puts the dataset into edit as the user starts typing. When the dataset refuses (a rule,
    /// a read-only or closed dataset) the control is reloaded and false is returned.
    bool beginEdit();
    /// Stores a typed text through the column's set-text rule. A text the column refuses (a
    /// conversion error, a rule's refusal) shows a message; the control keeps its text and
    /// stays modified, and false is returned.
    bool applyText(const QString &text);
    /// Stores a value chosen from a list (look-up combos): change rules run, set-text rules do not.
    bool applyValue(const QVariant &value);
    /// Reloads the control from the record and forgets what was typed.
    void reload();
    /// Stores what the control holds when it was modified; true when nothing is left pending.
    bool commit();

    /// Stores the pending text of every control bound to ds (before a store that was not
    /// preceded by leaving the control, e.g. from a tool-bar action). False when one refused.
    static bool updateRecord(Dataset *ds);

    /// Set by the control: reload its display from field() (or clear it when !hasField()).
    std::function<void()> onRefresh;
    /// Set by the control: store what it holds (usually applyText of its text).
    std::function<bool()> onCommit;

signals:
    /// The dataset's state changed (the control may update its read-only look).
    void stateChanged();

private:
    void connectDataset();
    void onRecordChanged(int field);
    void onStateChanged();
    int fieldIndex() const;
    /// Runs fn with this control's reloads held back, turning every refusal into its message;
    /// false when refused.
    bool guarded(const std::function<bool()> &fn);

    QWidget *m_control;
    QPointer<Dataset> m_ds;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_applying = false;
    bool m_wasEditing = false;
    QList<QMetaObject::Connection> m_conns;
};

/// The text a column shows while it is edited: numbers without grouping in the edit format
/// (or the display format), dates in full, texts as stored.
QString textoEdicion(const Field &f);
