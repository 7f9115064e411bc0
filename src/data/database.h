#pragma once
// The connection to the clinic database and the few primitives everything else is built on.
// Only this folder talks to the database; the rest of the program sees datasets and these helpers.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <functional>
#include <stdexcept>

/// How a database error is presented to the user (the error handler picks a headline by it).
enum class DbErrorKind {
    InUse,          ///< the row is locked by another workstation
    KeyViolation,   ///< duplicate key
    Changed,        ///< changed or deleted by another user since it was read
    ConnectionLost, ///< the server went away; the next statement reconnects
    Other
};

/// A database failure with the engine's SQL code, mapped to one of the cases above.
class DbError : public std::runtime_error
{
public:
    /// gds: the engine's error codes of the status vector, most specific first (may be empty).
    DbError(int sqlCode, const QString &message, const QVector<long> &gds = {});
    int sqlCode() const { return m_sqlCode; }
    DbErrorKind kind() const { return m_kind; }
    const QVector<long> &gdsCodes() const { return m_gds; }
    /// Number shown in the error window's detail: the classic codes of the error handler.
    int displayCode() const;
    QString message() const { return m_message; }
    /// The record to store was deleted by another workstation (a kind of Changed).
    bool recordGone() const;

private:
    int m_sqlCode;
    QVector<long> m_gds;
    DbErrorKind m_kind;
    QString m_message;
};

/// Where a database lives: empty host means embedded (the file is opened in this process).
struct DbLocation
{
    QString host;
    QString path;
    /// Parses "file" or "host:file" (a drive-less Linux path never contains ':' before '/').
    static DbLocation parse(const QString &text);
    QString display() const { return host.isEmpty() ? path : host + QLatin1Char(':') + path; }
};

/// The factory-default administrator password of a Firebird server; used only when the
/// configuration gives none.
QString defaultServerPassword();

/// Handles of the Firebird client library (an attachment, a transaction).
using FbHandle = unsigned int;

/// One connection. All SQL of the program goes through an instance of this class, straight
/// through the Firebird client library: read-committed transactions that wait a bounded time
/// for a locked row, statements classified by the engine, parameters bound by type.
class Database
{
public:
    explicit Database(const QString &connectionName = QStringLiteral("quelmar"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Opens the connection; throws DbError naming the path or host on failure.
    void open(const DbLocation &loc, const QString &user = QStringLiteral("SYSDBA"),
              const QString &password = QString());
    void close();
    bool isOpen() const { return m_att != 0; }
    DbLocation location() const { return m_loc; }
    QString connectionName() const { return m_name; }
    QString user() const { return m_user; }

    /// Seconds a write waits for a row another workstation holds before it fails as "in use".
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }
    int lockTimeout() const { return m_lockTimeout; }
    /// The engine reports an expired lock wait like a row another transaction changed and
    /// committed; a conflict that came after waiting this long is the wait running out (the
    /// engine counts the timeout in whole seconds, so it may fire up to a second early).
    int lockWaitThresholdMs() const { return std::max(400, (m_lockTimeout - 1) * 1000 - 100); }

    using Row = QVector<QVariant>;
    struct Result
    {
        QStringList columns;
        QVector<Row> rows;
        int affected = -1;
    };

    /// Runs one statement with positional (?) or named (:NAME) parameters; SELECTs fetch all
    /// rows and release the cursor before returning. Outside a transaction the statement is
    /// committed on its own. A missing parameter or a text that is not a number for a numeric
    /// parameter is an error. Throws DbError.
    Result exec(const QString &sql, const QVariantList &params = {});
    Result exec(const QString &sql, const QVariantMap &named);
    /// First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    /// Transactions; begin() may nest, only the outermost commit reaches the server. A rollback
    /// at any level undoes the whole transaction; the outer levels then refuse statements and
    /// their commit throws, so nothing after it is stored by accident.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    /// Work to do once the outermost transaction is committed, or undone (cached changes that
    /// were written inside a caller's transaction become done, or pending again). Run at once
    /// when no transaction is open.
    void alConfirmar(std::function<void()> fn);
    void alDeshacer(std::function<void()> fn);
    /// Work that belongs inside the transaction but must see everything the transaction wrote:
    /// run in order when the outermost level commits, just before the server commit (work it
    /// adds runs too). When one throws, the whole transaction is rolled back and the error goes
    /// to the caller of commit(). Run at once when no transaction is open.
    void antesDeConfirmar(std::function<void()> fn);

    /// Next value of a counter of the NEW_ID procedure (committed on its own by the database).
    int newId(const QString &counter);

    /// The attachment, and the open transaction (0 when none), for the packed fetch.
    FbHandle *nativeAttachment() { return &m_att; }
    FbHandle *nativeTransaction() { return m_txDepth > 0 && !m_txRota ? &m_tr : nullptr; }
    /// Called by the statement runners when an error says the connection is gone: the next
    /// statement outside a transaction attaches again.
    void marcaPerdida();
    /// Throws when the transaction was spoiled by an inner rollback; reattaches after a lost
    /// connection when no transaction is open.
    void preparaSentencia();

    /// Transactions open for writing in this thread, over every connection. Messages for the
    /// user wait while it is above zero (see mensajes.h).
    static int transaccionesAbiertas();

    /// Runs fn inside a transaction that rolls back unless fn returns normally.
    template <typename F> void transaction(F fn)
    {
        begin();
        try {
            fn();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

private:
    void attach();
    void startTx(FbHandle *tr, bool readOnly);
    void terminaTx(bool confirmada);
    Result runIn(FbHandle *tr, const QString &sql, const QVariantList &params);
    QString m_name;
    DbLocation m_loc;
    QString m_user;
    QString m_password;
    FbHandle m_att = 0;
    FbHandle m_tr = 0;
    int m_txDepth = 0;
    bool m_txRota = false;  ///< rolled back by an inner level
    bool m_perdida = false; ///< the server connection broke; attach again before the next statement
    int m_lockTimeout = 5;
    QVector<std::function<void()>> m_alConfirmar;
    QVector<std::function<void()>> m_alDeshacer;
    QVector<std::function<void()>> m_antesDeConfirmar;
};

/// A write transaction for one scope: rolls back when the scope is left without commit()
/// (an exception, an early return). Nests like Database::begin().
class Transaccion
{
public:
    explicit Transaccion(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaccion()
    {
        if (!m_hecha) m_db.rollback();
    }
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;
    /// Commits (at the outermost level, on the server). Throws DbError; the transaction is
    /// then rolled back and the guard has nothing left to do.
    void commit()
    {
        m_hecha = true;
        m_db.commit();
    }

private:
    Database &m_db;
    bool m_hecha = false;
};

/// Converts a value read from the database to text; text blobs come back as UTF-8 bytes.
QString dbText(const QVariant &v);

/// The text without the characters no edit of the program produces: C0 and C1 control
/// characters (NUL included: the client library would end the statement there) and halves of
/// surrogate pairs. Tabs and line breaks stay when lineBreaks (memos), otherwise each becomes a
/// space (one-line edits).
QString sinControles(const QString &text, bool lineBreaks);

/// Quotes a text as an SQL string literal (quotes doubled, control characters other than tabs
/// and line breaks dropped). The one place where a typed text is put into SQL text instead of a
/// parameter.
QString sqlQuote(const QString &text);
/// An integer rendered for SQL text; throws std::invalid_argument when text is not an integer.
QString sqlInteger(const QString &text);
/// A comma-separated list of integers checked one by one (selection key lists).
QString sqlIntegerList(const QString &list);
