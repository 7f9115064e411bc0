#pragma once
// The program's failure boundary. Whatever an event handler, a button or a rule lets out ends
// here instead of ending the program: the silent abort of a rule says nothing (the rule has
// spoken), a database error shows the data module's error window, anything else the error
// window with text 96 and the exception's message. The window that was being worked in stays
// open with what was typed.
#include <QApplication>
#include <exception>
#include <functional>

/// The application object of the program: catches at the event loop.
class Aplicacion : public QApplication
{
public:
    Aplicacion(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

/// Tells the user about an exception that reached a boundary (see above). While an error is
/// being shown, a further one only goes to standard error and the log: a failure repeated by
/// every repaint must not stack windows without end. Never throws.
void informaExcepcion(std::exception_ptr e);

/// Runs an action handler; an exception it lets out is reported through informaExcepcion and
/// the window stays as it was. True when the handler returned normally.
bool protegido(const std::function<void()> &accion);

/// Where unexpected exceptions are shown instead of the error window (the error-report window
/// installs itself here). It receives every exception but the silent abort; empty restores the
/// error window.
using VisorExcepciones = std::function<void(std::exception_ptr)>;
void setVisorExcepciones(VisorExcepciones visor);
