/*
 * Catches exceptions at two places, the event loop in Aplicacion::notify and action handlers
 * wrapped in protegido, and passes each to informaExcepcion. informaExcepcion keeps a depth
 * counter shared with no other code: the first error is handed to muestra, and any error raised
 * while it is on screen only goes to standard error and the log. muestra picks the display by the
 * exception's type. It uses an installed viewer when there is one, else the database error window
 * or the generic error window.
 */
#include "frontera.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "informe_error.h"
#include "registro.h"

#include <cstdio>

namespace {

// Number of errors being shown right now. informaExcepcion raises and lowers it around muestra;
// above zero, a new error is only noted.
int g_mostrando = 0;
// Empty until setVisorExcepciones installs one; muestra tests it before falling back to the error
// windows.
VisorExcepciones g_visor;

/// Headline-free description for standard error and the log.
QString describe(std::exception_ptr e)
{
    // Rethrowing is the only way to read the type held by an exception_ptr; the first matching
    // catch clause gives the text.
    try {
        std::rethrow_exception(e);
    } catch (const DbError &x) {
        return QStringLiteral("database error %1: %2").arg(x.sqlCode()).arg(x.message());
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("exception of type %1").arg(claseDe(e));
    }
}

void anotaSinMostrar(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Abort &) {
        // A silent abort stays silent even here: its rule has already shown its message.
        return;
    } catch (...) {
    }
    const QString linea = QStringLiteral("Error while another error was shown: ") + describe(e);
    std::fprintf(stderr, "%s\n", linea.toUtf8().constData());
    if (Registro *log = registroLog()) log->add(QStringLiteral("Error"), linea, Gravedad::Error);
}

void muestra(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Abort &) {
        // The rule showed its own message before it gave up.
    } catch (const DbError &x) {
        // The viewer receives the original exception_ptr, so it can build its own report from it.
        if (g_visor)
            g_visor(e);
        else
            muestraErrorDb(x);
    } catch (const std::exception &x) {
        if (g_visor)
            g_visor(e);
        else
            MostrarError(buscaTraduccion(QStringLiteral("96")), QString::fromUtf8(x.what()));
    } catch (...) {
        if (g_visor)
            g_visor(e);
        else
            MostrarError(buscaTraduccion(QStringLiteral("96")), describe(e));
    }
}

} // namespace

Aplicacion::Aplicacion(int &argc, char **argv) : QApplication(argc, argv) {}

bool Aplicacion::notify(QObject *receiver, QEvent *event)
{
    // Kept outside the try so the report runs after the catch block has ended.
    std::exception_ptr e;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        e = std::current_exception();
    }
    // Reported outside the handler: the error window runs an event loop of its own.
    informaExcepcion(e);
    // The event counts as not handled.
    return false;
}

void informaExcepcion(std::exception_ptr e)
{
    if (!e) return;
    try {
        if (g_mostrando > 0) {
            anotaSinMostrar(e);
            return;
        }
        ++g_mostrando;
        // Lowers the counter however muestra ends. If it threw and the counter stayed up, every
        // later error would only reach standard error.
        struct Baja
        {
            ~Baja() { --g_mostrando; }
        } baja;
        muestra(e);
    } catch (...) {
        // Showing the error failed in turn: standard error is all that is left.
        std::fprintf(stderr, "Error that could not be shown: %s\n", describe(e).toUtf8().constData());
    }
}

bool protegido(const std::function<void()> &accion)
{
    std::exception_ptr e;
    try {
        accion();
        return true;
    } catch (...) {
        e = std::current_exception();
    }
    informaExcepcion(e);
    return false;
}

void setVisorExcepciones(VisorExcepciones visor)
{
    // An empty function tests false in muestra, so the error windows are used again.
    g_visor = std::move(visor);
}
