/*
 * Registers the purchasing windows with the shell's factories under their class names as text
 * keys: four list windows, four record windows and three pickers. Each goes through the
 * registraLista, registraFicha or registraPicker template from shell/fabricas.h.
 */
#include "purchasing/ui/ventanas_compras.h"

#include "purchasing/tfbsc_compras.h"
#include "purchasing/tfbuscar_compras.h"
#include "purchasing/tfgastos.h"
#include "purchasing/tfotros.h"
#include "purchasing/tfproducto.h"
#include "purchasing/tfproveedores.h"
#include "shell/fabricas.h"

void registraVentanasCompras()
{
    registraLista<TFBscProveedores>("TFBscProveedores");
    registraLista<TFBscProductos>("TFBscProductos");
    registraLista<TFBscOtros>("TFBscOtros");
    registraLista<TFBscGastos>("TFBscGastos");
    registraFicha<TFProveedores>("TFProveedores");
    registraFicha<TFGastos>("TFGastos");
    registraFicha<TFProducto>("TFProducto");
    registraFicha<TFOtros>("TFOtros");
    registraPicker<TFBuscarProveedor>("TFBuscarProveedor");
    registraPicker<TFBuscarArticulo>("TFBuscarArticulo");
    registraPicker<TFBuscarServicio>("TFBuscarServicio");
}
