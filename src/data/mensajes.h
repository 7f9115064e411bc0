#pragma once
// The one road by which core code talks to the person at the keyboard. The shell installs a
// sink that shows real message boxes; tests install a scripted one; the admin tool prints.
#include <QString>

enum class Answer { Yes, No, Cancel };

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    /// Error-icon box with OK, caption text 909.
    virtual void mensaje(const QString &text) = 0;
    /// Warning box with OK, caption text 908.
    virtual void aviso(const QString &text) = 0;
    /// Yes/No question; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    /// Yes/No/Cancel question.
    virtual Answer question(const QString &text) = 0;
    /// The error window: a headline and a detail that can be unfolded.
    virtual void mostrarError(const QString &headline, const QString &detail) = 0;
    virtual void busyBegin(const QString &text) { Q_UNUSED(text) }
    virtual bool busyEnd() { return false; }
    /// Progress of a long loop (the status-line bar); max 0 hides it.
    virtual void progress(int pos, int max)
    {
        Q_UNUSED(pos)
        Q_UNUSED(max)
    }
};

/// Installs the sink; null restores the console sink. The caller keeps ownership.
void setMessageSink(MessageSink *sink);
MessageSink *messageSink();

/// Messages that only inform (mensaje, Aviso, MostrarError) asked while a write transaction is
/// open wait until it ends, so no workstation waits on locks held behind a message box. A
/// question cannot wait for its answer that way: asking one then is refused (std::logic_error,
/// written to the log) and the work is undone by its transaction.
void muestraMensajesPendientes();

void mensaje(const QString &text);
void Aviso(const QString &text);
bool Confirm(const QString &text);
Answer Question(const QString &text);
void MostrarError(const QString &headline, const QString &detail);
void BusyBegin(const QString &text);
bool BusyEnd();
