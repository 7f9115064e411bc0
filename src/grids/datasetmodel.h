#pragma once
// A table model over a dataset for the metadata grids: the grid's columns with their titles,
// widths, sort marks, filter values and footers, and the rows ticked in the check-box column.
// Cells are read where they lie (Dataset::valueAt), so painting never moves the current record
// and a hundred thousand rows cost only the rows on screen.
#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

enum class SortMark { None, Ascending, Descending };
enum class FooterKind { None, Sum, Count, Average, Minimum, Maximum };

/// One grid column as the metadata and the user's layout describe it.
struct GridColumn
{
    QString campo;   ///< bound field; empty for the extra leading columns
    QString titulo;  ///< title as shown (already translated)
    int ancho = 100; ///< width in pixels
    bool visible = true;
    bool soloLectura = false;
    int tag = 0;  ///< ID of the field's CAMPOS row; 0 for the extra columns
    int tipo = 0; ///< CAMPOS type code (3 yes/no, 4 integer, 8 decimal, 9 text, 12/14 date, 15 long text)
    bool moneda = false;
    bool fija = false; ///< extra leading column of a list window
    SortMark marca = SortMark::None;
    QStringList lista; ///< filter value list
    QString filtro;    ///< filter-bar value
    FooterKind pie = FooterKind::None;
    QVariant pieValor; ///< null when the footer is empty

    /// A read-only column laid out by the code (no metadata row): field, title as shown, CAMPOS
    /// type and width.
    static GridColumn soloLecturaDe(const QString &campo, const QString &titulo, int tipo, int ancho)
    {
        GridColumn c;
        c.campo = campo;
        c.titulo = titulo;
        c.tipo = tipo;
        c.ancho = ancho;
        c.soloLectura = true;
        return c;
    }
};

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        RowSelectedRole = Qt::UserRole + 1, ///< bool: the row is ticked
        CurrentRowRole,                     ///< bool: the dataset's current record
        FlagRole,                           ///< yes/no column: 1, 0 or null
        ColumnTypeRole                      ///< CAMPOS type code of the column
    };

    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }

    /// Editing in the cell: when set, the cells of the dataset's fields (blobs aside) can be
    /// edited in place while the dataset is not read-only, and a typed text is handed to it with
    /// the row and field index; it stores and says whether the store went through.
    std::function<bool(int row, int fieldIndex, const QString &texto)> editaCelda;

    // --- columns ---
    void setColumns(const QVector<GridColumn> &cols);
    const QVector<GridColumn> &columns() const { return m_cols; }
    const GridColumn &column(int c) const { return m_cols.at(c); }
    /// Changes one column's layout (visibility, width, title, list); emits the header change.
    void setColumnLayout(int c, bool visible, int ancho);
    void setColumnList(int c, const QStringList &lista);
    /// Puts the columns in a new order (indexes of the current columns), with new widths.
    void reorderColumns(const QVector<int> &order, const QVector<int> &anchos);
    /// Dataset column bound to a grid column, or -1.
    int fieldIndexOf(int c) const { return c >= 0 && c < m_fieldIdx.size() ? m_fieldIdx.at(c) : -1; }
    /// The column's field holds decimal numbers (money, amounts, rates).
    bool isDecimal(int c) const;
    bool isNumeric(int c) const;
    /// A cell as shown (display format of the field).
    QString cellText(int row, int c) const;
    QVariant cellValue(int row, int c) const;

    // --- sorting ---
    QString sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAsc; }
    /// Sorts the dataset in memory by one field and remembers it as the grid's sort field.
    void sortBy(const QString &field, bool ascending);
    void setSortMark(int c, SortMark mark);
    void clearSortMarks();
    /// Sorts again by the kept field (after the list was reopened).
    void reapplySort();

    // --- ticked rows ---
    bool isSelected(int row) const;
    void setSelected(int row, bool on);
    void toggleSelected(int row);
    void selectAll();
    void clearSelection();
    int selectedCount() const { return m_sel.size(); }
    bool allSelected() const;
    /// Rows of the selection in list order; at most limit of them when limit >= 0.
    QVector<int> selectedRows(int limit = -1) const;

    // --- filter bar ---
    /// Sets one column's filter-bar value and applies every column's filter to the dataset: a
    /// value of the column's list must match the whole cell, a typed value its beginning, both
    /// ignoring case. The selection is cleared.
    void setColumnFilter(int c, const QString &value);
    /// Clears every filter value and switches the dataset's filter off.
    void clearFilters();
    bool hasFilters() const;

    // --- footers ---
    void setFooter(int c, FooterKind kind);
    /// Over the ticked rows when there are any, otherwise over all rows.
    void recomputeFooters();
    QString footerText(int c) const;
    bool hasFooters() const;

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void selectionChanged();
    void footersChanged();
    /// The dataset's current record moved (row in list order, -1 when none).
    void currentRowChanged(int row);
    void columnsReset();
    /// A filter-bar value changed (or all were cleared).
    void filtersChanged();

private:
    void relink();
    void onLayoutChanged();
    void onRowsRefreshed();
    void onRecordChanged(int field);
    void onScrolled();
    void pruneSelection();
    void selectionTouched();
    const FieldDef *defOf(int c) const;

    QPointer<Dataset> m_ds;
    QVector<GridColumn> m_cols;
    QVector<int> m_fieldIdx;
    QSet<quint64> m_sel;
    QString m_sortField;
    bool m_sortAsc = true;
    int m_rows = 0;
    int m_lastCurrent = -1;
};
