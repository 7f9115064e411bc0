/*
 * Registers each sales window under its class name (as a list, a record window or a picker), adds
 * the waiting-records text to the status line and starts the background sending of invoice
 * records.
 */
#include "sales/ui/ventanas_ventas.h"

#include "sales/tfbsc_ventas.h"
#include "sales/tfbscpendientes.h"
#include "sales/tfbuscar_factura.h"
#include "sales/tffacturaventa.h"
#include "sales/tfpresupuestoventa.h"
#include "sales/tfregistros.h"
#include "shell/fabricas.h"
#include "shell/tfprincipal.h"

void registraVentanasVentas()
{
    registraLista<TFBscPresupuestoV>("TFBscPresupuestoV");
    registraLista<TFBscFacturasV>("TFBscFacturasV");
    registraFicha<TFBscPendientes>("TFBscPendientes");
    registraPicker<TFBuscarFactura>("TFBuscarFactura");
    registraFicha<TFPresupuestoVenta>("TFPresupuestoVenta");
    registraFicha<TFFacturaVenta>("TFFacturaVenta");
    registraFicha<TFRegistros>("TFRegistros");
    registraTextoEstado(textoRegistrosPendientes);
    iniciaEnvioAutomatico();
}
