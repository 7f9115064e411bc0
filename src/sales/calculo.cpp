// Placeholder until the calculation engine lands.
#include "lib01_ventas.h"
void calculo() {}
void calculoPresupuestos() {}
void setArticulo(const QString &) {}
void setArticuloPres(const QString &) {}
