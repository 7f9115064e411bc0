#include "lib01_agenda.h"

#include "data/tdatos.h"

bool buscaSeg(int id)
{
    Dataset *z = Datos()->ZSeg;
    z->reopen(QStringLiteral("SELECT * FROM SEGUIMIENTO WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}
