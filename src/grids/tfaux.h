#pragma once
// The small lookup tables (families, sectors, payment methods, provinces...) are kept in one
// family of modal windows: an editable grid over one data-module dataset, a navigator, select
// and close. Record windows open one from the button beside a lookup field and, on OK, take the
// current row's ID. Storing, deleting and protected rows are the record rules' business; the
// window only runs the dataset operations and lets a refused one keep the row as it is.
#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVector>

class Dataset;
class FormPlacement;
class MetaGrid;
class QAction;
class QColor;
class QPainter;
class QPushButton;
class QToolBar;
class EdicionCeldas;

class TFAux : public QDialog
{
    Q_OBJECT
public:
    explicit TFAux(QWidget *parent = nullptr);
    ~TFAux() override;

    /// The dataset the window edits (chosen by each member when it is created).
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }

    /// Column widths for a grid of the given width: W = width - 42; one column gets W, with more
    /// every column but the last gets W * percentage / 100 and the last what remains.
    static QVector<int> anchosColumnas(int anchoGrid, const QVector<int> &porcentajes);

    /// Writes a typed text into one cell: the row becomes current (storing a pending edit of
    /// another row), goes into edit and takes the text. False when a rule or the field refused;
    /// the message has been shown and the row keeps what it had.
    bool escribeCelda(int row, int column, const QString &text);

    /// Gives the current row a colour (a COLOR column holds Windows values), putting it into
    /// edit when needed; false when refused.
    bool ponColor(const QColor &c);
    /// The button of a COLOR cell: the colour dialog, then ponColor on OK.
    void smDBGridUIEditButtonClick();

    /// Builds the columns and refreshes the dataset as the window does when it is shown.
    void formShow();
    /// Applies the sizing rule to the grid's visible columns.
    void formResize();
    /// Stores a pending edit and closes with OK; nothing happens when the store is refused.
    void btSelectClick();

    QPushButton *btSelect;
    QPushButton *btFin;
    QToolBar *DBNavigator1;
    MetaGrid *smDBGridUI;
    FormPlacement *FormStorage;

    // Navigator buttons.
    QAction *nbFirst, *nbPrior, *nbNext, *nbLast, *nbInsert, *nbDelete, *nbEdit, *nbPost, *nbCancel,
        *nbRefresh;

    void done(int r) override;
    void setVisible(bool visible) override;

protected:
    /// Windows whose columns are designed keep them whatever the metadata says.
    virtual bool columnasDisenadas() const { return false; }
    /// The designed columns and their width percentages; the base shows the description alone,
    /// so a window whose grid row is missing still lists something.
    virtual void disenaColumnas();
    /// Whether the select button may ever be enabled.
    virtual bool puedeSeleccionar() const { return true; }
    /// A double click or F2 on a cell; the base opens the cell editor.
    virtual void editaCelda(const QModelIndex &idx);
    /// Paints a COLOR cell as a swatch of its colour; false for other cells.
    bool pintaCelda(QPainter *p, const QRect &r, const QModelIndex &idx) const;

    void setPorcentajes(const QVector<int> &p) { m_porcentajes = p; }
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    QString m_tituloDisenado;

private:
    void actualizaEstado();
    void ponDelegados();
    void cierraEditor(bool guardar = true);
    void quitaFiltroGrid();

    QPointer<Dataset> m_ds;
    QVector<int> m_porcentajes; ///< one per column, visible or not
    EdicionCeldas *m_celdas = nullptr;
    QMetaObject::Connection m_stateConn, m_scrollConn;
    bool m_colocado = false;
};

/// Creates the reference window of a class ("TFSector") or window name ("FSector"); null for
/// an unknown name. The caller shows it modally and, on OK, reads the dataset's current row.
TFAux *creaVentanaAux(const QString &clase, QWidget *parent = nullptr);
