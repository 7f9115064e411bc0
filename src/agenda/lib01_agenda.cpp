#include "lib01_agenda.h"

#include "data/tdatos.h"

bool buscaSeg(int id)
{
    Dataset *z = Datos()->ZSeg;
    z->reopen(QStringLiteral("SELECT * FROM SEGUIMIENTO WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}

bool borrarAnotacion(int idAgenda)
{
    if (idAgenda <= 0) return true;
    Datos()->db().exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {idAgenda});
    Dataset *z = Datos()->ZSeg;
    if (!z->isOpen() || z->isEmpty()) return true;
    if (!z->isEditing() && !z->edit()) return false;
    z->field(QStringLiteral("IDAGENDA")).setValue(-1);
    return z->post();
}
