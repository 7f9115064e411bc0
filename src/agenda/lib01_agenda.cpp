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

int borraIncidencias(const QVector<int> &ids)
{
    Database &db = Datos()->db();
    int hechas = 0;
    {
        Transaccion t(db);
        for (int id : ids) {
            const Database::Result r =
                db.exec(QStringLiteral("SELECT IDAGENDA FROM SEGUIMIENTO WHERE ID = ?"), {id});
            if (r.rows.isEmpty()) continue; // gone meanwhile
            const int agenda = r.rows.first().value(0).toInt();
            if (agenda > 0) db.exec(QStringLiteral("DELETE FROM AGENDA WHERE ID = ?"), {agenda});
            db.exec(QStringLiteral("DELETE FROM SEGUIMIENTO WHERE ID = ?"), {id});
            ++hechas;
        }
        t.commit();
    }
    Dataset *z = Datos()->ZSeg;
    if (z->isOpen() && !z->isEmpty() && ids.contains(z->field(QStringLiteral("ID")).asInteger())) z->close();
    return hechas;
}
