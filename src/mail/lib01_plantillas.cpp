/*
 * Reads the placeholder catalogue and maintains the template tree in PLANTILLA, where TIPO 1 rows
 * are folders and TIPO 3 rows are templates, each linked to its folder through PADRE.
 * carpetasPlantillas orders folders so a tree can be built in one pass. abrePlantillas loads one
 * folder's templates into the shared ZPlantillas dataset. The create, delete and rename calls each
 * write inside their own transaction.
 */
#include "mail/lib01_plantillas.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QHash>
#include <functional>

QList<CampoCombinacion> camposCombinacion()
{
    QList<CampoCombinacion> out;
    if (!Datos()) return out;
    // Each row sorts first by its group's ORDEN and id (its own for a group), then group before
    // field, then by field ORDEN. A group with ORDEN 2 and ID 5 and a field with PADRE 5 share the
    // keys 2 and 5. The group's 0 against the field's 1 then puts the group first.
    const auto r = Datos()->db().exec(QStringLiteral(
        "SELECT F.ID, F.PADRE, F.NOMBRE, F.TRADUCCION FROM VFIELDS F "
        "LEFT JOIN VFIELDS G ON G.ID = F.PADRE "
        "ORDER BY COALESCE(G.ORDEN, F.ORDEN), COALESCE(G.ID, F.ID), IIF(F.PADRE = 0, 0, 1), F.ORDEN, F.ID"));
    for (const auto &row : r.rows) {
        CampoCombinacion c;
        c.id = row[0].toInt();
        c.padre = row[1].toInt();
        c.nombre = dbText(row[2]).trimmed();
        c.traduccion = dbText(row[3]).trimmed();
        c.etiqueta = buscaTraduccion(c.traduccion);
        out << c;
    }
    return out;
}

QString marcadorCampo(const QString &etiquetaGrupo, const QString &etiquetaCampo)
{
    // Group label A with field label B gives "[A.B]"; with an empty field label, "[A]".
    return QLatin1Char('[') + etiquetaGrupo +
           (etiquetaCampo.isEmpty() ? QString() : QLatin1Char('.') + etiquetaCampo) + QLatin1Char(']');
}

QList<CarpetaPlantilla> carpetasPlantillas()
{
    QList<CarpetaPlantilla> todas;
    const auto r = Datos()->db().exec(QStringLiteral(
        "SELECT ID, PADRE, DESCRIPCION FROM PLANTILLA WHERE TIPO = 1 ORDER BY DESCRIPCION, ID"));
    for (const auto &row : r.rows)
        todas << CarpetaPlantilla{row[0].toInt(), row[1].toInt(), dbText(row[2])};
    // Parents first, so a tree can be built in one pass; a folder whose parent is gone is shown
    // at the top rather than lost.
    QHash<int, bool> existe;
    for (const auto &c : todas)
        existe.insert(c.id, true);
    QList<CarpetaPlantilla> out;
    QHash<int, bool> puesta;
    // Appends each folder under padre, in the name order of the query, each followed at once by
    // its own subtree. puesta stops a folder from being added twice, and the id check stops a
    // folder listed as its own parent from recursing into itself.
    std::function<void(int)> hijos = [&](int padre) {
        for (const auto &c : todas)
            if (c.padre == padre && !puesta.value(c.id) && c.id != padre) {
                puesta.insert(c.id, true);
                out << c;
                hijos(c.id);
            }
    };
    hijos(0);
    // Folders whose parent id matches no folder row go to the top level with padre 0, followed by
    // the folders below them.
    for (const auto &c : todas)
        if (!puesta.value(c.id) && !existe.value(c.padre)) {
            CarpetaPlantilla h = c;
            h.padre = 0;
            puesta.insert(c.id, true);
            out << h;
            hijos(c.id);
        }
    return out;
}

void abrePlantillas(int carpeta)
{
    Dataset *z = Datos()->ZPlantillas;
    z->reopen(QStringLiteral("SELECT * FROM PLANTILLA WHERE PADRE = ") + QString::number(carpeta) +
              QStringLiteral(" AND TIPO = 3"));
    z->sortBy({QStringLiteral("DESCRIPCION")}, true);
}

int nuevaCarpeta(int padre, const QString &nombre)
{
    Database &db = Datos()->db();
    Transaccion t(db);
    const int id = Datos()->nuevoId(QStringLiteral("PLANTILLA"));
    // A negative padre is stored as 0, the top level.
    db.exec(QStringLiteral("INSERT INTO PLANTILLA (ID, DESCRIPCION, PADRE, TIPO) VALUES (?, ?, ?, 1)"),
            {id, nombre, qMax(0, padre)});
    t.commit();
    return id;
}

bool borraCarpeta(int id)
{
    if (id <= 1) return false;
    Database &db = Datos()->db();
    // Any row under the folder counts here, whether a template or a folder.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM PLANTILLA WHERE PADRE = ?"), {id}).toInt() > 0) {
        mensaje(buscaTraduccion(6514));
        return false;
    }
    if (!Confirm(buscaTraduccion(329))) return false;
    Transaccion t(db);
    db.exec(QStringLiteral("DELETE FROM PLANTILLA WHERE ID = ? AND TIPO = 1"), {id});
    t.commit();
    return true;
}

int nuevaPlantilla(int carpeta, const QString &titulo)
{
    Database &db = Datos()->db();
    Transaccion t(db);
    const int id = Datos()->nuevoId(QStringLiteral("PLANTILLA"));
    db.exec(QStringLiteral("INSERT INTO PLANTILLA (ID, DESCRIPCION, PADRE, TIPO) VALUES (?, ?, ?, 3)"),
            {id, titulo, carpeta});
    t.commit();
    return id;
}

void renombraPlantilla(int id, const QString &titulo)
{
    Database &db = Datos()->db();
    Transaccion t(db);
    db.exec(QStringLiteral("UPDATE PLANTILLA SET DESCRIPCION = ? WHERE ID = ? AND TIPO = 3"), {titulo, id});
    t.commit();
}
