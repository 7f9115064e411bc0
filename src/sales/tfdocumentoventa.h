#pragma once
// What the quote window and the invoice window share: a record window over a document header
// and its lines held as pending changes, with the customer and its copy, the address, the payment
// method, the line grid and its tool bar, the totals and the remarks. Header and lines reach the
// database together when the user saves (one transaction), never one without the other.
#include "shell/tmyform.h"

#include <QPersistentModelIndex>

class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBMemo;
class Dataset;
class MetaGrid;
class QGroupBox;
class QGridLayout;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;
class EdicionCeldas;

class TFDocumentoVenta : public TMyForm
{
    Q_OBJECT
public:
    /// factura: the invoice window (ZCab/ZLin), otherwise the quote window (ZPres/ZLinPres).
    TFDocumentoVenta(bool factura, QWidget *parent);
    ~TFDocumentoVenta() override;

    Dataset *cabecera() const { return m_cab; }
    Dataset *lineas() const { return m_lin; }

    // --- operations (the handlers of the controls) ---
    void btCliClick();
    /// The customer chosen in the look-up: the customer copy.
    void DBClienteChange();
    void btDirClick();
    void btFPagoClick();
    /// The ellipsis of a line cell: the product picker on the code, the long-text editor on the
    /// description.
    void editButtonClick(int columna);
    void btInsLinClick();
    void btAddLinClick();
    void btEditClick();
    void btDelClick();
    void btOkLinClick();
    void btNoLinClick();
    void btTextoClick();
    /// Writes a typed text into a line cell; false (message shown) when refused.
    bool escribeCelda(int fila, int columna, const QString &texto);
    /// Opens the editor of a line cell (double click, F2, a new line).
    void editaCelda(int fila, int columna);
    /// The refresh: locks, captions, what is shown.
    virtual void refresca();
    /// The line tool bar and the controls that follow the datasets' states.
    void actualizaEstado();
    /// Column widths by their shares of the grid's width.
    virtual void ajustaColumnas();

    DBLookupCombo *DBCliente;
    QToolButton *btCli, *btDir, *btFPago;
    DBMemo *DBMemo1;
    DBEdit *DBNumero, *DBNumDocu;
    DBDateEdit *DBFecha;
    DBLookupCombo *DBLFPago;
    QGroupBox *gbCabecera, *gbPago;
    QWidget *pgLineas, *pgObservaciones;
    MetaGrid *SMDBGridUI;
    QToolButton *btInsLin, *btAddLin, *btEdit, *btDel, *btRefresh, *btOkLin, *btNoLin, *btOpen;
    QWidget *pTotales;
    QGroupBox *gbBase, *gbIva, *gbRe, *gbIrpf, *gbDto, *gbTotal;
    DBEdit *eBase, *eDto, *eImpDto, *eIrpf, *eImpIrpf, *eTotal;
    QTextBrowser *DBObservaciones;
    QToolButton *btTexto;
    QPushButton *btPdf, *btDoc, *btEnvEMail, *btPrint;

protected:
    void btOkClick() override;
    void btNoClick() override;
    void btPrintClick();
    void btPdfClick();
    /// Opens the appointment the current line invoices in the agenda's dialog.
    void btOpenClick();
    void btDocClick();
    void btEnvEMailClick();
    bool formCloseQuery() override;
    void formShow() override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    /// The customer list of the look-up and the picker (ZBscCli or ZBscCliSeg).
    virtual Dataset *listaClientes() const = 0;
    virtual QString pickerClientes() const = 0;
    /// The document is locked (converted quote, paid invoice).
    virtual bool bloqueado() const = 0;
    /// Width of the leading column without field (0 when there is none).
    virtual int anchoPrimera() const { return 0; }

    /// The grid row under the header panel where a window adds its own controls.
    QGridLayout *m_rejilla;
    QVBoxLayout *m_panelDerecho;
    QVBoxLayout *m_barraSuperior;
    bool m_factura;
    Dataset *m_cab;
    Dataset *m_lin;

private:
    /// Saves what the window holds before a PDF or the documents list; false when not stored.
    bool guardaAntes();
    friend class EdicionCeldas;
    void creaCabecera();
    void creaLineas();
    void creaTotales();
    void cierraEditor(bool guardar = true);
    void abreListaClientes();
    QString textoLargo(const QString &titulo, const QString &html, bool *aceptado);

    EdicionCeldas *m_celdas = nullptr;
    bool m_ajustando = false;
    bool m_ajustePendiente = false;
    QString textoPlanoUltimo; ///< plain text of the last long-text edit
};

/// A window of that object name is open (the quote or invoice window), as the buttons that would
/// open a second one need to know.
bool ventanaAbierta(const char *nombre);
