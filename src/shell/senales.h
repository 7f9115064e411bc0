#pragma once
// SIGTERM and SIGINT (a shutdown, a kill, Ctrl+C in the terminal) close the program the way the
// person at the keyboard would: open dialogs are answered "no" and closed, a record window with
// unsaved changes asks its close question, then the main window closes and the program ends with
// the database closed. A question nobody answers in time, or a second signal, closes without
// storing anything, and the log says what was left unstored.
//
// The signal handler only writes the signal's number into a pipe; the rest happens on the GUI
// thread when the event loop reads it.
#include <QObject>
#include <QPointer>
#include <functional>

class QSocketNotifier;
class QTimer;

class CierrePorSenal : public QObject
{
    Q_OBJECT
public:
    /// Installs the handlers of SIGTERM and SIGINT. The Firebird client library installs its own
    /// on its first connection (only then: a reconnection leaves ours in place), so the program
    /// creates this after connecting. One at a time.
    explicit CierrePorSenal(QObject *parent = nullptr);
    /// Gives the two signals back to their default handling.
    ~CierrePorSenal() override;

    /// True once a signal asked the program to close (and the close was not abandoned).
    bool pedido() const { return m_pedido; }
    /// How long a question may wait for its answer before the close goes on without storing
    /// (milliseconds; 30 s by default).
    void setPlazo(int ms) { m_plazo = ms; }
    /// What ends the program once every window is closed; by default QCoreApplication::exit(0).
    void setAlTerminar(std::function<void()> f) { m_alTerminar = std::move(f); }

signals:
    /// A signal arrived (its number).
    void recibida(int signo);
    /// Every window closed; the program ends now.
    void terminado();
    /// A window stayed open (its record could not be stored and the user is there to see it):
    /// the program runs on.
    void abandonado();

private:
    void lee();
    void programa();
    void paso();
    void fuerza();
    bool respondeCaja(QWidget *modal);
    void abandona();
    void anota(const QString &texto);

    QSocketNotifier *m_notificador = nullptr;
    QTimer *m_limite = nullptr;
    std::function<void()> m_alTerminar;
    int m_plazo = 30000;
    int m_pasos = 0;
    bool m_pedido = false;
    bool m_forzado = false;
    bool m_enPaso = false;
    bool m_programado = false;
};
