#pragma once
// The lists of quotes and invoices: the search window over the sales documents with the record
// cursor of the quote or invoice window, the patient of the row as related record, the pending
// and document pictures, and, on the invoice list, the appointments still to invoice.
#include "grids/tfbusqueda.h"

/// What the quote and invoice lists share: a document is deleted with its lines, one
/// document per transaction (borraDocumento); the related record is the row's patient.
class TFBscVentas : public TFBusqueda
{
    Q_OBJECT
public:
    TFBscVentas(const DefBusqueda &def, const QString &tipoDoc, QWidget *parent);
    void FormShow() override;
    void btToPdfClick() override;
    void btDocumentClick() override;
    void btFichaClick() override;
    void ActiveSourceDataChange() override;

protected:
    bool borraRegistro() override;
    /// A copy of the row's document with a fresh number (dupRecVen).
    QVariant duplica() override;

private:
    QString m_tipo;
};

class TFBscPresupuestoV : public TFBscVentas
{
    Q_OBJECT
public:
    explicit TFBscPresupuestoV(QWidget *parent = nullptr);

protected:
    bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) override;
};

class TFBscFacturasV : public TFBscVentas
{
    Q_OBJECT
public:
    explicit TFBscFacturasV(QWidget *parent = nullptr);
    void FormShow() override;
    /// The appointments still to invoice (TFBscPendientes), modally.
    void alFactExecute() override;

protected:
    bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) override;
};
