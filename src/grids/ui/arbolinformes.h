#pragma once
// The report and template trees of the windows that offer reports: rows of a table linked by ID
// and PADRE shown as folders and leaves.
#include <QString>

class Dataset;
class QTreeWidget;

/// Fills a tree from rows linked by ID and PADRE, starting at the given parent. Each item keeps
/// its row's ID (Qt::UserRole), the value of campoIcono (UserRole + 1) and its row number in ds
/// (UserRole + 2); texts are translated through the text table when traducir.
void llenaArbol(QTreeWidget *arbol, Dataset &ds, int raiz, const QString &campoTexto, bool traducir,
                const QString &campoIcono);
