#include "traduce.h"

#include "data/traduccion.h"
#include "dbcombobox.h"
#include "dblookupcombo.h"
#include "teclado.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>

namespace {

QString tr1(const QString &s)
{
    return s.isEmpty() ? s : buscaTraduccion(s);
}

void translateAction(QAction *a)
{
    if (a->isSeparator()) return;
    // The hint first: an action without its own tool tip reports its text as one, and that text
    // must not become a fixed tool tip before it is translated.
    const QString tip = a->toolTip();
    const QString status = a->statusTip();
    a->setText(tr1(a->text()));
    if (!tip.isEmpty()) a->setToolTip(tr1(tip));
    if (!status.isEmpty()) a->setStatusTip(tr1(status));
}

void translateHeaders(QAbstractItemView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m) return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString key = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString t = tr1(key);
        if (t != key) m->setHeaderData(c, Qt::Horizontal, t, Qt::DisplayRole);
    }
}

void translateCombo(QComboBox *cb, bool selectFirst)
{
    for (int i = 0; i < cb->count(); ++i)
        cb->setItemText(i, tr1(cb->itemText(i)));
    if (selectFirst && cb->count() > 0) cb->setCurrentIndex(0);
}

void visit(QObject *o);

void visitChildren(QObject *o)
{
    const QObjectList kids = o->children();
    for (QObject *k : kids)
        visit(k);
}

void visit(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o)) {
        translateAction(a);
        return;
    }
    auto *w = qobject_cast<QWidget *>(o);
    if (!w) {
        visitChildren(o);
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(w)) {
        menu->setTitle(tr1(menu->title()));
        visitChildren(menu);
        return;
    }
    if (auto *tb = qobject_cast<QToolBar *>(w)) {
        tb->setWindowTitle(tr1(tb->windowTitle()));
        visitChildren(tb);
        return;
    }
    if (auto *dock = qobject_cast<QDockWidget *>(w)) {
        dock->setWindowTitle(tr1(dock->windowTitle()));
        visitChildren(dock);
        return;
    }
    if (w->isWindow()) {
        // A window of its own translates its contents itself; pop-ups (a combo's list) are
        // no business of this window.
        const Qt::WindowType t = w->windowType();
        if (t != Qt::Popup && t != Qt::ToolTip && t != Qt::SplashScreen)
            w->setWindowTitle(tr1(w->windowTitle()));
        return;
    }
    if (auto *lk = qobject_cast<DBLookupCombo *>(w)) {
        lk->setEmptyText(tr1(lk->emptyText()));
        return;
    }
    if (auto *dbc = qobject_cast<DBComboBox *>(w)) {
        translateCombo(dbc, false);
        dbc->refresh();
        return;
    }
    // A font list holds font names, and choosing its first entry would change the text's font.
    if (qobject_cast<QFontComboBox *>(w)) return;
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        translateCombo(cb, true);
        return;
    }
    if (auto *gb = qobject_cast<QGroupBox *>(w)) {
        gb->setTitle(tr1(gb->title()));
        gb->setToolTip(tr1(gb->toolTip()));
    } else if (auto *lb = qobject_cast<QLabel *>(w)) {
        lb->setText(tr1(lb->text()));
    } else if (auto *bt = qobject_cast<QAbstractButton *>(w)) {
        auto *tool = qobject_cast<QToolButton *>(bt);
        // A tool button showing an action takes its texts from the action.
        if (!tool || !tool->defaultAction()) {
            bt->setText(tr1(bt->text()));
            bt->setToolTip(tr1(bt->toolTip()));
        }
    } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, tr1(tabs->tabText(i)));
            tabs->setTabToolTip(i, tr1(tabs->tabToolTip(i)));
        }
    } else if (auto *box = qobject_cast<QToolBox *>(w)) {
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, tr1(box->itemText(i)));
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(tr1(list->item(i)->text()));
    } else if (qobject_cast<QTableView *>(w) || qobject_cast<QTreeView *>(w)) {
        translateHeaders(static_cast<QAbstractItemView *>(w));
    }
    visitChildren(w);
}

} // namespace

void traduce(QWidget *w)
{
    if (!w) return;
    w->setWindowTitle(tr1(w->windowTitle()));
    visitChildren(w);
    // The tool tips are final now: the shortcuts go into them in the window's language.
    muestraAtajos(w);
}
