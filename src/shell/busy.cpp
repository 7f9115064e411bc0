/*
 * Shows at most one busy indicator at a time. BusyBegin builds a BusyWindow centred on the owner's
 * top-level window, or on the primary screen, and keeps it in g_running. BusyEnd clears that
 * pointer, brings the owner forward and leaves the window to fade out and delete itself. Calls
 * from other threads are handed to the GUI thread and wait until it has run them. BusyStep lets
 * events through only while an indicator is running.
 */
#include "busy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {

// Fade arithmetic: opacity starts at 224/255 and each tick, 16 ms apart, takes 16 off, so after 14
// ticks 224 - 14*16 = 0 and the window is fully transparent when finish() runs.
constexpr int kOpacity = 224;
constexpr int kFadeSteps = 14;
constexpr int kFadeStep = 16;
constexpr int kFadeIntervalMs = 16;
constexpr QSize kClient(255, 16);

// The indicator is the bar itself, a tool window whose title is the text.
class BusyWindow : public QProgressBar
{
public:
    explicit BusyWindow(const QString &text)
    {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("FBusy"));
        setWindowTitle(text);
        setRange(0, 0); // a running bar with no end
        setTextVisible(false);
        setFixedSize(kClient);
        setWindowOpacity(kOpacity / 255.0);
        // Stays until the program ends at the latest, even when no event loop runs after the end.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { finish(); });
    }

    void fadeOut()
    {
        // A second BusyEnd on a window that is already fading must not start a second timer.
        if (m_fade) return;
        m_fade = new QTimer(this);
        m_fade->setInterval(kFadeIntervalMs);
        connect(m_fade, &QTimer::timeout, this, [this] {
            ++m_step;
            // qMax keeps the opacity from going below zero if the step count ever passes 14.
            setWindowOpacity(qMax(0, kOpacity - kFadeStep * m_step) / 255.0);
            if (m_step >= kFadeSteps) finish();
        });
        m_fade->start();
    }

protected:
    // The indicator cannot be closed or moved away by the user; it ends with BusyEnd.
    void closeEvent(QCloseEvent *e) override
    {
        // Only finish() sets m_finishing, so a user's close request is refused while hide() from
        // finish() goes through.
        if (!m_finishing) e->ignore();
    }

private:
    void finish()
    {
        // finish() can be reached from both the last fade tick and aboutToQuit; the flag keeps
        // deleteLater from being queued twice.
        if (m_finishing) return;
        m_finishing = true;
        if (m_fade) m_fade->stop();
        hide();
        deleteLater();
    }

    QTimer *m_fade = nullptr;
    int m_step = 0;
    bool m_finishing = false;
};

// QPointer turns null by itself once the window deletes itself, so a stale indicator is never
// touched.
QPointer<BusyWindow> g_running;
QPointer<QWidget> g_owner;

bool onGuiThread()
{
    // Before the QApplication exists, every caller is treated as the GUI thread.
    return !qApp || QThread::currentThread() == qApp->thread();
}

QRect indicatorRect(QWidget *owner)
{
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        area = s->geometry();
    // Centres the fixed 255x16 size on the area; for a 1920-pixel-wide area at x 0 the left edge
    // is (1920-255)/2 = 832.
    return QRect(area.x() + (area.width() - kClient.width()) / 2,
                 area.y() + (area.height() - kClient.height()) / 2, kClient.width(), kClient.height());
}

} // namespace

void BusyBegin(const QString &text, QWidget *owner)
{
    if (!onGuiThread()) {
        // Guarded pointer, so an owner destroyed before the queued call runs arrives as null and
        // the screen is used instead.
        QPointer<QWidget> o = owner;
        QMetaObject::invokeMethod(
            qApp, [text, o] { BusyBegin(text, o); }, Qt::BlockingQueuedConnection);
        return;
    }
    // g_running is cleared as soon as BusyEnd starts the fade, so a new indicator may begin while
    // the old one is still fading.
    if (g_running) return;
    g_owner = owner;
    auto *w = new BusyWindow(text);
    w->setGeometry(indicatorRect(owner));
    g_running = w;
    w->show();
    w->raise();
}

bool BusyEnd(bool wait)
{
    if (!onGuiThread()) {
        bool r = false;
        QMetaObject::invokeMethod(
            qApp, [&r, wait] { r = BusyEnd(wait); }, Qt::BlockingQueuedConnection);
        return r;
    }
    if (!g_running) return false;
    if (wait) QCoreApplication::processEvents(QEventLoop::AllEvents);
    BusyWindow *w = g_running;
    g_running = nullptr;
    if (w) {
        if (g_owner) {
            g_owner->window()->raise();
            g_owner->window()->activateWindow();
        }
        w->fadeOut();
    }
    g_owner = nullptr;
    return true;
}

void BusyStep()
{
    // One timer shared by every call; on the first call it is invalid, so that call always
    // processes events.
    static QElapsedTimer last;
    if (!g_running || !onGuiThread()) return;
    if (last.isValid() && last.elapsed() < 30) return;
    last.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QWidget *busyWindow()
{
    return g_running.data();
}
