/*
 * Hands the four treasury window types to the shell's registration templates, each under its class
 * name as text: the invoice search as a picker, the rest as records.
 */
#include "treasury/ui/ventanas_tesoreria.h"

#include "data/dataset.h"
#include "shell/fabricas.h"
#include "treasury/charts/tftesoreria.h"
#include "treasury/tfbscremesa.h"
#include "treasury/tfbuscarfacpend.h"
#include "treasury/tfremesa.h"

void registraVentanasTesoreria()
{
    registraFicha<TFBscRemesa>("TFBscRemesa");
    registraFicha<TFRemesa>("TFRemesa");
    registraPicker<TFBuscarFacPend>("TFBuscarFacPend");
    registraFicha<TFTesoreria>("TFTesoreria");
}
