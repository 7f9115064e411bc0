#pragma once
// The quote window: a sales document of kind "PV" over ZPres/ZLinPres, converted into an
// invoice from here.
#include "sales/tfdocumentoventa.h"

class TFPresupuestoVenta : public TFDocumentoVenta
{
    Q_OBJECT
public:
    explicit TFPresupuestoVenta(QWidget *parent = nullptr);

    /// Convert: opens the invoice of a converted quote, otherwise asks series and date and
    /// converts (hazFactura).
    void btFacturaClick();
    void refresca() override;

    QPushButton *btFactura;

protected:
    Dataset *listaClientes() const override;
    QString pickerClientes() const override { return QStringLiteral("TFBuscarCliente"); }
    bool bloqueado() const override;
    void btNuevoClick() override;
};
