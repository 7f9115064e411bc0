#pragma once
// In-memory datasets over SQL: the rows of a SELECT held by the program, edited one record at a
// time, with the events the record rules hang on, and written back either at once (a short
// committed transaction per store) or as pending changes applied together.
#include "database.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Dataset;

/// Thrown by a rule to refuse an operation after it showed its own message. Dataset operations
/// catch it and report failure; nothing else sees it.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation abandoned"; }
};
[[noreturn]] void abortSilently();

/// A typed text that does not fit its field (letters in a number, an impossible date).
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class DsState { Inactive, Browse, Edit, Insert };
enum class DataAction { Post, Edit, Delete, Apply };

class Field;

/// What a dataset knows of one column; kept across close and open so rules and metadata set
/// before the first open stay attached.
struct FieldDef
{
    QString name;
    QMetaType::Type type = QMetaType::UnknownType;
    int size = 0;
    bool isBlob = false;
    QString label;
    QString displayFormat;
    QString editFormat;
    bool required = false;
    bool currency = false;
    bool present = false; ///< the column exists in the current result
    std::function<void(Field &, const QString &)> onSetText;
    std::function<void(Field &)> onChange;
};

/// A handle on one column of a dataset's current record.
class Field
{
public:
    Field() = default;
    Field(Dataset *ds, int index) : m_ds(ds), m_index(index) {}
    bool isValid() const { return m_ds && m_index >= 0; }
    int index() const { return m_index; }
    Dataset *dataset() const { return m_ds; }
    const FieldDef &def() const;
    QString name() const { return def().name; }
    QString label() const;

    QVariant value() const;
    bool isNull() const;
    /// Empty in the record rules' sense: a null reads as empty, a text as its characters.
    bool isEmpty() const { return asString().isEmpty(); }
    QString asString() const;
    qlonglong asLongLong() const;
    int asInteger() const { return int(asLongLong()); }
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    /// Sets the value and runs the field's change rule when it really changed. Puts a browsing
    /// dataset into edit first.
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    /// The text interface (typing): runs the set-text rule when there is one, otherwise stores
    /// the text converted to the field's type. Throws ConversionError on a text that does not fit.
    void setText(const QString &text);
    /// Stores the text converted to the field's type, without the set-text rule (what a rule
    /// calls to "store the text itself").
    void setAsString(const QString &text);
    /// The text for display with the field's format.
    QString displayText() const;

private:
    Dataset *m_ds = nullptr;
    int m_index = -1;
};

class Dataset : public QObject
{
    Q_OBJECT
public:
    explicit Dataset(Database *db, const QString &name = QString(), QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }
    Database *database() const { return m_db; }

    // --- SQL and parameters ---
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    QVariant param(const QString &name) const { return m_params.value(name); }
    /// Table written by stores; by default the first name after FROM in the SQL text.
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    QString updateTable() const;
    void setKeyFields(const QStringList &keys) { m_keyFields = keys; }
    QStringList keyFields() const { return m_keyFields; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }
    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    /// Name under which the columns are described in the metadata table.
    void setMetadataName(const QString &n) { m_metadataName = n; }
    QString metadataName() const { return m_metadataName; }
    /// Column of the in-memory ascending sort applied after every open (empty: none).
    void setOrderBy(const QString &field) { m_orderBy = field; }
    QString orderBy() const { return m_orderBy; }

    // --- open and close ---
    /// Fetches every row (or the first `fetchLimit` rows when a limit is set). Throws DbError
    /// (the dataset stays closed).
    void open();
    /// At most this many rows are fetched by the next opens (0: all). For a quick first look at a
    /// large selection; such a dataset holds a part of its rows and is not for storing.
    void setFetchLimit(int rows) { m_fetchLimit = rows; }
    int fetchLimit() const { return m_fetchLimit; }
    /// The last open stopped at the fetch limit with rows left.
    bool isTruncated() const { return m_truncated; }
    void close();
    bool isOpen() const { return m_state != DsState::Inactive; }
    /// Reopens and returns to the record with the same key when it is still there.
    void refresh();
    /// Closes, replaces the SQL text and opens again.
    void reopen(const QString &sql);
    /// Re-reads only the rows whose keyField holds one of keys, through the dataset's own
    /// statement restricted to those keys, instead of every row of it: a row found replaces the
    /// one held (same bookmark) or comes in as a new row, a key the statement no longer gives
    /// (deleted, or now outside its condition) loses its rows. Changed and new rows take their
    /// place in the current sort order, the in-memory filter applies to them, and untouched
    /// rows, their bookmarks and the current record stay; goTo (one of keys) becomes the current
    /// record when it is listed. Rows with pending changes are left as they are. A dataset
    /// whose result lacks keyField is reopened whole. Returns the number of rows fetched.
    /// Throws DbError (nothing changed) or std::invalid_argument for a key that is not a value
    /// of the field (a text for a number field).
    int refreshRows(const QString &keyField, const QVariantList &keys, const QVariant &goTo = QVariant());
    /// Makes now what refreshRows by keyField needs of every held row (a read-only dataset
    /// indexes its rows by key once after each open), so that the first refresh does not pay
    /// for it: a list calls it when it has nothing else to do.
    void prepareRefresh(const QString &keyField);

    // --- fields ---
    int fieldCount() const { return m_defs.size(); }
    int fieldIndex(const QString &name) const;
    Field field(int i) { return Field(this, i); }
    /// The named field; throws std::out_of_range when the dataset has no such column.
    Field field(const QString &name);
    Field operator[](const QString &name) { return field(name); }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    FieldDef &fieldDef(int i) { return m_defs[i]; }
    const FieldDef &fieldDef(int i) const { return m_defs[i]; }
    /// The definition for a column, created when unknown so rules can be set before the first open.
    FieldDef &defineField(const QString &name);
    /// Rule run when a value is typed into the column.
    void onSetText(const QString &field, std::function<void(Field &, const QString &)> rule);
    /// Rule run after the column's value changed by any means.
    void onChange(const QString &field, std::function<void(Field &)> rule);
    /// Called after every open once the fields are known (the metadata step hangs here).
    std::function<void(Dataset &)> onFieldsReady;

    // --- navigation ---
    int recordCount() const { return m_view.size(); }
    bool isEmpty() const { return m_view.isEmpty(); }
    int recNo() const { return m_cur; }
    bool setRecNo(int pos);
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    /// Moves to the first record whose field equals value; false (and no move) when none.
    bool locate(const QString &field, const QVariant &value);
    quint64 bookmark() const;
    /// Bookmark of any record without moving (row in view order); 0 when there is no such row.
    quint64 bookmarkAt(int row) const;
    bool gotoBookmark(quint64 mark);
    /// Value of a field in any record without moving (row in view order).
    QVariant valueAt(int row, int fieldIndex) const;

    // --- editing ---
    DsState state() const { return m_state; }
    bool isEditing() const { return m_state == DsState::Edit || m_state == DsState::Insert; }
    /// True when the record being edited differs from what it was when the edit began (a new
    /// record always counts as modified once a value was set).
    bool isModified() const;
    /// Adds a record at the end. Returns false when a rule refused or failed; a new-record rule
    /// that fails (no identity drawn) takes the row away again, after its error was reported.
    bool append();
    /// Adds a record before the current one.
    bool insert();
    bool edit();
    /// Stores the current record (to the database, or to the pending changes when cached).
    /// Returns false when a rule refused or the database failed; the record keeps its values.
    bool post();
    void cancel();
    /// Deletes the current record. Returns false when refused or when the database failed.
    bool remove();
    /// Puts a value the database already holds into the current record (a counter advanced by
    /// an atomic statement): no change rule runs and nothing becomes pending.
    void setStoredValue(const QString &field, const QVariant &v);
    /// Stores the record when it is being edited; true when nothing is pending afterwards.
    bool checkBrowseMode();
    /// Drops any edit of the current record and reads it again from the database (after another
    /// workstation changed it). False when it is no longer there; it then leaves the dataset.
    bool reloadCurrent();

    // --- cached updates ---
    bool hasPendingChanges() const;
    /// Applies the pending changes of the datasets, in the order given, in one transaction.
    /// Throws DbError after rolling back; the changes stay pending.
    static void applyUpdates(const QList<Dataset *> &sets);
    /// Marks the pending changes as written.
    void commitUpdates();
    /// Drops the pending changes: edited rows get back their stored values, new rows go,
    /// deleted rows come back.
    void cancelUpdates();

    // --- in-memory sort and filter ---
    /// Stable sort of the rows on one or more columns.
    void sortBy(const QStringList &fields, bool ascending = true);
    void setFilter(std::function<bool(const Dataset &, int row)> accept);
    void clearFilter();

    // --- bound controls ---
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // --- events (record rules) ---
    std::function<void(Dataset &)> beforeOpen;
    std::function<void(Dataset &)> afterOpen;
    std::function<void(Dataset &)> onNewRecord;
    std::function<void(Dataset &)> beforeInsert;
    std::function<void(Dataset &)> beforeEdit;
    std::function<void(Dataset &)> beforePost;
    std::function<void(Dataset &)> afterPost;
    /// Runs inside the transaction that writes a new or changed record, with that record
    /// current, just before its INSERT or UPDATE (a store outside any transaction gets one of
    /// its own). For what must be drawn only when the row is really stored, such as a number
    /// that may have no gaps. Values it sets are written with the row.
    std::function<void(Dataset &)> beforeWrite;
    std::function<void(Dataset &)> beforeDelete;
    std::function<void(Dataset &)> afterDelete;
    std::function<void(Dataset &)> afterScroll;
    /// Store, edit and delete errors of the database. Without it the error is kept in lastError().
    std::function<void(Dataset &, const DbError &, DataAction)> onError;
    QString lastError() const { return m_lastError; }

    /// Message shown when a required column is empty (label + text); set by the data module.
    static std::function<void(const FieldDef &)> requiredMessage;

signals:
    void stateChanged();
    /// A value of the current record changed (-1: the whole record).
    void recordChanged(int field);
    void scrolled();
    /// Rows were added, removed, reordered, or the dataset opened or closed.
    void layoutChanged();
    // What refreshRows changed, row by row (rows in view order), so a grid updates those rows
    // instead of resetting; after a refresh of many rows layoutChanged comes instead. Every
    // removal and insertion is announced before it happens and told after it.
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    /// The values of a row changed in place.
    void rowChanged(int row);
    /// refreshRows ended (after its row signals).
    void rowsRefreshed();

private:
    friend class Field;
    struct Row;
    enum class RowStatus { Unchanged, Modified, Inserted };
    Row *currentRow() const;
    QVariant cell(const Row &r, int i) const;
    void materialize(Row &r) const;
    QVariant rawValue(int field) const;
    void setRawValue(int field, const QVariant &v);
    void setCurrent(int pos);
    void emitScroll();
    void emitLayout();
    void writeRow(Row &row, bool inserting);
    void runBeforeWrite(Row &row);
    void checkUnchangedInDb(const Row &row);
    QString describeRow(const Row &row) const;
    DbError explainError(const DbError &e, const Row &row) const;
    void deleteRowInDb(const Row &row);
    QVariantList keyValues(const Row &row) const;
    QString keyWhere() const;
    void rebuildView();
    int compareRows(const Row &a, const Row &b, const QVector<int> &fields) const;
    QVector<int> sortFieldIndexes() const;
    bool passesFilter(Row *r);
    /// Runs a rule: false when it refused (Abort) or failed; a failure (a database or any other
    /// error) is reported like a store error of the action and sets *failed.
    bool runHook(const std::function<void(Dataset &)> &hook, DataAction action, bool *failed = nullptr);
    void handleDbError(const DbError &e, DataAction action);
    void ensureWritable() const;
    bool beginNew(bool atEnd);

    Database *m_db;
    QString m_sql;
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyFields{QStringLiteral("ID")};
    bool m_readOnly = false;
    bool m_cached = false;
    QString m_metadataName;
    QString m_orderBy;
    int m_fetchLimit = 0;
    bool m_truncated = false;
    QStringList m_sortFields; ///< the order the rows are held in (empty: as fetched)
    bool m_sortAscending = true;
    struct KeyIndex;
    std::unique_ptr<KeyIndex> m_keyIndex; ///< rows by key, kept by refreshRows
    QVector<FieldDef> m_defs;
    std::vector<std::unique_ptr<Row>> m_store;
    std::vector<std::unique_ptr<Row>> m_deleted; ///< cached deletes waiting to be applied
    QVector<Row *> m_view;
    std::function<bool(const Dataset &, int)> m_filter;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    DsState m_state = DsState::Inactive;
    QVector<QVariant> m_editBackup;
    RowStatus m_backupStatus = RowStatus::Unchanged;
    int m_controlsDisabled = 0;
    bool m_insertTouched = false;
    bool m_inNewRecord = false;
    quint64 m_nextSerial = 1;
    QString m_lastError;
};
