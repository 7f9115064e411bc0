// Where an exception was thrown: the program's own throw point keeps the return addresses of the
// throwing thread, so a report written after the exception travelled up to the event loop still
// shows the place it came from. Kept apart from every C++ ABI header, whose declaration of the
// throw routine this definition stands in for.
#include "pila_lanzada.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

constexpr int kMaxMarcos = 64;

struct Lanzada
{
    void *marcos[kMaxMarcos];
    int n = 0;
    const std::type_info *tipo = nullptr;
};

thread_local Lanzada t_ultima;

using CxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

} // namespace

extern "C" [[noreturn]] void __cxa_throw(void *objeto, std::type_info *tipo, void (*destructor)(void *))
{
    static const CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    Lanzada &l = t_ultima;
    l.n = backtrace(l.marcos, kMaxMarcos);
    l.tipo = tipo;
    real(objeto, tipo, destructor);
    __builtin_unreachable();
}

std::vector<void *> pilaLanzada(const std::type_info &tipo)
{
    const Lanzada &l = t_ultima;
    if (!l.tipo || l.n <= 1 || *l.tipo != tipo) return {};
    // The first address is this file's own routine.
    return std::vector<void *>(l.marcos + 1, l.marcos + l.n);
}
