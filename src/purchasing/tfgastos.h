#pragma once
// An invoice received from a supplier: reference, date, supplier and its address, payment,
// the four taxable bases with their VAT, the withholding and the total. It edits the current
// row of the shared expense dataset ZGasto, prepared by the opener (nuevoGasto, or buscaGasto
// and edit). The amounts follow the bases through the data module's rules; a paid document
// keeps its supplier, payment data and amounts locked.
#include "shell/tmyform.h"

class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBMemo;
class DBRichEdit;
class Dataset;
class QGroupBox;
class QToolButton;

class TFGastos : public TMyForm
{
    Q_OBJECT
public:
    explicit TFGastos(QWidget *parent = nullptr);
    ~TFGastos() override;

    /// Copies the supplier now chosen in ORIGEN into the document: name, tax data, address,
    /// bank, and province and payment method when the supplier has them; the address text is
    /// rebuilt. The supplier's country is not copied.
    void copiaProveedor();
    /// Enables or locks supplier, payment data and amounts by the paid box.
    void refrescaPago();
    /// The supplier picker positioned on ORIGEN; a different supplier chosen becomes ORIGEN and
    /// is copied.
    void btProveClick();
    /// The address dialog over the document; OK writes back only while it is not paid.
    void btDirClick();
    void btFPagoClick();
    void btTipoGastoClick();

    QWidget *pgGen;
    DBEdit *DBReferencia;
    DBDateEdit *DBFecha;
    DBLookupCombo *DBProveedor;
    QToolButton *btProve;
    QToolButton *btDir;
    DBMemo *DBDireccion;

    QGroupBox *gbPago;
    DBCheckBox *DBpagado;
    DBLookupCombo *DBLFPago;
    QToolButton *btFPago;
    QWidget *pCobro;
    DBDateEdit *DBFPagado;
    DBDateEdit *DBVencimiento;

    QGroupBox *gbEconomico;
    DBEdit *DBBase1, *DBBase2, *DBBase3, *DBBase4;
    DBEdit *DBIva1, *DBIva2, *DBIva3;
    DBEdit *DBImpIva1, *DBImpIva2, *DBImpIva3;
    DBEdit *DBIrpf, *DBImpIrpf, *DBTotal;
    DBLookupCombo *JvDBTipoGasto;
    QToolButton *btTipoGasto;

    QWidget *TabSheet2;
    DBRichEdit *DBObservaciones;
    QToolButton *btObservaciones;

protected:
    void btOkClick() override;
    void btNuevoClick() override;
    void formShow() override;

private:
    void creaGeneral();
    void creaObservaciones();
    void pagadoClick(bool marcado);
    void releeProveedores();

    Dataset *m_g;
};
