#include "database.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

DbErrorKind classify(int code, const QString &msg)
{
    switch (code) {
    case -803: // unique or primary key
        return DbErrorKind::KeyViolation;
    case -913: // wait mode: the other transaction committed a change to the same row first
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

DbError fromSql(const QSqlError &e, const QString &context = QString())
{
    bool ok = false;
    int code = e.nativeErrorCode().toInt(&ok);
    if (!ok) code = 0;
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty()) msg = e.text().trimmed();
    if (!context.isEmpty()) msg = context + QLatin1String(": ") + msg;
    return DbError(code, msg);
}

} // namespace

DbError::DbError(int sqlCode, const QString &message)
    : std::runtime_error(message.toStdString()), m_sqlCode(sqlCode), m_kind(classify(sqlCode, message)),
      m_message(message)
{
}

int DbError::displayCode() const
{
    switch (m_kind) {
    case DbErrorKind::InUse:
        return 10241;
    case DbErrorKind::KeyViolation:
        return 9729;
    case DbErrorKind::Changed:
        return 10259;
    case DbErrorKind::Other:
        break;
    }
    return m_sqlCode;
}

DbLocation DbLocation::parse(const QString &text)
{
    DbLocation loc;
    const int colon = text.indexOf(QLatin1Char(':'));
    const int slash = text.indexOf(QLatin1Char('/'));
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

void Database::open(const DbLocation &loc, const QString &user, const QString &password)
{
    close();
    m_loc = loc;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setHostName(loc.host);
        db.setDatabaseName(loc.path);
        db.setUserName(user);
        db.setPassword(password.isEmpty() ? defaultServerPassword() : password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            const QString where = loc.host.isEmpty()
                                      ? QStringLiteral("database %1").arg(loc.path)
                                      : QStringLiteral("server %1, database %2").arg(loc.host, loc.path);
            throw fromSql(e, QStringLiteral("Cannot open %1").arg(where));
        }
    }
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_txDepth = 0;
    m_txRota = false;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

void Database::prepare(QSqlQuery &q, const QString &sql)
{
    // Outside the server transaction the statement would commit on its own.
    if (m_txRota)
        throw DbError(
            0,
            QStringLiteral("The transaction was rolled back by an earlier step; the statement was not run"));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw fromSql(q.lastError());
}

Database::Result Database::run(QSqlQuery &q)
{
    Result r;
    if (!q.exec()) {
        const DbError e = fromSql(q.lastError());
        q.clear();
        throw e;
    }
    // Only a statement with output columns has rows: asking an EXECUTE BLOCK without outputs
    // for one crashes the driver.
    if (q.record().count() > 0) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        r.columns.reserve(n);
        for (int i = 0; i < n; ++i)
            r.columns << rec.fieldName(i);
        // EXECUTE PROCEDURE and ... RETURNING give a single row, and the driver keeps answering
        // next() with that row forever: take one.
        const QString head = q.lastQuery().trimmed().left(6).toUpper();
        const bool singleton = head != QLatin1String("SELECT") && !head.startsWith(QLatin1String("WITH"));
        while (q.next()) {
            Row row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            r.rows.push_back(std::move(row));
            if (singleton) break;
        }
    } else {
        // Only data statements have a row count; asking it of DDL makes the driver complain.
        const QString head = q.lastQuery().trimmed().left(7).toUpper();
        if (head.startsWith(QLatin1String("INSERT")) || head.startsWith(QLatin1String("UPDATE")) ||
            head.startsWith(QLatin1String("DELETE")) || head.startsWith(QLatin1String("MERGE")))
            r.affected = q.numRowsAffected();
    }
    // A live result keeps its transaction open on the server: release it at once.
    q.clear();
    return r;
}

Database::Result Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(handle());
    prepare(q, sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    return run(q);
}

Database::Result Database::exec(const QString &sql, const QVariantMap &named)
{
    QSqlQuery q(handle());
    prepare(q, sql);
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    return run(q);
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    const Result r = exec(sql, params);
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return {};
    return r.rows.first().first();
}

void Database::begin()
{
    if (m_txDepth++ > 0) return;
    QSqlDatabase db = handle();
    if (!db.transaction()) {
        m_txDepth = 0;
        throw fromSql(db.lastError(), QStringLiteral("Cannot start a transaction"));
    }
}

void Database::commit()
{
    if (m_txDepth == 0 || --m_txDepth > 0) return;
    if (m_txRota) {
        // An inner step rolled the work back: the caller must not take the end as a success.
        m_txRota = false;
        throw DbError(
            0, QStringLiteral("The transaction was rolled back by an earlier step; nothing was stored"));
    }
    QSqlDatabase db = handle();
    if (!db.commit()) {
        const DbError e = fromSql(db.lastError());
        db.rollback();
        throw e;
    }
}

void Database::rollback()
{
    if (m_txDepth == 0) return;
    if (!m_txRota) handle().rollback();
    // An inner rollback ends the server transaction at once; the outer levels stay open on
    // paper, refusing statements, until their own rollback (or failing commit) closes them.
    m_txRota = --m_txDepth > 0;
}

int Database::newId(const QString &counter)
{
    const QVariant v = scalar(QStringLiteral("EXECUTE PROCEDURE NEW_ID(?)"), {counter});
    bool ok = false;
    const int id = v.toInt(&ok);
    if (!ok) throw DbError(0, QStringLiteral("NEW_ID returned no value for counter %1").arg(counter));
    return id;
}

QString dbText(const QVariant &v)
{
    if (v.isNull()) return QString();
    if (v.userType() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString sinControles(const QString &text, bool lineBreaks)
{
    auto quitar = [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSurrogate();
    };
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
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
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
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString sqlInteger(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) throw std::invalid_argument("not an integer: " + text.toStdString());
    return QString::number(n);
}

QString sqlIntegerList(const QString &list)
{
    QStringList out;
    const QStringList parts = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        out << sqlInteger(p);
    return out.join(QLatin1Char(','));
}
