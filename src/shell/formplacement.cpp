/*
 * Saves and restores a window's position, size and maximized state. They are kept as Left, Top,
 * Width, Height and State values in a settings section named after the window. restaura clamps the
 * stored rectangle onto a screen, and guarda writes the current one. Both do nothing when there is
 * no connected data object.
 */
#include "formplacement.h"

#include "data/tdatos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

FormPlacement::FormPlacement(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("FormStorage"));
}

QString FormPlacement::seccion() const
{
    // The object name wins; otherwise the class name is used without a leading T, so a class
    // TOrders gives Orders.
    if (!m_window->objectName().isEmpty()) return m_window->objectName();
    QString n = QString::fromLatin1(m_window->metaObject()->className());
    if (n.startsWith(QLatin1Char('T'))) n.remove(0, 1);
    return n;
}

bool FormPlacement::restaura()
{
    TDatos *d = Datos();
    if (!d || !d->conectado()) return false;
    QHash<QString, QString> v;
    try {
        v = d->leeSeccion(seccion());
    } catch (const std::exception &) {
        return false;
    }
    bool okL = false, okT = false, okW = false, okH = false;
    const int left = v.value(QStringLiteral("Left")).toInt(&okL);
    const int top = v.value(QStringLiteral("Top")).toInt(&okT);
    const int width = v.value(QStringLiteral("Width")).toInt(&okW);
    const int height = v.value(QStringLiteral("Height")).toInt(&okH);
    // Any missing or non-numeric value, or a non-positive size, leaves the window as it is and
    // returns false.
    if (!okL || !okT || !okW || !okH || width <= 0 || height <= 0) return false;
    QRect r(left, top, width, height);
    QScreen *s = QGuiApplication::screenAt(r.center());
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect a = s->availableGeometry();
        // The rectangle is shrunk to the screen's available area, then moved inside it. For
        // example, in an area spanning 0 to 1919, a width of 800 at left 1500 moves to 1120 (1919
        // - 800 + 1).
        r.setWidth(qMin(r.width(), a.width()));
        r.setHeight(qMin(r.height(), a.height()));
        r.moveLeft(qBound(a.left(), r.left(), a.right() - r.width() + 1));
        r.moveTop(qBound(a.top(), r.top(), a.bottom() - r.height() + 1));
    }
    m_window->resize(r.size());
    m_window->move(r.topLeft());
    if (v.value(QStringLiteral("State")) == QLatin1String("2"))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    return true;
}

void FormPlacement::guarda()
{
    TDatos *d = Datos();
    if (!d || !d->conectado()) return;
    const bool max = m_window->isMaximized();
    // When maximized, the normal geometry is stored, so restoring sets the unmaximized size first
    // and then maximizes again.
    const QRect g = max ? m_window->normalGeometry() : QRect(m_window->pos(), m_window->size());
    QHash<QString, QString> v;
    v.insert(QStringLiteral("Left"), QString::number(g.x()));
    v.insert(QStringLiteral("Top"), QString::number(g.y()));
    v.insert(QStringLiteral("Width"), QString::number(g.width()));
    v.insert(QStringLiteral("Height"), QString::number(g.height()));
    v.insert(QStringLiteral("State"), max ? QStringLiteral("2") : QStringLiteral("0"));
    try {
        d->grabaSeccion(seccion(), v);
    } catch (const std::exception &e) {
        // A failed write only logs a warning; the caller is not told.
        qWarning("window placement of %s not stored: %s", qPrintable(seccion()), e.what());
    }
}

void centraEnPantalla(QWidget *window)
{
    QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    // WA_Resized stays unset until something resizes the window, so such a window takes its size
    // hint before being centred.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize(); // the size it will be shown with
    const QRect a = s->availableGeometry();
    const QSize sz = window->size();
    // Centred in the available area: an area 1920 wide starting at x 0, with a window width of
    // 800, gives x 560.
    window->move(a.x() + (a.width() - sz.width()) / 2, a.y() + (a.height() - sz.height()) / 2);
}
