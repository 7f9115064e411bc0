#pragma once
// Test support: fresh embedded databases from the installation scripts and a message sink that
// records what the program would have shown and answers with what the test chose.
#include "data/database.h"
#include "data/mensajes.h"
#include "data/tdatos.h"

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

/// A new embedded database file holding the installed schema and seed data, in dir. The first
/// call of a process builds it from the scripts; later calls copy that file.
QString makeTestDatabase(const QTemporaryDir &dir, const QString &name = QStringLiteral("test.fdb"));

/// A new clinic database on the loopback Firebird server, made from the installation scripts:
/// localhost:/var/lib/firebird/3.0/data/<prefix>_<unique>.fdb. Throws std::runtime_error saying
/// how to install or start the server when it cannot; the caller removes the file when done.
DbLocation makeServerTestDatabase(const QString &prefix);

/// The data module's settings for a database on the loopback server, with the installed texts.
ConexionConfig configServidor(const DbLocation &loc);

/// Runs work(0) and work(1) at the same time on two threads, as two workstations would; false
/// when they have not both finished within the wait.
bool enDosPuestos(const std::function<void(int)> &work, int esperaMs = 120000);

class ScriptedSink : public MessageSink
{
public:
    ScriptedSink() { setMessageSink(this); }
    ~ScriptedSink() override { setMessageSink(nullptr); }

    struct Shown
    {
        QString kind; ///< mensaje, aviso, confirm, question, error
        QString text;
        QString detail;
    };
    std::vector<Shown> shown;
    std::deque<bool> confirmAnswers;    ///< default when empty: true
    std::deque<Answer> questionAnswers; ///< default when empty: Yes

    void mensaje(const QString &t) override { shown.push_back({QStringLiteral("mensaje"), t, {}}); }
    void aviso(const QString &t) override { shown.push_back({QStringLiteral("aviso"), t, {}}); }
    bool confirm(const QString &t) override
    {
        shown.push_back({QStringLiteral("confirm"), t, {}});
        if (confirmAnswers.empty()) return true;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    Answer question(const QString &t) override
    {
        shown.push_back({QStringLiteral("question"), t, {}});
        if (questionAnswers.empty()) return Answer::Yes;
        const Answer a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    void mostrarError(const QString &h, const QString &d) override
    {
        shown.push_back({QStringLiteral("error"), h, d});
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &s : shown)
            out << s.text;
        return out;
    }
    QString last() const { return shown.empty() ? QString() : shown.back().text; }
    void clear() { shown.clear(); }
};

class TDatos;

/// A data module connected to a fresh test database, with a recording message sink: what most
/// tests of the record rules and routines start from. Call abre() in init(), cierra() in cleanup().
class DatosFixture
{
public:
    DatosFixture();
    ~DatosFixture();
    void abre(const QString &name = QStringLiteral("t.fdb"));
    void cierra();
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ScriptedSink> sink;
    std::unique_ptr<TDatos> datos;
};
