#pragma once
// The two small invoicing dialogs: series and date of an invoice made from a quote or from an
// insurer's pending services (TFFacturar), and the invoicing of one appointment with its payer,
// series, date and payment method (TFPasaFactura).
#include "sales/facturacion.h"
#include "shell/tfdlg.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

class TFFacturar : public TFDlg
{
    Q_OBJECT
public:
    explicit TFFacturar(QWidget *parent = nullptr);
    /// "A" for the first entry, "B" for the second.
    QString serie() const;
    QDate fecha() const;

    QComboBox *Serie;
    QDateEdit *Fecha;
};

class TFPasaFactura : public TFDlg
{
    Q_OBJECT
public:
    TFPasaFactura(const Facturar &peticion, QWidget *parent = nullptr);

    /// A payer was chosen: its payment method is proposed.
    void JvDBClienteCloseUp();
    /// Takes the choices into the request and invoices; closes on success, says text 2025
    /// otherwise.
    void btOkClick();
    const Facturar &peticion() const { return m_pet; }

    QComboBox *Serie;
    QDateEdit *Fecha;
    QComboBox *JvDBCliente;
    QLineEdit *ePaciente, *eServicio, *eImporte;
    QComboBox *JvDBFPago;

private:
    void eligeFormaPago(int cliente);
    Facturar m_pet;
};
