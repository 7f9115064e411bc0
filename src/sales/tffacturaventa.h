#pragma once
// The invoice window: a sales document of kind "FV" over ZCab/ZLin, with its series, the
// patient it concerns, due date and payment, and the invoice a rectifying invoice corrects.
#include "sales/tfdocumentoventa.h"

class DBCheckBox;
class QComboBox;
class QLabel;

class TFFacturaVenta : public TFDocumentoVenta
{
    Q_OBJECT
public:
    explicit TFFacturaVenta(QWidget *parent = nullptr);

    void DBSerieChange();
    void DBCobradoClick();
    void btFacClick();
    void btPresupuestoClick();
    /// An issued invoice is corrected by a rectifying invoice (series R, linked to it)...
    void btRectificarClick();
    /// ...or annulled: an annulment record, the invoice kept and marked.
    void btAnularClick();
    void refresca() override;

    QComboBox *DBSerie;
    DBLookupCombo *JvDBPaciente;
    DBCheckBox *DBCobrado;
    QWidget *pCobro, *pCuenta;
    DBDateEdit *DBFCobro, *DBVencimiento;
    DBEdit *DBCuenta, *DBMotivo, *DBDocOrg;
    QToolButton *btFac;
    QPushButton *btPresupuesto;
    QPushButton *btRectificar, *btAnular;
    QLabel *lbEmitida;
    QGroupBox *gbRectificativa;

protected:
    Dataset *listaClientes() const override;
    QString pickerClientes() const override { return QStringLiteral("TFBuscarClienteSeg"); }
    bool bloqueado() const override;
    int anchoPrimera() const override { return 45; }
    void btNuevoClick() override;
    void formShow() override;

private:
    void sincronizaSerie();
    /// The invoice shown has its registration record (read on every refresh: another
    /// workstation may have issued or annulled it).
    bool m_emitida = false;
    bool m_anulada = false;
};
