#pragma once
// Rows held in memory, for report engine cases that need no database.
#include "reports/motor.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace informe {

class Tabla : public Fuente
{
public:
    QStringList columnas;
    QVector<QVariantList> filasDatos;
    int filas() const override { return int(filasDatos.size()); }
    int campo(const QString &n) const override { return int(columnas.indexOf(n)); }
    QVariant valor(int f, int c) const override { return filasDatos[f][c]; }
};

} // namespace informe
