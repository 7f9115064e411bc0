#pragma once
// What the benchmarks share: opening the data module on the database named on the command line,
// a millisecond clock, and the floor they compare against: the rows of a statement fetched with
// the Firebird C API and dropped, in the same run as the figure it is the floor of.
#include "data/database.h"
#include "data/tdatos.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ibase.h>
#include <vector>

namespace bench {

inline double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

inline void check(ISC_STATUS *st, const char *what)
{
    if (st[0] == 1 && st[1]) {
        std::fprintf(stderr, "%s failed\n", what);
        isc_print_status(st);
        std::exit(1);
    }
}

// The floor: every row of the statement fetched with the C API, each column (blobs included)
// read into a buffer and dropped: what any program must at least do to have the rows.
inline double rawFetch(const QByteArray &dbName, const QByteArray &sql, int *rowsOut)
{
    ISC_STATUS_ARRAY st;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    char dpb[128];
    int n = 0;
    dpb[n++] = isc_dpb_version1;
    const QByteArray pwEnv = qgetenv("QUELMAR_DB_PASSWORD");
    const char *user = "SYSDBA";
    const char *pw = pwEnv.isEmpty() ? "masterkey" : pwEnv.constData();
    auto add = [&](char tag, const char *v) {
        dpb[n++] = tag;
        dpb[n++] = char(std::strlen(v));
        std::memcpy(dpb + n, v, std::strlen(v));
        n += int(std::strlen(v));
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, pw);
    add(isc_dpb_lc_ctype, "UTF8");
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
    isc_dsql_prepare(st, &tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, out);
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
        if ((v.sqltype & ~1) == SQL_VARYING) len += 2;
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
                    if (s != 0 && s != isc_segment) break;
                }
                isc_close_blob(st, &bh);
            }
        }
    }
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_commit_transaction(st, &tr);
    const double elapsed = ms(t);
    isc_detach_database(st, &db);
    std::free(out);
    *rowsOut = rows;
    return elapsed;
}

/// Opens the data module on "file" or "host:file" (password from QUELMAR_DB_PASSWORD); false,
/// with the reason on stderr, when it cannot.
inline bool abreDatos(TDatos &datos, const QString &donde)
{
    const DbLocation loc = DbLocation::parse(donde);
    ConexionConfig cfg;
    cfg.host = loc.host;
    cfg.database = loc.path;
    cfg.password = qEnvironmentVariable("QUELMAR_DB_PASSWORD");
    cfg.textFolder = QStringLiteral(QUELMAR_INSTALL_DIR "/texts");
    try {
        datos.abrir(cfg);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
    return true;
}

} // namespace bench
