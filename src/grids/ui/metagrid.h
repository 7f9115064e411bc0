#pragma once
// The grid every list of the program shows: columns from the metadata and the user's layout,
// sort marks on the titles, a filter bar under the titles with each column's value list, a
// footer row, a check box per row for the selection, and the grid menu (column chooser, save
// and reset of the layout, footers, spreadsheet export). Decisions live in
// grids/libengine_grids and grids/datasetmodel; this widget shows them.
#include "grids/datasetmodel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class Dataset;
class QMenu;
class QTableView;
class QTimer;
class QAction;
class QPainter;
class QStyleOptionViewItem;
class QModelIndex;
class FilterHeader;
class CheckHeader;
class FooterBar;
class GridView;

class MetaGrid : public QWidget
{
    Q_OBJECT
public:
    explicit MetaGrid(QWidget *parent = nullptr);
    ~MetaGrid() override;

    DatasetModel *model() const { return m_model; }
    QTableView *view() const;
    void setDataset(Dataset *ds);
    Dataset *dataset() const;

    /// Builds the columns from the metadata of (window name, this grid's object name): the
    /// list-window builder when ventanaLista, the plain one otherwise. Without metadata the
    /// grid keeps the columns it had and false is returned.
    bool cargaColumnas(const QString &formulario, bool ventanaLista);
    /// Columns given by the caller (grids without metadata).
    void setColumns(const QVector<GridColumn> &cols);
    QString formulario() const { return m_formulario; }
    int idTabla() const { return m_idTabla; }
    /// Key kind of the grid's metadata ("A": text keys).
    QString tipoClave() const { return m_tipoClave; }

    void setFilterBarVisible(bool on);
    bool filterBarVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const;
    /// The check box in front of every row (row selection).
    void setCheckBoxes(bool on);

    /// Copies the widths and the order of the columns on screen into the model.
    void syncLayout();

    // The grid menu's commands.
    void chooseColumns();
    void saveLayout();
    void resetLayout();
    /// Spreadsheet export; the file written, empty when declined or failed.
    QString exportar();
    void toggleFooter(int column, FooterKind kind);

    /// The grid menu, so a window can add its own entries.
    QMenu *menu() const { return m_menu; }
    /// The column last clicked with the right button (-1 after any other click).
    int rightClickedColumn() const { return m_rightColumn; }
    /// Moves the current cell to a row and column (find).
    void setCurrentCell(int row, int column);
    /// The record-navigation keys of the main window and of record windows (Ctrl+I, Ctrl+A)
    /// reach the grid that has the focus through these.
    Q_INVOKABLE void primerRegistro();
    Q_INVOKABLE void registroAnterior();

    /// A window's own painting of a cell (pictures, colour cells): given the cell's style
    /// option already prepared; true when it painted the cell, false for the usual drawing.
    std::function<bool(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)> pintaCelda;

    /// A grid ready for eyes: titles and visible/hidden columns from the model.
    void applyLayout();

signals:
    void activated(int row);
    void titleClicked(int column);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildMenu();
    void showMenu(const QPoint &globalPos, int column);
    void onSectionClicked(int logical);
    void syncSortIndicator();
    void onModelCurrentRow(int row);
    void onViewCurrentRow(const QModelIndex &cur);
    void onFilterEdited(int column, const QString &text);
    void updateMenuFor(int column);
    /// The width a column needs to show its whole title.
    int anchoTitulo(int c) const;

    DatasetModel *m_model;
    GridView *m_view;
    FilterHeader *m_header;
    CheckHeader *m_rows;
    FooterBar *m_footer;
    QMenu *m_menu = nullptr;
    QMenu *m_ops = nullptr;
    QAction *m_aChoose = nullptr, *m_aSave = nullptr, *m_aReset = nullptr, *m_aExport = nullptr;
    QVector<QAction *> m_footerActions;
    QString m_formulario;
    int m_idTabla = 0;
    QString m_tipoClave;
    int m_rightColumn = -1;
    bool m_syncing = false;
    bool m_syncingSort = false;
    bool m_ventanaLista = false;
};
