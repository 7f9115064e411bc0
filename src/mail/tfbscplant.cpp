/*
 * Runs the template window. The left tree holds the folders from carpetasPlantillas(). The right
 * list holds the templates of the chosen folder, read from the shared ZPlantillas dataset, which
 * abrePlantillas reopens for that folder. Choosing a row moves ZPlantillas to that row's ID, so
 * plantillaActual() and the edit, delete and document actions work on the dataset's current
 * record. Each change goes to the data layer first, then the tree or list is rebuilt from it. Each
 * show rebuilds the tree, so changes made elsewhere appear.
 */
#include "tfbscplant.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/lib01_plantillas.h"
#include "mail/tfeditmail.h"
#include "shell/traduce.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The icon is looked up by name in the desktop theme; the style's standard pixmap is used when the
// theme has none.
QToolButton *boton(QWidget *padre, const char *nombre, const char *hint, const char *tema,
                   QStyle::StandardPixmap otro)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(QLatin1String(hint));
    b->setIcon(QIcon::fromTheme(QLatin1String(tema), QApplication::style()->standardIcon(otro)));
    b->setAutoRaise(true);
    return b;
}

} // namespace

TFbscPlant::TFbscPlant(QWidget *parent) : QDialog(parent)
{
    setObjectName(QLatin1String(staticMetaObject.className()));
    setWindowTitle(QStringLiteral("24"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *izq = new QWidget(this);
    Arbol = new QTreeWidget(izq);
    Arbol->setObjectName(QStringLiteral("Arbol"));
    Arbol->setHeaderHidden(true);
    btNuevaCarpeta = boton(izq, "btNuevaCarpeta", "174", "folder-new", QStyle::SP_FileDialogNewFolder);
    btBorraCarpeta = boton(izq, "btBorraCarpeta", "172", "edit-delete", QStyle::SP_TrashIcon);
    auto *bi = new QHBoxLayout;
    bi->addWidget(btNuevaCarpeta);
    bi->addWidget(btBorraCarpeta);
    bi->addStretch();
    auto *vi = new QVBoxLayout(izq);
    vi->setContentsMargins(0, 0, 0, 0);
    vi->addLayout(bi);
    vi->addWidget(Arbol, 1);

    auto *der = new QWidget(this);
    Lista = new QTreeWidget(der);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setRootIsDecorated(false);
    Lista->setHeaderLabels({QStringLiteral("332")});
    Lista->header()->setSortIndicatorShown(true);
    Lista->header()->setSectionsClickable(true);
    btAdd = boton(der, "btAdd", "170", "document-new", QStyle::SP_FileIcon);
    btEdit = boton(der, "btEdit", "171", "document-edit", QStyle::SP_FileDialogDetailedView);
    btDel = boton(der, "btDel", "172", "edit-delete", QStyle::SP_TrashIcon);
    btRefresh = boton(der, "btRefresh", "13", "view-refresh", QStyle::SP_BrowserReload);
    btDoc = boton(der, "btDoc", "333", "document-open", QStyle::SP_DialogOpenButton);
    btSelect = boton(der, "btSelect", "176", "dialog-ok", QStyle::SP_DialogOkButton);
    btSelect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btSelect->setText(QStringLiteral("176"));
    auto *bd = new QHBoxLayout;
    for (QToolButton *b : {btAdd, btEdit, btDel, btRefresh, btDoc})
        bd->addWidget(b);
    bd->addStretch();
    bd->addWidget(btSelect);
    auto *vd = new QVBoxLayout(der);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->addLayout(bd);
    vd->addWidget(Lista, 1);

    auto *split = new QSplitter(this);
    split->addWidget(izq);
    split->addWidget(der);
    split->setStretchFactor(1, 1);
    auto *v = new QVBoxLayout(this);
    v->addWidget(split);
    resize(640, 420);

    // Each folder item carries its folder id in UserRole; a null current item is ignored.
    connect(Arbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) {
        if (i) eligeCarpeta(i->data(0, Qt::UserRole).toInt());
    });
    connect(Lista, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) {
        // Locating ZPlantillas on the row's ID keeps the dataset's current record equal to the
        // selected row. actualiza runs even when the list has no current item.
        if (i) Datos()->ZPlantillas->locate(QStringLiteral("ID"), i->data(0, Qt::UserRole).toInt());
        actualiza();
    });
    // In choosing mode a double click accepts the dialog with that template as the choice;
    // otherwise it opens the template's text.
    connect(Lista, &QTreeWidget::itemDoubleClicked, this, [this] { m_eligiendo ? accept() : docClick(); });
    // Each header click flips the order and sorts the dataset, not the widget, since cargaLista
    // shows the rows in the dataset's order. The list is then rebuilt with the same template
    // current.
    connect(Lista->header(), &QHeaderView::sectionClicked, this, [this] {
        m_ascendente = !m_ascendente;
        Datos()->ZPlantillas->sortBy({QStringLiteral("DESCRIPCION")}, m_ascendente);
        cargaLista(plantillaActual());
    });
    connect(btNuevaCarpeta, &QToolButton::clicked, this, &TFbscPlant::nuevaCarpetaClick);
    connect(btBorraCarpeta, &QToolButton::clicked, this, &TFbscPlant::borraCarpetaClick);
    connect(btAdd, &QToolButton::clicked, this, &TFbscPlant::addClick);
    connect(btEdit, &QToolButton::clicked, this, &TFbscPlant::editClick);
    connect(btDel, &QToolButton::clicked, this, &TFbscPlant::delClick);
    // Refreshing reruns eligeCarpeta for the current folder, which also resets the order to
    // ascending.
    connect(btRefresh, &QToolButton::clicked, this, [this] { eligeCarpeta(carpetaActual()); });
    connect(btDoc, &QToolButton::clicked, this, &TFbscPlant::docClick);
    connect(btSelect, &QToolButton::clicked, this, &QDialog::accept);
    traduce(this);
    // The window starts with the select button hidden.
    setEligiendo(false);
}

TFbscPlant *TFbscPlant::instancia()
{
    // The QPointer becomes null if the window is deleted, so the next call makes a new one; the
    // window has no parent.
    static QPointer<TFbscPlant> w;
    if (!w) w = new TFbscPlant;
    return w;
}

void TFbscPlant::setEligiendo(bool on)
{
    m_eligiendo = on;
    btSelect->setVisible(on);
}

void TFbscPlant::showEvent(QShowEvent *e)
{
    cargaArbol();
    QDialog::showEvent(e);
}

void TFbscPlant::cargaArbol()
{
    // Signals are blocked while the tree is rebuilt, so clearing and inserting items never reaches
    // eligeCarpeta; a folder is chosen once at the end.
    Arbol->blockSignals(true);
    Arbol->clear();
    QHash<int, QTreeWidgetItem *> nodos;
    // A folder goes under its parent only if the parent was read earlier. A parent of 0, an
    // unknown parent or one listed later puts it at the top level.
    for (const CarpetaPlantilla &c : carpetasPlantillas()) {
        QTreeWidgetItem *padre = nodos.value(c.padre);
        auto *i = padre ? new QTreeWidgetItem(padre, {c.nombre}) : new QTreeWidgetItem(Arbol, {c.nombre});
        i->setData(0, Qt::UserRole, c.id);
        nodos.insert(c.id, i);
    }
    Arbol->expandAll();
    Arbol->blockSignals(false);
    // The first top-level folder becomes current. With no folders at all, -1 is passed on to
    // abrePlantillas.
    if (Arbol->topLevelItemCount() > 0) {
        Arbol->setCurrentItem(Arbol->topLevelItem(0));
        eligeCarpeta(carpetaActual());
    } else {
        eligeCarpeta(-1);
    }
}

int TFbscPlant::carpetaActual() const
{
    const QTreeWidgetItem *i = Arbol->currentItem();
    // 0 when no folder is current.
    return i ? i->data(0, Qt::UserRole).toInt() : 0;
}

int TFbscPlant::plantillaActual() const
{
    Dataset *z = Datos()->ZPlantillas;
    // 0 when ZPlantillas is closed or has no rows.
    return z->isOpen() && !z->isEmpty() ? z->field(QStringLiteral("ID")).asInteger() : 0;
}

void TFbscPlant::eligeCarpeta(int id)
{
    abrePlantillas(id);
    // A newly chosen folder is listed ascending, matching the header's indicator.
    m_ascendente = true;
    Lista->header()->setSortIndicator(0, Qt::AscendingOrder);
    cargaLista();
}

void TFbscPlant::cargaLista(int idActual)
{
    Dataset *z = Datos()->ZPlantillas;
    Lista->blockSignals(true);
    Lista->clear();
    QTreeWidgetItem *actual = nullptr;
    for (int r = 0; r < z->recordCount(); ++r) {
        const int id = z->valueAt(r, z->fieldIndex(QStringLiteral("ID"))).toInt();
        auto *i =
            new QTreeWidgetItem(Lista, {dbText(z->valueAt(r, z->fieldIndex(QStringLiteral("DESCRIPCION"))))});
        i->setData(0, Qt::UserRole, id);
        // The row whose ID equals idActual becomes current; with idActual 0 the first row does.
        // For IDs 7, 9 and 12, idActual 9 picks the second row and 0 picks row 7. An idActual that
        // is not in the list leaves no row current.
        if (id == idActual || (!actual && idActual == 0)) actual = i;
    }
    Lista->blockSignals(false);
    // This is done after unblocking, so currentItemChanged fires and locates ZPlantillas on that
    // row.
    if (actual) Lista->setCurrentItem(actual);
    actualiza();
}

void TFbscPlant::actualiza()
{
    const bool hay = Lista->topLevelItemCount() > 0;
    for (QToolButton *b : {btEdit, btDel, btDoc, btSelect})
        b->setEnabled(hay);
    // Folders with an id of 1 or below, and the no-folder case (0), cannot be deleted.
    btBorraCarpeta->setEnabled(carpetaActual() > 1);
}

void TFbscPlant::nuevaCarpetaClick()
{
    bool ok = false;
    const QString nombre = QInputDialog::getText(this, buscaTraduccion(330), buscaTraduccion(331),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    // The new folder goes under the current one, or at the top (parent 0) when none is current.
    nuevaCarpeta(Arbol->currentItem() ? carpetaActual() : 0, nombre);
    cargaArbol();
}

void TFbscPlant::borraCarpetaClick()
{
    // The tree is rebuilt only when borraCarpeta reports success.
    if (borraCarpeta(carpetaActual())) cargaArbol();
}

void TFbscPlant::addClick()
{
    bool ok = false;
    const QString titulo = QInputDialog::getText(this, buscaTraduccion(332), buscaTraduccion(129),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    const int id = nuevaPlantilla(carpetaActual(), titulo);
    // The folder's templates are reread so the new row is in ZPlantillas before cargaLista makes
    // it current by the id nuevaPlantilla returned.
    abrePlantillas(carpetaActual());
    cargaLista(id);
}

void TFbscPlant::editClick()
{
    const int id = plantillaActual();
    if (!id) return;
    bool ok = false;
    const QString titulo =
        QInputDialog::getText(this, buscaTraduccion(332), buscaTraduccion(129), QLineEdit::Normal,
                              Datos()->ZPlantillas->field(QStringLiteral("DESCRIPCION")).asString(), &ok);
    if (!ok) return;
    renombraPlantilla(id, titulo);
    abrePlantillas(carpetaActual());
    cargaLista(id);
}

void TFbscPlant::delClick()
{
    Dataset *z = Datos()->ZPlantillas;
    if (!plantillaActual()) return;
    // The data module's delete confirmation and error handling apply.
    z->remove();
    // The list is rebuilt with its first row current.
    cargaLista();
}

void TFbscPlant::docClick()
{
    if (!plantillaActual()) return;
    // Opens the current template's TEXTO field in the editor, titled with its description.
    abreWP(Datos()->ZPlantillas, QStringLiteral("TEXTO"),
           Datos()->ZPlantillas->field(QStringLiteral("DESCRIPCION")).asString(), 1);
}
