/*
 * Presents a Dataset as a Qt table model for the grid: rows are the dataset's records, columns are
 * GridColumn entries naming fields. setDataset wires the dataset's signals so layout changes reset
 * the model, single-row refreshes become row inserts, removals and changes, and cursor moves
 * repaint row headers. Ticked rows are kept as bookmarks in m_sel; filters and sorting are pushed
 * to the dataset and footer totals read from it. m_rows is the row count Qt was last told, and
 * m_fieldIdx, rebuilt by relink, maps each column to its field index.
 */
#include "datasetmodel.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "libengine_grids.h"

#include <QCollator>
#include <limits>
#include <memory>

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The locale's collation tables load on their first use (tens of milliseconds); a grid
    // pays that while it opens rather than on the first click of a title.
    static const bool collationReady = [] { return textCollator().compare(u"a", u"b") != 0; }();
    // The static is initialised on the first construction only, so later grids skip the warm-up;
    // the variable exists just to force that call.
    Q_UNUSED(collationReady)
}

DatasetModel::~DatasetModel() = default;

void DatasetModel::setDataset(Dataset *ds)
{
    // Setting the same dataset again keeps ticks, sort and connections as they are.
    if (m_ds == ds) return;
    beginResetModel();
    // Every connection from the old dataset to this model is dropped, lambdas included, so its
    // signals stop reaching the model.
    if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_sel.clear();
    m_sortField.clear();
    m_sortAsc = true;
    if (m_ds) {
        connect(m_ds, &Dataset::layoutChanged, this, &DatasetModel::onLayoutChanged);
        connect(m_ds, &Dataset::recordChanged, this, &DatasetModel::onRecordChanged);
        connect(m_ds, &Dataset::scrolled, this, &DatasetModel::onScrolled);
        // A refresh of a few rows by key is told row by row: the grid keeps its scroll
        // position and repaints only those rows.
        connect(m_ds, &Dataset::rowAboutToBeRemoved, this,
                [this](int r) { beginRemoveRows(QModelIndex(), r, r); });
        connect(m_ds, &Dataset::rowRemoved, this, [this] {
            // m_rows changes between begin and end so rowCount already agrees when Qt asks after
            // endRemoveRows.
            --m_rows;
            endRemoveRows();
        });
        connect(m_ds, &Dataset::rowAboutToBeInserted, this,
                [this](int r) { beginInsertRows(QModelIndex(), r, r); });
        connect(m_ds, &Dataset::rowInserted, this, [this] {
            ++m_rows;
            endInsertRows();
        });
        connect(m_ds, &Dataset::rowChanged, this, [this](int r) {
            // Rows past the known count, or a model with no columns, emit nothing, since the index
            // range would be invalid.
            if (r < 0 || r >= m_rows || m_cols.isEmpty()) return;
            emit dataChanged(index(r, 0), index(r, m_cols.size() - 1));
            emit headerDataChanged(Qt::Vertical, r, r);
        });
        connect(m_ds, &Dataset::rowsRefreshed, this, &DatasetModel::onRowsRefreshed);
        // A dataset that opens sorted (its design order) starts with that as the sort field, so
        // a report previewed before any click keeps the list's order.
        if (!m_ds->orderBy().isEmpty()) m_sortField = m_ds->orderBy();
    }
    m_rows = m_ds ? m_ds->recordCount() : 0;
    relink();
    endResetModel();
    // Recorded after the reset so the first onScrolled repaints only when the current row really
    // moves.
    m_lastCurrent = m_ds ? m_ds->recNo() : -1;
}

// ---------------------------------------------------------------- columns

void DatasetModel::setColumns(const QVector<GridColumn> &cols)
{
    beginResetModel();
    m_cols = cols;
    relink();
    m_rows = m_ds ? m_ds->recordCount() : 0;
    endResetModel();
    emit columnsReset();
    // Footer values come in with the new columns as given; recomputing makes them match the
    // current rows.
    if (hasFooters()) recomputeFooters();
}

void DatasetModel::relink()
{
    m_fieldIdx.resize(m_cols.size());
    // A column with no campo, or a model with no dataset, maps to -1.
    for (int c = 0; c < m_cols.size(); ++c)
        m_fieldIdx[c] = (m_ds && !m_cols[c].campo.isEmpty()) ? m_ds->fieldIndex(m_cols[c].campo) : -1;
}

void DatasetModel::setColumnLayout(int c, bool visible, int ancho)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].visible = visible;
    m_cols[c].ancho = ancho;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

void DatasetModel::setColumnList(int c, const QStringList &lista)
{
    if (c >= 0 && c < m_cols.size()) m_cols[c].lista = lista;
}

void DatasetModel::reorderColumns(const QVector<int> &order, const QVector<int> &anchos)
{
    // The order must name every column; a wrong length or an out-of-range index leaves the columns
    // as they were. E.g. order {2,0,1} with anchos {0,120} puts column 2 first at its own width
    // and column 0 second at width 120.
    if (order.size() != m_cols.size()) return;
    QVector<GridColumn> out;
    out.reserve(order.size());
    for (int i = 0; i < order.size(); ++i) {
        const int from = order.at(i);
        if (from < 0 || from >= m_cols.size()) return;
        out << m_cols.at(from);
        if (i < anchos.size() && anchos.at(i) > 0) out.last().ancho = anchos.at(i);
    }
    setColumns(out);
}

const FieldDef *DatasetModel::defOf(int c) const
{
    const int fi = fieldIndexOf(c);
    // Null when the column has no field or its index is past the dataset's fields; callers then
    // show nothing.
    return (m_ds && fi >= 0 && fi < m_ds->fieldCount()) ? &m_ds->fieldDef(fi) : nullptr;
}

bool DatasetModel::isDecimal(int c) const
{
    const FieldDef *d = defOf(c);
    return d && (d->type == QMetaType::Double || d->type == QMetaType::Float);
}

bool DatasetModel::isNumeric(int c) const
{
    const FieldDef *d = defOf(c);
    if (!d) return false;
    switch (d->type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

QVariant DatasetModel::cellValue(int row, int c) const
{
    const int fi = fieldIndexOf(c);
    return (m_ds && fi >= 0) ? m_ds->valueAt(row, fi) : QVariant();
}

QString DatasetModel::cellText(int row, int c) const
{
    const FieldDef *d = defOf(c);
    return d ? formatForDisplay(*d, m_ds->valueAt(row, m_fieldIdx.at(c))) : QString();
}

// ---------------------------------------------------------------- sorting

void DatasetModel::sortBy(const QString &field, bool ascending)
{
    // The sort is remembered even when the dataset is closed or lacks the field, so reapplySort
    // can try it later.
    m_sortField = field;
    m_sortAsc = ascending;
    if (m_ds && m_ds->isOpen() && m_ds->hasField(field)) m_ds->sortBy({field}, ascending);
}

void DatasetModel::setSortMark(int c, SortMark mark)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].marca = mark;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

void DatasetModel::clearSortMarks()
{
    for (auto &col : m_cols)
        col.marca = SortMark::None;
    // One header signal covers every column.
    if (!m_cols.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, m_cols.size() - 1);
}

void DatasetModel::reapplySort()
{
    if (!m_sortField.isEmpty()) sortBy(m_sortField, m_sortAsc);
}

// ---------------------------------------------------------------- ticked rows

bool DatasetModel::isSelected(int row) const
{
    if (m_sel.isEmpty() || !m_ds) return false;
    // A row is ticked when its bookmark is in m_sel, so the tick follows the record when rows
    // move.
    return m_sel.contains(m_ds->bookmarkAt(row));
}

void DatasetModel::setSelected(int row, bool on)
{
    if (!m_ds || row < 0 || row >= m_ds->recordCount()) return;
    const quint64 b = m_ds->bookmarkAt(row);
    // Nothing is emitted when the row is already in the asked state.
    if (on == m_sel.contains(b)) return;
    if (on)
        m_sel.insert(b);
    else
        m_sel.remove(b);
    // qMax keeps the end column from going to -1 when there are no columns.
    emit dataChanged(index(row, 0), index(row, qMax(0, m_cols.size() - 1)), {RowSelectedRole});
    emit headerDataChanged(Qt::Vertical, row, row);
    selectionTouched();
}

void DatasetModel::toggleSelected(int row)
{
    setSelected(row, !isSelected(row));
}

void DatasetModel::selectAll()
{
    if (!m_ds) return;
    const int n = m_ds->recordCount();
    m_sel.clear();
    m_sel.reserve(n);
    for (int r = 0; r < n; ++r)
        m_sel.insert(m_ds->bookmarkAt(r));
    if (n > 0) {
        emit dataChanged(index(0, 0), index(n - 1, qMax(0, m_cols.size() - 1)), {RowSelectedRole});
        emit headerDataChanged(Qt::Vertical, 0, n - 1);
    }
    selectionTouched();
}

void DatasetModel::clearSelection()
{
    if (m_sel.isEmpty()) return;
    m_sel.clear();
    const int n = m_ds ? m_ds->recordCount() : 0;
    if (n > 0) {
        emit dataChanged(index(0, 0), index(n - 1, qMax(0, m_cols.size() - 1)), {RowSelectedRole});
        emit headerDataChanged(Qt::Vertical, 0, n - 1);
    }
    selectionTouched();
}

bool DatasetModel::allSelected() const
{
    // Compares counts only: true when at least as many bookmarks are ticked as rows are listed.
    return m_ds && !m_sel.isEmpty() && m_sel.size() >= m_ds->recordCount();
}

QVector<int> DatasetModel::selectedRows(int limit) const
{
    QVector<int> out;
    if (!m_ds || m_sel.isEmpty() || limit == 0) return out;
    const int n = m_ds->recordCount();
    // A negative limit means every ticked row, and the walk stops once want rows are found. E.g. 5
    // ticks and limit 2 give the first 2 ticked rows in list order.
    const int want = limit < 0 ? m_sel.size() : qMin(limit, int(m_sel.size()));
    out.reserve(want);
    // The bookmarks carry no order; the walk over the list gives list order whatever order the
    // rows were ticked in.
    for (int r = 0; r < n && out.size() < want; ++r)
        if (m_sel.contains(m_ds->bookmarkAt(r))) out << r;
    return out;
}

void DatasetModel::pruneSelection()
{
    if (m_sel.isEmpty() || !m_ds) return;
    QSet<quint64> keep;
    const int n = m_ds->recordCount();
    // Keeps only bookmarks still on a row; the walk stops early once every ticked bookmark is
    // found again.
    for (int r = 0; r < n && keep.size() < m_sel.size(); ++r) {
        const quint64 b = m_ds->bookmarkAt(r);
        if (m_sel.contains(b)) keep.insert(b);
    }
    m_sel.swap(keep);
}

void DatasetModel::selectionTouched()
{
    emit selectionChanged();
    if (hasFooters()) recomputeFooters();
}

// ---------------------------------------------------------------- filter bar

bool DatasetModel::hasFilters() const
{
    for (const auto &c : m_cols)
        if (!c.filtro.isEmpty()) return true;
    return false;
}

void DatasetModel::setColumnFilter(int c, const QString &value)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].filtro = value;
    emit filtersChanged();
    if (!m_ds || !m_ds->isOpen()) return;
    // Any filter change drops every tick.
    m_sel.clear();
    struct Cond
    {
        int field;
        std::unique_ptr<TextMatcher> matcher;
    };
    // Cond holds a unique_ptr and cannot be copied, so the closure shares the vector through a
    // shared_ptr.
    auto conds = std::make_shared<std::vector<Cond>>();
    for (int i = 0; i < m_cols.size(); ++i) {
        const GridColumn &col = m_cols.at(i);
        if (col.filtro.isEmpty() || m_fieldIdx.at(i) < 0) continue;
        // A filter equal to one of the column's list entries, ignoring case, is matched with
        // kBuscaCompleto; any other text with kBuscaInicio.
        const bool fromList = col.lista.contains(col.filtro, Qt::CaseInsensitive);
        conds->push_back({m_fieldIdx.at(i), std::make_unique<TextMatcher>(
                                                col.filtro, true, fromList ? kBuscaCompleto : kBuscaInicio)});
    }
    if (conds->empty()) {
        // With every filter empty or on unlinked columns, the dataset's filter is removed.
        m_ds->clearFilter();
    } else {
        m_ds->setFilter([conds](const Dataset &ds, int row) {
            // Each cell is tested as formatted for display, so the filter matches what the user
            // sees; every condition must pass.
            for (const Cond &k : *conds)
                if (!k.matcher->matches(formatForDisplay(ds.fieldDef(k.field), ds.valueAt(row, k.field))))
                    return false;
            return true;
        });
    }
    // Emitted because the ticks were cleared above, even if there were none.
    emit selectionChanged();
}

void DatasetModel::clearFilters()
{
    const bool had = hasFilters();
    for (auto &c : m_cols)
        c.filtro.clear();
    if (had) emit filtersChanged();
    if (m_ds && m_ds->isOpen()) m_ds->clearFilter();
}

// ---------------------------------------------------------------- footers

bool DatasetModel::hasFooters() const
{
    for (const auto &c : m_cols)
        if (c.pie != FooterKind::None) return true;
    return false;
}

void DatasetModel::setFooter(int c, FooterKind kind)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].pie = kind;
    // The old total is dropped and stays empty until recomputeFooters runs.
    m_cols[c].pieValor = QVariant();
}

void DatasetModel::recomputeFooters()
{
    if (!m_ds || !m_ds->isOpen()) {
        for (auto &c : m_cols)
            c.pieValor = QVariant();
        emit footersChanged();
        return;
    }
    // Over the ticked rows when there are any, otherwise over all rows; the rows are read
    // where they lie, so the current record stays where it was.
    QVector<int> rows;
    const bool overSelection = !m_sel.isEmpty();
    // selectedRows gives the ticked rows in list order, read by position.
    if (overSelection) rows = selectedRows();
    const int n = overSelection ? rows.size() : m_ds->recordCount();
    for (int c = 0; c < m_cols.size(); ++c) {
        GridColumn &col = m_cols[c];
        col.pieValor = QVariant();
        const int fi = m_fieldIdx.at(c);
        if (col.pie == FooterKind::None || fi < 0) continue;
        if (col.pie == FooterKind::Count) {
            // Count is the number of rows considered, nulls included, unlike the other kinds.
            col.pieValor = n;
            continue;
        }
        // mn and mx start at the extremes so the first value replaces both; they are used only
        // when count shows a value was seen.
        double sum = 0, mn = std::numeric_limits<double>::max(), mx = std::numeric_limits<double>::lowest();
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const QVariant v = m_ds->valueAt(overSelection ? rows.at(i) : i, fi);
            if (v.isNull()) continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Non-numeric values are skipped like nulls and do not count toward an average. E.g.
            // 10, null, 20 give sum 30, average 15, minimum 10, maximum 20.
            if (!ok) continue;
            sum += d;
            mn = qMin(mn, d);
            mx = qMax(mx, d);
            ++count;
        }
        switch (col.pie) {
        case FooterKind::Sum:
            // Sum is 0 rather than empty when no value was numeric; the other kinds stay empty.
            col.pieValor = sum;
            break;
        case FooterKind::Average:
            if (count) col.pieValor = sum / count;
            break;
        case FooterKind::Minimum:
            if (count) col.pieValor = mn;
            break;
        case FooterKind::Maximum:
            if (count) col.pieValor = mx;
            break;
        default:
            break;
        }
    }
    emit footersChanged();
}

QString DatasetModel::footerText(int c) const
{
    if (c < 0 || c >= m_cols.size()) return QString();
    const GridColumn &col = m_cols.at(c);
    if (col.pie == FooterKind::None || col.pieValor.isNull()) return QString();
    // Counts are shown as whole numbers in the program's locale.
    if (col.pie == FooterKind::Count) return programLocale().toString(col.pieValor.toInt());
    const FieldDef *d = defOf(c);
    // Currency fields and fields with no display format or a percent format use ,0.00 instead of
    // the field's format.
    if (!d || d->currency || d->displayFormat.isEmpty() || d->displayFormat.contains(QLatin1Char('%')))
        return formatNumber(col.pieValor.toDouble(), QStringLiteral(",0.00"));
    return formatNumber(col.pieValor.toDouble(), d->displayFormat);
}

// ---------------------------------------------------------------- dataset signals

void DatasetModel::onLayoutChanged()
{
    // The dataset has already changed (it tells afterwards); a reset is the only honest news.
    beginResetModel();
    // Ticks of rows that left are dropped and field indexes relinked before the count is reread,
    // all inside the reset.
    pruneSelection();
    relink();
    m_rows = m_ds ? m_ds->recordCount() : 0;
    endResetModel();
    if (hasFooters()) recomputeFooters();
    // The current row may have moved with the new layout, so the row headers are checked for
    // repaint.
    onScrolled();
}

void DatasetModel::onRowsRefreshed()
{
    // Ticks belong to bookmarks, so the rows read again keep theirs; rows that left the list
    // take theirs with them.
    const int before = m_sel.size();
    // Only an actual drop in ticks is announced.
    pruneSelection();
    if (m_sel.size() != before) emit selectionChanged();
    if (hasFooters()) recomputeFooters();
    onScrolled();
}

void DatasetModel::onRecordChanged(int field)
{
    // A change seen while m_rows differs from the dataset's count is ignored, since the row could
    // lie past what Qt knows.
    Q_UNUSED(field)
    if (!m_ds || m_rows != m_ds->recordCount()) return;
    const int r = m_ds->recNo();
    if (r >= 0 && r < m_rows && !m_cols.isEmpty()) emit dataChanged(index(r, 0), index(r, m_cols.size() - 1));
}

void DatasetModel::onScrolled()
{
    const int r = m_ds ? m_ds->recNo() : -1;
    // Only a change of current row repaints. E.g. moving from row 3 to row 7 repaints headers 3
    // and 7, then emits currentRowChanged(7).
    if (r == m_lastCurrent) return;
    const int old = m_lastCurrent;
    m_lastCurrent = r;
    if (old >= 0 && old < m_rows) emit headerDataChanged(Qt::Vertical, old, old);
    if (r >= 0 && r < m_rows) emit headerDataChanged(Qt::Vertical, r, r);
    emit currentRowChanged(r);
}

// ---------------------------------------------------------------- model interface

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols.size();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Rows are checked against the dataset's live count, not m_rows.
    if (!index.isValid() || !m_ds || index.row() >= m_ds->recordCount() || index.column() >= m_cols.size())
        return QVariant();
    const int row = index.row();
    const int c = index.column();
    const GridColumn &col = m_cols.at(c);
    switch (role) {
    case Qt::DisplayRole: {
        // The value of these columns goes out through FlagRole instead.
        if (col.tipo == 3) return QVariant(); // yes/no flags are drawn as a tick
        const FieldDef *d = defOf(c);
        if (!d) return QVariant();
        return formatForDisplay(*d, m_ds->valueAt(row, m_fieldIdx.at(c)));
    }
    // Without editaCelda set there is no edit text; a null value edits as an empty string.
    case Qt::EditRole: {
        // The text the cell editor starts from: the value as stored, not as formatted.
        if (!editaCelda) return QVariant();
        const int fi = fieldIndexOf(c);
        if (fi < 0) return QVariant();
        const QVariant v = m_ds->valueAt(row, fi);
        return v.isNull() ? QString() : dbText(v);
    }
    case FlagRole:
        if (col.tipo != 3) return QVariant();
        return cellValue(row, c);
    case Qt::TextAlignmentRole: {
        if (col.tipo == 3) return int(Qt::AlignCenter);
        // One-character codes (series, kinds, marks) read best centred under their title.
        const FieldDef *d = defOf(c);
        // A one-character non-blob text field is centred; numeric fields are right-aligned except
        // in tipo 9 columns.
        if (d && d->type == QMetaType::QString && !d->isBlob && d->size == 1) return int(Qt::AlignCenter);
        if (isNumeric(c) && col.tipo != 9) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ToolTipRole:
        if (col.tipo == 15 || col.tipo == 9) {
            const QString t = cellText(row, c);
            // Only tipo 15 and 9 columns whose formatted text is longer than 40 characters get a
            // tooltip.
            return t.size() > 40 ? t : QVariant();
        }
        return QVariant();
    case RowSelectedRole:
        return isSelected(row);
    case CurrentRowRole:
        return row == m_ds->recNo();
    case ColumnTypeRole:
        return col.tipo;
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        switch (role) {
        case Qt::CheckStateRole:
            // The row header's check box shows that row's tick.
            return isSelected(section) ? Qt::Checked : Qt::Unchecked;
        case RowSelectedRole:
            return isSelected(section);
        case CurrentRowRole:
            return m_ds && section == m_ds->recNo();
        default:
            return QVariant();
        }
    }
    if (section < 0 || section >= m_cols.size()) return QVariant();
    const GridColumn &col = m_cols.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return col.titulo;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case ColumnTypeRole:
        return col.tipo;
    default:
        return QVariant();
    }
}

bool DatasetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // The window's translation hands the titles back translated.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Only horizontal titles in display or edit role are taken; the title is replaced and only
    // that header repaints.
    m_cols[section].titulo = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable only with editaCelda set, a writable dataset and a non-blob field.
    if (editaCelda && m_ds && !m_ds->isReadOnly()) {
        const FieldDef *d = defOf(index.column());
        if (d && !d->isBlob) f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !editaCelda || !m_ds ||
        index.row() >= m_ds->recordCount())
        return false;
    const int fi = fieldIndexOf(index.column());
    if (fi < 0) return false;
    // The edit goes to editaCelda with the dataset row, the field index and the text; its answer
    // is what the view gets.
    return editaCelda(index.row(), fi, value.toString());
}
