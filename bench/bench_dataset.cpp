// Opening the patients dataset on a large database, beside the raw fetch of the same SELECT
// through the Firebird client library; and the recalculation of a 500-line invoice.
//
// usage: bench_dataset <database.fdb | host:file>   (create one with quelmar-admin create-db X --scale 100000)
#include "data/dataset.h"
#include "data/tdatos.h"
#include "sales/lib01_ventas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <ibase.h>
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
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2)
            rss = 0;
        std::fclose(f);
    }
    return rss * 4;
}

void check(ISC_STATUS *st, const char *what)
{
    if (st[0] == 1 && st[1]) {
        std::fprintf(stderr, "%s failed\n", what);
        isc_print_status(st);
        std::exit(1);
    }
}

// The floor: fetch every row with the C API, reading each column (blobs included) into a buffer
// and dropping it: what any program must at least do to have the rows.
double rawFetch(const QByteArray &dbName, const char *sql, int *rowsOut)
{
    ISC_STATUS_ARRAY st;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    char dpb[64];
    int n = 0;
    dpb[n++] = isc_dpb_version1;
    const char *user = "SYSDBA", *pw = "masterkey";
    dpb[n++] = isc_dpb_user_name;
    dpb[n++] = char(std::strlen(user));
    std::memcpy(dpb + n, user, std::strlen(user));
    n += int(std::strlen(user));
    dpb[n++] = isc_dpb_password;
    dpb[n++] = char(std::strlen(pw));
    std::memcpy(dpb + n, pw, std::strlen(pw));
    n += int(std::strlen(pw));
    dpb[n++] = isc_dpb_lc_ctype;
    dpb[n++] = 4;
    std::memcpy(dpb + n, "UTF8", 4);
    n += 4;
    isc_attach_database(st, 0, dbName.constData(), &db, short(n), dpb);
    check(st, "attach");

    QElapsedTimer t;
    t.start();
    isc_start_transaction(st, &tr, 1, &db, 0, nullptr);
    check(st, "start");
    XSQLDA *out = static_cast<XSQLDA *>(std::malloc(XSQLDA_LENGTH(1)));
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    isc_dsql_allocate_statement(st, &db, &stmt);
    isc_dsql_prepare(st, &tr, &stmt, 0, sql, SQL_DIALECT_V6, out);
    check(st, "prepare");
    if (out->sqld > out->sqln) {
        const int cols = out->sqld;
        std::free(out);
        out = static_cast<XSQLDA *>(std::malloc(XSQLDA_LENGTH(cols)));
        out->version = SQLDA_VERSION1;
        out->sqln = short(cols);
        isc_dsql_describe(st, &stmt, SQL_DIALECT_V6, out);
    }
    std::vector<std::vector<char>> bufs(out->sqld);
    std::vector<short> inds(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        int len = v.sqllen;
        if ((v.sqltype & ~1) == SQL_VARYING)
            len += 2;
        bufs[i].resize(std::max(len, 8));
        v.sqldata = bufs[i].data();
        v.sqlind = &inds[i];
    }
    isc_dsql_execute(st, &tr, &stmt, SQL_DIALECT_V6, nullptr);
    check(st, "execute");
    int rows = 0;
    std::vector<char> blobBuf(65536);
    while (isc_dsql_fetch(st, &stmt, SQL_DIALECT_V6, out) == 0) {
        ++rows;
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR &v = out->sqlvar[i];
            if ((v.sqltype & ~1) == SQL_BLOB && inds[i] == 0) {
                isc_blob_handle bh = 0;
                isc_open_blob2(st, &db, &tr, &bh, reinterpret_cast<ISC_QUAD *>(v.sqldata), 0, nullptr);
                unsigned short got = 0;
                while (true) {
                    const ISC_STATUS s = isc_get_segment(st, &bh, &got, 65535, blobBuf.data());
                    if (s != 0 && s != isc_segment)
                        break;
                }
                isc_close_blob(st, &bh);
            }
        }
    }
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_commit_transaction(st, &tr);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    isc_detach_database(st, &db);
    std::free(out);
    *rowsOut = rows;
    return ms;
}

} // namespace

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
    TDatos datos;
    ConexionConfig cfg;
    cfg.host = loc.host;
    cfg.database = loc.path;
    datos.abrir(cfg);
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
