#pragma once
// The remittance record: description, collection date, the clinic's account the debits are paid
// into and the creditor's business code, over the data module's ZRemesa.
#include "data/dataset.h"
#include "shell/tmyform.h"

class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class QToolButton;

class TFRemesa : public TMyForm
{
    Q_OBJECT
public:
    explicit TFRemesa(QWidget *parent = nullptr);

    /// The accounts window; on OK its current account becomes the remittance's.
    void btCuentasClick();

    DBEdit *DBDescripcion;
    DBDateEdit *DBFecha;
    DBLookupCombo *DBCuenta;
    QToolButton *btCuentas;
    DBEdit *DBSufijo;

protected:
    void btOkClick() override;
    /// Closing without OK discards what was typed: the remittance is only stored by OK.
    bool formCloseQuery() override;
    void formShow() override;

private:
    Dataset *m_rem;
};
