/*
 * The quote window adds to the sales document base one button that either opens the invoice the
 * quote became or turns the quote into an invoice. The PASA_A header field links a quote to its
 * invoice. A value above 0 locks the quote through bloqueado and changes the button's text.
 */
#include "sales/tfpresupuestoventa.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "sales/documento_venta.h"
#include "sales/facturacion.h"
#include "sales/lib01_ventas.h"
#include "sales/tffacturar.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TFPresupuestoVenta::TFPresupuestoVenta(QWidget *parent) : TFDocumentoVenta(false, parent)
{
    setObjectName(QStringLiteral("FPresupuestoVenta"));
    setWindowTitle(QStringLiteral("78"));
    btFactura = new QPushButton(QStringLiteral("84"), gbPago);
    btFactura->setObjectName(QStringLiteral("btFactura"));
    btFactura->setAutoDefault(false);
    m_panelDerecho->addWidget(btFactura);
    m_panelDerecho->addStretch();
    connect(btFactura, &QPushButton::clicked, this, [this] { protegido([this] { btFacturaClick(); }); });
    traduceVentana();
}

Dataset *TFPresupuestoVenta::listaClientes() const
{
    return Datos()->ZBscCli;
}

bool TFPresupuestoVenta::bloqueado() const
{
    // A quote is locked once converted, that is, when PASA_A holds an invoice ID above 0.
    return m_cab->isOpen() && !m_cab->isEmpty() && m_cab->field(QStringLiteral("PASA_A")).asInteger() > 0;
}

void TFPresupuestoVenta::btNuevoClick()
{
    nuevoPres();
    refresca();
}

void TFPresupuestoVenta::refresca()
{
    TFDocumentoVenta::refresca();
    if (!m_cab->isOpen() || m_cab->isEmpty()) return;
    const int pasaA = m_cab->field(QStringLiteral("PASA_A")).asInteger();
    // For example, PASA_A 57 gives text 44, a space, then numeroFacturaV(57); an unconverted quote
    // shows text 84.
    btFactura->setText(pasaA > 0 ? buscaTraduccion(44) + QLatin1Char(' ') + numeroFacturaV(pasaA)
                                 : buscaTraduccion(84));
    // Disabled while a window named FFacturaVenta is open, which is the name TFFacturaVenta gives
    // itself.
    btFactura->setEnabled(!ventanaAbierta("FFacturaVenta"));
}

void TFPresupuestoVenta::btFacturaClick()
{
    if (m_cab->isEmpty()) return;
    const int pasaA = m_cab->field(QStringLiteral("PASA_A")).asInteger();
    if (pasaA > 0) {
        // A converted quote opens its invoice modally once buscaFacturaV has located it, then
        // refreshes on return.
        if (!buscaFacturaV(pasaA)) return;
        const FabricaVentana f = fabricaVentana(QStringLiteral("TFFacturaVenta"));
        if (!f) return;
        QWidget *w = f(this);
        if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
        delete w;
        refresca();
        return;
    }
    TFFacturar dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The invoice copies the quote as the database holds it: what the window still holds goes
    // there first, so the invoice is what the user sees.
    if (!actualizaRegistro()) return;
    // Saves only when the header or lines hold pending or in-progress changes; a failed save stops
    // the conversion.
    if ((m_cab->hasPendingChanges() || m_lin->hasPendingChanges() || m_cab->isEditing() ||
         m_lin->isEditing()) &&
        !grabaDocumento(*m_cab, *m_lin))
        return;
    const int id = m_cab->field(QStringLiteral("ID")).asInteger();
    // On success, refresca picks up the new PASA_A link; otherwise text 86 is shown.
    if (hazFactura(id, dlg.serie(), dlg.fecha()))
        refresca();
    else
        mensaje(buscaTraduccion(86));
}
