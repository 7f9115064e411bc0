#include "agenda/ui/ventanas_agenda.h"

#include "agenda/tfbscincidencias.h"
#include "shell/fabricas.h"

void registraVentanasAgenda()
{
    registraLista<TFBscIncidencias>("TFBscIncidencias");
}
