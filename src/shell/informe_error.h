#pragma once
// The technical report of a failure: what was thrown, where, the call stack and the system it
// ran on. Built for the end of the program (std::terminate) and for the error-report window,
// which shows the same report and lets the user copy or mail it.
#include <QString>
#include <exception>
#include <functional>

/// One failure, ready to be written or shown.
struct InformeError
{
    QString titulo;  ///< what happened, one line ("Unexpected end of the program")
    QString clase;   ///< type of the exception (demangled), empty when there was none
    QString mensaje; ///< its message (what()), empty when it is not a standard exception
    QString hilo;    ///< the thread the failure happened on
    QString pila;    ///< the call stack, one frame a line
    QString sistema; ///< operating system, processor and program version
    QString modulos; ///< the shared libraries loaded, one a line

    /// The whole report as text, lines ending in '\n', with every known secret masked.
    QString texto() const;
    /// The same before the secrets are masked (never shown nor written anywhere).
    QString textoSinOcultar() const;
};

/// Builds the report of an exception (null: no exception, only the stack) as seen from the
/// calling thread. The stack is captured here, skipping the given number of innermost frames
/// besides this function's own.
InformeError informeDe(std::exception_ptr e, const QString &titulo, int saltar = 0);

/// The type of an exception, demangled ("DbError", "std::runtime_error", "int").
QString claseDe(std::exception_ptr e);

/// The call stack of the caller, one frame a line.
QString pilaActual(int saltar = 0);

/// Writes the report to the log of the run (when there is one and it is on) and to standard
/// error. Never throws.
void anotaInforme(const InformeError &informe);

/// Installs the std::terminate handler: it writes the report of the exception in flight (with
/// the stack of the place it was thrown from, when no handler ever caught it) and then aborts.
void instalaManejadorTerminate();

/// Installs handlers of the fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL): the report
/// of the crash, with the stack of the thread that crashed, goes to standard error, to the log of
/// the run and to the report log; then the signal takes its default course (the program ends and
/// the system may keep a core file). The handler runs on a stack of its own, so a stack overflow
/// is reported too. Writing the report is not async-signal-safe: it is a last attempt, made once.
void instalaManejadorSenalesFatales();

/// The file each report is appended to (beside the program's log; in the current folder until
/// the start-up names another). Empty: no report log.
void setRutaInformes(const QString &ruta);
QString rutaInformes();
/// Appends the report to the report log; false when the file cannot be written (the report is
/// still shown). Never throws.
bool guardaInforme(const InformeError &informe, const QString &mensaje = QString());

/// Secrets that may never appear in a report: each provider gives one value (a password of the
/// configuration, the mail password of the settings) when asked; every occurrence in a report
/// is replaced by asterisks, as are values after "password=" and the like.
void registraSecreto(std::function<QString()> proveedor);
/// The text with every known secret masked.
QString ocultaSecretos(QString texto);
