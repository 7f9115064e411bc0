#pragma once
// The message boxes, the error window and the busy indicator as the person at the keyboard sees
// them: the implementation of the message interface that the program installs at start-up.
#include "data/mensajes.h"

#include <functional>

class TFError;
class QWidget;

class MensajesQt : public MessageSink
{
public:
    MensajesQt();
    ~MensajesQt() override;

    void mensaje(const QString &text) override;
    void aviso(const QString &text) override;
    bool confirm(const QString &text) override;
    Answer question(const QString &text) override;
    void mostrarError(const QString &headline, const QString &detail) override;
    void busyBegin(const QString &text) override;
    bool busyEnd() override;
    void progress(int pos, int max) override;

    /// Where progress goes (the main window's status-line bar); none: progress is dropped.
    void setProgressHandler(std::function<void(int, int)> handler) { m_progress = std::move(handler); }
    /// The error window, created on first use and kept for the run (null before the first error).
    TFError *errorWindow() const { return m_error; }

private:
    TFError *m_error = nullptr;
    std::function<void(int, int)> m_progress;
};

/// Installs the Qt message sink for the rest of the run and returns it.
MensajesQt *instalaMensajesQt();
/// The installed Qt sink, null before instalaMensajesQt.
MensajesQt *mensajesQt();
