// Placeholder until the purchasing routines land.
#include "lib01_compras.h"
bool buscaProve(int) { return false; }
void nuevoProve() {}
QString codigoProve(int) { return {}; }
bool buscaOtros(int) { return false; }
bool buscaContacto(int) { return false; }
void nuevoOtros() {}
bool buscaGasto(int) { return false; }
void nuevoGasto() {}
bool buscaArticulo(const QString &) { return false; }
bool buscaProducto(const QString &) { return false; }
double buscaProductoPrecio(const QString &) { return 0; }
bool existeArticulo(const QString &) { return false; }
void nuevoProducto() {}
void calculoGastos() {}
