/*
 * Registers TFBscIncidencias and TFAgenda through registraLista and TFSeguimiento through
 * registraFicha, each keyed by its own class name.
 */
#include "agenda/ui/ventanas_agenda.h"

#include "agenda/tfagenda.h"
#include "agenda/tfbscincidencias.h"
#include "agenda/tfseguimiento.h"
#include "shell/fabricas.h"

void registraVentanasAgenda()
{
    registraLista<TFBscIncidencias>("TFBscIncidencias");
    registraLista<TFAgenda>("TFAgenda");
    registraFicha<TFSeguimiento>("TFSeguimiento");
}
