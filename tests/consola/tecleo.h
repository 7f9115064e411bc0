#pragma once
// Editing a cell of the console's table grid the way the user does it: the cell made current,
// F2 opens its editor in place, the text typed replaces what it held, Enter stores it.
#include "grids/datasetmodel.h"
#include "grids/tfedicionglobal.h"
#include "grids/ui/metagrid.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace tecleo {

inline QModelIndex celda(TFEdicionGlobal &w, int fila, const QString &campo)
{
    DatasetModel *m = w.smDBGridUI->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->column(c).campo.compare(campo, Qt::CaseInsensitive) == 0) return m->index(fila, c);
    return {};
}

/// The editor open on the cell, if any.
inline QLineEdit *editor(TFEdicionGlobal &w, const QModelIndex &i)
{
    return qobject_cast<QLineEdit *>(w.smDBGridUI->view()->indexWidget(i));
}

/// Types the text key by key into the widget (accented letters too).
inline void teclea(QWidget *w, const QString &texto)
{
    for (const QChar ch : texto) {
        const auto k = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, k, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, k, QString(ch), Qt::NoModifier);
    }
}

/// Clicks the cell: the grid's current cell moves there unless the row cannot be left.
inline void pulsa(TFEdicionGlobal &w, const QModelIndex &i)
{
    QTableView *v = w.smDBGridUI->view();
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).center());
}

/// Opens the cell's editor with F2 on the current row, types the text over the old one and
/// presses Enter; returns once the editor has closed. False when no editor opened.
inline bool escribe(TFEdicionGlobal &w, const QString &campo, const QString &texto)
{
    QTableView *v = w.smDBGridUI->view();
    const QModelIndex i = celda(w, w.tabla()->recNo(), campo);
    if (!i.isValid()) return false;
    v->setCurrentIndex(i);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_F2);
    QLineEdit *e = editor(w, i);
    if (!e) return false;
    e->selectAll();
    teclea(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
    // The store runs once the key has been handled by the editor.
    for (int n = 0; n < 50 && editor(w, i); ++n)
        QTest::qWait(10);
    return !editor(w, i);
}

/// What the cell shows.
inline QString muestra(TFEdicionGlobal &w, const QString &campo)
{
    return celda(w, w.tabla()->recNo(), campo).data().toString();
}

} // namespace tecleo
