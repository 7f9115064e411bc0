#include "dataset.h"

#include "fbfetch.h"
#include "formato.h"
#include "traduccion.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

void abortSilently()
{
    throw Abort();
}

std::function<void(const FieldDef &)> Dataset::requiredMessage;

struct Dataset::Row
{
    PackedRow packed;         ///< as fetched; used while values is empty
    QVector<QVariant> values; ///< the record once touched (and every record made here)
    QVector<QVariant> orig;   ///< values as stored in the database, kept once the row is touched
    quint64 serial = 0;
    RowStatus status = RowStatus::Unchanged;
    bool marca = false; ///< scratch mark of one operation (in the view, to be removed)
};

/// The rows of a read-only dataset by the value of one key column (refreshRows).
struct Dataset::KeyIndex
{
    int field = -1;
    bool numeric = false;
    size_t storeSize = 0; ///< the store it was made for: no row added or removed since
    quint64 nextSerial = 0;
    // Sorted by key: made with one sort instead of a hundred thousand node allocations.
    std::vector<std::pair<qlonglong, Row *>> numbers;
    std::vector<std::pair<QString, Row *>> texts;
    void build(const std::vector<std::unique_ptr<Row>> &store, const Dataset &ds, const FieldDef &d);
    void add(Row *r, const QVariant &key, const FieldDef &d);
    void remove(Row *r, const QVariant &key, const FieldDef &d);
    /// Rows of a key written as normalKey writes it.
    QVector<Row *> find(const QString &key) const;
};

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const
{
    return m_ds->m_defs.at(m_index);
}

QString Field::label() const
{
    const FieldDef &d = def();
    return d.label.isEmpty() ? d.name : d.label;
}

QVariant Field::value() const
{
    return m_ds->rawValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    return valueToText(def(), value());
}

qlonglong Field::asLongLong() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (v.userType() == QMetaType::Double) return qRound64(v.toDouble());
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) return n;
    const QString s = dbText(v).trimmed();
    if (s.isEmpty()) return 0;
    const qlonglong m = s.toLongLong(&ok);
    if (!ok) throw ConversionError(buscaTraduccion(QStringLiteral("5604")).arg(s).toStdString());
    return m;
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull()) return 0.0;
    switch (v.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return v.toDouble();
    default:
        break;
    }
    const QString s = dbText(v).trimmed();
    if (s.isEmpty()) return 0.0;
    bool ok = false;
    const double d = parseNumber(s, &ok);
    if (!ok) throw ConversionError(buscaTraduccion(QStringLiteral("5605")).arg(s).toStdString());
    return d;
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.userType() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.userType() == QMetaType::QDate) return v.toDate();
    return parseDateTime(dbText(v)).date();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.userType() == QMetaType::QDateTime) return v.toDateTime();
    if (v.userType() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return parseDateTime(dbText(v));
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.userType() == QMetaType::QByteArray) return v.toByteArray();
    return dbText(v).toUtf8();
}

void Field::setValue(const QVariant &v)
{
    Dataset *ds = m_ds;
    if (!ds->isEditing()) {
        if (!ds->edit()) abortSilently();
    }
    QVariant nv = v;
    const FieldDef &d = def();
    // Keep the stored representation of the column so "changed" compares like with like.
    if (!nv.isNull() && d.type != QMetaType::UnknownType && !d.isBlob && nv.userType() != int(d.type)) {
        if (nv.userType() == QMetaType::QString) {
            nv = textToValue(d, nv.toString());
        } else {
            QVariant c = nv;
            if (c.convert(QMetaType(d.type))) nv = c;
        }
    }
    const QVariant old = ds->rawValue(m_index);
    if (old == nv && old.isNull() == nv.isNull()) return;
    ds->setRawValue(m_index, nv);
    if (d.onChange) {
        const auto rule = d.onChange; // the rule may add definitions and move d
        Field self = *this;
        rule(self);
    }
}

void Field::setText(const QString &text)
{
    const FieldDef &d = def();
    if (d.onSetText) {
        const auto rule = d.onSetText;
        Field self = *this;
        if (!m_ds->isEditing() && !m_ds->edit()) abortSilently();
        rule(self, text);
    } else {
        setAsString(text);
    }
}

void Field::setAsString(const QString &text)
{
    setValue(textToValue(def(), text));
}

QString Field::displayText() const
{
    return formatForDisplay(def(), value());
}

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Database *db, const QString &name, QObject *parent) : QObject(parent), m_db(db)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::setSql(const QString &sql)
{
    if (isOpen()) close();
    m_sql = sql;
}

QString Dataset::updateTable() const
{
    if (!m_updateTable.isEmpty()) return m_updateTable;
    static const QRegularExpression re(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(m_sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].present && m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field Dataset::field(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw std::out_of_range(
            QStringLiteral("%1: field '%2' not found").arg(objectName(), name).toStdString());
    return Field(this, i);
}

FieldDef &Dataset::defineField(const QString &name)
{
    for (auto &d : m_defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return d;
    FieldDef d;
    d.name = name.toUpper();
    m_defs.push_back(d);
    return m_defs.last();
}

void Dataset::onSetText(const QString &field, std::function<void(Field &, const QString &)> rule)
{
    defineField(field).onSetText = std::move(rule);
}

void Dataset::onChange(const QString &field, std::function<void(Field &)> rule)
{
    defineField(field).onChange = std::move(rule);
}

void Dataset::open()
{
    if (isOpen()) return;
    if (beforeOpen) beforeOpen(*this);
    // The fetch runs in a read-only transaction of its own; inside a transaction of the
    // program (a routine reading what it is writing) through that one, by the same road.
    FetchResult fr = fetchPacked(*m_db, m_sql, m_params, m_fetchLimit);
    m_truncated = fr.truncated;
    std::vector<FetchedColumn> cols = std::move(fr.columns);
    std::vector<PackedRow> packed = std::move(fr.rows);
    std::vector<QVector<QVariant>> loose;

    // Fields: keep the definitions (rules, labels) of columns seen before, add the new ones.
    const int n = int(cols.size());
    for (auto &d : m_defs)
        d.present = false;
    QVector<FieldDef> ordered;
    ordered.reserve(std::max<int>(n, m_defs.size()));
    for (int i = 0; i < n; ++i) {
        const FetchedColumn &f = cols[i];
        FieldDef d;
        bool found = false;
        for (int k = 0; k < m_defs.size(); ++k) {
            if (m_defs[k].name.compare(f.name, Qt::CaseInsensitive) == 0) {
                d = m_defs[k];
                m_defs[k].name.clear(); // taken
                found = true;
                break;
            }
        }
        if (!found) d.name = f.name.toUpper();
        d.type = f.type;
        d.isBlob = f.isBlob;
        d.size = f.size;
        d.present = true;
        ordered.push_back(d);
    }
    // Definitions with no column in this result stay (their rules wait for a later SQL text).
    for (const auto &d : m_defs)
        if (!d.name.isEmpty()) ordered.push_back(d);
    m_defs = ordered;

    m_store.clear();
    m_deleted.clear();
    m_view.clear();
    const size_t total = packed.size() + loose.size();
    m_store.reserve(total);
    m_view.reserve(int(total));
    for (auto &p : packed) {
        auto row = std::make_unique<Row>();
        row->packed = std::move(p);
        row->serial = m_nextSerial++;
        m_view.push_back(row.get());
        m_store.push_back(std::move(row));
    }
    for (auto &v : loose) {
        auto row = std::make_unique<Row>();
        row->values = std::move(v);
        row->values.resize(m_defs.size());
        row->serial = m_nextSerial++;
        m_view.push_back(row.get());
        m_store.push_back(std::move(row));
    }
    m_state = DsState::Browse;
    if (!m_orderBy.isEmpty() && fieldIndex(m_orderBy) >= 0) sortBy({m_orderBy});
    if (onFieldsReady) onFieldsReady(*this);
    setCurrent(m_view.isEmpty() ? -1 : 0);
    m_bof = true;
    emitLayout();
    emit stateChanged();
    if (afterOpen) afterOpen(*this);
}

void Dataset::close()
{
    if (!isOpen()) return;
    if (isEditing()) cancel();
    m_store.clear();
    m_deleted.clear();
    m_view.clear();
    m_sortFields.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_state = DsState::Inactive;
    emitLayout();
    emit stateChanged();
}

void Dataset::refresh()
{
    QVariantList key;
    if (Row *r = currentRow()) key = keyValues(*r);
    const int pos = m_cur;
    close();
    open();
    if (!key.isEmpty() && hasField(m_keyFields.first()) && locate(m_keyFields.first(), key.first())) return;
    if (pos >= 0 && pos < recordCount()) setRecNo(pos);
}

void Dataset::reopen(const QString &sql)
{
    close();
    m_sql = sql;
    open();
}

// ---------------------------------------------------------------- navigation

Dataset::Row *Dataset::currentRow() const
{
    return (m_cur >= 0 && m_cur < m_view.size()) ? m_view[m_cur] : nullptr;
}

QVariant Dataset::cell(const Row &r, int i) const
{
    if (i < 0) return QVariant();
    if (!r.values.isEmpty()) return r.values.value(i);
    if (i < r.packed.count()) return r.packed.value(i, m_defs[i].type);
    return QVariant();
}

void Dataset::materialize(Row &r) const
{
    if (!r.values.isEmpty()) return;
    r.values.resize(m_defs.size());
    const int n = std::min<int>(r.packed.count(), m_defs.size());
    for (int i = 0; i < n; ++i)
        r.values[i] = r.packed.value(i, m_defs[i].type);
    r.packed = PackedRow();
}

QVariant Dataset::rawValue(int field) const
{
    const Row *r = currentRow();
    return r ? cell(*r, field) : QVariant();
}

void Dataset::setRawValue(int field, const QVariant &v)
{
    Row *r = currentRow();
    if (!r) throw std::logic_error("no current record");
    materialize(*r);
    if (r->values.size() < m_defs.size()) r->values.resize(m_defs.size());
    r->values[field] = v;
    if (m_state == DsState::Insert && !m_inNewRecord) m_insertTouched = true;
    if (!m_controlsDisabled) emit recordChanged(field);
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= m_view.size()) return QVariant();
    return cell(*m_view[row], fieldIndex);
}

void Dataset::setCurrent(int pos)
{
    m_cur = pos;
    m_eof = m_bof = false;
    if (m_view.isEmpty()) {
        m_cur = -1;
        m_eof = m_bof = true;
    }
}

void Dataset::emitScroll()
{
    if (!m_controlsDisabled) {
        emit scrolled();
        emit recordChanged(-1);
    }
    if (afterScroll && isOpen()) afterScroll(*this);
}

void Dataset::emitLayout()
{
    if (!m_controlsDisabled) {
        emit layoutChanged();
        emit recordChanged(-1);
    }
}

bool Dataset::checkBrowseMode()
{
    if (!isEditing()) return true;
    return post();
}

bool Dataset::setRecNo(int pos)
{
    if (pos < 0 || pos >= m_view.size()) return false;
    if (!checkBrowseMode()) return false;
    setCurrent(pos);
    emitScroll();
    return true;
}

bool Dataset::first()
{
    if (!checkBrowseMode()) return false;
    setCurrent(m_view.isEmpty() ? -1 : 0);
    m_bof = true;
    emitScroll();
    return !m_view.isEmpty();
}

bool Dataset::last()
{
    if (!checkBrowseMode()) return false;
    setCurrent(m_view.size() - 1);
    m_eof = true;
    emitScroll();
    return !m_view.isEmpty();
}

bool Dataset::next()
{
    if (!checkBrowseMode()) return false;
    if (m_cur + 1 >= m_view.size()) {
        m_eof = true;
        return false;
    }
    setCurrent(m_cur + 1);
    emitScroll();
    return true;
}

bool Dataset::prior()
{
    if (!checkBrowseMode()) return false;
    if (m_cur <= 0) {
        m_bof = true;
        return false;
    }
    setCurrent(m_cur - 1);
    emitScroll();
    return true;
}

bool Dataset::locate(const QString &fieldName, const QVariant &value)
{
    const int fi = fieldIndex(fieldName);
    if (fi < 0) return false;
    const FieldDef &d = m_defs[fi];
    const QString wanted = valueToText(d, value);
    for (int i = 0; i < m_view.size(); ++i) {
        if (valueToText(d, cell(*m_view[i], fi)) == wanted) return setRecNo(i);
    }
    return false;
}

quint64 Dataset::bookmark() const
{
    const Row *r = currentRow();
    return r ? r->serial : 0;
}

quint64 Dataset::bookmarkAt(int row) const
{
    return (row >= 0 && row < m_view.size()) ? m_view[row]->serial : 0;
}

bool Dataset::gotoBookmark(quint64 mark)
{
    for (int i = 0; i < m_view.size(); ++i)
        if (m_view[i]->serial == mark) return setRecNo(i);
    return false;
}

// ---------------------------------------------------------------- editing

bool Dataset::runHook(const std::function<void(Dataset &)> &hook, DataAction action, bool *failed)
{
    if (!hook) return true;
    try {
        hook(*this);
    } catch (const Abort &) {
        return false;
    } catch (const DbError &e) {
        // A rule that reads or numbers through the database (NEW_ID, counters, look-ups) fails
        // like the store itself: reported by the error handler, the operation refused, the
        // record as it was typed.
        if (failed) *failed = true;
        handleDbError(e, action);
        return false;
    } catch (const std::exception &e) {
        if (failed) *failed = true;
        handleDbError(DbError(0, QString::fromUtf8(e.what())), action);
        return false;
    }
    return true;
}

void Dataset::ensureWritable() const
{
    if (!isOpen())
        throw std::logic_error(QStringLiteral("%1: dataset is closed").arg(objectName()).toStdString());
    if (m_readOnly)
        throw std::logic_error(QStringLiteral("%1: dataset is read only").arg(objectName()).toStdString());
}

bool Dataset::beginNew(bool atEnd)
{
    ensureWritable();
    if (!checkBrowseMode()) return false;
    if (!runHook(beforeInsert, DataAction::Post)) return false;
    auto row = std::make_unique<Row>();
    row->values.resize(m_defs.size());
    row->serial = m_nextSerial++;
    row->status = RowStatus::Inserted;
    Row *raw = row.get();
    m_store.push_back(std::move(row));
    int pos = atEnd || m_cur < 0 ? m_view.size() : m_cur;
    m_view.insert(pos, raw);
    setCurrent(pos);
    m_state = DsState::Insert;
    m_editBackup.clear();
    emitLayout();
    emit stateChanged();
    // Defaults of new rows are not "changes" the user made, but they are written with the row.
    m_insertTouched = false;
    m_inNewRecord = true;
    disableControls();
    bool failed = false;
    runHook(onNewRecord, DataAction::Post, &failed);
    enableControls();
    m_inNewRecord = false;
    // A refusing new-record rule has nothing to refuse: the row exists. A failing one (no
    // identity drawn) leaves a row that could never be stored: it goes before anyone types.
    if (failed) {
        cancel();
        return false;
    }
    return true;
}

bool Dataset::append()
{
    return beginNew(true);
}
bool Dataset::insert()
{
    return beginNew(false);
}

bool Dataset::edit()
{
    ensureWritable();
    if (isEditing()) return true;
    Row *r = currentRow();
    if (!r) return append();
    if (!runHook(beforeEdit, DataAction::Edit)) return false;
    materialize(*r);
    m_editBackup = r->values;
    m_backupStatus = r->status;
    if (r->orig.isEmpty() && r->status != RowStatus::Inserted) r->orig = r->values;
    m_state = DsState::Edit;
    emit stateChanged();
    return true;
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    Row *r = currentRow();
    if (m_state == DsState::Insert) {
        if (r) {
            m_view.removeAt(m_cur);
            auto it =
                std::find_if(m_store.begin(), m_store.end(), [r](const auto &p) { return p.get() == r; });
            if (it != m_store.end()) m_store.erase(it);
        }
        m_state = DsState::Browse;
        setCurrent(std::min<int>(m_cur, m_view.size() - 1));
        emitLayout();
    } else {
        if (r) {
            r->values = m_editBackup;
            r->status = m_backupStatus;
            if (r->status == RowStatus::Unchanged) r->orig.clear();
        }
        m_state = DsState::Browse;
        if (!m_controlsDisabled) emit recordChanged(-1);
    }
    emit stateChanged();
}

bool Dataset::isModified() const
{
    const Row *r = currentRow();
    if (!r || !isEditing()) return false;
    if (m_state == DsState::Insert) return m_insertTouched;
    for (int i = 0; i < r->values.size(); ++i) {
        const QVariant &a = r->values[i];
        const QVariant b = m_editBackup.value(i);
        if (!(a == b && a.isNull() == b.isNull())) return true;
    }
    return false;
}

void Dataset::setStoredValue(const QString &fieldName, const QVariant &v)
{
    Row *r = currentRow();
    const int i = fieldIndex(fieldName);
    if (!r || i < 0) return;
    materialize(*r);
    r->values[i] = v;
    if (!r->orig.isEmpty()) r->orig[i] = v;
    if (i < m_editBackup.size()) m_editBackup[i] = v;
    if (!m_controlsDisabled) emit recordChanged(i);
}

bool Dataset::post()
{
    if (!isEditing()) return true;
    if (!runHook(beforePost, DataAction::Post)) return false;
    Row *r = currentRow();
    if (!r) return false;
    for (int i = 0; i < m_defs.size(); ++i) {
        const FieldDef &d = m_defs[i];
        if (d.present && d.required && valueToText(d, r->values.value(i)).isEmpty()) {
            if (requiredMessage) requiredMessage(d);
            return false;
        }
    }
    // A row whose insert was undone with a caller's transaction is still to be inserted.
    const bool inserting = m_state == DsState::Insert || (!m_cached && r->status == RowStatus::Inserted);
    if (m_cached) {
        if (!inserting && r->status == RowStatus::Unchanged) r->status = RowStatus::Modified;
    } else {
        try {
            if (beforeWrite) {
                Transaccion t(*m_db);
                beforeWrite(*this);
                writeRow(*r, inserting);
                t.commit();
            } else {
                writeRow(*r, inserting);
            }
        } catch (const Abort &) {
            return false;
        } catch (const DbError &e) {
            handleDbError(e, DataAction::Post);
            return false;
        } catch (const std::exception &e) {
            handleDbError(DbError(0, QString::fromUtf8(e.what())), DataAction::Post);
            return false;
        }
        if (m_db->inTransaction()) {
            // Stored inside a caller's transaction: if that one is undone, the row is again
            // what it was, changed in memory and not stored, and the next store writes it.
            QPointer<Dataset> self(this);
            const quint64 serial = r->serial;
            const QVector<QVariant> leido = r->orig.isEmpty() && !inserting ? m_editBackup : r->orig;
            m_db->alDeshacer([self, serial, leido, inserting] {
                if (!self) return;
                for (auto &row : self->m_store) {
                    if (row->serial != serial) continue;
                    self->materialize(*row);
                    row->status = inserting ? RowStatus::Inserted : RowStatus::Modified;
                    row->orig = inserting ? QVector<QVariant>() : leido;
                    break;
                }
            });
        }
        r->orig.clear();
        r->status = RowStatus::Unchanged;
    }
    m_state = DsState::Browse;
    m_editBackup.clear();
    emit stateChanged();
    if (afterPost) afterPost(*this);
    return true;
}

bool Dataset::remove()
{
    ensureWritable();
    if (m_state == DsState::Insert) {
        cancel();
        return true;
    }
    if (isEditing()) cancel();
    Row *r = currentRow();
    if (!r) return false;
    if (!runHook(beforeDelete, DataAction::Delete)) return false;
    if (m_cached) {
        if (r->status != RowStatus::Inserted) {
            auto it =
                std::find_if(m_store.begin(), m_store.end(), [r](const auto &p) { return p.get() == r; });
            m_deleted.push_back(std::move(*it));
            m_store.erase(it);
        } else {
            auto it =
                std::find_if(m_store.begin(), m_store.end(), [r](const auto &p) { return p.get() == r; });
            m_store.erase(it);
        }
    } else {
        try {
            deleteRowInDb(*r);
        } catch (const DbError &e) {
            handleDbError(e, DataAction::Delete);
            return false;
        }
        auto it = std::find_if(m_store.begin(), m_store.end(), [r](const auto &p) { return p.get() == r; });
        m_store.erase(it);
    }
    m_view.removeAt(m_cur);
    setCurrent(std::min<int>(m_cur, m_view.size() - 1));
    emitLayout();
    if (afterDelete) afterDelete(*this);
    return true;
}

void Dataset::handleDbError(const DbError &e, DataAction action)
{
    m_lastError = e.message();
    if (onError) onError(*this, e, action);
}

QVariantList Dataset::keyValues(const Row &row) const
{
    QVariantList out;
    for (const QString &k : m_keyFields) {
        const int i = fieldIndex(k);
        out << (i < 0 ? QVariant() : (row.orig.isEmpty() ? cell(row, i) : row.orig.value(i)));
    }
    return out;
}

QString Dataset::keyWhere() const
{
    QStringList parts;
    for (const QString &k : m_keyFields)
        parts << k + QLatin1String(" = ?");
    return parts.join(QLatin1String(" AND "));
}

namespace {

// Columns of a table as the engine knows them (upper case), read once per table and connection
// name: a dataset may carry columns of its own (labels, sums) that the table has not.
QStringList columnasDeTabla(Database &db, const QString &table)
{
    static QHash<QString, QStringList> cache;
    const QString clave = db.connectionName() + QLatin1Char('\n') + table;
    auto it = cache.constFind(clave);
    if (it != cache.cend()) return *it;
    QStringList cols;
    const auto r = db.exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                          "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                           {table});
    for (const auto &row : r.rows)
        cols << dbText(row.value(0)).toUpper();
    if (!cols.isEmpty()) cache.insert(clave, cols);
    return cols;
}

bool mismoValor(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.userType() == b.userType()) return a == b;
    return dbText(a) == dbText(b);
}

} // namespace

QString Dataset::describeRow(const Row &row) const
{
    QStringList partes;
    const QVariantList keys = keyValues(row);
    for (const QVariant &k : keys)
        partes << dbText(k);
    return updateTable() + QLatin1Char(' ') + partes.join(QLatin1Char('/'));
}

DbError Dataset::explainError(const DbError &e, const Row &row) const
{
    if (e.kind() == DbErrorKind::InUse)
        return DbError(e.sqlCode(),
                       buscaTraduccion(QStringLiteral("5350")).arg(describeRow(row)) + QLatin1Char('\n') +
                           e.message(),
                       e.gdsCodes());
    return e;
}

void Dataset::checkUnchangedInDb(const Row &row)
{
    // What this workstation read must still be what the database holds: another workstation
    // that stored the same record meanwhile is never overwritten silently, whether it changed
    // the same columns or others. The row is locked while it is compared and written.
    const QString table = updateTable();
    const QStringList enTabla = columnasDeTabla(*m_db, table);
    QStringList cols;
    QVector<int> idx;
    for (int i = 0; i < m_defs.size(); ++i) {
        if (!m_defs[i].present || !enTabla.contains(m_defs[i].name.toUpper())) continue;
        cols << m_defs[i].name;
        idx << i;
    }
    if (cols.isEmpty()) return;
    const QVariantList keys = keyValues(row);
    const FetchResult fr = runStatement(*m_db, m_db->nativeTransaction(),
                                        QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
                                            .arg(cols.join(QLatin1Char(',')), table, keyWhere()),
                                        keys);
    if (fr.rows.empty())
        throw DbError(-913, buscaTraduccion(QStringLiteral("5351")).arg(describeRow(row)),
                      {335544451L /* update conflict */, 335544348L /* no current record */});
    QStringList distintas;
    for (int j = 0; j < idx.size(); ++j) {
        const QVariant ahora = fr.rows.front().value(j, fr.columns[size_t(j)].type);
        const QVariant leido = row.orig.isEmpty() ? cell(row, idx[j]) : row.orig.value(idx[j]);
        if (!mismoValor(ahora, leido)) {
            const FieldDef &d = m_defs[idx[j]];
            distintas << (d.label.isEmpty() ? d.name : d.label);
        }
    }
    if (!distintas.isEmpty())
        throw DbError(-913,
                      buscaTraduccion(QStringLiteral("5352"))
                          .arg(describeRow(row), distintas.join(QStringLiteral(", "))),
                      {335544451L});
}

void Dataset::writeRow(Row &row, bool inserting)
{
    const QString table = updateTable();
    if (table.isEmpty()) throw DbError(0, QStringLiteral("%1: no table to store into").arg(objectName()));
    QStringList cols;
    QVariantList vals;
    if (inserting) {
        for (int i = 0; i < m_defs.size(); ++i) {
            if (!m_defs[i].present || row.values.value(i).isNull()) continue;
            cols << m_defs[i].name;
            vals << row.values[i];
        }
        if (cols.isEmpty()) return;
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        try {
            m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       vals);
        } catch (const DbError &e) {
            throw explainError(e, row);
        }
        return;
    }
    // Only the columns this workstation changed are written, so a row held in memory never puts
    // back values another workstation stored meanwhile.
    for (int i = 0; i < m_defs.size(); ++i) {
        if (!m_defs[i].present) continue;
        const QVariant &now = row.values.value(i);
        const QVariant &was = row.orig.value(i);
        if (now == was && now.isNull() == was.isNull()) continue;
        cols << m_defs[i].name + QLatin1String(" = ?");
        vals << now;
    }
    if (cols.isEmpty()) return;
    const QVariantList keys = keyValues(row);
    for (const QVariant &k : keys)
        if (k.isNull())
            throw DbError(0,
                          QStringLiteral("%1: the record has no key and cannot be stored").arg(objectName()));
    vals << keys;
    try {
        Transaccion t(*m_db);
        checkUnchangedInDb(row);
        const auto res = m_db->exec(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, cols.join(QLatin1Char(',')), keyWhere()),
            vals);
        if (res.affected == 0)
            throw DbError(-913, buscaTraduccion(QStringLiteral("5351")).arg(describeRow(row)),
                          {335544451L, 335544348L});
        t.commit();
    } catch (const DbError &e) {
        throw explainError(e, row);
    }
}

void Dataset::deleteRowInDb(const Row &row)
{
    const QVariantList keys = keyValues(row);
    try {
        m_db->exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(updateTable(), keyWhere()), keys);
    } catch (const DbError &e) {
        throw explainError(e, row);
    }
}

bool Dataset::reloadCurrent()
{
    Row *r = currentRow();
    if (!r || m_keyFields.isEmpty()) return false;
    if (isEditing()) cancel();
    r = currentRow();
    if (!r) return false;
    // The dataset's own statement, narrowed to this record's key.
    QVariantMap params = m_params;
    QStringList conds;
    const QVariantList keys = keyValues(*r);
    for (int i = 0; i < m_keyFields.size(); ++i) {
        const QString p = QStringLiteral("QLM_CLAVE%1").arg(i);
        conds << QStringLiteral("QLM_R.%1 = :%2").arg(m_keyFields[i], p);
        params.insert(p, keys.value(i));
    }
    const FetchResult fr = fetchPacked(
        *m_db,
        QStringLiteral("SELECT * FROM (%1) QLM_R WHERE %2").arg(m_sql, conds.join(QLatin1String(" AND "))),
        params);
    if (fr.rows.empty()) {
        // Gone from the database (or from this selection): gone from the dataset.
        auto it = std::find_if(m_store.begin(), m_store.end(), [r](const auto &p) { return p.get() == r; });
        m_view.removeAt(m_cur);
        if (it != m_store.end()) m_store.erase(it);
        setCurrent(std::min<int>(m_cur, m_view.size() - 1));
        emitLayout();
        return false;
    }
    QVector<QVariant> vals(m_defs.size());
    for (size_t c = 0; c < fr.columns.size(); ++c) {
        const int i = fieldIndex(fr.columns[c].name);
        if (i >= 0) vals[i] = fr.rows.front().value(int(c), fr.columns[c].type);
    }
    r->packed = PackedRow();
    r->values = vals;
    r->orig.clear();
    r->status = RowStatus::Unchanged;
    if (!m_controlsDisabled) emit recordChanged(-1);
    return true;
}

// ---------------------------------------------------------------- cached updates

bool Dataset::hasPendingChanges() const
{
    if (!m_deleted.empty()) return true;
    for (const auto &r : m_store)
        if (r->status != RowStatus::Unchanged) return true;
    return false;
}

void Dataset::applyUpdates(const QList<Dataset *> &sets)
{
    if (sets.isEmpty()) return;
    for (Dataset *ds : sets)
        if (ds->isEditing() && !ds->post())
            throw DbError(
                0, QStringLiteral("%1: the record being edited could not be stored").arg(ds->objectName()));
    Database *db = sets.first()->m_db;
    const bool exterior = db->inTransaction();
    db->transaction([&] {
        for (Dataset *ds : sets) {
            for (const auto &r : ds->m_deleted)
                ds->deleteRowInDb(*r);
            for (const auto &r : ds->m_store) {
                if (r->status != RowStatus::Inserted && r->status != RowStatus::Modified) continue;
                if (ds->beforeWrite) ds->runBeforeWrite(*r);
                ds->writeRow(*r, r->status == RowStatus::Inserted);
            }
        }
    });
    if (!exterior) {
        for (Dataset *ds : sets)
            ds->commitUpdates();
        return;
    }
    // Written inside a caller's transaction: done when that one commits, pending again (as
    // they still are) when it rolls back.
    QList<QPointer<Dataset>> vivos;
    for (Dataset *ds : sets)
        vivos << ds;
    db->alConfirmar([vivos] {
        for (const auto &ds : vivos)
            if (ds) ds->commitUpdates();
    });
}

void Dataset::runBeforeWrite(Row &row)
{
    // The hook works on the current record: make the row current for it. A row a filter hides
    // is shown for the moment, so no pending row is written without its hook.
    const int pos = m_view.indexOf(&row);
    const int antes = m_cur;
    const bool oculta = pos < 0;
    if (oculta) m_view.append(&row);
    setCurrent(oculta ? m_view.size() - 1 : pos);
    try {
        beforeWrite(*this);
        if (isEditing() && !post())
            throw DbError(
                0, QStringLiteral("%1: the record could not be prepared for storing").arg(objectName()));
    } catch (...) {
        if (isEditing()) cancel();
        if (oculta) m_view.removeLast();
        setCurrent(antes);
        throw;
    }
    if (oculta) m_view.removeLast();
    setCurrent(antes);
}

void Dataset::commitUpdates()
{
    m_deleted.clear();
    for (auto &r : m_store) {
        r->status = RowStatus::Unchanged;
        r->orig.clear();
    }
}

void Dataset::cancelUpdates()
{
    if (isEditing()) cancel();
    std::vector<std::unique_ptr<Row>> keep;
    for (auto &r : m_store) {
        if (r->status == RowStatus::Inserted) continue;
        if (r->status == RowStatus::Modified && !r->orig.isEmpty()) r->values = r->orig;
        r->orig.clear();
        r->status = RowStatus::Unchanged;
        keep.push_back(std::move(r));
    }
    for (auto &r : m_deleted) {
        if (!r->orig.isEmpty()) r->values = r->orig;
        r->orig.clear();
        r->status = RowStatus::Unchanged;
        keep.push_back(std::move(r));
    }
    m_deleted.clear();
    // Restore the original order of the fetched rows.
    std::stable_sort(keep.begin(), keep.end(),
                     [](const auto &a, const auto &b) { return a->serial < b->serial; });
    m_store = std::move(keep);
    m_sortFields.clear();
    rebuildView();
    if (!m_orderBy.isEmpty() && fieldIndex(m_orderBy) >= 0) sortBy({m_orderBy});
    setCurrent(m_view.isEmpty() ? -1 : 0);
    emitLayout();
}

// ---------------------------------------------------------------- sort and filter

void Dataset::rebuildView()
{
    m_view.clear();
    m_view.reserve(int(m_store.size()));
    for (auto &r : m_store) {
        m_view.push_back(r.get());
        if (m_filter && !m_filter(*this, m_view.size() - 1)) m_view.removeLast();
    }
}

namespace {

/// How many slices a job over n rows is cut into: one per core for long jobs.
int partesPara(int n)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return n >= 20000 ? int(std::min(4u, cores)) : 1;
}

/// Runs fn(part, begin, end) over [0, n) in parts slices side by side; fn must only read
/// shared state (and write its own rows).
template <typename F> void enPartes(int n, int parts, F fn)
{
    const int chunk = (n + parts - 1) / std::max(1, parts);
    std::vector<std::thread> pool;
    for (int p = 1; p < parts; ++p)
        pool.emplace_back(fn, p, std::min(n, p * chunk), std::min(n, (p + 1) * chunk));
    fn(0, 0, std::min(n, chunk));
    for (auto &t : pool)
        t.join();
}

/// Stable sort of a long vector on the machine's cores: the halves are sorted side by side and
/// merged (a stable merge), which is what one std::stable_sort would give.
template <typename T, typename Less> void ordenaEstable(std::vector<T> &v, Less less)
{
    if (v.size() < 20000 || std::thread::hardware_concurrency() < 2) {
        std::stable_sort(v.begin(), v.end(), less);
        return;
    }
    const auto mid = v.begin() + v.size() / 2;
    std::thread other([&] { std::stable_sort(v.begin(), mid, less); });
    std::stable_sort(mid, v.end(), less);
    other.join();
    std::inplace_merge(v.begin(), mid, v.end(), less);
}

/// The first eight bytes of a zero-terminated key as a number that orders as the bytes do.
quint64 prefijo(const char *k)
{
    quint64 p = 0;
    int i = 0;
    for (; i < 8 && k[i]; ++i)
        p = (p << 8) | quint8(k[i]);
    return p << (8 * (8 - i));
}

} // namespace

void Dataset::sortBy(const QStringList &fields, bool ascending)
{
    QVector<int> idx;
    for (const QString &f : fields) {
        const int i = fieldIndex(f);
        if (i >= 0) idx << i;
    }
    if (idx.isEmpty()) return;
    m_sortFields = fields;
    m_sortAscending = ascending;
    // Every held row is sorted, the ones the filter hides too, and the store keeps that order:
    // a filter changed later, or a row refreshed into its place, keeps the list sorted.
    const Row *current = currentRow();
    std::vector<Row *> all;
    all.reserve(m_store.size());
    for (const auto &r : m_store)
        all.push_back(r.get());
    const int n = int(all.size());
    const int parts = partesPara(n);
    const bool keys = TextKeyMaker().isValid();

    // Each sort column is decoded once per row into something cheap to compare: numbers and
    // dates as numbers, texts as collation keys (byte strings that order as compareValues
    // orders the texts, made once per row instead of collating twice per comparison, on every
    // core), anything else as the value. The order is compareValues': nulls first.
    struct Column
    {
        enum Kind { Number, Text, Other } kind = Other;
        std::vector<char> isNull;
        std::vector<double> num;
        std::vector<std::vector<char>> arena; ///< the keys made by each part
        std::vector<size_t> at;               ///< where each row's key starts in its part's arena
        std::vector<const char *> key;
        std::vector<QVariant> other;
    };
    std::vector<Column> cols(idx.size());
    for (int j = 0; j < idx.size(); ++j) {
        Column &c = cols[j];
        const int field = idx[j];
        switch (m_defs[field].type) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            c.kind = Column::Number;
            c.num.resize(n);
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            if (keys) {
                c.kind = Column::Text;
                c.arena.resize(parts);
                c.at.resize(n);
                c.key.resize(n);
                break;
            }
            c.other.resize(n);
            break;
        default:
            c.other.resize(n);
            break;
        }
        c.isNull.resize(n);
        enPartes(n, parts, [&](int part, int begin, int end) {
            std::optional<TextKeyMaker> maker;
            if (c.kind == Column::Text) {
                maker.emplace();
                c.arena[part].reserve(size_t(end - begin) * 96); // a name's key is some 70 bytes
            }
            for (int r = begin; r < end; ++r) {
                const QVariant v = cell(*all[r], field);
                c.isNull[r] = v.isNull();
                if (v.isNull()) continue;
                switch (c.kind) {
                case Column::Number:
                    if (v.userType() == QMetaType::QDate)
                        c.num[r] = double(v.toDate().toJulianDay()) * 86400000.0;
                    else if (v.userType() == QMetaType::QDateTime)
                        c.num[r] = double(v.toDateTime().date().toJulianDay()) * 86400000.0 +
                                   v.toDateTime().time().msecsSinceStartOfDay();
                    else
                        c.num[r] = v.toDouble();
                    break;
                case Column::Text:
                    c.at[r] = maker->append(dbText(v), c.arena[part]);
                    break;
                case Column::Other:
                    c.other[r] = v;
                    break;
                }
            }
        });
        if (c.kind == Column::Text) {
            const int chunk = (n + parts - 1) / parts;
            for (int r = 0; r < n; ++r)
                c.key[r] = c.isNull[r] ? nullptr : c.arena[r / chunk].data() + c.at[r];
        }
    }

    std::vector<int> order;
    order.reserve(n);
    if (cols.size() == 1 && cols[0].kind != Column::Other) {
        // One column (a title click): the rows with a value are sorted as compact items, the
        // nulls keep their order before them (after them when descending).
        const Column &c = cols[0];
        std::vector<int> nulls;
        auto place = [&](auto &items) {
            ordenaEstable(items, [&](const auto &a, const auto &b) {
                const int k = a.cmp(b);
                return ascending ? k < 0 : k > 0;
            });
            if (ascending) order.insert(order.end(), nulls.begin(), nulls.end());
            for (const auto &it : items)
                order.push_back(it.row);
            if (!ascending) order.insert(order.end(), nulls.begin(), nulls.end());
        };
        if (c.kind == Column::Number) {
            struct Item
            {
                double v;
                int row;
                int cmp(const Item &o) const { return v < o.v ? -1 : (v > o.v ? 1 : 0); }
            };
            std::vector<Item> items;
            items.reserve(n);
            for (int r = 0; r < n; ++r) {
                if (c.isNull[r])
                    nulls.push_back(r);
                else
                    items.push_back({c.num[r], r});
            }
            place(items);
        } else {
            struct Item
            {
                quint64 head; ///< most comparisons end here, without touching the key
                const char *k;
                int row;
                int cmp(const Item &o) const
                {
                    if (head != o.head) return head < o.head ? -1 : 1;
                    return std::strcmp(k, o.k);
                }
            };
            std::vector<Item> items;
            items.reserve(n);
            for (int r = 0; r < n; ++r) {
                if (c.isNull[r])
                    nulls.push_back(r);
                else
                    items.push_back({prefijo(c.key[r]), c.key[r], r});
            }
            place(items);
        }
    } else {
        for (int r = 0; r < n; ++r)
            order.push_back(r);
        ordenaEstable(order, [&](int a, int b) {
            for (const Column &c : cols) {
                int k;
                if (c.isNull[a] || c.isNull[b])
                    k = c.isNull[a] == c.isNull[b] ? 0 : (c.isNull[a] ? -1 : 1);
                else if (c.kind == Column::Number)
                    k = c.num[a] < c.num[b] ? -1 : (c.num[a] > c.num[b] ? 1 : 0);
                else if (c.kind == Column::Text)
                    k = std::strcmp(c.key[a], c.key[b]);
                else
                    k = compareValues(c.other[a], c.other[b]);
                if (k != 0) return ascending ? k < 0 : k > 0;
            }
            return false;
        });
    }
    const bool filtered = m_view.size() != n;
    if (filtered)
        for (Row *r : std::as_const(m_view))
            r->marca = true;
    std::vector<std::unique_ptr<Row>> sorted(n);
    for (int i = 0; i < n; ++i)
        sorted[i] = std::move(m_store[order[i]]);
    m_store = std::move(sorted);
    m_view.clear();
    for (const auto &r : m_store) {
        if (filtered && !r->marca) continue;
        r->marca = false;
        if (r.get() == current) m_cur = m_view.size();
        m_view.push_back(r.get());
    }
    emitLayout();
}

void Dataset::setFilter(std::function<bool(const Dataset &, int)> accept)
{
    checkBrowseMode();
    m_filter = std::move(accept);
    rebuildView();
    setCurrent(m_view.isEmpty() ? -1 : 0);
    emitLayout();
}

void Dataset::clearFilter()
{
    setFilter(nullptr);
}

void Dataset::enableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) emitLayout();
}

// ---------------------------------------------------------------- refreshing rows by key

QVector<int> Dataset::sortFieldIndexes() const
{
    QVector<int> idx;
    for (const QString &f : m_sortFields) {
        const int i = fieldIndex(f);
        if (i >= 0) idx << i;
    }
    return idx;
}

int Dataset::compareRows(const Row &a, const Row &b, const QVector<int> &fields) const
{
    // The order sortBy gives: compareValues' order (nulls first), reversed when descending.
    for (int f : fields) {
        const int k = compareValues(cell(a, f), cell(b, f));
        if (k != 0) return m_sortAscending ? k : -k;
    }
    return 0;
}

bool Dataset::passesFilter(Row *r)
{
    if (!m_filter) return true;
    // The filter reads rows by view position, as rebuildView offers them.
    m_view.push_back(r);
    const bool ok = m_filter(*this, m_view.size() - 1);
    m_view.removeLast();
    return ok;
}

namespace {

bool isIntegerField(const FieldDef &d)
{
    switch (d.type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

/// A key as the engine compares it: integers as their number, texts without trailing blanks.
QString normalKey(const FieldDef &d, const QVariant &v)
{
    if (v.isNull()) return QString();
    if (isIntegerField(d)) return QString::number(v.toLongLong());
    if (d.type == QMetaType::Double || d.type == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 17);
    QString s = dbText(v);
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

/// A column name as SQL text: plain identifiers as they are, anything else double-quoted.
QString sqlIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch()) return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

void Dataset::KeyIndex::build(const std::vector<std::unique_ptr<Row>> &store, const Dataset &ds,
                              const FieldDef &d)
{
    // The keys are decoded on every core, each part into its own stretch, then sorted once.
    const int n = int(store.size());
    numbers.clear();
    texts.clear();
    if (numeric)
        numbers.assign(size_t(n), {0, nullptr});
    else
        texts.assign(size_t(n), {QString(), nullptr});
    enPartes(n, partesPara(n), [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const QVariant key = ds.cell(*store[size_t(i)], field);
            if (key.isNull()) continue;
            if (numeric)
                numbers[size_t(i)] = {key.toLongLong(), store[size_t(i)].get()};
            else
                texts[size_t(i)] = {normalKey(d, key), store[size_t(i)].get()};
        }
    });
    auto compacta = [](auto &v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](const auto &e) { return e.second == nullptr; }),
                v.end());
        std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    };
    compacta(numbers);
    compacta(texts);
}

void Dataset::KeyIndex::add(Row *r, const QVariant &key, const FieldDef &d)
{
    if (key.isNull()) return;
    auto put = [r](auto &v, const auto &k) {
        const auto at =
            std::upper_bound(v.begin(), v.end(), k, [](const auto &x, const auto &e) { return x < e.first; });
        v.insert(at, {k, r});
    };
    if (numeric)
        put(numbers, key.toLongLong());
    else
        put(texts, normalKey(d, key));
}

void Dataset::KeyIndex::remove(Row *r, const QVariant &key, const FieldDef &d)
{
    if (key.isNull()) return;
    auto take = [r](auto &v, const auto &k) {
        auto range = std::equal_range(v.begin(), v.end(), std::make_pair(k, static_cast<Row *>(nullptr)),
                                      [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == r) {
                v.erase(it);
                return;
            }
    };
    if (numeric)
        take(numbers, key.toLongLong());
    else
        take(texts, normalKey(d, key));
}

QVector<Dataset::Row *> Dataset::KeyIndex::find(const QString &key) const
{
    QVector<Row *> out;
    auto get = [&out](const auto &v, const auto &k) {
        auto range = std::equal_range(v.begin(), v.end(), std::make_pair(k, static_cast<Row *>(nullptr)),
                                      [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it)
            out << it->second;
    };
    if (numeric)
        get(numbers, key.toLongLong());
    else
        get(texts, key);
    return out;
}

namespace {

// More keys than this are asked in several statements (the engine takes at most 1500 values
// in one IN list).
constexpr int kKeysPerStatement = 500;
// Beyond this many rows changed, one reset tells a grid more cheaply than row signals.
constexpr int kMaxRowSignals = 200;

} // namespace

void Dataset::prepareRefresh(const QString &keyField)
{
    // A read-only list keeps an index of its rows by key, so a refresh finds its rows without
    // decoding a hundred thousand keys. It is valid while no row was added or removed by any
    // other road: every new row takes a serial, every removal shortens the store, and a
    // read-only row never changes its key.
    const int kf = fieldIndex(keyField);
    if (!isOpen() || kf < 0 || !m_readOnly) {
        m_keyIndex.reset();
        return;
    }
    if (m_keyIndex && m_keyIndex->field == kf && m_keyIndex->storeSize == m_store.size() &&
        m_keyIndex->nextSerial == m_nextSerial)
        return;
    m_keyIndex = std::make_unique<KeyIndex>();
    m_keyIndex->field = kf;
    m_keyIndex->numeric = isIntegerField(m_defs[kf]);
    m_keyIndex->build(m_store, *this, m_defs[kf]);
    m_keyIndex->storeSize = m_store.size();
    m_keyIndex->nextSerial = m_nextSerial;
}

int Dataset::refreshRows(const QString &keyField, const QVariantList &keys, const QVariant &goTo)
{
    if (!isOpen()) return 0;
    const int kf = fieldIndex(keyField);
    if (kf < 0) {
        // Without the key in its result the list cannot tell its rows apart: read it all.
        refresh();
        return recordCount();
    }
    const FieldDef keyDef = m_defs[kf];
    const bool intKey = isIntegerField(keyDef);

    // The keys asked for, checked: numbers must be numbers; a text longer than the column can
    // name no row (and would make the engine refuse the parameter).
    QVariantList bound;
    QSet<QString> wanted;
    for (const QVariant &k : keys) {
        if (k.isNull() || !k.isValid()) continue;
        QVariant v = k;
        if (intKey) {
            bool ok = false;
            const qlonglong n = k.userType() == QMetaType::QString ? k.toString().trimmed().toLongLong(&ok)
                                                                   : k.toLongLong(&ok);
            if (!ok)
                throw std::invalid_argument(QStringLiteral("%1: '%2' is not a key of %3")
                                                .arg(objectName(), k.toString(), keyDef.name)
                                                .toStdString());
            v = n;
        }
        const QString norm = normalKey(keyDef, v);
        if (wanted.contains(norm)) continue;
        wanted.insert(norm);
        if (!intKey && keyDef.type == QMetaType::QString && keyDef.size > 0 && norm.size() > keyDef.size)
            continue;
        bound << v;
    }
    if (wanted.isEmpty()) return 0;

    // The dataset's own statement, restricted to the keys (a derived table keeps its
    // condition, joins and parameters as they are), read as open() reads: in a transaction of
    // its own, or inside the program's open one.
    std::vector<PackedRow> fetched;
    bool sameColumns = true;
    const int present = [this] {
        int n = 0;
        for (const auto &d : m_defs)
            n += d.present ? 1 : 0;
        return n;
    }();
    auto checkColumns = [&](const QStringList &names, const std::vector<QMetaType::Type> &types) {
        if (names.size() != present) {
            sameColumns = false;
            return;
        }
        for (int i = 0; i < names.size(); ++i)
            if (!m_defs[i].present || m_defs[i].name.compare(names[i], Qt::CaseInsensitive) != 0 ||
                types[i] != m_defs[i].type)
                sameColumns = false;
    };
    const QString keySql = QStringLiteral("Q_REFRESCO.") + sqlIdentifier(keyDef.name);
    for (int from = 0; from < bound.size() && sameColumns; from += kKeysPerStatement) {
        const int to = std::min<int>(bound.size(), from + kKeysPerStatement);
        QVariantMap params = m_params;
        QStringList marks;
        for (int i = from; i < to; ++i) {
            const QString name = QStringLiteral("REFRESCO_CLAVE_%1").arg(i - from);
            params.insert(name, bound[i]);
            marks << QLatin1Char(':') + name;
        }
        const QString sql = QStringLiteral("SELECT * FROM (\n") + m_sql +
                            QStringLiteral("\n) Q_REFRESCO WHERE ") + keySql + QStringLiteral(" IN (") +
                            marks.join(QLatin1Char(',')) + QLatin1Char(')');
        FetchResult fr = fetchPacked(*m_db, sql, params);
        QStringList names;
        std::vector<QMetaType::Type> types;
        for (const auto &c : fr.columns) {
            names << c.name;
            types.push_back(c.type);
        }
        checkColumns(names, types);
        for (auto &p : fr.rows)
            fetched.push_back(std::move(p));
    }
    if (!sameColumns) {
        // The statement no longer gives the columns the rows were read with.
        refresh();
        return recordCount();
    }
    const int fetchedCount = int(fetched.size());

    // The rows held now for those keys.
    prepareRefresh(keyField);
    QHash<QString, QVector<Row *>> held;
    if (m_keyIndex) {
        for (const QString &w : std::as_const(wanted)) {
            const QVector<Row *> rows = m_keyIndex->find(w);
            if (!rows.isEmpty()) held.insert(w, rows);
        }
    } else {
        for (const auto &r : m_store) {
            const QVariant v = cell(*r, kf);
            if (v.isNull()) continue;
            const QString k = normalKey(keyDef, v);
            if (wanted.contains(k)) held[k] << r.get();
        }
    }
    // The rows read, by key; a fetched row is only known by its cells.
    QHash<QString, QVector<int>> read;
    QStringList order; // keys in the order met, so new rows come in a stable order
    for (int i = 0; i < fetchedCount; ++i) {
        const QString k = normalKey(keyDef, fetched[i].value(kf, keyDef.type));
        if (!read.contains(k) && !held.contains(k)) order << k;
        read[k] << i;
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        order << it.key();

    const Row *editing = isEditing() ? currentRow() : nullptr;
    std::vector<Row *> gone;
    std::vector<Row *> changed;
    std::vector<std::unique_ptr<Row>> added;
    QHash<QString, Row *> firstRead; // the first row read for each key
    auto fill = [](Row &r, PackedRow &p) {
        r.orig.clear();
        r.packed = std::move(p);
        r.values.clear();
    };
    for (const QString &k : std::as_const(order)) {
        const QVector<Row *> olds = held.value(k);
        const QVector<int> news = read.value(k);
        // What this workstation has not stored yet is not overwritten by what it reads.
        bool pending = false;
        for (Row *r : olds)
            pending = pending || r == editing || r->status != RowStatus::Unchanged;
        if (pending) continue;
        const int pairs = std::min(olds.size(), news.size());
        for (int i = 0; i < pairs; ++i) {
            fill(*olds[i], fetched[news[i]]);
            changed.push_back(olds[i]);
        }
        for (int i = pairs; i < olds.size(); ++i)
            gone.push_back(olds[i]);
        const size_t firstAdded = added.size();
        for (int i = pairs; i < news.size(); ++i) {
            auto row = std::make_unique<Row>();
            fill(*row, fetched[news[i]]);
            row->serial = m_nextSerial++;
            added.push_back(std::move(row));
        }
        if (!news.isEmpty() && !firstRead.contains(k))
            firstRead.insert(k, pairs > 0 ? olds.first() : added[firstAdded].get());
    }

    const bool rowSignals =
        !m_controlsDisabled && gone.size() + changed.size() + added.size() <= size_t(kMaxRowSignals);
    const Row *before = currentRow();
    Row *lostCurrent = nullptr; // the current row while it is out of the view
    int lostAt = -1;
    auto viewIndex = [this](const Row *r) {
        for (int i = 0; i < m_view.size(); ++i)
            if (m_view[i] == r) return i;
        return -1;
    };
    auto takeFromView = [&](int vi) {
        if (rowSignals) emit rowAboutToBeRemoved(vi);
        Row *r = m_view[vi];
        m_view.removeAt(vi);
        if (m_cur > vi) {
            --m_cur;
        } else if (m_cur == vi) {
            lostCurrent = r;
            lostAt = vi;
            m_cur = -1;
        } else if (m_cur < 0 && vi < lostAt) {
            --lostAt;
        }
        if (rowSignals) emit rowRemoved(vi);
    };
    auto putInView = [&](int vi, Row *r) {
        if (rowSignals) emit rowAboutToBeInserted(vi);
        m_view.insert(vi, r);
        if (m_cur >= vi)
            ++m_cur;
        else if (m_cur < 0 && vi < lostAt)
            ++lostAt;
        if (r == lostCurrent) {
            m_cur = vi;
            lostCurrent = nullptr;
        }
        if (rowSignals) emit rowInserted(vi);
    };
    const QVector<int> sortIdx = sortFieldIndexes();
    // Where a row goes among rows held in sort order: after its equals, as a stable sort of
    // the list with the row at its end would put it.
    auto sortedStorePos = [&](const Row &r) {
        int lo = 0, hi = int(m_store.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compareRows(r, *m_store[mid], sortIdx) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    auto sortedViewPos = [&](const Row &r) {
        int lo = 0, hi = m_view.size();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compareRows(r, *m_view[mid], sortIdx) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    auto storeIndex = [this](const Row *r) {
        for (size_t i = 0; i < m_store.size(); ++i)
            if (m_store[i].get() == r) return int(i);
        return -1;
    };
    // Unsorted lists: the view position that follows the store order.
    auto viewPosByStore = [&](const Row *r) {
        for (Row *v : std::as_const(m_view))
            v->marca = true;
        int at = m_view.size();
        int prev = -1;
        for (int s = storeIndex(r) - 1; s >= 0; --s)
            if (m_store[s]->marca) {
                prev = s;
                break;
            }
        if (prev < 0)
            at = 0;
        else
            at = viewIndex(m_store[prev].get()) + 1;
        for (Row *v : std::as_const(m_view))
            v->marca = false;
        return at;
    };

    // Rows whose key is gone: out of the view, then out of the store in one pass.
    for (Row *r : gone) {
        const int vi = viewIndex(r);
        if (vi >= 0) takeFromView(vi);
        r->marca = true;
        if (m_keyIndex) m_keyIndex->remove(r, cell(*r, kf), keyDef);
    }
    if (!gone.empty())
        m_store.erase(std::remove_if(m_store.begin(), m_store.end(), [](const auto &p) { return p->marca; }),
                      m_store.end());
    if (lostCurrent && std::find(gone.begin(), gone.end(), lostCurrent) != gone.end()) lostCurrent = nullptr;

    // Rows read again: in place when their place in the order still holds.
    for (Row *r : changed) {
        int si = storeIndex(r);
        if (!sortIdx.isEmpty()) {
            const bool afterPrev = si == 0 || compareRows(*m_store[si - 1], *r, sortIdx) <= 0;
            const bool beforeNext =
                si + 1 >= int(m_store.size()) || compareRows(*r, *m_store[si + 1], sortIdx) <= 0;
            if (!afterPrev || !beforeNext) {
                std::unique_ptr<Row> own = std::move(m_store[si]);
                m_store.erase(m_store.begin() + si);
                si = sortedStorePos(*own);
                m_store.insert(m_store.begin() + si, std::move(own));
                const int vi = viewIndex(r);
                if (vi >= 0) takeFromView(vi);
                if (passesFilter(r)) putInView(sortedViewPos(*r), r);
                continue;
            }
        }
        const int vi = viewIndex(r);
        const bool shown = passesFilter(r);
        if (vi >= 0 && shown) {
            if (rowSignals) emit rowChanged(vi);
        } else if (vi >= 0) {
            takeFromView(vi);
        } else if (shown) {
            putInView(sortIdx.isEmpty() ? viewPosByStore(r) : sortedViewPos(*r), r);
        }
    }

    // New rows: at their sorted place, or at the end of an unsorted list.
    for (auto &own : added) {
        Row *r = own.get();
        if (m_keyIndex) m_keyIndex->add(r, cell(*r, kf), keyDef);
        const int si = sortIdx.isEmpty() ? int(m_store.size()) : sortedStorePos(*r);
        m_store.insert(m_store.begin() + si, std::move(own));
        if (passesFilter(r)) putInView(sortIdx.isEmpty() ? m_view.size() : sortedViewPos(*r), r);
    }

    if (m_keyIndex) {
        m_keyIndex->storeSize = m_store.size();
        m_keyIndex->nextSerial = m_nextSerial;
    }

    // The current record: the same row wherever it went; when it left the list, the row now
    // at its place; goTo when asked for and listed.
    if (m_cur < 0 && !m_view.isEmpty()) m_cur = lostAt >= 0 ? std::min<int>(lostAt, m_view.size() - 1) : 0;
    if (!goTo.isNull() && goTo.isValid()) {
        // goTo is one of the keys: its row is one just read, found by address.
        if (const Row *target =
                firstRead.value(normalKey(keyDef, intKey ? QVariant(goTo.toLongLong()) : goTo))) {
            const int vi = viewIndex(target);
            if (vi >= 0) m_cur = vi;
        }
    }
    setCurrent(m_view.isEmpty() ? -1 : m_cur);
    if (!rowSignals && !m_controlsDisabled) emitLayout();
    if (!m_controlsDisabled) emit rowsRefreshed();
    if (currentRow() != before)
        emitScroll();
    else if (before && !m_controlsDisabled &&
             std::find(changed.begin(), changed.end(), before) != changed.end())
        emit recordChanged(-1);
    return fetchedCount;
}
