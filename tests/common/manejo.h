#pragma once
// Driving record windows offscreen the way a user does: focus a control, type, leave it with
// Tab, answer the modal window that comes up.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

namespace manejo {

/// Runs f on the first visible modal window of type W that comes up while the caller is
/// blocked in it (exec of a dialog the window opens).
template <typename W> void alAbrirse(std::function<void(W *)> f)
{
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, f] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        t->stop();
        t->deleteLater();
        f(w);
    });
    t->start();
}

inline void enfoca(QWidget *w)
{
    w->window()->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(w->hasFocus());
}

/// Replaces the control's text by typing, without leaving it.
inline void teclea(QWidget *w, const QString &text)
{
    enfoca(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, text);
}

/// Leaves a control the way Tab does, so it stores what it holds.
inline void sal(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Tab);
}

/// Types and leaves with Tab, so the control stores what it holds.
inline void escribe(QWidget *w, const QString &text)
{
    teclea(w, text);
    sal(w);
}

/// Clicks a check box on its indicator (a click beside its text does nothing).
inline void marca(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace manejo
