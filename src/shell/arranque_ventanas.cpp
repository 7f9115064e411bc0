// The windows the program can open by class name: the ribbon's lists, and the record windows
// that lists, pickers and other record windows open through fabricaVentana(). Each subsystem
// registers its own windows (see shell/fabricas.h); this is the one list of them. The action of
// a class stays disabled until its window is registered.
#include "arranque.h"
#include "fabricas.h"

#include "agenda/ui/recordatorios.h"
#include "agenda/ui/ventanas_agenda.h"
#include "grids/tfbsccampos.h"
#include "grids/tfedicionglobal.h"
#include "mail/ui/ventanas_correo.h"
#include "mail/ui/ventanas_docs.h"
#include "patients/ui/ventanas_clientes.h"
#include "purchasing/ui/ventanas_compras.h"
#include "sales/ui/ventanas_ventas.h"
#include "tfcfg.h"
#include "treasury/ui/ventanas_tesoreria.h"

void registraVentanas()
{
    registraVentanasClientes();
    registraVentanasCompras();
    registraVentanasVentas();
    registraVentanasAgenda();
    registraVentanasTesoreria();
    registraVentanasDocs();
    registraVentanasCorreo();
    // The grid family's own window: the fields chooser of a grid's metadata.
    registraFicha<TFBscCampos>("TFBscCampos");
    // The database console, offered by the about window.
    registraFicha<TFEdicionGlobal>("TFEdicionGlobal");
    // The company settings, kept for the run by the main window.
    registraFicha<TFCfg>("TFCfg");
}

void arrancaVigilancias()
{
    vigilaRecordatorios();
}
