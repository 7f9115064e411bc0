#pragma once
// The column chooser of the grids: every column's title, ticked when it is shown.
#include "shell/tfdlg.h"

#include <QVector>

class DatasetModel;
class QListWidget;
class QPushButton;

class TFFields : public TFDlg
{
    Q_OBJECT
public:
    /// Result of btRestablecer (every column shown at the default width).
    enum { Restablecer = 2 };

    explicit TFFields(QWidget *parent = nullptr);

    /// Lists the grid's columns in grid order; the leading columns bound to no field are not
    /// listed, since they stay whatever is chosen.
    void cargaDe(const DatasetModel &grid);
    /// The tick of every column of the grid (leading columns: true).
    QVector<bool> marcas(const DatasetModel &grid) const;
    /// Applies a result of exec(): OK the ticks, Restablecer the defaults, anything else nothing.
    void aplica(DatasetModel &grid, int result) const;

    QListWidget *Campos;
    QPushButton *btRestablecer;

private:
    QVector<int> m_columnas; ///< grid column of each list row
};
