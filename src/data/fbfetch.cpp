/*
 * Runs SQL statements through the Firebird C API and stores each result row in a compact packed
 * form. ejecuta prepares a statement, describes its columns into an Sqlda and binds parameters
 * with bindParam. It then either fetches cursor rows or executes once, turning each row into a
 * PackedRow through empaqueta and PackedRowBuilder. runStatement takes positional values and the
 * caller's transaction. fetchPacked turns :name marks into '?' with positional, looks the values
 * up by name and runs only SELECTs, either in the program's open transaction or in a read-only one
 * of its own.
 */
#include "fbfetch.h"

#include "monitor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <limits>

// ---------------------------------------------------------------- packed rows
// Layout: int32 column count, uint32 end offset of each cell in the payload (top bit: null),
// then the payload. Strings are UTF-8, numbers and dates 8 bytes.

namespace {
// The top bit of a cell's end offset marks NULL, leaving 31 bits for the offset itself.
constexpr quint32 kNull = 0x80000000u;
// A timestamp cell holds the Julian day times this value plus the milliseconds of the day.
constexpr qint64 kMsPerDay = 86400000;
} // namespace

// A row without a buffer has zero columns.
int PackedRow::count() const
{
    if (!m_data) return 0;
    qint32 n;
    std::memcpy(&n, m_data.get(), 4);
    return n;
}

// Columns out of range and NULL cells give a null QVariant of the requested type. A cell spans
// from the previous cell's end to its own end, and column 0 starts at 0. Example: ends 3 and 11
// put column 1 at payload bytes 3 to 11, the eight bytes of a number. The type must match how the
// cell was written, because the bytes are read, not converted.
QVariant PackedRow::value(int col, QMetaType::Type type) const
{
    if (!m_data || col < 0 || col >= count()) return QVariant(QMetaType(type));
    const char *base = m_data.get();
    const int n = count();
    quint32 end, start = 0;
    std::memcpy(&end, base + 4 + 4 * col, 4);
    if (end & kNull) return QVariant(QMetaType(type));
    if (col > 0) {
        // The previous end may carry the NULL bit, so it is masked off; a NULL cell ends where the
        // one before it did, so its length is zero.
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
        // Splits the stored value back into a day and milliseconds; e.g. 2460000 * 86400000 +
        // 3600000 gives day 2460000 at 01:00.
        return QDateTime(QDate::fromJulianDay(v / kMsPerDay),
                         QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
    }
    case QMetaType::QTime:
        return QTime::fromMSecsSinceStartOfDay(int(i64()));
    case QMetaType::Bool:
        // A bool cell is one byte.
        return *p != 0;
    default:
        // Any other requested type gets the raw bytes of the cell.
        return QByteArray(p, len);
    }
}

// Must be called before the cells of each row; it resets the builder, so one builder serves every
// row.
void PackedRowBuilder::start(int columns)
{
    m_columns = columns;
    m_payload.clear();
    m_ends.clear();
    m_ends.reserve(columns);
}

// Records the payload size after this cell as its end offset.
void PackedRowBuilder::endCell(bool null)
{
    m_ends.push_back(quint32(m_payload.size()) | (null ? kNull : 0u));
}

void PackedRowBuilder::addNull()
{
    endCell(true);
}

void PackedRowBuilder::addBytes(const char *p, int len)
{
    m_payload.insert(m_payload.end(), p, p + len);
    endCell(false);
}

void PackedRowBuilder::addInt64(qint64 v)
{
    addBytes(reinterpret_cast<const char *>(&v), 8);
}
void PackedRowBuilder::addDouble(double v)
{
    addBytes(reinterpret_cast<const char *>(&v), 8);
}

void PackedRowBuilder::addBool(bool v)
{
    const char c = v ? 1 : 0;
    addBytes(&c, 1);
}

// Cells that were never added are filled with NULL so the header has m_columns entries. The result
// is a single heap block holding the count, the end offsets and the payload.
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
    if (!m_payload.empty()) std::memcpy(r.m_data.get() + header, m_payload.data(), m_payload.size());
    return r;
}

// ---------------------------------------------------------------- running statements

QString fbStatusText(const intptr_t *status)
{
    QString msg;
    char buf[1024];
    const ISC_STATUS *p = status;
    // fb_interpret moves p through the status vector and returns nonzero while messages remain, so
    // each message becomes one line. A vector with no message gives an empty string.
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty()) msg += QLatin1Char('\n');
        msg += QString::fromUtf8(buf);
    }
    return msg;
}

namespace {

bool failed(const ISC_STATUS *st)
{
    // A status vector reports an error when its first element is 1 and the second, the error code,
    // is nonzero.
    return st[0] == 1 && st[1] != 0;
}

// A descriptor area with buffers for every column or parameter.
struct Sqlda
{
    XSQLDA *da = nullptr;
    // One buffer and one NULL indicator per described variable, owned here so that sqldata and
    // sqlind can point into them.
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicators;
    // Owns an XSQLDA with room for at least one variable. sqln is the number of slots; the engine
    // fills sqld with the number the statement needs.
    explicit Sqlda(int n)
    {
        da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(std::max(n, 1))));
        da->version = SQLDA_VERSION1;
        da->sqln = short(std::max(n, 1));
    }
    ~Sqlda() { std::free(da); }
    Sqlda(const Sqlda &) = delete;
    Sqlda &operator=(const Sqlda &) = delete;
    // Must run after describe has filled sqld and the variable types. Varying texts get two extra
    // bytes for their length prefix, and every buffer is at least 16 bytes.
    void allocate()
    {
        buffers.assign(da->sqld, {});
        indicators.assign(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            int len = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING) len += 2;
            buffers[i].assign(std::max(len, 16), 0);
            v.sqldata = buffers[i].data();
            v.sqlind = &indicators[i];
            // Setting the low bit makes the engine use sqlind for every variable. empaqueta can
            // therefore test *sqlind even for NOT NULL columns, and bindParam can send NULL to any
            // parameter.
            v.sqltype |= 1; // every slot may be null
        }
    }
};

// The shortest decimal text that reads back as the value: 1.005 stays 1.005 instead of
// becoming 1.00499999999999989 on its way to a NUMERIC.
QString textoDecimal(const QVariant &value)
{
    // Bools become 1 or 0. Texts and other types are trimmed, so a blank text ends up empty, which
    // bindParam takes as no number.
    switch (value.userType()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(double(value.toFloat()), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray()).trimmed();
    default:
        return value.toString().trimmed();
    }
}

// Decimal text scaled to an integer with `scale` decimals, rounded half away from zero as the
// engine rounds a text it converts; false on anything that is not a plain decimal number or
// does not fit 64 bits.
bool escalaDecimal(const QString &text, int scale, qint64 &out)
{
    // Accepts an optional sign, ASCII digits and one '.' or ',' separator, and nothing else: no
    // spaces, no exponent. Example: '1.005' with scale 2 gives the digits '100', and the next
    // decimal, 5, rounds up to 101. With scale 0, '-2.5' gives -3.
    int i = 0;
    const int n = text.size();
    bool negativo = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negativo = text[i++] == QLatin1Char('-');
    QString enteros, decimales;
    // isDigit also accepts non-ASCII digits, which the subtraction of '0' below could not convert;
    // the check below 128 keeps them out.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        enteros += text[i++];
    if (i < n && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            decimales += text[i++];
    }
    if (i != n || (enteros.isEmpty() && decimales.isEmpty())) return false;
    const bool sube = decimales.size() > scale && decimales[scale] >= QLatin1Char('5');
    decimales = decimales.left(scale).leftJustified(scale, QLatin1Char('0'));
    const QString digitos = enteros + decimales;
    // A 128-bit accumulator lets the overflow test run after each digit without the value wrapping
    // first.
    unsigned __int128 v = 0;
    for (QChar c : digitos) {
        v = v * 10 + unsigned(c.unicode() - '0');
        if (v > (unsigned __int128)(std::numeric_limits<qint64>::max())) return false;
    }
    if (sube) ++v;
    if (v > (unsigned __int128)(std::numeric_limits<qint64>::max())) return false;
    out = negativo ? -qint64(v) : qint64(v);
    return true;
}

// What bindParam and empaqueta need besides the variable: the handles for blob calls, the SQL text
// for error messages and the zero-based parameter position.
struct Contexto
{
    isc_db_handle *db;
    isc_tr_handle *tr;
    const QString *sql;
    int posicion;
};

[[noreturn]] void raise(const ISC_STATUS *st, const QString &sql)
{
    throw fbError(st, sql);
}

// Writes one value into the slot the engine described, choosing the conversion by the described
// type. Null or invalid values set the indicator to -1. Texts bound to text, date and time slots
// are sent as varying strings for the engine to convert, and numbers pass through decimal text so
// the column's scale is applied exactly.
void bindParam(XSQLVAR &v, const QVariant &value, std::vector<char> &buf, const Contexto &cx)
{
    if (value.isNull() || !value.isValid()) {
        *v.sqlind = -1;
        return;
    }
    *v.sqlind = 0;
    const int t = v.sqltype & ~1;
    auto comoTexto = [&](const QByteArray &b) {
        // Sent as a varying string of its own length; the engine converts to the column type.
        if (b.size() > 32765)
            throw DbError(-802, QStringLiteral("Parameter %1 is too long (%2 bytes)\n%3")
                                    .arg(cx.posicion + 1)
                                    .arg(b.size())
                                    .arg(*cx.sql));
        // The slot's own buffer is replaced by buf, which the caller keeps alive until the
        // statement has run.
        buf.assign(size_t(b.size()) + 2, 0);
        const short n = short(b.size());
        std::memcpy(buf.data(), &n, 2);
        std::memcpy(buf.data() + 2, b.constData(), size_t(b.size()));
        v.sqldata = buf.data();
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = short(b.size());
    };
    auto bytes = [&] {
        return value.userType() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    };
    const bool esTexto = value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
    switch (t) {
    case SQL_VARYING:
    case SQL_TEXT:
    case SQL_NULL:
        comoTexto(bytes());
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const QString dec = textoDecimal(value);
        // An empty text for a numeric column is sent as NULL rather than raising an error.
        if (dec.isEmpty() && esTexto) {
            *v.sqlind = -1; // no number typed
            break;
        }
        qint64 x = 0;
        // sqlscale is zero or negative, so its negation is the number of decimals: '12.345' for a
        // scale of -2 becomes 1235.
        if (!escalaDecimal(dec, -v.sqlscale, x))
            throw DbError(-413, QStringLiteral("'%1' is not a number (parameter %2)\n%3")
                                    .arg(dec.left(60))
                                    .arg(cx.posicion + 1)
                                    .arg(*cx.sql));
        // The signed range of the integer behind the column: 16, 32 or 64 bits.
        const qint64 lim =
            t == SQL_SHORT ? 32767 : (t == SQL_LONG ? 2147483647LL : std::numeric_limits<qint64>::max());
        if (x > lim || x < -lim - 1)
            throw DbError(-802, QStringLiteral("%1 is out of range for parameter %2\n%3")
                                    .arg(dec.left(60))
                                    .arg(cx.posicion + 1)
                                    .arg(*cx.sql));
        if (t == SQL_SHORT) {
            const short s = short(x);
            std::memcpy(v.sqldata, &s, 2);
        } else if (t == SQL_LONG) {
            const ISC_LONG l = ISC_LONG(x);
            std::memcpy(v.sqldata, &l, 4);
        } else {
            std::memcpy(v.sqldata, &x, 8);
        }
        break;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d = 0;
        if (esTexto) {
            const QString txt = textoDecimal(value);
            if (txt.isEmpty()) {
                *v.sqlind = -1;
                break;
            }
            bool ok = false;
            // A comma is read as the decimal separator, so '2,5' becomes 2.5.
            d = QString(txt).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                throw DbError(-413, QStringLiteral("'%1' is not a number (parameter %2)\n%3")
                                        .arg(txt.left(60))
                                        .arg(cx.posicion + 1)
                                        .arg(*cx.sql));
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                throw DbError(-413, QStringLiteral("The value of parameter %1 is not a number\n%2")
                                        .arg(cx.posicion + 1)
                                        .arg(*cx.sql));
        }
        if ((t) == SQL_FLOAT) {
            const float f = float(d);
            std::memcpy(v.sqldata, &f, 4);
        } else {
            std::memcpy(v.sqldata, &d, 8);
        }
        break;
    }
    case SQL_TYPE_DATE: {
        if (esTexto) {
            comoTexto(bytes()); // the engine reads its own date formats and says when it cannot
            break;
        }
        const QDate d = value.userType() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid())
            throw DbError(
                -413,
                QStringLiteral("Parameter %1 is not a valid date\n%2").arg(cx.posicion + 1).arg(*cx.sql));
        // Qt's Julian day minus the offset gives the engine's day count; Julian day 2400001 is
        // sent as 0.
        const ISC_DATE x = ISC_DATE(d.toJulianDay() - 2400001);
        std::memcpy(v.sqldata, &x, 4);
        break;
    }
    case SQL_TIMESTAMP: {
        if (esTexto) {
            comoTexto(bytes());
            break;
        }
        const QDateTime dt = value.userType() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                  : value.toDateTime();
        if (!dt.isValid())
            throw DbError(-413, QStringLiteral("Parameter %1 is not a valid date and time\n%2")
                                    .arg(cx.posicion + 1)
                                    .arg(*cx.sql));
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - 2400001);
        // The engine counts time in tenths of a millisecond, so 1.5 s after midnight, 1500 ms,
        // becomes 15000.
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay() * 10);
        std::memcpy(v.sqldata, &ts, sizeof ts);
        break;
    }
    case SQL_TYPE_TIME: {
        if (esTexto) {
            comoTexto(bytes());
            break;
        }
        const QTime tm =
            value.userType() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        const ISC_TIME x = ISC_TIME(tm.msecsSinceStartOfDay() * 10);
        std::memcpy(v.sqldata, &x, 4);
        break;
    }
    case SQL_BOOLEAN: {
        // Any value is converted with QVariant::toBool.
        const char c = value.toBool() ? 1 : 0;
        std::memcpy(v.sqldata, &c, 1);
        break;
    }
    case SQL_BLOB: {
        // Text or bytes into a blob: written as a blob of its own in the same transaction.
        const QByteArray b = bytes();
        ISC_STATUS_ARRAY st;
        isc_blob_handle bh = 0;
        ISC_QUAD id;
        // The blob is created in the statement's transaction, and its id is what the parameter
        // slot receives.
        isc_create_blob2(st, cx.db, cx.tr, &bh, &id, 0, nullptr);
        if (failed(st)) raise(st, *cx.sql);
        // The blob is written in segments of at most 32768 bytes. A failing segment cancels the
        // blob before the error is thrown.
        for (qsizetype at = 0; at < b.size(); at += 32768) {
            const auto len = static_cast<unsigned short>(std::min<qsizetype>(32768, b.size() - at));
            isc_put_segment(st, &bh, len, b.constData() + at);
            if (failed(st)) {
                ISC_STATUS_ARRAY s2;
                isc_cancel_blob(s2, &bh);
                raise(st, *cx.sql);
            }
        }
        isc_close_blob(st, &bh);
        if (failed(st)) raise(st, *cx.sql);
        std::memcpy(v.sqldata, &id, sizeof id);
        break;
    }
    default:
        throw DbError(0, QStringLiteral("Unsupported parameter type %1\n%2").arg(t).arg(*cx.sql));
    }
}

// Chooses the QVariant type a column is read back as, which must agree with what empaqueta stores.
// Scaled integers (sqlscale below 0) become Double, text blobs (subtype 1) become QString and
// other blobs become raw bytes.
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

// One row of the output area into a packed row. Lengths the engine reports are checked against
// the column before anything is read.
void empaqueta(const XSQLDA *da, PackedRowBuilder &b, std::vector<char> &blob, const Contexto &cx)
{
    // Stores each cell in the form PackedRow::value expects for the type columnType gave. Texts
    // and blobs are stored as bytes, integers as 64 bits and scaled integers as doubles. Dates are
    // stored as Julian days, and times and timestamps as milliseconds.
    const int ncols = da->sqld;
    ISC_STATUS_ARRAY st;
    b.start(ncols);
    for (int i = 0; i < ncols; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        if (*v.sqlind < 0) {
            b.addNull();
            continue;
        }
        const char *d = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: {
            short n;
            std::memcpy(&n, d, 2);
            // A length prefix outside 0..sqllen would read past the buffer, so it is refused.
            if (n < 0 || n > v.sqllen)
                throw DbError(0, QStringLiteral("The server sent %1 bytes for column %2 of %3\n%4")
                                     .arg(n)
                                     .arg(QString::fromUtf8(v.aliasname, v.aliasname_length))
                                     .arg(v.sqllen)
                                     .arg(*cx.sql));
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
            // Example: 12345 with sqlscale -2 becomes 123.45.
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
            // Example: day 0 with time 36000000 tenths of a millisecond gives 2400001 * 86400000 +
            // 3600000, one hour into that day.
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
            isc_open_blob2(st, cx.db, cx.tr, &bh, &id, 0, nullptr);
            if (failed(st)) raise(st, *cx.sql);
            // One blob buffer is reused for every blob cell of every row.
            blob.clear();
            char seg[16384];
            for (;;) {
                unsigned short got = 0;
                const ISC_STATUS s = isc_get_segment(st, &bh, &got, sizeof seg, seg);
                // isc_segment means a partial segment with more to come; like 0, it means data was
                // read.
                if (s == isc_segstr_eof) break;
                if (s != 0 && s != isc_segment) {
                    ISC_STATUS_ARRAY s2;
                    isc_close_blob(s2, &bh);
                    raise(st, *cx.sql);
                }
                if (got > sizeof seg) {
                    ISC_STATUS_ARRAY s2;
                    isc_close_blob(s2, &bh);
                    throw DbError(0, QStringLiteral("The server sent a malformed blob segment\n") + *cx.sql);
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
}

// What the engine says a prepared statement is.
int tipoSentencia(isc_stmt_handle *stmt, const QString &sql)
{
    // Asks for the statement type item; the reply holds the item tag, a two-byte little-endian
    // length and the value. Returns 0 when the reply starts with a different tag.
    ISC_STATUS_ARRAY st;
    const char item[] = {isc_info_sql_stmt_type};
    char buf[16] = {};
    isc_dsql_sql_info(st, stmt, sizeof item, item, sizeof buf, buf);
    if (failed(st)) raise(st, sql);
    if (buf[0] != isc_info_sql_stmt_type) return 0;
    const short len = short(isc_vax_integer(buf + 1, 2));
    return int(isc_vax_integer(buf + 3, len));
}

// Rows inserted, updated and deleted by the statement just run.
int filasAfectadas(isc_stmt_handle *stmt)
{
    // The reply skips the item tag and its two-byte length, then holds sub-items of a kind byte, a
    // two-byte length and a count. Insert, update and delete counts are added up, and other kinds
    // are ignored. Gives -1 when the call fails or the reply lacks the item.
    ISC_STATUS_ARRAY st;
    const char item[] = {isc_info_sql_records};
    char buf[64] = {};
    isc_dsql_sql_info(st, stmt, sizeof item, item, sizeof buf, buf);
    if (failed(st) || buf[0] != isc_info_sql_records) return -1;
    int total = 0;
    const char *p = buf + 3;
    const char *end = buf + sizeof buf;
    while (p < end && *p != isc_info_end) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int count = int(isc_vax_integer(p, len));
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

// Prepares, describes, binds and runs one statement in the given transaction. Transaction control
// statements are refused because the transaction belongs to the caller, and soloLectura admits
// only SELECT statements. A maxFilas above zero caps the stored rows and sets truncated when there
// are more.
FetchResult ejecuta(isc_db_handle *dbh, isc_tr_handle *tr, const QString &sqlText, const QByteArray &sql,
                    const QVariantList &params, bool soloLectura, int maxFilas = 0)
{
    ISC_STATUS_ARRAY st;
    isc_stmt_handle stmt = 0;
    // Frees the statement on every way out of the function, including exceptions thrown by raise
    // and bindParam.
    struct Suelta
    {
        isc_stmt_handle *stmt;
        ~Suelta()
        {
            ISC_STATUS_ARRAY s2;
            if (*stmt) isc_dsql_free_statement(s2, stmt, DSQL_drop);
        }
    } suelta{&stmt};

    FetchResult res;
    // Starts with 64 output slots. When prepare reports more columns, the area is rebuilt and
    // described again.
    auto outp = std::make_unique<Sqlda>(64);
    isc_dsql_allocate_statement(st, dbh, &stmt);
    if (failed(st)) raise(st, sqlText);
    isc_dsql_prepare(st, tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, outp->da);
    if (failed(st)) raise(st, sqlText);
    const int tipo = tipoSentencia(&stmt, sqlText);
    if (tipo == isc_info_sql_stmt_start_trans || tipo == isc_info_sql_stmt_commit ||
        tipo == isc_info_sql_stmt_rollback || tipo == isc_info_sql_stmt_savepoint)
        throw DbError(0, QStringLiteral("Transaction statements are not run here\n") + sqlText);
    const bool cursor = tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd;
    if (soloLectura && !cursor) throw DbError(0, QStringLiteral("Only a SELECT can be fetched\n") + sqlText);
    if (outp->da->sqld > outp->da->sqln) {
        outp = std::make_unique<Sqlda>(outp->da->sqld);
        isc_dsql_describe(st, &stmt, SQL_DIALECT_V6, outp->da);
        if (failed(st)) raise(st, sqlText);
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

    // Input parameters: exactly as many values as marks.
    Sqlda in(std::max<int>(int(params.size()), 1));
    isc_dsql_describe_bind(st, &stmt, SQL_DIALECT_V6, in.da);
    if (failed(st)) raise(st, sqlText);
    // sqld is the statement's true count even when the area had fewer slots.
    const int marcas = in.da->sqld;
    if (marcas != params.size()) {
        throw DbError(0, QStringLiteral("The statement has %1 parameters and %2 values were given\n%3")
                             .arg(marcas)
                             .arg(params.size())
                             .arg(sqlText));
    }
    std::vector<std::vector<char>> paramBufs;
    XSQLDA *inDa = nullptr;
    // With no marks, the execute calls receive a null input area.
    if (marcas > 0) {
        in.allocate();
        paramBufs.resize(size_t(marcas));
        for (int i = 0; i < marcas; ++i)
            bindParam(in.da->sqlvar[i], params.at(i), paramBufs[size_t(i)], Contexto{dbh, tr, &sqlText, i});
        inDa = in.da;
    }

    const Contexto cx{dbh, tr, &sqlText, 0};
    PackedRowBuilder b;
    std::vector<char> blob;
    if (cursor) {
        isc_dsql_execute(st, tr, &stmt, SQL_DIALECT_V6, inDa);
        if (failed(st)) raise(st, sqlText);
        ISC_STATUS rc;
        while ((rc = isc_dsql_fetch(st, &stmt, SQL_DIALECT_V6, out.da)) == 0) {
            // The row past the limit is fetched but not stored: maxFilas 100 keeps rows 1 to 100
            // and sets truncated on the 101st.
            if (maxFilas > 0 && int(res.rows.size()) == maxFilas) {
                // One row past the limit only tells that there are more; the cursor is dropped.
                res.truncated = true;
                return res;
            }
            empaqueta(out.da, b, blob, cx);
            res.rows.push_back(b.finish());
        }
        // Status 100 from a fetch marks the end of the rows.
        if (rc != 100 && failed(st)) raise(st, sqlText);
    } else if (ncols > 0) {
        // A procedure's outputs or a RETURNING clause: one row.
        isc_dsql_execute2(st, tr, &stmt, SQL_DIALECT_V6, inDa, out.da);
        if (failed(st)) raise(st, sqlText);
        res.affected = filasAfectadas(&stmt);
        // A RETURNING clause that matched no row yields no row, while a procedure always yields
        // its output row.
        if (tipo == isc_info_sql_stmt_exec_procedure || res.affected != 0) {
            empaqueta(out.da, b, blob, cx);
            res.rows.push_back(b.finish());
        }
    } else {
        isc_dsql_execute(st, tr, &stmt, SQL_DIALECT_V6, inDa);
        if (failed(st)) raise(st, sqlText);
        if (tipo == isc_info_sql_stmt_insert || tipo == isc_info_sql_stmt_update ||
            tipo == isc_info_sql_stmt_delete || tipo == isc_info_sql_stmt_exec_procedure)
            res.affected = filasAfectadas(&stmt);
    }
    return res;
}

} // namespace

// Replaces every :name outside quotes and comments with '?' and appends each name to names in
// order, so a name used twice appears twice. A ':' not followed by a letter or underscore stays as
// it is. Example: 'A = :id AND B = :id' becomes 'A = ? AND B = ?' with names id, id.
QString positional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            // A doubled quote ends one quoted part and opens the next, so the copied text is the
            // same.
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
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

// Runs with positional values in the given transaction and accepts any statement type except
// transaction control.
FetchResult runStatement(Database &db, FbHandle *tr, const QString &sql, const QVariantList &params)
{
    anotaMonitorSql(db, sql);
    QElapsedTimer reloj;
    reloj.start();
    try {
        return ejecuta(db.nativeAttachment(), tr, sql, sql.toUtf8(), params, false);
    } catch (const DbError &e) {
        if (e.kind() == DbErrorKind::ConnectionLost) db.marcaPerdida();
        // Only the wait tells an expired lock wait from a row changed and committed elsewhere.
        const qint64 umbral = db.lockWaitThresholdMs();
        if (e.kind() == DbErrorKind::Changed && db.lockTimeout() > 0 &&
            e.gdsCodes().contains(isc_update_conflict) && reloj.elapsed() >= umbral) {
            QVector<long> gds = e.gdsCodes();
            gds.prepend(isc_lock_timeout);
            throw DbError(e.sqlCode(), e.message(), gds);
        }
        throw;
    }
}

// Names are matched exactly first, then without regard to case. A name with no value throws before
// anything runs.
FetchResult fetchPacked(Database &db, const QString &sqlText, const QVariantMap &params, int maxRows)
{
    anotaMonitorSql(db, sqlText);
    QStringList names;
    const QString text = positional(sqlText, names);
    QVariantList values;
    for (const QString &n : names) {
        auto it = params.constFind(n);
        if (it == params.cend()) {
            bool found = false;
            for (auto j = params.cbegin(); j != params.cend(); ++j)
                if (j.key().compare(n, Qt::CaseInsensitive) == 0) {
                    values << j.value();
                    found = true;
                    break;
                }
            if (!found)
                throw DbError(0, QStringLiteral("The parameter :%1 has no value\n%2").arg(n, sqlText));
            continue;
        }
        values << it.value();
    }
    db.preparaSentencia();
    // Inside the program's transaction the rows come through it, so a routine reads what it
    // is writing; otherwise a read-only read-committed transaction of its own.
    if (FbHandle *open = db.nativeTransaction()) {
        try {
            return ejecuta(db.nativeAttachment(), open, sqlText, text.toUtf8(), values, true, maxRows);
        } catch (const DbError &e) {
            if (e.kind() == DbErrorKind::ConnectionLost) db.marcaPerdida();
            throw;
        }
    }
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    // Read-only and read committed, reading the latest committed version and waiting on locks.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    isc_start_transaction(st, &tr, 1, db.nativeAttachment(), short(sizeof tpb), tpb);
    if (failed(st)) {
        const DbError e = fbError(st, sqlText);
        if (e.kind() == DbErrorKind::ConnectionLost) db.marcaPerdida();
        throw e;
    }
    FetchResult res;
    try {
        res = ejecuta(db.nativeAttachment(), &tr, sqlText, text.toUtf8(), values, true, maxRows);
    } catch (const DbError &e) {
        ISC_STATUS_ARRAY s2;
        // On any error the rollback ends the private transaction; its own status is not looked at.
        isc_rollback_transaction(s2, &tr);
        if (e.kind() == DbErrorKind::ConnectionLost) db.marcaPerdida();
        throw;
    }
    // Committing ends the private read-only transaction once the rows are in res.
    isc_commit_transaction(st, &tr);
    return res;
}
