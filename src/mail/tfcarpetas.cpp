/*
 * Runs a folder dialog. All folders are read with leeCarpetas and shown as a tree; folders are
 * created with creaCarpeta, renamed in place with renombraCarpeta and deleted with borraCarpeta,
 * and the tree is reread after each change. Folders with an id of 1 or below are fixed: they
 * cannot be edited or deleted. carpetaElegida() maps them, and the case of no current item, to 1.
 * m_cargando marks a rebuild so item changes during it are not saved as renames. Each DbError is
 * shown with MostrarError.
 */
#include "tfcarpetas.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"

#include <QHBoxLayout>
#include <QHash>
#include <QInputDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role that holds each folder's id.
constexpr int kIdRole = Qt::UserRole + 1;
}

TFCarpetas::TFCarpetas(QWidget *parent) : TFDlg(parent)
{
    setObjectName(QStringLiteral("FCarpetas"));
    setWindowTitle(QStringLiteral("331"));
    resize(380, 420);
    tvCarpetas = new QTreeWidget(JvPanel1);
    tvCarpetas->setObjectName(QStringLiteral("tvCarpetas"));
    tvCarpetas->setHeaderHidden(true);
    // Editing starts from the edit key or a click on an already selected item, and only on items
    // that refresca marked editable.
    tvCarpetas->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    btNueva = new QToolButton(JvPanel1);
    btNueva->setObjectName(QStringLiteral("btNueva"));
    btNueva->setToolTip(QStringLiteral("174"));
    btNueva->setIcon(QIcon::fromTheme(QStringLiteral("folder-new")));
    btNueva->setText(QStringLiteral("+"));
    btBorrar = new QToolButton(JvPanel1);
    btBorrar->setObjectName(QStringLiteral("btBorrar"));
    btBorrar->setToolTip(QStringLiteral("172"));
    btBorrar->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    btBorrar->setText(QStringLiteral("-"));
    auto *barra = new QHBoxLayout;
    barra->addWidget(btNueva);
    barra->addWidget(btBorrar);
    barra->addStretch();
    auto *lay = new QVBoxLayout(JvPanel1);
    lay->addLayout(barra);
    lay->addWidget(tvCarpetas, 1);
    btOk->setText(QStringLiteral("5"));
    btNo->setText(QStringLiteral("6"));

    connect(btNueva, &QToolButton::clicked, this, [this] {
        bool ok = false;
        const QString n = QInputDialog::getText(this, buscaTraduccion(330), buscaTraduccion(331),
                                                QLineEdit::Normal, QString(), &ok);
        if (ok) btNuevaClick(n);
    });
    connect(btBorrar, &QToolButton::clicked, this, &TFCarpetas::btBorrarClick);
    connect(tvCarpetas, &QTreeWidget::itemChanged, this, &TFCarpetas::renombrado);
    connect(tvCarpetas, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *it) { btBorrar->setEnabled(it && it->data(0, kIdRole).toInt() > 1); });
    connect(tvCarpetas, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        // A double click accepts only on a fixed folder; on other folders it does nothing here.
        if (it && it->data(0, kIdRole).toInt() <= 1) accept();
    });
    traduceVentana();
}

int TFCarpetas::carpetaElegida() const
{
    const QTreeWidgetItem *it = tvCarpetas->currentItem();
    const int id = it ? it->data(0, kIdRole).toInt() : 1;
    // For example, no item or id 0 gives 1, and id 7 gives 7.
    return id > 1 ? id : 1;
}

void TFCarpetas::seleccionaCarpeta(int id)
{
    // Visits every item, children included, and makes the first one with that id current. An
    // unknown id leaves the current item unchanged.
    for (QTreeWidgetItemIterator i(tvCarpetas); *i; ++i)
        if ((*i)->data(0, kIdRole).toInt() == id) {
            tvCarpetas->setCurrentItem(*i);
            return;
        }
}

void TFCarpetas::refresca()
{
    // The chosen folder is remembered before the tree is cleared so it can be selected again
    // afterwards.
    const int antes = tvCarpetas->currentItem() ? carpetaElegida() : 0;
    m_cargando = true;
    tvCarpetas->clear();
    QList<Carpeta> todas;
    try {
        todas = leeCarpetas(Datos()->db());
    } catch (const DbError &e) {
        // The flag is reset before returning so later edits are still saved; the tree stays empty
        // after the failed read.
        m_cargando = false;
        MostrarError(buscaTraduccion(96), e.message());
        return;
    }
    QHash<int, QTreeWidgetItem *> items;
    for (const Carpeta &c : todas) {
        auto *it = new QTreeWidgetItem({c.descripcion});
        it->setData(0, kIdRole, c.id);
        it->setIcon(0, QIcon::fromTheme(QStringLiteral("folder")));
        // Only folders with an id above 1 can be renamed in place.
        if (c.id > 1) it->setFlags(it->flags() | Qt::ItemIsEditable);
        items.insert(c.id, it);
    }
    // Parents are placed after all items exist, so a child listed before its parent still
    // lands under it; a folder whose parent is missing (or itself) shows at the top.
    for (const Carpeta &c : todas) {
        QTreeWidgetItem *it = items.value(c.id);
        QTreeWidgetItem *padre = c.padre > 0 && c.padre != c.id ? items.value(c.padre) : nullptr;
        // Walking up from the intended parent catches loops. If A's parent is B and B already
        // hangs under A, the walk from B reaches A, so A goes to the top level.
        for (QTreeWidgetItem *p = padre; p; p = p->parent())
            if (p == it) padre = nullptr; // a loop of parents
        if (padre)
            padre->addChild(it);
        else
            tvCarpetas->addTopLevelItem(it);
    }
    tvCarpetas->expandAll();
    m_cargando = false;
    // The remembered folder is selected again; if it is gone, the first top-level folder becomes
    // current.
    if (antes > 0) seleccionaCarpeta(antes);
    if (!tvCarpetas->currentItem() && tvCarpetas->topLevelItemCount() > 0)
        tvCarpetas->setCurrentItem(tvCarpetas->topLevelItem(0));
}

void TFCarpetas::showEvent(QShowEvent *e)
{
    // Only shows requested by the application, not the window system restoring the window, reread
    // the folders.
    if (!e->spontaneous()) {
        const int elegida = tvCarpetas->currentItem() ? carpetaElegida() : 0;
        refresca();
        if (elegida > 0) seleccionaCarpeta(elegida);
    }
    TFDlg::showEvent(e);
}

void TFCarpetas::btNuevaClick(const QString &nombre)
{
    int id = -1;
    try {
        // The new folder goes under the chosen folder, or under folder 1 when none is current.
        id = creaCarpeta(Datos()->db(), tvCarpetas->currentItem() ? carpetaElegida() : 1, nombre);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return;
    }
    // A negative id from creaCarpeta means nothing was created, and the tree is left as it is.
    if (id < 0) return;
    refresca();
    seleccionaCarpeta(id);
}

void TFCarpetas::btBorrarClick()
{
    const int id = tvCarpetas->currentItem() ? tvCarpetas->currentItem()->data(0, kIdRole).toInt() : 0;
    // No selection and fixed folders are refused before asking; the user confirms every other
    // deletion.
    if (id <= 1 || !Confirm(buscaTraduccion(329))) return;
    try {
        borraCarpeta(Datos()->db(), id);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // The tree is reread even after an error, so it shows what the database now holds.
    refresca();
}

void TFCarpetas::renombrado(QTreeWidgetItem *it, int)
{
    // Changes raised while refresca fills the tree are not renames.
    if (m_cargando || !it) return;
    const int id = it->data(0, kIdRole).toInt();
    // hecho stays false when renombraCarpeta throws, so an error also rereads the folders. That
    // reread is queued so it runs after this itemChanged handler returns, not while the tree is
    // still delivering the signal for an item the reread would delete.
    bool hecho = false;
    try {
        hecho = renombraCarpeta(Datos()->db(), id, it->text(0));
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // A refused name (empty, or another user deleted the folder) shows what is stored.
    if (!hecho) QMetaObject::invokeMethod(this, &TFCarpetas::refresca, Qt::QueuedConnection);
}
