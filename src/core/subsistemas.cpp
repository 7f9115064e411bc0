/*
 * Installs the record rules of the clients, purchasing, treasury and sales subsystems into one
 * data module.
 */
#include "core/subsistemas.h"

#include "patients/reglas_clientes.h"
#include "purchasing/reglas_compras.h"
#include "sales/reglas_ventas.h"
#include "treasury/reglas_tesoreria.h"

void instalaReglasSubsistemas(TDatos &datos)
{
    instalaReglasClientes(datos);
    instalaReglasCompras(datos);
    instalaReglasTesoreria(datos);
    instalaReglasVentas(datos);
}
