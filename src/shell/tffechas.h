#pragma once
// Asks for a date range: a preset (no limit, today, this week, this month, last month, this
// year, between) and the two dates, plus an optional choice of which tasks to include.
#include "tfdlg.h"

#include <QDate>

class QComboBox;
class QDateEdit;
class QLabel;
class QWidget;

class TFFechas : public TFDlg
{
    Q_OBJECT
public:
    explicit TFFechas(QWidget *parent = nullptr);

    QDate desde() const;
    QDate hasta() const;
    /// The chosen preset: 0 no date limit, 1 today … 5 this year, 6 the dates as typed.
    int preset() const;
    /// The index chosen in cbActivos (0, 1 or 2).
    int activos() const;

    QComboBox *cbFechas;
    QDateEdit *FDesdeV;
    QDateEdit *FHastaV;
    QWidget *pTareas;
    QComboBox *cbActivos;

private:
    void cbFechasChange(int index);
};
