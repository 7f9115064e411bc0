/*
 * Forwards every user message from core code to the installed MessageSink, or to a console sink
 * printing to stderr when none is installed. Informative messages raised while Database reports an
 * open transaction are queued as closures and replayed in order by muestraMensajesPendientes once
 * none is open; Confirm and Question cannot wait for an answer, so they throw instead.
 */
#include "mensajes.h"

#include "database.h"

#include <QtGlobal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Used until something better is installed: prints, and answers "no" to every question so an
// unattended run never deletes or overwrites anything on its own.
class ConsoleSink : public MessageSink
{
public:
    void mensaje(const QString &text) override { print("error", text); }
    void aviso(const QString &text) override { print("warning", text); }
    bool confirm(const QString &text) override
    {
        print("question (answered no)", text);
        return false;
    }
    Answer question(const QString &text) override
    {
        print("question (answered cancel)", text);
        return Answer::Cancel;
    }
    void mostrarError(const QString &headline, const QString &detail) override
    {
        print("error", headline + QLatin1Char('\n') + detail);
    }

private:
    static void print(const char *kind, const QString &text)
    {
        std::fprintf(stderr, "%s: %s\n", kind, qPrintable(text));
    }
};

ConsoleSink g_console;
MessageSink *g_sink = &g_console;
std::vector<std::function<void()>> g_pendientes;

// True when the message must wait for the open transaction to end.
bool aplaza(std::function<void()> fn)
{
    if (Database::transaccionesAbiertas() == 0) return false;
    g_pendientes.push_back(std::move(fn));
    return true;
}

void noEnTransaccion(const QString &text)
{
    if (Database::transaccionesAbiertas() == 0) return;
    qWarning("question asked while a transaction holds locks: %s", qPrintable(text));
    // Throwing unwinds the caller out of its transaction rather than holding locks while someone
    // reads the question.
    throw std::logic_error("a question was asked while a write transaction was open: " + text.toStdString());
}

} // namespace

void muestraMensajesPendientes()
{
    // The count is checked again each turn, so replay stops as soon as a transaction is open
    // again.
    while (!g_pendientes.empty() && Database::transaccionesAbiertas() == 0) {
        auto fn = std::move(g_pendientes.front());
        g_pendientes.erase(g_pendientes.begin());
        fn();
    }
}

void setMessageSink(MessageSink *sink)
{
    // Null restores the console sink, so g_sink is never null and the calls below need no check.
    g_sink = sink ? sink : &g_console;
}
MessageSink *messageSink()
{
    return g_sink;
}

void mensaje(const QString &text)
{
    // The lambda captures the text by value, so the queued copy outlives the caller's string.
    if (!aplaza([text] { g_sink->mensaje(text); })) g_sink->mensaje(text);
}
void Aviso(const QString &text)
{
    if (!aplaza([text] { g_sink->aviso(text); })) g_sink->aviso(text);
}
bool Confirm(const QString &text)
{
    noEnTransaccion(text);
    return g_sink->confirm(text);
}
Answer Question(const QString &text)
{
    noEnTransaccion(text);
    return g_sink->question(text);
}
void MostrarError(const QString &headline, const QString &detail)
{
    if (!aplaza([headline, detail] { g_sink->mostrarError(headline, detail); }))
        g_sink->mostrarError(headline, detail);
}
void BusyBegin(const QString &text)
{
    // Busy calls are never queued; the console sink keeps MessageSink's defaults, which do nothing
    // and report false.
    g_sink->busyBegin(text);
}
bool BusyEnd()
{
    return g_sink->busyEnd();
}
