// Recalculation of a 500-line invoice held in the data module's datasets, against the floor of
// the same arithmetic on plain numbers (what the dataset work costs on top).
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kLineas = 500;
constexpr int kVueltas = 7;

// The same settings the tests use: VAT 21/10/4, line amounts to 3 decimals.
void preparaEmpresa(TDatos &datos)
{
    Database &db = datos.db();
    // Inserts the VENTAS and LIN_VEN counter rows with value 0 only when no row of that name
    // exists, so a database that already has them keeps its values.
    for (const QString &c : {QStringLiteral("VENTAS"), QStringLiteral("LIN_VEN")})
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTADORES WHERE NOMBRE = ?"), {c}).toInt() == 0)
            db.exec(QStringLiteral("INSERT INTO CONTADORES (NOMBRE, VALOR) VALUES (?, 0)"), {c});
    // Adds company row ID 1 only when EMPRESA is empty, so the UPDATE below always has a row to
    // change.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO EMPRESA (ID) VALUES (1)"));
    db.exec(QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "RE_GENERAL = 5.2, RE_REDUCIDO = 1.4, RE_SUPERREDUCIDO = 0.5, DECIMALES_B = 3"));
    // The company dataset is refreshed after the UPDATE, and the settings are read after that, so
    // the in-memory copy holds the rates just written.
    datos.ZEmp->refresh();
    datos.leeAjustes();
}

struct Linea
{
    double pvp, dto, unidades, iva;
};

// Returns the same values for the same i, so the dataset loop and the floor loop see identical
// lines. For example, i = 4 gives pvp 1 + 148 / 7 ≈ 22.142857, dto 10, unidades 2 and iva 21.
Linea lineaNumero(int i)
{
    static const double tipos[] = {21, 10, 4, 0};
    // Rates cycle 21, 10, 4, 0. The 10 % discount falls only on i % 4 == 0, which is always a 21 %
    // line.
    return {1.0 + (i * 37 % 1000) / 7.0, double(i % 4 == 0 ? 10 : 0), double(1 + i % 3), tipos[i % 4]};
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    // The file is created in the temporary folder and the install scripts run on a separate
    // connection. That connection is closed before TDatos opens the same file.
    createEmptyDatabase(DbLocation::parse(path), QStringLiteral("SYSDBA"), QString());
    {
        Database db(QStringLiteral("bench-install"));
        db.open(DbLocation::parse(path));
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
        db.close();
    }

    TDatos datos(instalaReglasSubsistemas);
    ConexionConfig cfg;
    cfg.database = path;
    datos.abrir(cfg);
    preparaEmpresa(datos);

    nuevaFac();
    Dataset *lin = datos.ZLin;
    // Header discount 5 and GASTO1 12.5 match td.dto and td.gasto1 in the floor below; the two
    // totals can only agree if both sides use them.
    datos.ZCab->field(QStringLiteral("DTO")).setValue(5.0);
    datos.ZCab->field(QStringLiteral("GASTO1")).setValue(12.5);
    for (int i = 0; i < kLineas; ++i) {
        const Linea l = lineaNumero(i);
        lin->append();
        lin->field(QStringLiteral("PVP")).setValue(l.pvp);
        lin->field(QStringLiteral("DTO")).setValue(l.dto);
        lin->field(QStringLiteral("UNIDADES")).setValue(l.unidades);
        lin->field(QStringLiteral("IVA")).setValue(l.iva);
        lin->post();
    }

    calculo(); // the first pass puts every line into the pending changes
    qint64 mejor = std::numeric_limits<qint64>::max();
    // The best of kVueltas passes is kept, because a single pass is more likely to include a
    // one-off delay.
    for (int v = 0; v < kVueltas; ++v) {
        QElapsedTimer t;
        t.start();
        calculo();
        mejor = std::min(mejor, t.nsecsElapsed());
    }
    const double total = datos.ZCab->field(QStringLiteral("TOTAL")).asFloat();

    // Floor: the same line and header arithmetic on plain numbers.
    const double factor = datos.factorPrecio();
    // IRPF is not set by this program, so the floor takes whatever value calculo left in the
    // header.
    const double irpf = datos.ZCab->field(QStringLiteral("IRPF")).asFloat();
    qint64 suelo = std::numeric_limits<qint64>::max();
    double totalSuelo = 0;
    for (int v = 0; v < 50; ++v) {
        QElapsedTimer t;
        t.start();
        TotalesDocumento td;
        td.iva = {21, 10, 4, 0};
        td.re = {5.2, 1.4, 0.5, 0};
        td.dto = 5;
        td.gasto1 = 12.5;
        td.irpf = irpf;
        for (int i = 0; i < kLineas; ++i) {
            const Linea l = lineaNumero(i);
            const int g = grupoIva(l.iva, td.iva);
            // Only a positive group adds the line, into base[g - 1], so td.iva must list the rates
            // in the same order as the header fields.
            if (g > 0) td.base[g - 1] += totalLinea(l.pvp, l.dto, l.unidades, factor);
            // Totals are recomputed after every line, 500 times per pass, not once at the end.
            calculaTotales(td);
        }
        suelo = std::min(suelo, t.nsecsElapsed());
        totalSuelo = td.total;
    }

    std::printf("calculo_500_lines_ms %.3f\n", ms(mejor));
    std::printf("calculo_500_lines_floor_ms %.3f\n", ms(suelo));
    std::printf("calculo_goal_ms 50\n");
    // Exact floating-point comparison: any difference between the two paths, however small, makes
    // the program return 1.
    if (total != totalSuelo) {
        std::printf("mismatch: datasets %.2f, plain arithmetic %.2f\n", total, totalSuelo);
        return 1;
    }
    return 0;
}
