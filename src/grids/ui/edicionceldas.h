#pragma once
// Typing into the cells of a dataset's grid: a line edit opens on the cell (the window decides
// when: double click, F2, a button), what is typed is stored through the window's routine when
// the editor closes by Enter, Tab or leaving the cell, and Escape drops it. The dataset moves
// to the cell's row in edit before the editor opens; a row its rules keep out of edit opens
// none.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class Dataset;
class DatasetModel;
class QLineEdit;
class QTableView;

class EdicionCeldas : public QStyledItemDelegate
{
public:
    struct Ganchos
    {
        /// The dataset the grid shows (asked each time: a window may change it).
        std::function<Dataset *()> dataset;
        /// Stores what was typed in a cell; false when it was refused (with its message).
        std::function<bool(int fila, int columna, const QString &texto)> escribe;
        /// Text the editor opens with; unset: the cell's value as text.
        std::function<QString(const QModelIndex &)> texto;
        /// Last touches on a new editor: an input mask, an ellipsis button, the alignment.
        std::function<void(QLineEdit *, const QModelIndex &)> prepara;
        /// Paints over a cell after the usual painting (a colour swatch); optional.
        std::function<void(QPainter *, const QRect &, const QModelIndex &)> pintaEncima;
    };

    EdicionCeldas(QTableView *vista, Ganchos ganchos, QObject *parent);

    /// Opens the editor on a cell, storing one already open first. False when none opened.
    bool edita(const QModelIndex &idx);
    /// Closes the open editor, storing what it holds unless guardar is false.
    void cierra(bool guardar = true);
    /// The cell whose editor is open (invalid when none).
    QModelIndex celda() const { return m_editando; }

    enum class Escritura {
        Hecha,
        Rechazada, ///< the value was refused by its conversion or a rule; the message was shown
        Imposible, ///< no open dataset, a column without a field or read-only, a row kept from edit
    };
    /// Writes a cell's text into its field through the field's conversion and rules.
    static Escritura escribeEnDataset(Dataset *ds, const DatasetModel &m, int fila, int columna,
                                      const QString &texto);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &idx) const override;
    void setEditorData(QWidget *editor, const QModelIndex &idx) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &idx) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &opt,
                              const QModelIndex &) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const override;

private:
    QTableView *m_vista;
    Ganchos m_g;
    QPersistentModelIndex m_editando;
};
