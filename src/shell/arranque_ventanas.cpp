// The windows the program can open by class name: the ribbon's lists, and the record windows
// that lists, pickers and other record windows open through fabricaVentana(). Child windows are
// created without a parent (the frame adopts them); modal windows receive their opener as
// parent. The action of a class stays disabled until its window is registered here.
#include "arranque.h"
#include "tfprincipal.h"

#include "grids/tfbsc_listas.h"
#include "grids/tfbsc_ventas.h"
#include "grids/tfbsccampos.h"
#include "grids/tfbscincidencias.h"
#include "grids/tfbscpendientes.h"
#include "grids/tfbuscar_ventanas.h"
#include "patients/tfclientes.h"
#include "patients/tferpaciente.h"
#include "patients/tfseguro.h"
#include "purchasing/tfgastos.h"
#include "purchasing/tfotros.h"
#include "purchasing/tfproducto.h"
#include "purchasing/tfproveedores.h"

namespace {

template <typename T> void lista(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *) { return new T; });
}

template <typename T> void ficha(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *p) { return new T(p); });
}

/// Pickers are created once and kept; the registry hands out the kept one.
template <typename T> void picker(const char *clase)
{
    registraVentana(QString::fromLatin1(clase), [](QWidget *p) -> QWidget * { return T::instancia(p); });
}

} // namespace

void registraVentanas()
{
    lista<TFBscClientes>("TFBscClientes");
    lista<TFBscSeguro>("TFBscSeguro");
    lista<TFBscProveedores>("TFBscProveedores");
    lista<TFBscProductos>("TFBscProductos");
    lista<TFBscOtros>("TFBscOtros");
    lista<TFBscGastos>("TFBscGastos");
    lista<TFBscPresupuestoV>("TFBscPresupuestoV");
    lista<TFBscFacturasV>("TFBscFacturasV");
    lista<TFBscIncidencias>("TFBscIncidencias");

    ficha<TFClientes>("TFClientes");
    ficha<TFERPaciente>("TFERPaciente");
    ficha<TFSeguro>("TFSeguro");
    ficha<TFProveedores>("TFProveedores");
    ficha<TFGastos>("TFGastos");
    ficha<TFProducto>("TFProducto");
    ficha<TFOtros>("TFOtros");
    ficha<TFBscPendientes>("TFBscPendientes");
    ficha<TFBscCampos>("TFBscCampos");

    picker<TFBuscarCliente>("TFBuscarCliente");
    picker<TFBuscarProveedor>("TFBuscarProveedor");
    picker<TFBuscarArticulo>("TFBuscarArticulo");
    picker<TFBuscarServicio>("TFBuscarServicio");
    picker<TFBuscarClienteSeg>("TFBuscarClienteSeg");
    picker<TFBuscarFactura>("TFBuscarFactura");
}
