#include "mensajes.h"

#include <cstdio>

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

} // namespace

void setMessageSink(MessageSink *sink) { g_sink = sink ? sink : &g_console; }
MessageSink *messageSink() { return g_sink; }

void mensaje(const QString &text) { g_sink->mensaje(text); }
void Aviso(const QString &text) { g_sink->aviso(text); }
bool Confirm(const QString &text) { return g_sink->confirm(text); }
Answer Question(const QString &text) { return g_sink->question(text); }
void MostrarError(const QString &headline, const QString &detail) { g_sink->mostrarError(headline, detail); }
void BusyBegin(const QString &text) { g_sink->busyBegin(text); }
bool BusyEnd() { return g_sink->busyEnd(); }
