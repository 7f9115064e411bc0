#pragma once
// The picker of invoices still to be collected by direct debit, for a remittance: several rows
// are ticked, the footers sum the amounts, and the invoice under the cursor can be opened. Kept
// for the run like every picker (see tfbuscar.h for the caller protocol).
#include "grids/tfbuscar.h"

class QToolButton;

class TFBuscarFacPend : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarFacPend(QWidget *parent = nullptr);
    static TFBuscarFacPend *instancia(QWidget *parent = nullptr);

    /// IDs of the ticked invoices, in list order.
    QList<int> facturasMarcadas() const;
    /// Ticks every row (down) or none (up).
    void btCheckClick(bool on);

    QToolButton *btCheck;

protected:
    QString claseFicha() const override { return QStringLiteral("TFFacturaVenta"); }
    bool buscaFicha() override;
    Dataset *datasetFicha() const override;
    QString nombreMetadatos() const override { return QStringLiteral("VFACTURAS_REMESA"); }
    bool puedeSeleccionar() const override;
    void cargaInicial() override;

private:
    void marcasCambian();
};
