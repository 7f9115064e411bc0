#include "senales.h"

#include "data/dataset.h"
#include "frontera.h"
#include "registro.h"
#include "tmyform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_tubo[2] = {-1, -1};

// Only async-signal-safe calls here: the number goes through the pipe, the event loop does the rest.
void alRecibir(int signo)
{
    const int guardado = errno;
    const unsigned char c = static_cast<unsigned char>(signo);
    if (::write(g_tubo[1], &c, 1) < 0) {
        // A full pipe already holds a request to close.
    }
    errno = guardado;
}

bool instala(int signo)
{
    struct sigaction sa = {};
    sa.sa_handler = &alRecibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(signo, &sa, nullptr) == 0;
}

constexpr int kPausa = 20;     // ms between two steps: the closed dialog's loop ends first
constexpr int kInsiste = 100;  // ms between two looks for a question once nobody answers
constexpr int kMaxPasos = 500; // a window that keeps opening others cannot hold the program

QString nombreVentana(const QWidget *w)
{
    const QString titulo = w->windowTitle();
    return titulo.isEmpty() ? w->objectName()
                            : w->objectName() + QStringLiteral(" (") + titulo + QLatin1Char(')');
}

} // namespace

CierrePorSenal::CierrePorSenal(QObject *parent) : QObject(parent)
{
    if (g_tubo[0] >= 0) qFatal("CierrePorSenal: only one instance at a time");
    m_limite = new QTimer(this);
    connect(m_limite, &QTimer::timeout, this, &CierrePorSenal::fuerza);
    if (pipe2(g_tubo, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_tubo[0] = g_tubo[1] = -1;
        std::perror("signal pipe");
        return;
    }
    m_notificador = new QSocketNotifier(g_tubo[0], QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &CierrePorSenal::lee);
    instala(SIGTERM);
    instala(SIGINT);
}

CierrePorSenal::~CierrePorSenal()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notificador;
    for (int &fd : g_tubo) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void CierrePorSenal::anota(const QString &texto)
{
    std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
    if (Registro *log = registroLog())
        log->add(QStringLiteral("Closing on a signal"), texto, Gravedad::Aviso);
}

void CierrePorSenal::lee()
{
    unsigned char c = 0;
    while (::read(g_tubo[0], &c, 1) == 1) {
        const int signo = c;
        emit recibida(signo);
        if (!m_pedido) {
            m_pedido = true;
            m_forzado = false;
            m_pasos = 0;
            anota(QStringLiteral("Signal %1 received: closing every window").arg(signo));
            m_limite->start(m_plazo);
            programa();
        } else {
            anota(QStringLiteral("Signal %1 received again: closing without waiting for answers").arg(signo));
            fuerza();
        }
    }
}

void CierrePorSenal::programa()
{
    if (m_programado || !m_pedido) return;
    m_programado = true;
    QTimer::singleShot(kPausa, this, &CierrePorSenal::paso);
}

void CierrePorSenal::fuerza()
{
    if (!m_pedido) return;
    if (!m_forzado) anota(QStringLiteral("No answer: the program closes without storing what is unanswered"));
    m_forzado = true;
    // From now on any question that comes up is answered as soon as it shows.
    m_limite->start(kInsiste);
    if (QWidget *modal = QApplication::activeModalWidget()) respondeCaja(modal);
    if (!m_enPaso) programa();
}

bool CierrePorSenal::respondeCaja(QWidget *modal)
{
    auto *caja = qobject_cast<QMessageBox *>(modal);
    if (!caja) return false;
    anota(QStringLiteral("Question left without an answer, taken as No: %1").arg(caja->text()));
    // The escape button is the safe answer of every box: No, Cancel or OK.
    if (QAbstractButton *b = caja->escapeButton())
        b->click();
    else
        caja->reject();
    return true;
}

void CierrePorSenal::abandona()
{
    anota(QStringLiteral("A window stays open with what could not be stored; the program goes on"));
    m_pedido = false;
    m_forzado = false;
    m_limite->stop();
    emit abandonado();
}

void CierrePorSenal::paso()
{
    m_programado = false;
    // A step already running further up the stack (waiting in a question) goes on by itself.
    if (!m_pedido || m_enPaso) return;
    m_enPaso = true;
    bool sigue = true;
    protegido([&] {
        if (++m_pasos > kMaxPasos) m_forzado = true;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal) {
            if (respondeCaja(modal)) return;
            if (auto *f = qobject_cast<TMyForm *>(modal)) {
                // The record window's own close question: store, discard, or stay when the store fails.
                f->close();
                if (!f->isVisible()) return;
                if (!m_forzado) {
                    sigue = false;
                    abandona();
                    return;
                }
                Dataset *ds = f->ActiveSource();
                if (ds && ds->isEditing()) {
                    anota(QStringLiteral("Unsaved changes of %1 not stored").arg(nombreVentana(f)));
                    ds->cancel();
                    f->close();
                }
            } else {
                if (auto *d = qobject_cast<QDialog *>(modal)) {
                    anota(QStringLiteral("Dialog %1 closed without accepting it").arg(nombreVentana(d)));
                    d->reject();
                } else {
                    modal->close();
                }
            }
            // Whatever refused to close still leaves: its loop ends when it is hidden.
            if (modal->isVisible()) modal->hide();
            return;
        }
        // No dialog is left: the main window, and with it every child window.
        bool quedan = false;
        const QWidgetList ventanas = QApplication::topLevelWidgets();
        for (QWidget *w : ventanas) {
            if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
            w->close();
            if (w->isVisible()) quedan = true;
        }
        if (quedan && !m_forzado) {
            sigue = false;
            abandona();
            return;
        }
        sigue = false;
        m_limite->stop();
        emit terminado();
        if (m_alTerminar)
            m_alTerminar();
        else
            QCoreApplication::exit(0);
    });
    m_enPaso = false;
    if (sigue) programa();
}
