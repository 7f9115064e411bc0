#pragma once
// The call stack of the last exception thrown on this thread (see pila_lanzada.cpp).
#include <typeinfo>
#include <vector>

/// Return addresses of the place the last exception of this type was thrown on this thread,
/// innermost first; empty when the last one thrown was of another type or none was.
std::vector<void *> pilaLanzada(const std::type_info &tipo);
