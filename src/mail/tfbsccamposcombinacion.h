#pragma once
// The placeholder picker: the merge fields as a tree of groups and fields with the labels of
// the running language. (The grid family's TFBscCampos is another window: a grid's columns.)
#include "shell/tfdlg.h"

class QTreeWidget;

class TFBscCamposCombinacion : public TFDlg
{
    Q_OBJECT
public:
    explicit TFBscCamposCombinacion(QWidget *parent = nullptr);
    /// The chosen item's label: "group.field" for a field, the group's label for a group.
    QString etiqueta() const;

    QTreeWidget *Arbol;

private:
    void actualiza();
};
