/*
 * Wraps one Firebird attachment. Statements run through runStatement, either inside the caller's
 * transaction or in one that is committed per statement. begin, commit and rollback nest by depth
 * over a single server transaction. An inner rollback ends the server transaction and marks the
 * outer levels as broken (m_txRota), so they refuse statements until they unwind. Engine status
 * vectors become DbError, classified from gds codes first and the SQL code second. A lost
 * connection is remembered and reattached before the next statement outside a transaction. Hooks
 * for commit, rollback and before commit run when the server transaction ends, and a thread-local
 * count of open write transactions decides when pending messages are shown.
 */
#include "database.h"

#include "fbfetch.h"
#include "mensajes.h"

#include <QByteArray>
#include <cstring>
#include <ibase.h>

// FbHandle is stored in members and converted back to isc handles, so the build stops if the sizes
// differ.
static_assert(sizeof(FbHandle) == sizeof(isc_db_handle), "Firebird handles are 32-bit here");

namespace {

// The count is shared by every Database in the thread. It goes up only on an outermost begin, not
// for per-statement transactions, and down in terminaTx.
thread_local int t_abiertas = 0; ///< write transactions open in this thread

bool contiene(const QVector<long> &gds, long code)
{
    return gds.contains(code);
}

DbErrorKind classify(int code, const QString &msg, const QVector<long> &gds)
{
    // The engine's own codes first: they say exactly what happened.
    for (long c : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_shutdown, isc_att_shutdown,
                   isc_conn_lost, isc_lost_db_connection, isc_bad_db_handle})
        if (contiene(gds, c)) return DbErrorKind::ConnectionLost;
    if (contiene(gds, isc_lock_timeout) || contiene(gds, isc_lock_conflict)) return DbErrorKind::InUse;
    if (contiene(gds, isc_update_conflict)) return DbErrorKind::Changed;
    if (contiene(gds, isc_unique_key_violation) || contiene(gds, isc_no_dup))
        return DbErrorKind::KeyViolation;
    if (contiene(gds, isc_deadlock)) return DbErrorKind::InUse;
    // The SQL code and message text are used only when no known gds code matched.
    switch (code) {
    case -803: // unique or primary key
        return DbErrorKind::KeyViolation;
    case -913: // wait mode: the other transaction committed a change to the same row first
        // The message decides between the kinds: "deadlock" without "update conflicts" is InUse;
        // anything else under -913 is Changed.
        return msg.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) &&
                       !msg.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive)
                   ? DbErrorKind::InUse
                   : DbErrorKind::Changed;
    case -901:
        return msg.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ? DbErrorKind::InUse
                                                                                 : DbErrorKind::Other;
    default:
        return DbErrorKind::Other;
    }
}

QVector<long> codigos(const ISC_STATUS *st)
{
    QVector<long> out;
    // Most entries are a tag and one value. isc_arg_cstring takes three slots (tag, length,
    // pointer). The scan stops at isc_arg_end, at the first warning, or at the array's end, so
    // codes of warnings are not collected.
    for (int i = 0; i < ISC_STATUS_LENGTH && st[i] != isc_arg_end;) {
        switch (st[i]) {
        case isc_arg_gds:
            out << long(st[i + 1]);
            i += 2;
            break;
        case isc_arg_cstring:
            i += 3;
            break;
        case isc_arg_warning:
            return out;
        default:
            i += 2;
        }
    }
    return out;
}

bool fallo(const ISC_STATUS *st)
{
    // A status reports an error when its first slot is isc_arg_gds (1) and the code after it is
    // non-zero.
    return st[0] == 1 && st[1] != 0;
}

DbError errorDe(const ISC_STATUS *st, const QString &context = QString())
{
    QString msg = fbStatusText(st);
    if (!context.isEmpty()) msg = context + QLatin1String(": ") + msg;
    const QVector<long> gds = codigos(st);
    int code = int(isc_sqlcode(st));
    // A text too long for its column reads -303 at execution and -802 elsewhere: one number.
    if (contiene(gds, isc_string_truncation) || contiene(gds, isc_arith_except)) code = -802;
    return DbError(code, msg, gds);
}

} // namespace

// The kind is classified once, here, from the code, message and gds list the error was built with.
DbError::DbError(int sqlCode, const QString &message, const QVector<long> &gds)
    : std::runtime_error(message.toStdString()), m_sqlCode(sqlCode), m_gds(gds),
      m_kind(classify(sqlCode, message, gds)), m_message(message)
{
}

bool DbError::recordGone() const
{
    // The isc_no_cur_rec code means the record the statement worked on no longer exists.
    return m_gds.contains(isc_no_cur_rec);
}

int DbError::displayCode() const
{
    // The three classified kinds map to fixed codes; a lost connection and other errors show the
    // SQL code itself.
    switch (m_kind) {
    case DbErrorKind::InUse:
        return 10241;
    case DbErrorKind::KeyViolation:
        return 9729;
    case DbErrorKind::Changed:
        return 10259;
    case DbErrorKind::ConnectionLost:
    case DbErrorKind::Other:
        break;
    }
    return m_sqlCode;
}

DbError fbError(const intptr_t *status, const QString &context)
{
    return errorDe(status, context);
}

DbLocation DbLocation::parse(const QString &text)
{
    DbLocation loc;
    const int colon = text.indexOf(QLatin1Char(':'));
    const int slash = text.indexOf(QLatin1Char('/'));
    // A host is taken only from a colon that comes before any slash and not at the start:
    // "srv:/data/x.fdb" gives host srv, while "/data/x:y.fdb" is all path.
    if (colon > 0 && (slash < 0 || colon < slash)) {
        loc.host = text.left(colon);
        loc.path = text.mid(colon + 1);
    } else {
        loc.path = text;
    }
    return loc;
}

QString defaultServerPassword()
{
    // Firebird's factory default; a site that changed it says so in gestion.ini.
    return QStringLiteral("masterkey");
}

Database::Database(const QString &connectionName) : m_name(connectionName) {}

Database::~Database()
{
    close();
}

int Database::transaccionesAbiertas()
{
    return t_abiertas;
}

void Database::open(const DbLocation &loc, const QString &user, const QString &password)
{
    // Closing first means reopening rolls back any open transaction and detaches the old
    // attachment.
    close();
    m_loc = loc;
    m_user = user;
    m_password = password.isEmpty() ? defaultServerPassword() : password;
    attach();
}

void Database::attach()
{
    ISC_STATUS_ARRAY st;
    const QByteArray name = m_loc.display().toUtf8();
    const QByteArray u = m_user.toUtf8();
    const QByteArray pw = m_password.toUtf8();
    const QByteArray cs("UTF8");
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // Each parameter is a tag, one length byte and its bytes. lc_ctype UTF8 makes the server
    // exchange text as UTF-8, matching the toUtf8 conversions.
    dpb.append(char(isc_dpb_user_name)).append(char(u.size())).append(u);
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
    dpb.append(char(isc_dpb_lc_ctype)).append(char(cs.size())).append(cs);
    isc_db_handle h = 0;
    // A non-zero return means failure. The message names the server and path but not the user or
    // password.
    if (isc_attach_database(st, 0, name.constData(), &h, short(dpb.size()), dpb.constData())) {
        const QString where = m_loc.host.isEmpty()
                                  ? QStringLiteral("database %1").arg(m_loc.path)
                                  : QStringLiteral("server %1, database %2").arg(m_loc.host, m_loc.path);
        throw errorDe(st, QStringLiteral("Cannot open %1").arg(where));
    }
    m_att = h;
    // A successful attach clears the lost flag, which is what ends the reconnect path in
    // preparaSentencia.
    m_perdida = false;
}

void Database::close()
{
    // Only a live server transaction is rolled back; a broken one ended when it broke. terminaTx
    // then runs the rollback hooks.
    if (m_txDepth > 0 && !m_txRota && m_tr) {
        ISC_STATUS_ARRAY st;
        isc_tr_handle tr = m_tr;
        isc_rollback_transaction(st, &tr);
    }
    if (m_txDepth > 0 && !m_txRota) terminaTx(false);
    m_tr = 0;
    m_txDepth = 0;
    m_txRota = false;
    if (m_att) {
        ISC_STATUS_ARRAY st;
        isc_db_handle h = m_att;
        isc_detach_database(st, &h);
        m_att = 0;
    }
}

void Database::marcaPerdida()
{
    m_perdida = true;
    // Rollback hooks run now because the server transaction is gone. m_txDepth is left as it is so
    // that the caller's commit or rollback still unwinds it.
    if (m_txDepth > 0 && !m_txRota) {
        // The server transaction went with the connection; the caller's levels refuse work
        // until they unwind, as after an inner rollback.
        m_tr = 0;
        m_txRota = true;
        terminaTx(false);
    }
}

void Database::preparaSentencia()
{
    if (m_txRota) {
        if (m_perdida)
            throw DbError(
                -902,
                QStringLiteral("The connection to the server was lost; the work in progress was undone"),
                {isc_network_error});
        throw DbError(
            0,
            QStringLiteral("The transaction was rolled back by an earlier step; the statement was not run"));
    }
    // Reconnection happens only outside a transaction. Inside one, a lost connection has already
    // set m_txRota, which throws above.
    if (m_perdida && m_txDepth == 0) {
        // The server came back (or not): one new attachment per action, the old one is gone.
        ISC_STATUS_ARRAY st;
        isc_db_handle h = m_att;
        if (h) isc_detach_database(st, &h);
        m_att = 0;
        try {
            attach();
        } catch (const DbError &e) {
            // The flag stays set so that the next statement tries again. An empty gds list is
            // replaced by isc_network_error so the error classifies as ConnectionLost.
            m_perdida = true;
            throw DbError(e.sqlCode(), e.message(),
                          e.gdsCodes().isEmpty() ? QVector<long>{isc_network_error} : e.gdsCodes());
        }
    }
    // This is reached when the database was never opened or was closed.
    if (!m_att)
        throw DbError(-902, QStringLiteral("The database connection is not open"), {isc_bad_db_handle});
}

void Database::startTx(FbHandle *tr, bool readOnly)
{
    ISC_STATUS_ARRAY st;
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    // Read committed with record versions reads the latest committed row without waiting. Wait
    // mode makes a write block on a row another transaction holds.
    tpb.append(char(readOnly ? isc_tpb_read : isc_tpb_write));
    tpb.append(char(isc_tpb_read_committed));
    tpb.append(char(isc_tpb_rec_version));
    tpb.append(char(isc_tpb_wait));
    if (!readOnly && m_lockTimeout > 0) {
        // Wait for a row another workstation holds, but not for ever: then say it is in use.
        const qint32 t = m_lockTimeout;
        // The timeout is a length byte of 4 followed by the value little-endian: 10 gives 0A 00 00
        // 00.
        tpb.append(char(isc_tpb_lock_timeout)).append(char(4));
        for (int i = 0; i < 4; ++i)
            tpb.append(char((t >> (8 * i)) & 0xFF));
    }
    isc_db_handle db = m_att;
    isc_tr_handle h = 0;
    isc_start_transaction(st, &h, 1, &db, short(tpb.size()), tpb.constData());
    if (fallo(st)) {
        DbError e = errorDe(st, QStringLiteral("Cannot start a transaction"));
        // A connection lost while starting marks the connection lost, so the next statement
        // outside a transaction reattaches.
        if (e.kind() == DbErrorKind::ConnectionLost) marcaPerdida();
        throw e;
    }
    *tr = h;
}

void Database::terminaTx(bool confirmada)
{
    // Runs once per server transaction, when it ended for good.
    QVector<std::function<void()>> hooks;
    // Only the list for the way the transaction ended runs. The other list and any unrun
    // before-commit hooks are discarded.
    if (confirmada)
        hooks.swap(m_alConfirmar);
    else
        hooks.swap(m_alDeshacer);
    m_alConfirmar.clear();
    m_alDeshacer.clear();
    m_antesDeConfirmar.clear();
    // The count is guarded against going below zero, because terminaTx also ends per-statement
    // paths through marcaPerdida.
    if (t_abiertas > 0) --t_abiertas;
    for (const auto &fn : hooks) {
        try {
            fn();
        } catch (...) {
            // A hook only repairs memory state; it must not turn a finished transaction into a
            // failure.
        }
    }
    // Messages held while any write transaction in this thread was open appear once the last one
    // ends.
    if (t_abiertas == 0) muestraMensajesPendientes();
}

void Database::alConfirmar(std::function<void()> fn)
{
    // Outside a transaction, or in a broken one, the action runs at once because nothing will
    // commit later.
    if (m_txDepth > 0 && !m_txRota)
        m_alConfirmar << std::move(fn);
    else
        fn();
}

void Database::alDeshacer(std::function<void()> fn)
{
    // Outside a live transaction there is nothing to undo, so the hook is dropped.
    if (m_txDepth > 0 && !m_txRota) m_alDeshacer << std::move(fn);
}

void Database::begin()
{
    // A nested begin only counts a level; the single server transaction stays as it is.
    if (m_txDepth > 0) {
        ++m_txDepth;
        return;
    }
    preparaSentencia();
    startTx(&m_tr, false);
    m_txDepth = 1;
    m_txRota = false;
    ++t_abiertas;
}

void Database::antesDeConfirmar(std::function<void()> fn)
{
    // In a broken transaction the hook is dropped; outside any transaction it runs at once.
    if (m_txDepth > 0 && !m_txRota)
        m_antesDeConfirmar << std::move(fn);
    else if (m_txDepth == 0)
        fn();
}

void Database::commit()
{
    if (m_txDepth == 1 && !m_txRota) {
        try {
            // Hooks run in order and each is removed before it runs, so one that adds another sees
            // it run in the same loop. If a hook throws, the whole transaction is rolled back and
            // the exception passed on.
            while (!m_antesDeConfirmar.isEmpty())
                m_antesDeConfirmar.takeFirst()();
        } catch (...) {
            rollback();
            throw;
        }
    }
    // An inner commit only lowers the depth; only the outermost level reaches the server.
    if (m_txDepth == 0 || --m_txDepth > 0) return;
    // The outermost commit of a broken transaction throws, so callers never take it as stored.
    if (m_txRota) {
        // An inner step rolled the work back: the caller must not take the end as a success.
        m_txRota = false;
        if (m_perdida)
            throw DbError(-902, QStringLiteral("The connection to the server was lost; nothing was stored"),
                          {isc_network_error});
        throw DbError(
            0, QStringLiteral("The transaction was rolled back by an earlier step; nothing was stored"));
    }
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = m_tr;
    isc_commit_transaction(st, &h);
    // The failed commit is followed by a rollback attempt, and the undo hooks run. The depth is
    // already 0 at this point.
    if (fallo(st)) {
        const DbError e = errorDe(st);
        ISC_STATUS_ARRAY s2;
        isc_rollback_transaction(s2, &h);
        m_tr = 0;
        // m_perdida is set directly instead of through marcaPerdida because no transaction level
        // remains to break.
        if (e.kind() == DbErrorKind::ConnectionLost) m_perdida = true;
        terminaTx(false);
        throw e;
    }
    m_tr = 0;
    terminaTx(true);
}

void Database::rollback()
{
    if (m_txDepth == 0) return;
    // With three levels, an inner rollback ends the server work and leaves depth 2 broken. The
    // next rollback skips the server and leaves depth 1 still broken. The last one reaches depth 0
    // and clears the mark.
    if (!m_txRota) {
        ISC_STATUS_ARRAY st;
        isc_tr_handle h = m_tr;
        if (h) isc_rollback_transaction(st, &h);
        m_tr = 0;
        terminaTx(false);
    }
    // An inner rollback ends the server transaction at once; the outer levels stay open on
    // paper, refusing statements, until their own rollback (or failing commit) closes them.
    m_txRota = --m_txDepth > 0;
}

// Each packed row is converted into QVariants using each column's type, and the column names are
// copied once.
Database::Result Database::runIn(FbHandle *tr, const QString &sql, const QVariantList &params)
{
    FetchResult fr = runStatement(*this, tr, sql, params);
    Result r;
    r.affected = fr.affected;
    const int n = int(fr.columns.size());
    r.columns.reserve(n);
    for (const auto &c : fr.columns)
        r.columns << c.name;
    r.rows.reserve(int(fr.rows.size()));
    for (const PackedRow &p : fr.rows) {
        Row row(n);
        for (int i = 0; i < n; ++i)
            row[i] = p.value(i, fr.columns[size_t(i)].type);
        r.rows.push_back(std::move(row));
    }
    return r;
}

Database::Result Database::exec(const QString &sql, const QVariantList &params)
{
    preparaSentencia();
    // Inside a transaction the statement joins it and is committed by the outermost commit.
    if (m_txDepth > 0) return runIn(&m_tr, sql, params);
    // Outside a transaction each statement is committed on its own.
    FbHandle tr = 0;
    startTx(&tr, false);
    Result r;
    try {
        r = runIn(&tr, sql, params);
    } catch (...) {
        ISC_STATUS_ARRAY st;
        isc_tr_handle h = tr;
        // After a lost connection the handle is dead, so no rollback is tried on it.
        if (h && !m_perdida) isc_rollback_transaction(st, &h);
        throw;
    }
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = tr;
    isc_commit_transaction(st, &h);
    if (fallo(st)) {
        const DbError e = errorDe(st);
        ISC_STATUS_ARRAY s2;
        isc_rollback_transaction(s2, &h);
        if (e.kind() == DbErrorKind::ConnectionLost) marcaPerdida();
        throw e;
    }
    return r;
}

Database::Result Database::exec(const QString &sql, const QVariantMap &named)
{
    QStringList names;
    // positional() rewrites the named markers and lists their names in order of appearance. Each
    // name is looked up exactly first, then without regard to case, and a name with no value
    // throws.
    const QString text = positional(sql, names);
    QVariantList params;
    for (const QString &n : names) {
        auto it = named.constFind(n);
        if (it == named.cend()) {
            // Qt's habit of binding a missing name as null hid typing mistakes.
            bool found = false;
            for (auto j = named.cbegin(); j != named.cend(); ++j)
                if (j.key().compare(n, Qt::CaseInsensitive) == 0) {
                    params << j.value();
                    found = true;
                    break;
                }
            if (!found) throw DbError(0, QStringLiteral("The parameter :%1 has no value\n%2").arg(n, sql));
            continue;
        }
        params << it.value();
    }
    return exec(text, params);
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    const Result r = exec(sql, params);
    // No row, or a row with no columns, gives an invalid QVariant.
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return {};
    return r.rows.first().first();
}

int Database::newId(const QString &counter)
{
    const QVariant v = scalar(QStringLiteral("EXECUTE PROCEDURE NEW_ID(?)"), {counter});
    bool ok = false;
    const int id = v.toInt(&ok);
    // A NULL or non-numeric result throws instead of returning 0.
    if (!ok) throw DbError(0, QStringLiteral("NEW_ID returned no value for counter %1").arg(counter));
    return id;
}

QString dbText(const QVariant &v)
{
    if (v.isNull()) return QString();
    // Byte-array values are decoded as UTF-8; anything else is converted with toString.
    if (v.userType() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString sinControles(const QString &text, bool lineBreaks)
{
    auto quitar = [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSurrogate();
    };
    // The fast path returns the text unchanged when it has no C0 or C1 control characters and no
    // surrogates.
    bool limpio = true;
    for (const QChar c : text)
        if (quitar(c)) {
            limpio = false;
            break;
        }
    if (limpio) return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is kept; a lone surrogate is dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Tab, CR and LF are kept only when lineBreaks is set; otherwise each becomes a space:
            // "a\tb" gives "a b".
            out += lineBreaks ? c : QChar(QLatin1Char(' '));
            continue;
        }
        if (!quitar(c)) out += c;
    }
    return out;
}

QString sqlQuote(const QString &text)
{
    // A NUL would end the statement where it stands; no other control character can be typed.
    QString s = sinControles(text, true);
    // Doubling quotes keeps the text one literal: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString sqlInteger(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored and the number is rewritten in canonical form: " 042 " gives
    // "42". Anything else throws std::invalid_argument.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) throw std::invalid_argument("not an integer: " + text.toStdString());
    return QString::number(n);
}

QString sqlIntegerList(const QString &list)
{
    QStringList out;
    // Empty items are skipped: "1,,2" gives "1,2" and "" gives "". One bad item throws for the
    // whole list.
    const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        out << sqlInteger(p);
    return out.join(QLatin1Char(','));
}
