#pragma once
// The technical report of a failure: what was thrown, where, the call stack and the system it
// ran on. Built for the end of the program (std::terminate) and for the error-report window,
// which shows the same report and lets the user copy or mail it.
#include <QString>
#include <exception>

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

    /// The whole report as text, lines ending in '\n'.
    QString texto() const;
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
