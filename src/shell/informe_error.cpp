#include "informe_error.h"

#include "pila_lanzada.h"
#include "registro.h"

// The stack is read through the shared library so that frames get names and source lines from
// the program's debug information.
#define BOOST_STACKTRACE_LINK
#define BOOST_STACKTRACE_DYN_LINK
#include <boost/stacktrace.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <link.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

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

namespace {

// ajustar: the addresses are return addresses, one byte back names the calling line (a call to
// a function that never returns is the last instruction of its function: the return address
// already belongs to the next one). The innermost frame is where the capture ran.
template <typename Marcos> QString escribePila(const Marcos &st, bool ajustar)
{
    QStringList lineas;
    int n = 0;
    // The frame the signal interrupted holds the exact instruction, not a return address.
    bool exacto = false;
    for (const boost::stacktrace::frame &original : st) {
        const boost::stacktrace::frame f =
            ajustar && n > 0 && !exacto && original.address()
                ? boost::stacktrace::frame(static_cast<const char *>(original.address()) - 1)
                : original;
        exacto = original.source_file().find("sigaction") != std::string::npos ||
                 original.name().find("__restore_rt") != std::string::npos;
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

// The place the exception came from, when this thread's throw point kept it.
QString pilaDeLanzamiento(std::exception_ptr e)
{
    if (!e) return QString();
    const std::type_info *tipo = nullptr;
    try {
        std::rethrow_exception(e);
    } catch (...) {
        tipo = abi::__cxa_current_exception_type();
    }
    if (!tipo) return QString();
    const std::vector<void *> dirs = pilaLanzada(*tipo);
    if (dirs.empty()) return QString();
    std::vector<boost::stacktrace::frame> marcos;
    marcos.reserve(dirs.size());
    for (void *d : dirs)
        // A return address points after the call; one byte back names the calling line.
        marcos.emplace_back(static_cast<char *>(d) - 1);
    return escribePila(marcos, false);
}

} // namespace

QString pilaActual(int saltar)
{
    // One frame for this function itself.
    const boost::stacktrace::stacktrace st(static_cast<std::size_t>(saltar) + 1, 128);
    return escribePila(st, true);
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
    // Where it was thrown when that is known; else where it was caught.
    r.pila = pilaDeLanzamiento(e);
    if (r.pila.isEmpty()) r.pila = pilaActual(saltar + 1);
    r.sistema = sistema();
    r.modulos = modulos();
    return r;
}

namespace {

QMutex g_secretosMutex;
std::vector<std::function<QString()>> &secretos()
{
    static std::vector<std::function<QString()>> s;
    return s;
}
QString g_rutaInformes = QStringLiteral("quelmar_errores.log");

} // namespace

void registraSecreto(std::function<QString()> proveedor)
{
    QMutexLocker l(&g_secretosMutex);
    secretos().push_back(std::move(proveedor));
}

QString ocultaSecretos(QString texto)
{
    QStringList valores;
    {
        QMutexLocker l(&g_secretosMutex);
        for (const auto &p : secretos()) {
            try {
                const QString v = p ? p() : QString();
                // A one-letter secret would mask half the report and tells nobody anything.
                if (v.size() >= 2) valores << v;
            } catch (...) {
            }
        }
    }
    // Longest first, so a secret that contains another is masked whole.
    std::sort(valores.begin(), valores.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &v : valores)
        texto.replace(v, QStringLiteral("********"));
    static const QRegularExpression clave(
        QStringLiteral("((?:password|passwd|pwd|contrase(?:ñ|n)a|smtp_pass|isc_password)\\s*[=:]\\s*)"
                       "(\"[^\"]*\"|'[^']*'|[^\\s;,&)'\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    texto.replace(clave, QStringLiteral("\\1********"));
    return texto;
}

void setRutaInformes(const QString &ruta)
{
    g_rutaInformes = ruta;
}

QString rutaInformes()
{
    return g_rutaInformes;
}

bool guardaInforme(const InformeError &informe, const QString &mensaje)
{
    try {
        if (g_rutaInformes.isEmpty()) return false;
        QFile f(g_rutaInformes);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        QString t = QStringLiteral("==== %1\n").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
        if (!mensaje.isEmpty()) t += ocultaSecretos(mensaje) + QLatin1Char('\n');
        t += informe.texto() + QLatin1Char('\n');
        const QByteArray b = t.toUtf8();
        return f.write(b) == b.size() && f.flush();
    } catch (...) {
        return false;
    }
}

QString InformeError::texto() const
{
    return ocultaSecretos(textoSinOcultar());
}

QString InformeError::textoSinOcultar() const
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
    // A failure while reporting must not loop back here (nor the abort below be reported again).
    if (g_terminando.exchange(true)) std::abort();
    try {
        // Skip this handler and the runtime's own frames (std::terminate and its callers).
        const InformeError inf =
            informeDe(std::current_exception(), QStringLiteral("Unexpected end of the program"), 1);
        anotaInforme(inf);
        guardaInforme(inf);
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

namespace {

std::atomic<bool> g_fatal{false};

const char *nombreSenal(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "?";
    }
}

void alSenalFatal(int sig)
{
    // The abort that ends an uncaught exception was reported by the terminate handler; a crash
    // while reporting a crash is not reported again.
    if (!g_terminando.load() && !g_fatal.exchange(true)) {
        static const char aviso[] = "Fatal signal: writing the report\n";
        ssize_t escrito = ::write(2, aviso, sizeof aviso - 1);
        (void)escrito;
        try {
            const InformeError inf = informeDe(
                nullptr, QStringLiteral("Fatal signal %1 (%2)").arg(sig).arg(QLatin1String(nombreSenal(sig))),
                0);
            anotaInforme(inf);
            guardaInforme(inf);
        } catch (...) {
        }
    }
    // The handler was reset on entry: the signal, raised again, ends the program as it would have.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void instalaManejadorSenalesFatales()
{
    g_principal = std::this_thread::get_id();
    // Symbolizing a stack needs room; a stack overflow leaves none on the thread's own stack.
    static std::vector<char> pila(std::size_t(1) << 20);
    stack_t ss{};
    ss.ss_sp = pila.data();
    ss.ss_size = pila.size();
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
    struct sigaction sa
    {
    };
    sa.sa_handler = &alSenalFatal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        sigaction(sig, &sa, nullptr);
}
