// The treasury window opened on a year of a large database, beside the floor: the raw client
// fetch of the journal rows it shows (VDIARIO of that year), measured in the same run. The
// window reads the view once and builds its month table from those rows.
//
// usage: bench_tesoreria <database.fdb | host:file> [year]
//        (create one with quelmar-admin create-db X --scale 100000; the year defaults to the one
//        with the most invoices).
// Goal: open / fetch <= 1.5.
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/tdatos.h"
#include "treasury/charts/tftesoreria.h"
#include "treasury/tesoreria.h"

#include <QApplication>
#include <QComboBox>
#include <cstdio>

using bench::ms;
using bench::rawFetch;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_tesoreria <database> [year]\n");
        return 2;
    }
    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, args.at(1))) return 1;
    const DbLocation loc = DbLocation::parse(args.at(1));
    const QByteArray bd = (loc.host.isEmpty() ? loc.path : loc.host + QLatin1Char(':') + loc.path).toUtf8();
    int anio = args.size() > 2 ? args.at(2).toInt() : 0;
    if (anio == 0)
        anio = datos.db()
                   .scalar(
                       QStringLiteral("SELECT FIRST 1 EXTRACT(YEAR FROM FECHA) FROM VENTAS WHERE TIPO = 'FV' "
                                      "GROUP BY 1 ORDER BY COUNT(*) DESC"))
                   .toInt();
    const QByteArray sql = sentenciaDiario(QStringLiteral("VDIARIO"), anio, filtroTrimestre(0)).toUtf8();

    double suelo = 1e18, abrir = 1e18;
    int filas = 0, mostradas = 0;
    for (int i = 0; i < 5; ++i) {
        suelo = std::min(suelo, rawFetch(bd, sql, &filas));
        QElapsedTimer t;
        t.start();
        {
            TFTesoreria w;
            w.cbYear->setCurrentIndex(w.cbYear->findData(anio));
            // Showing the window loads its first page.
            w.show();
            QCoreApplication::processEvents();
            mostradas = w.diario()->recordCount();
        }
        abrir = std::min(abrir, ms(t));
    }
    std::printf("treasury_year %d rows %d (window %d)\n", anio, filas, mostradas);
    std::printf(
        "treasury_fetch_ms %.1f\ntreasury_open_ms %.1f\ntreasury_open_over_fetch %.2f (goal <= 1.5)\n", suelo,
        abrir, abrir / suelo);
    return 0;
}
