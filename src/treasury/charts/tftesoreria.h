#pragma once
// The treasury: a year (or a quarter) of money in and out, read only. The journal of income and
// expenses, of collections and payments, or of the forecast, with its monthly totals drawn as
// bars, lines or pies; the declaration of operations with third parties; the VAT and withholding
// summary. Each page prints through the report module and exports to a spreadsheet.
#include "treasury/tesoreria.h"

#include <QDialog>
#include <functional>

class Dataset;
class MetaGrid;
class QChart;
class QChartView;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

class TFTesoreria : public QDialog
{
    Q_OBJECT
public:
    explicit TFTesoreria(QWidget *parent = nullptr);
    ~TFTesoreria() override;

    /// Prints a treasury report: year, month list ("1,2,3") and kind (1 income and expenses,
    /// 2 collections and payments, 3 forecast, 4 declaration, 5 VAT and withholding). Installed
    /// by the report module; while empty the print buttons stay disabled.
    static std::function<bool(int anio, const QString &meses, int tipo)> imprime;

    /// Reloads the current page for the year and quarter chosen.
    void cargaPagina();
    /// The journal, its month table and chart (the mode, the quarter and the one-month filter
    /// are read afresh).
    void cargaDiario();
    /// While the one-month filter is on: the journal of the month row chosen.
    void cargaMes();
    void carga347();
    void cargaIva();
    /// Chart kinds: 0 bars, 1 lines, 2 pie of DEBE, 3 pie of HABER.
    void btBarClick(int tipo);
    /// The print buttons of the three pages.
    void btPrintIGClick();
    void btPrint347Click();
    void btPrintIvaIrpfClick();

    /// The mode of the journal: 0 income and expenses, 1 collections and payments, 2 forecast.
    int modo() const;
    int anio() const;
    FiltroTrimestre filtro() const;
    const QVector<FilaMes> &meses() const { return m_meses; }
    Dataset *diario() const { return m_diario; }
    Dataset *declaracion() const { return m_347; }
    Dataset *iva() const { return m_iva; }
    QChart *grafico() const;

    QComboBox *cbYear, *cbTrimestre;
    QTabWidget *pgPaginas;
    QWidget *pgIG, *pg347, *pgIva;
    QToolButton *btIngGas, *btCobPag, *btPrev, *btFilter, *btPrintIG, *btExcel;
    QToolButton *btBar, *btLine, *btPieD, *btPieH;
    MetaGrid *smDBGridIG;
    QTableWidget *smDBGridMes;
    QChartView *DBChart;
    MetaGrid *smDBGrid347;
    QToolButton *btPrint347, *btExcel347;
    MetaGrid *smDBGridIVA;
    QToolButton *btPrintIvaIrpf, *btExcelIva;
    QPushButton *btClose;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ponMeses();
    void dibuja();
    int tipoGrafico() const;

    Dataset *m_diario;
    Dataset *m_347;
    Dataset *m_iva;
    QVector<FilaMes> m_meses;
    bool m_mostrado = false;
    bool m_cargando = false;
};
