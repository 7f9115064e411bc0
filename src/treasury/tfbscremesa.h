#pragma once
// The remittances: the list above, the invoices of the chosen one below. From here remittances
// are made, changed and deleted, pending invoices are put in (and taken out again), the invoices
// are exported, and the direct-debit file is written in the layout the user picks.
#include <QDialog>
#include <QList>
#include <functional>

class Dataset;
class FormPlacement;
class MetaGrid;
class QLabel;
class QSplitter;
class QToolButton;

class TFBscRemesa : public QDialog
{
    Q_OBJECT
public:
    explicit TFBscRemesa(QWidget *parent = nullptr);
    ~TFBscRemesa() override;

    /// ID of the current remittance; 0 when the list is empty.
    int idRemesa() const;
    /// The remittance's invoices (IDs) in the order the lower grid shows them.
    QList<int> ordenFacturas() const;
    Dataset *remesas() const { return m_rem; }
    Dataset *facturas() const { return m_fac; }

    /// Re-reads the list and stays on the remittance `id` (the first row when it is gone).
    void recarga(int id);
    /// Re-reads the current remittance's invoices.
    void cargaFacturas();

    void btAddClick();
    void btEditClick();
    void btDelClick();
    void btRefreshClick();
    void btAddFacClick();
    /// Takes the ticked invoices (the current one when none is ticked) out of the remittance.
    void btDelFacClick();
    void btExcelClick();
    void btDiskClick();
    /// Column widths of a grid of the given width by the shares (percent): every column but the
    /// last gets (width - 27) * share / 100, the last the rest.
    static QVector<int> anchosColumnas(int anchoGrid, const QVector<int> &porcentajes);

    /// Asks where to write the file: returns the path (empty: the user gave up) and sets the
    /// filter chosen. The save dialog unless a test puts its own answer here.
    std::function<QString(QString *filtro)> eligeFichero;

    MetaGrid *smDBGridUI;
    MetaGrid *smDBGridFac;
    QSplitter *Splitter;
    QLabel *lbRemesas, *lbFacturas;
    QToolButton *btAdd, *btEdit, *btDel, *btRefresh, *btDisk, *ToolButton2;
    QToolButton *btAddFac, *btDelFac, *btRefreshFac, *btExcel;
    FormPlacement *FormStorage;

    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void actualizaEstado();
    void formResize();
    void filaCambia();

    Dataset *m_rem;
    Dataset *m_fac;
    int m_cargada = -1;
    bool m_recargando = false;
    bool m_mostrado = false;
};
