#include "lib01_docs.h"

#include "data/tdatos.h"

void nuevoDoc()
{
    Dataset *z = Datos()->ZDoc;
    z->reopen(QStringLiteral("SELECT * FROM DOCUMENTOS WHERE ID = -1"));
    z->append();
    // FECHA is a date column: its year picks the folder the file goes to.
    z->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
    z->field(QStringLiteral("CARPETA")).setValue(1);
    for (const char *c : {"ORIGEN", "ID_FICHA", "REMESA", "SEGUIMIENTO"})
        z->field(QString::fromLatin1(c)).setValue(0);
}

bool buscaDoc(int id)
{
    Dataset *z = Datos()->ZDoc;
    z->reopen(QStringLiteral("SELECT * FROM DOCUMENTOS WHERE ID = ") + QString::number(id));
    return !z->isEmpty();
}
