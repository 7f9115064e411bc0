#include "informe_error.h"

#include "registro.h"

// The stack is read through the shared library so that frames get names and source lines from
// the program's debug information.
#define BOOST_STACKTRACE_LINK
#define BOOST_STACKTRACE_DYN_LINK
#include <boost/stacktrace.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <link.h>
#include <memory>
#include <thread>

namespace {

std::thread::id g_principal = std::this_thread::get_id();

QString demangle(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

QString hiloActual()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app ? QThread::currentThread() == app->thread() : std::this_thread::get_id() == g_principal)
        return QStringLiteral("main");
    const QString nombre = QThread::currentThread()->objectName();
    const QString id = QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16);
    return nombre.isEmpty() ? id : nombre + QStringLiteral(" (") + id + QLatin1Char(')');
}

QString sistema()
{
    return QStringLiteral("%1 %2, kernel %3 %4, %5; Qt %6; Quelmar %7")
        .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelType(),
             QSysInfo::kernelVersion(), QSysInfo::machineHostName(), QString::fromLatin1(qVersion()),
             QStringLiteral(QUELMAR_VERSION));
}

int anotaModulo(dl_phdr_info *info, size_t, void *data)
{
    if (info->dlpi_name && *info->dlpi_name)
        static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
    return 0;
}

QString modulos()
{
    QStringList lista;
    dl_iterate_phdr(&anotaModulo, &lista);
    return lista.join(QLatin1Char('\n'));
}

} // namespace

QString claseDe(std::exception_ptr e)
{
    if (!e) return QString();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return demangle(typeid(x).name());
    } catch (...) {
        const std::type_info *t = abi::__cxa_current_exception_type();
        return t ? demangle(t->name()) : QStringLiteral("unknown");
    }
}

QString pilaActual(int saltar)
{
    // One frame for this function itself.
    const boost::stacktrace::stacktrace st(static_cast<std::size_t>(saltar) + 1, 128);
    QStringList lineas;
    int n = 0;
    for (const boost::stacktrace::frame &f : st) {
        QString linea = QStringLiteral("%1# ").arg(n++, 2) + QString::fromStdString(f.name());
        const std::string archivo = f.source_file();
        if (!archivo.empty())
            linea += QStringLiteral(" at %1:%2").arg(QString::fromStdString(archivo)).arg(f.source_line());
        else
            linea += QStringLiteral(" [0x%1]").arg(reinterpret_cast<quintptr>(f.address()), 0, 16);
        lineas << linea;
    }
    return lineas.join(QLatin1Char('\n'));
}

InformeError informeDe(std::exception_ptr e, const QString &titulo, int saltar)
{
    InformeError r;
    r.titulo = titulo;
    if (e) {
        r.clase = claseDe(e);
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            r.mensaje = QString::fromUtf8(x.what());
        } catch (...) {
        }
    }
    r.hilo = hiloActual();
    r.pila = pilaActual(saltar + 1);
    r.sistema = sistema();
    r.modulos = modulos();
    return r;
}

QString InformeError::texto() const
{
    QString t = titulo + QLatin1Char('\n');
    if (!clase.isEmpty()) t += QStringLiteral("Exception class: %1\n").arg(clase);
    if (!mensaje.isEmpty()) t += QStringLiteral("Exception message: %1\n").arg(mensaje);
    t += QStringLiteral("Thread: %1\n").arg(hilo);
    t += QStringLiteral("Stack list, generated %1\n")
             .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    t += pila + QLatin1Char('\n');
    t += QStringLiteral("System: %1\n").arg(sistema);
    if (!modulos.isEmpty()) t += QStringLiteral("Modules:\n") + modulos + QLatin1Char('\n');
    return t;
}

void anotaInforme(const InformeError &informe)
{
    const QString texto = informe.texto();
    // Standard error first: it needs nothing that could itself be broken.
    std::fputs(texto.toUtf8().constData(), stderr);
    std::fflush(stderr);
    try {
        if (Registro *log = registroLog())
            log->add(informe.titulo, QString(texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                     Gravedad::Error);
    } catch (...) {
        // The report is on standard error; a log that cannot take it changes nothing.
    }
}

namespace {

std::atomic<bool> g_terminando{false};

[[noreturn]] void alTerminar()
{
    // A failure while reporting must not loop back here.
    if (g_terminando.exchange(true)) std::abort();
    try {
        // Skip this handler and the runtime's own frames (std::terminate and its callers).
        anotaInforme(informeDe(std::current_exception(), QStringLiteral("Unexpected end of the program"), 1));
    } catch (...) {
        std::fputs("Unexpected end of the program (the report could not be written)\n", stderr);
    }
    std::abort();
}

} // namespace

void instalaManejadorTerminate()
{
    g_principal = std::this_thread::get_id();
    std::set_terminate(&alTerminar);
}
