/*
 * Builds the merge-field picker from camposCombinacion(): entries with padre 0 become top-level
 * group items and the others become children of their group, so the tree is two levels deep. The
 * OK button and a double click accept only a child item, so after acceptance etiqueta() names a
 * field.
 */
#include "tfbsccamposcombinacion.h"

#include "mail/lib01_plantillas.h"

#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFBscCamposCombinacion::TFBscCamposCombinacion(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QLatin1String(staticMetaObject.className()));
    setWindowTitle(QStringLiteral("301"));
    Arbol = new QTreeWidget(JvPanel1);
    Arbol->setObjectName(QStringLiteral("Arbol"));
    Arbol->setHeaderHidden(true);
    auto *v = new QVBoxLayout(JvPanel1);
    v->addWidget(Arbol);
    resize(320, 420);

    // Groups are found by id while the list is read, so a field must come after its group; a field
    // listed earlier, or under an unknown group, is left out.
    QHash<int, QTreeWidgetItem *> grupos;
    for (const CampoCombinacion &c : camposCombinacion()) {
        if (c.padre == 0) {
            auto *g = new QTreeWidgetItem(Arbol, {c.etiqueta});
            grupos.insert(c.id, g);
        } else if (QTreeWidgetItem *g = grupos.value(c.padre)) {
            new QTreeWidgetItem(g, {c.etiqueta});
        }
    }
    Arbol->expandAll();
    connect(Arbol, &QTreeWidget::currentItemChanged, this, &TFBscCamposCombinacion::actualiza);
    connect(Arbol, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) {
        // A double click on a group item is ignored.
        if (i && i->parent()) accept();
    });
    traduceVentana();
    actualiza();
}

QString TFBscCamposCombinacion::etiqueta() const
{
    const QTreeWidgetItem *i = Arbol->currentItem();
    if (!i) return {};
    // For example, field "B" under group "A" gives "A.B".
    return i->parent() ? i->parent()->text(0) + QLatin1Char('.') + i->text(0) : i->text(0);
}

void TFBscCamposCombinacion::actualiza()
{
    // Only a field can be chosen: a group alone is no placeholder merge can fill.
    const QTreeWidgetItem *i = Arbol->currentItem();
    btOk->setEnabled(i && i->parent());
}
