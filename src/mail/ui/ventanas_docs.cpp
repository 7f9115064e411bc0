/*
 * Registers the document-store record windows and pickers with the window factory under their
 * class names.
 */
#include "mail/ui/ventanas_docs.h"

#include "mail/tfbuscar_docs.h"
#include "mail/tfcorreo.h"
#include "mail/tfdoc.h"
#include "shell/fabricas.h"

void registraVentanasDocs()
{
    registraFicha<TFDoc>("TFDoc");
    registraFicha<TFCorreo>("TFCorreo");
    registraPicker<TFBuscarDocFic>("TFBuscarDocFic");
    registraPicker<TFBuscarDoc>("TFBuscarDoc");
    registraPicker<TFBuscarDocRem>("TFBuscarDocRem");
}
