#pragma once
// The merge-field picker of the mail editor: the groups and fields of the merge table as a
// tree; the chosen field's label ("Group.Field") is what the editor puts between brackets.
#include "shell/tfdlg.h"

class Dataset;
class QLabel;
class QTreeWidget;

class TFBscCampos : public TFDlg
{
    Q_OBJECT
public:
    explicit TFBscCampos(QWidget *parent = nullptr);

    /// The label of the current node: a group's caption, or group and field joined by ".".
    QString etiqueta() const;
    /// Makes the node with this ID current; false when there is none.
    bool seleccionaId(int id);

    QTreeWidget *Arbol;
    QLabel *Etiqueta;

private:
    void llena();
    void cambia();

    Dataset *m_campos;
};
