#include "fbfetch.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlDatabase>
#include <cmath>
#include <cstring>
#include <ibase.h>

// ---------------------------------------------------------------- packed rows
// Layout: int32 column count, uint32 end offset of each cell in the payload (top bit: null),
// then the payload. Strings are UTF-8, numbers and dates 8 bytes.

namespace {
constexpr quint32 kNull = 0x80000000u;
constexpr qint64 kMsPerDay = 86400000;
} // namespace

int PackedRow::count() const
{
    if (!m_data)
        return 0;
    qint32 n;
    std::memcpy(&n, m_data.get(), 4);
    return n;
}

QVariant PackedRow::value(int col, QMetaType::Type type) const
{
    if (!m_data || col < 0 || col >= count())
        return QVariant(QMetaType(type));
    const char *base = m_data.get();
    const int n = count();
    quint32 end, start = 0;
    std::memcpy(&end, base + 4 + 4 * col, 4);
    if (end & kNull)
        return QVariant(QMetaType(type));
    if (col > 0) {
        std::memcpy(&start, base + 4 + 4 * (col - 1), 4);
        start &= ~kNull;
    }
    const char *p = base + 4 + 4 * n + start;
    const int len = int(end - start);
    auto i64 = [p] {
        qint64 v;
        std::memcpy(&v, p, 8);
        return v;
    };
    switch (type) {
    case QMetaType::QString:
        return QString::fromUtf8(p, len);
    case QMetaType::QByteArray:
        return QByteArray(p, len);
    case QMetaType::Int:
        return int(i64());
    case QMetaType::LongLong:
        return i64();
    case QMetaType::Double: {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case QMetaType::QDate:
        return QDate::fromJulianDay(i64());
    case QMetaType::QDateTime: {
        const qint64 v = i64();
        return QDateTime(QDate::fromJulianDay(v / kMsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
    }
    case QMetaType::QTime:
        return QTime::fromMSecsSinceStartOfDay(int(i64()));
    case QMetaType::Bool:
        return *p != 0;
    default:
        return QByteArray(p, len);
    }
}

void PackedRowBuilder::start(int columns)
{
    m_columns = columns;
    m_payload.clear();
    m_ends.clear();
    m_ends.reserve(columns);
}

void PackedRowBuilder::endCell(bool null)
{
    m_ends.push_back(quint32(m_payload.size()) | (null ? kNull : 0u));
}

void PackedRowBuilder::addNull() { endCell(true); }

void PackedRowBuilder::addBytes(const char *p, int len)
{
    m_payload.insert(m_payload.end(), p, p + len);
    endCell(false);
}

void PackedRowBuilder::addInt64(qint64 v) { addBytes(reinterpret_cast<const char *>(&v), 8); }
void PackedRowBuilder::addDouble(double v) { addBytes(reinterpret_cast<const char *>(&v), 8); }

void PackedRowBuilder::addBool(bool v)
{
    const char c = v ? 1 : 0;
    addBytes(&c, 1);
}

PackedRow PackedRowBuilder::finish()
{
    while (int(m_ends.size()) < m_columns)
        addNull();
    const size_t header = 4 + 4 * size_t(m_columns);
    PackedRow r;
    r.m_data.reset(new char[header + m_payload.size()]);
    const qint32 n = m_columns;
    std::memcpy(r.m_data.get(), &n, 4);
    std::memcpy(r.m_data.get() + 4, m_ends.data(), 4 * size_t(m_columns));
    if (!m_payload.empty())
        std::memcpy(r.m_data.get() + header, m_payload.data(), m_payload.size());
    return r;
}

// ---------------------------------------------------------------- fetching

QString fbStatusText(const intptr_t *status)
{
    QString msg;
    char buf[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty())
            msg += QLatin1Char('\n');
        msg += QString::fromUtf8(buf);
    }
    return msg;
}

namespace {

bool failed(const ISC_STATUS *st) { return st[0] == 1 && st[1] != 0; }

[[noreturn]] void raise(const ISC_STATUS *st, const QString &sql)
{
    throw DbError(int(isc_sqlcode(st)), fbStatusText(st) + QStringLiteral("\n") + sql);
}

// A descriptor area with buffers for every column or parameter.
struct Sqlda
{
    XSQLDA *da = nullptr;
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicators;
    explicit Sqlda(int n)
    {
        da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(std::max(n, 1))));
        da->version = SQLDA_VERSION1;
        da->sqln = short(std::max(n, 1));
    }
    ~Sqlda() { std::free(da); }
    Sqlda(const Sqlda &) = delete;
    Sqlda &operator=(const Sqlda &) = delete;
    void allocate()
    {
        buffers.assign(da->sqld, {});
        indicators.assign(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            int len = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING)
                len += 2;
            buffers[i].assign(std::max(len, 16), 0);
            v.sqldata = buffers[i].data();
            v.sqlind = &indicators[i];
            v.sqltype |= 1; // every slot may be null
        }
    }
};

// Named parameters become positional; quoted texts and comments are left alone.
QString positional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < sql.size() && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

void bindParam(XSQLVAR &v, const QVariant &value, std::vector<char> &buf)
{
    if (value.isNull() || !value.isValid()) {
        *v.sqlind = -1;
        return;
    }
    *v.sqlind = 0;
    const int t = v.sqltype & ~1;
    auto put64 = [&](qint64 x) {
        switch (t) {
        case SQL_SHORT: {
            const short s = short(x);
            std::memcpy(v.sqldata, &s, 2);
            break;
        }
        case SQL_LONG: {
            const ISC_LONG l = ISC_LONG(x);
            std::memcpy(v.sqldata, &l, 4);
            break;
        }
        default:
            std::memcpy(v.sqldata, &x, 8);
        }
    };
    switch (t) {
    case SQL_VARYING:
    case SQL_TEXT: {
        const QByteArray b = value.userType() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        // Send as a varying string of its own length; the engine converts to the column type.
        buf.assign(size_t(b.size()) + 2, 0);
        const short n = short(b.size());
        std::memcpy(buf.data(), &n, 2);
        std::memcpy(buf.data() + 2, b.constData(), size_t(b.size()));
        v.sqldata = buf.data();
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = short(b.size());
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.sqlscale < 0)
            put64(qint64(std::llround(value.toDouble() * std::pow(10.0, -v.sqlscale))));
        else
            put64(value.toLongLong());
        break;
    case SQL_FLOAT: {
        const float f = value.toFloat();
        std::memcpy(v.sqldata, &f, 4);
        break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const double d = value.toDouble();
        std::memcpy(v.sqldata, &d, 8);
        break;
    }
    case SQL_TYPE_DATE: {
        const QDate d = value.userType() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        const ISC_DATE x = ISC_DATE(d.toJulianDay() - 2400001);
        std::memcpy(v.sqldata, &x, 4);
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime dt = value.userType() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - 2400001);
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay() * 10);
        std::memcpy(v.sqldata, &ts, sizeof ts);
        break;
    }
    case SQL_TYPE_TIME: {
        const ISC_TIME x = ISC_TIME(value.toTime().msecsSinceStartOfDay() * 10);
        std::memcpy(v.sqldata, &x, 4);
        break;
    }
    case SQL_BOOLEAN: {
        const char c = value.toBool() ? 1 : 0;
        std::memcpy(v.sqldata, &c, 1);
        break;
    }
    default:
        throw DbError(0, QStringLiteral("Unsupported parameter type %1").arg(t));
    }
}

QMetaType::Type columnType(const XSQLVAR &v)
{
    const int t = v.sqltype & ~1;
    switch (t) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_SHORT:
    case SQL_LONG:
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::Double;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    case SQL_BLOB:
        return v.sqlsubtype == 1 ? QMetaType::QString : QMetaType::QByteArray;
    default:
        return QMetaType::QByteArray;
    }
}

} // namespace

FetchResult fetchPacked(Database &db, const QString &sqlText, const QVariantMap &params)
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid())
        throw DbError(0, QStringLiteral("The database connection is not open"));
    isc_db_handle dbh = *static_cast<const isc_db_handle *>(h.constData());

    QStringList names;
    const QByteArray sql = positional(sqlText, names).toUtf8();
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    isc_start_transaction(st, &tr, 1, &dbh, short(sizeof tpb), tpb);
    if (failed(st))
        raise(st, sqlText);

    FetchResult res;
    // Whatever happens below, the statement and the transaction are released.
    struct Cleanup
    {
        ISC_STATUS *st;
        isc_stmt_handle *stmt;
        isc_tr_handle *tr;
        ~Cleanup()
        {
            ISC_STATUS_ARRAY s2;
            if (*stmt)
                isc_dsql_free_statement(s2, stmt, DSQL_drop);
            if (*tr)
                isc_commit_transaction(s2, tr);
        }
    } cleanup{st, &stmt, &tr};

    auto outp = std::make_unique<Sqlda>(64);
    isc_dsql_allocate_statement(st, &dbh, &stmt);
    if (failed(st))
        raise(st, sqlText);
    isc_dsql_prepare(st, &tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, outp->da);
    if (failed(st))
        raise(st, sqlText);
    if (outp->da->sqld > outp->da->sqln) {
        outp = std::make_unique<Sqlda>(outp->da->sqld);
        isc_dsql_describe(st, &stmt, SQL_DIALECT_V6, outp->da);
        if (failed(st))
            raise(st, sqlText);
    }
    Sqlda &out = *outp;
    const int ncols = out.da->sqld;
    res.columns.resize(ncols);
    for (int i = 0; i < ncols; ++i) {
        const XSQLVAR &v = out.da->sqlvar[i];
        FetchedColumn &c = res.columns[i];
        c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
        c.type = columnType(v);
        c.isBlob = (v.sqltype & ~1) == SQL_BLOB;
        const int t = v.sqltype & ~1;
        if (t == SQL_VARYING || t == SQL_TEXT)
            c.size = (v.sqlsubtype & 0xFF) == 4 ? v.sqllen / 4 : v.sqllen; // UTF8: four bytes a character
    }
    out.allocate();

    // Input parameters.
    Sqlda in(std::max<int>(names.size(), 1));
    std::vector<std::vector<char>> paramBufs;
    XSQLDA *inDa = nullptr;
    if (!names.isEmpty()) {
        isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, in.da);
        if (failed(st))
            raise(st, sqlText);
        if (in.da->sqld > in.da->sqln)
            throw DbError(0, QStringLiteral("Too many parameters\n") + sqlText);
        in.allocate();
        paramBufs.resize(in.da->sqld);
        for (int i = 0; i < in.da->sqld && i < names.size(); ++i)
            bindParam(in.da->sqlvar[i], params.value(names[i]), paramBufs[i]);
        inDa = in.da;
    }
    isc_dsql_execute(st, &tr, &stmt, SQL_DIALECT_V6, inDa);
    if (failed(st))
        raise(st, sqlText);

    PackedRowBuilder b;
    std::vector<char> blob;
    ISC_STATUS rc;
    while ((rc = isc_dsql_fetch(st, &stmt, SQL_DIALECT_V6, out.da)) == 0) {
        b.start(ncols);
        for (int i = 0; i < ncols; ++i) {
            const XSQLVAR &v = out.da->sqlvar[i];
            if (*v.sqlind < 0) {
                b.addNull();
                continue;
            }
            const char *d = v.sqldata;
            switch (v.sqltype & ~1) {
            case SQL_VARYING: {
                short n;
                std::memcpy(&n, d, 2);
                b.addBytes(d + 2, n);
                break;
            }
            case SQL_TEXT: {
                int n = v.sqllen;
                while (n > 0 && d[n - 1] == ' ')
                    --n; // fixed-width texts come padded
                b.addBytes(d, n);
                break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                qint64 x = 0;
                const int t = v.sqltype & ~1;
                if (t == SQL_SHORT) {
                    short s;
                    std::memcpy(&s, d, 2);
                    x = s;
                } else if (t == SQL_LONG) {
                    ISC_LONG l;
                    std::memcpy(&l, d, 4);
                    x = l;
                } else {
                    std::memcpy(&x, d, 8);
                }
                if (v.sqlscale < 0)
                    b.addDouble(double(x) / std::pow(10.0, -v.sqlscale));
                else
                    b.addInt64(x);
                break;
            }
            case SQL_FLOAT: {
                float f;
                std::memcpy(&f, d, 4);
                b.addDouble(f);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, d, 8);
                b.addDouble(x);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, d, 4);
                b.addInt64(qint64(x) + 2400001);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, d, sizeof ts);
                b.addInt64((qint64(ts.timestamp_date) + 2400001) * kMsPerDay + ts.timestamp_time / 10);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, d, 4);
                b.addInt64(x / 10);
                break;
            }
            case SQL_BOOLEAN:
                b.addBool(*d != 0);
                break;
            case SQL_BLOB: {
                isc_blob_handle bh = 0;
                ISC_QUAD id;
                std::memcpy(&id, d, sizeof id);
                isc_open_blob2(st, &dbh, &tr, &bh, &id, 0, nullptr);
                if (failed(st))
                    raise(st, sqlText);
                blob.clear();
                char seg[16384];
                for (;;) {
                    unsigned short got = 0;
                    const ISC_STATUS s = isc_get_segment(st, &bh, &got, sizeof seg, seg);
                    if (s == isc_segstr_eof)
                        break;
                    if (s != 0 && s != isc_segment) {
                        ISC_STATUS_ARRAY s2;
                        isc_close_blob(s2, &bh);
                        raise(st, sqlText);
                    }
                    blob.insert(blob.end(), seg, seg + got);
                }
                isc_close_blob(st, &bh);
                b.addBytes(blob.data(), int(blob.size()));
                break;
            }
            default:
                b.addNull();
            }
        }
        res.rows.push_back(b.finish());
    }
    if (rc != 100 && failed(st))
        raise(st, sqlText);
    return res;
}
