/*
 * Builds a QTreeWidget from a flat table whose rows name their parent in PADRE. Rows are first
 * grouped by parent ID, then a recursive walk from the given root adds each child under its parent
 * item, in row order, and descends into it. Without an ID or PADRE column the tree stays empty.
 */
#include "grids/ui/arbolinformes.h"

#include "data/dataset.h"
#include "data/traduccion.h"

#include <QMultiHash>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

void llenaArbol(QTreeWidget *arbol, Dataset &ds, int raiz, const QString &campoTexto, bool traducir,
                const QString &campoIcono)
{
    arbol->clear();
    const int fId = ds.fieldIndex(QStringLiteral("ID"));
    const int fPadre = ds.fieldIndex(QStringLiteral("PADRE"));
    const int fTexto = ds.fieldIndex(campoTexto);
    const int fIcono = ds.fieldIndex(campoIcono);
    if (fId < 0 || fPadre < 0) return;
    // Parent ID to row numbers; a row whose chain of parents never reaches raiz is never shown.
    QMultiHash<int, int> hijos;
    for (int r = 0; r < ds.recordCount(); ++r)
        hijos.insert(ds.valueAt(r, fPadre).toInt(), r);
    QStyle *st = arbol->style();
    std::function<void(QTreeWidgetItem *, int, int)> agrega = [&](QTreeWidgetItem *padre, int id, int nivel) {
        if (nivel > 32) return; // a cycle in the rows must not hang the window
        QList<int> filas = hijos.values(id);
        std::sort(filas.begin(), filas.end());
        for (int r : filas) {
            const int hijo = ds.valueAt(r, fId).toInt();
            // A row that is its own parent would recurse forever, so it is skipped.
            if (hijo == id) continue;
            QString texto = fTexto >= 0 ? ds.valueAt(r, fTexto).toString().trimmed() : QString();
            if (traducir) texto = buscaTraduccion(texto);
            auto *it = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(arbol);
            it->setText(0, texto);
            it->setData(0, Qt::UserRole, hijo);
            it->setData(0, Qt::UserRole + 1, fIcono >= 0 ? ds.valueAt(r, fIcono).toInt() : 0);
            it->setData(0, Qt::UserRole + 2, r);
            agrega(it, hijo, nivel + 1);
            // Set after the children are added, so childCount is known: top-level items and items
            // with children get the folder icon, the rest the file icon.
            it->setIcon(
                0, st->standardIcon(it->childCount() || !padre ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        }
    };
    agrega(nullptr, raiz, 0);
    arbol->expandAll();
}
