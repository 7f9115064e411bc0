#pragma once
// The appointments still to be invoiced, opened from the invoice list: patients (or insurers)
// with pending appointments on the left, their appointments on the right with a tick per row;
// the ticked appointments are handed to the invoicing of services.
#include <QDialog>
#include <functional>

class Dataset;
class FormPlacement;
class MetaGrid;
class QTabWidget;
class QToolButton;

class TFBscPendientes : public QDialog
{
    Q_OBJECT
public:
    explicit TFBscPendientes(QWidget *parent = nullptr);
    ~TFBscPendientes() override;

    /// The insurers page is current (otherwise the patients page).
    bool paginaSeguros() const;
    /// ID of the left list's current row; 0 when the list is empty.
    int idFicha() const;
    /// Keys (appointment IDs) of the ticked appointments in list order, at most 1000; empty when
    /// every row is ticked or none.
    QString selecGrid() const;

    /// Reopens the left list for the current page and the right one for its first row.
    void PageControl1Change();
    /// Reloads the right list for the left list's current row, clearing the ticks.
    void cargaPendientes();
    /// Asks text 2030 and hands the left row and the ticked keys to the invoicing routine.
    void btFactClick();
    /// The width rule of the three grids.
    void formResize();

    /// Widths of the right grid's columns 2 to 9 for a grid of the given width; the colour
    /// column keeps its own width and both totals take TOTAL's share.
    static QVector<int> anchosColumnas(int anchoGrid, int anchoColor);

    /// The invoicing of services (payer ID, appointment keys). The window only offers the
    /// invoice button while one is installed.
    std::function<void(int, const QString &)> facturaServicios;

    QTabWidget *PageControl1;
    QWidget *pgPacientes, *pgSeguros;
    MetaGrid *smDBGridCli, *smDBGridSeg;
    MetaGrid *smDBGridUI;
    QToolButton *btFact, *btCheck, *btExcel;
    FormPlacement *FormStorage;

    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void filaIzquierdaCambia();
    void actualizaEstado();
    void btCheckClick(bool on);

    Dataset *m_cli;
    Dataset *m_agen;
    int m_fichaCargada = -1;
    bool m_seguroCargado = false;
    bool m_cargando = false;
    bool m_mostrado = false;
};
