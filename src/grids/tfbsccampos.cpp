/*
 * Shows the merge fields read from VFIELDS as a two-level tree: groups (PADRE 0) at the top and
 * each field under its group. Every node stores its ID and a display label in custom item roles; a
 * field's label is its translated group caption, a dot, and its own caption. When the current item
 * changes, the label below the tree is refreshed, and OK is enabled only on field nodes;
 * double-clicking a field accepts the dialog. The tree is filled once at construction. A caller
 * can then preselect with seleccionaId and, after exec, read etiqueta.
 */
#include "grids/tfbsccampos.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Custom item data roles, with RolEtiqueta one past Qt::UserRole.
enum { RolId = Qt::UserRole, RolEtiqueta };
}

TFBscCampos::TFBscCampos(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FBscCampos"));
    setWindowTitle(QStringLiteral("301"));
    m_campos = new Dataset(&Datos()->db(), QStringLiteral("ZFields"), this);
    m_campos->setReadOnly(true);
    // Items are appended in record order, so ORDER BY ORDEN, ID fixes the order of groups and of
    // siblings.
    m_campos->setSql(QStringLiteral("SELECT * FROM VFIELDS ORDER BY ORDEN, ID"));

    Arbol = new QTreeWidget(JvPanel1);
    Arbol->setObjectName(QStringLiteral("Arbol"));
    Arbol->setHeaderHidden(true);
    Arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Etiqueta = new QLabel(JvPanel1);
    Etiqueta->setObjectName(QStringLiteral("Etiqueta"));
    Etiqueta->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; }"));
    auto *lay = new QVBoxLayout(JvPanel1);
    lay->addWidget(Arbol, 1);
    lay->addWidget(Etiqueta);
    resize(360, 480);

    connect(Arbol, &QTreeWidget::currentItemChanged, this, [this] { cambia(); });
    connect(Arbol, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        // Only a node with a parent, that is a field, accepts on double-click. Groups are left to
        // the tree.
        if (it && it->parent()) accept();
    });
    traduceVentana();
    llena();
    // Runs after llena, so OK starts disabled while no item is current.
    cambia();
}

void TFBscCampos::llena()
{
    Arbol->clear();
    try {
        // Closing first makes an already open dataset re-run its statement. On a DbError the tree
        // is left empty after the message.
        if (m_campos->isOpen()) m_campos->close();
        m_campos->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
        return;
    }
    const Dataset &ds = *m_campos;
    const int fId = ds.fieldIndex(QStringLiteral("ID"));
    const int fPadre = ds.fieldIndex(QStringLiteral("PADRE"));
    const int fTrad = ds.fieldIndex(QStringLiteral("TRADUCCION"));
    const int fTradPadre = ds.fieldIndex(QStringLiteral("TRAD_PADRE"));
    QHash<int, QTreeWidgetItem *> grupos;
    // Groups first (parent 0), then their fields; a field whose group is missing is left out.
    for (int r = 0; r < ds.recordCount(); ++r) {
        if (ds.valueAt(r, fPadre).toInt() != 0) continue;
        auto *it = new QTreeWidgetItem(Arbol);
        const QString texto = buscaTraduccion(ds.valueAt(r, fTrad).toString().trimmed());
        it->setText(0, texto);
        it->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        it->setData(0, RolId, ds.valueAt(r, fId).toInt());
        it->setData(0, RolEtiqueta, texto);
        // Keyed by group ID. When two groups share an ID, the later item replaces the earlier one
        // in the hash.
        grupos.insert(ds.valueAt(r, fId).toInt(), it);
    }
    for (int r = 0; r < ds.recordCount(); ++r) {
        const int padre = ds.valueAt(r, fPadre).toInt();
        if (padre == 0 || !grupos.contains(padre)) continue;
        auto *it = new QTreeWidgetItem(grupos.value(padre));
        const QString texto = buscaTraduccion(ds.valueAt(r, fTrad).toString().trimmed());
        it->setText(0, texto);
        it->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        it->setData(0, RolId, ds.valueAt(r, fId).toInt());
        it->setData(0, RolEtiqueta,
                    buscaTraduccion(ds.valueAt(r, fTradPadre).toString().trimmed()) + QLatin1Char('.') +
                        texto);
    }
    Arbol->expandAll();
}

void TFBscCampos::cambia()
{
    QTreeWidgetItem *it = Arbol->currentItem();
    Etiqueta->setText(it ? it->data(0, RolEtiqueta).toString() : QString());
    // No current item gives an empty label and a disabled OK.
    btOk->setEnabled(it && it->parent());
}

QString TFBscCampos::etiqueta() const
{
    return Etiqueta->text();
}

bool TFBscCampos::seleccionaId(int id)
{
    // Walks groups and fields alike, depth first. The first node whose ID matches becomes current.
    for (QTreeWidgetItemIterator i(Arbol); *i; ++i) {
        if ((*i)->data(0, RolId).toInt() == id) {
            Arbol->setCurrentItem(*i);
            return true;
        }
    }
    return false;
}
