// Opening the patients dataset on a large database, beside the raw fetch of the same SELECT
// through the Firebird client library; and the recalculation of a 500-line invoice.
//
// usage: bench_dataset <database.fdb | host:file>   (create one with quelmar-admin create-db X --scale
// 100000)
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "sales/lib01_ventas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

long peakRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long currentRssKb()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return rss * 4;
}

} // namespace

using bench::rawFetch;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_dataset <database.fdb | host:file>\n");
        return 2;
    }
    const QString where = QString::fromLocal8Bit(argv[1]);
    const DbLocation loc = DbLocation::parse(where);
    const char *sql = "SELECT * FROM CLIENTES";

    // Warm the file cache once so neither side pays for the first read of the disk.
    int rows = 0;
    rawFetch(loc.display().toUtf8(), sql, &rows);

    double bestRaw = 1e18, bestDs = 1e18;
    long dsMemKb = 0;
    int dsRows = 0;
    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, loc.display())) return 1;
    for (int round = 0; round < 3; ++round) {
        bestRaw = std::min(bestRaw, rawFetch(loc.display().toUtf8(), sql, &rows));
        Dataset *z = datos.ZCli;
        z->close();
        const long before = currentRssKb();
        QElapsedTimer t;
        t.start();
        z->reopen(QString::fromLatin1(sql));
        bestDs = std::min(bestDs, double(t.nsecsElapsed()) / 1e6);
        dsRows = z->recordCount();
        dsMemKb = std::max(dsMemKb, currentRssKb() - before);
        z->close();
    }
    std::printf("rows %d (raw %d)\n", dsRows, rows);
    std::printf("raw_fetch_ms %.1f\n", bestRaw);
    std::printf("dataset_open_ms %.1f\n", bestDs);
    std::printf("dataset_memory_kb %ld\n", dsMemKb);
    std::printf("peak_rss_kb %ld\n", peakRssKb());
    std::printf("ratio %.2f\n", bestDs / bestRaw);

    // A 500-line invoice recalculated in memory.
    nuevaFac();
    Dataset *lin = datos.ZLin;
    lin->disableControls();
    for (int i = 0; i < 500; ++i) {
        lin->append();
        lin->field(QStringLiteral("PVP")).setValue(10.0 + i % 17);
        lin->field(QStringLiteral("DTO")).setValue(double(i % 3) * 5);
        lin->field(QStringLiteral("UNIDADES")).setValue(1.0 + i % 4);
        lin->field(QStringLiteral("IVA")).setValue(i % 2 ? 21.0 : 0.0);
        lin->post();
    }
    lin->enableControls();
    double bestCalc = 1e18;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        calculo();
        bestCalc = std::min(bestCalc, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("calculo_500_lines_ms %.2f\n", bestCalc);
    std::printf("invoice_total %.2f\n", datos.ZCab->field(QStringLiteral("TOTAL")).asFloat());
    cancelaDatosCache({datos.ZCab, datos.ZLin});
    return 0;
}
