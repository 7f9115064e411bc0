#include "lib01_remesas.h"

#include "data/tdatos.h"

void nuevaRemesa()
{
    Dataset *z = Datos()->ZRemesa;
    z->reopen(QStringLiteral("SELECT * FROM REMESA WHERE ID = -1"));
    z->append();
    z->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    z->field(QStringLiteral("SUFIJO")).setValue(QStringLiteral("000"));
}

bool buscaRemesa(int id)
{
    Dataset *z = Datos()->ZRemesa;
    z->reopen(QStringLiteral("SELECT * FROM REMESA WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}
