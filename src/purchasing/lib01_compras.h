#pragma once
// Shared routines of suppliers, expenses, products and other contacts.
#include <QString>

bool buscaProve(int id);
void nuevoProve();
QString codigoProve(int id);
bool buscaOtros(int id);
bool buscaContacto(int id);
void nuevoOtros();
bool buscaGasto(int id);
void nuevoGasto();
bool buscaArticulo(const QString &codigo);
bool buscaProducto(const QString &codigo);
double buscaProductoPrecio(const QString &codigo);
bool existeArticulo(const QString &codigo);
void nuevoProducto();
/// Recalculates the expense held in ZGasto.
void calculoGastos();
