#pragma once
// Templates and their placeholders: the catalogue of insertable fields and the text a
// placeholder is written as.
#include <QList>
#include <QString>

/// One row of the placeholder catalogue (VFIELDS): a group (padre 0) or a field of a group.
struct CampoCombinacion
{
    int id = 0;
    int padre = 0;
    QString nombre;     ///< the merge column
    QString traduccion; ///< text id of its label
    QString etiqueta;   ///< the label in the running language
};

/// The catalogue in display order: groups by ORDEN, each followed by its fields by ORDEN.
QList<CampoCombinacion> camposCombinacion();

/// The text inserted for a placeholder: "[" group label "." field label "]" with the labels of
/// the running language; for a group alone, "[" its label "]".
QString marcadorCampo(const QString &etiquetaGrupo, const QString &etiquetaCampo);

/// A folder of the template tree.
struct CarpetaPlantilla
{
    int id = 0;
    int padre = 0;
    QString nombre;
};

/// Every folder (PLANTILLA rows of TIPO 1), parents before their children, by name.
QList<CarpetaPlantilla> carpetasPlantillas();
/// Reopens ZPlantillas on the templates of a folder, by title.
void abrePlantillas(int carpeta);
/// A new folder under padre (0: top level); its id.
int nuevaCarpeta(int padre, const QString &nombre);
/// Deletes a folder. The first two folders stay, and a folder that still holds templates or
/// folders is refused with a message, so no template is lost from the tree. True when deleted.
bool borraCarpeta(int id);
/// A new template with that title in the folder; its id.
int nuevaPlantilla(int carpeta, const QString &titulo);
/// Stores a template's title as given (an empty title too).
void renombraPlantilla(int id, const QString &titulo);
