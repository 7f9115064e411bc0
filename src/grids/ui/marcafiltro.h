#pragma once
// The line above a list: how many rows it shows and, while something filters it, the filter in
// words with a button that removes it. Every list of the program carries one.
#include <QStringList>
#include <QWidget>
#include <functional>

class DatasetModel;
class QLabel;
class QToolButton;

class MarcaFiltro : public QWidget
{
    Q_OBJECT
public:
    explicit MarcaFiltro(DatasetModel *modelo, QWidget *parent = nullptr);

    /// The readable lines of a condition applied besides the grid's filter bar (the filter
    /// builder's); none by default.
    std::function<QStringList()> condiciones;
    /// Removes that condition; the filter-bar values are cleared by the marker itself.
    std::function<void()> alQuitar;

    /// What filters the list, in words (joined with "and"); empty when nothing does.
    QString enPalabras() const;
    /// Reads the count and the filter again (the host calls it after reopening its list; the
    /// marker follows the filter bar and the dataset by itself).
    void actualiza();
    /// The remove button's work: the filter-bar values and the applied condition go.
    void quita();

    QLabel *lbFilas;
    QLabel *lbFiltro;
    QToolButton *btQuitar;

private:
    DatasetModel *m_modelo;
};
