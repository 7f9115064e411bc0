#include "sales/ui/ventanas_ventas.h"

#include "sales/tfbsc_ventas.h"
#include "sales/tfbscpendientes.h"
#include "sales/tfbuscar_factura.h"
#include "shell/fabricas.h"

void registraVentanasVentas()
{
    registraLista<TFBscPresupuestoV>("TFBscPresupuestoV");
    registraLista<TFBscFacturasV>("TFBscFacturasV");
    registraFicha<TFBscPendientes>("TFBscPendientes");
    registraPicker<TFBuscarFactura>("TFBuscarFactura");
}
