#pragma once
// The virtual folders of the document store as a tree: add a folder under the chosen one,
// rename one in place, delete one, and choose one for a document.
#include "shell/tfdlg.h"

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFCarpetas : public TFDlg
{
    Q_OBJECT
public:
    explicit TFCarpetas(QWidget *parent = nullptr);
    /// The folder chosen (ID of CARPETAS); 1 (the root) when none is selected.
    int carpetaElegida() const;
    /// Selects a folder when it is in the tree.
    void seleccionaCarpeta(int id);
    /// Reloads the tree, keeping the selected folder when it is still there.
    void refresca();

    void btNuevaClick(const QString &nombre);
    void btBorrarClick();

    QTreeWidget *tvCarpetas;
    QToolButton *btNueva, *btBorrar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void renombrado(QTreeWidgetItem *it, int col);
    bool m_cargando = false;
};
