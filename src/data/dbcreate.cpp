#include "dbcreate.h"

#include "esquema.h"
#include "fbfetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <ibase.h>

// Scans character by character and collects the current statement in cur until the current
// terminator appears outside a comment or quote. Line comments are dropped; block comments and
// quoted texts are copied whole. Example: after "SET TERM ^ ;" the terminator is "^", so a
// procedure body full of ';' stays one statement until the '^'.
QStringList splitSqlScript(const QString &script)
{
    QStringList out;
    // The terminator may be several characters long; every later comparison uses its length.
    QString term = QStringLiteral(";");
    QString cur;
    const int n = script.size();
    for (int i = 0; i < n;) {
        const QChar c = script.at(i);
        // A line comment runs up to the newline, which is left for the next pass so it joins cur
        // as plain whitespace.
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment takes the rest of the script.
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            cur += script.mid(i, stop - i); // keep: comments may sit inside procedure bodies
            i = stop;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a quoted text is an escaped quote, not its end: in 'it''s'
            // the scan steps over both and stops at the last quote. An unclosed quote lets j reach
            // n, and the copy runs to the end of the script.
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // The terminator is tested only here, after comments and quotes were passed over, so a ';'
        // inside a string never ends a statement.
        if (script.mid(i, term.size()) == term) {
            const QString stmt = cur.trimmed();
            cur.clear();
            i += term.size();
            // Commands are recognised past the comments that may stand before them.
            const QString bare = sqlSinComentarios(stmt).simplified();
            if (bare.isEmpty()) continue;
            const QStringList words = bare.split(QLatin1Char(' '));
            // SET TERM changes the terminator for the statements that follow and is not itself
            // returned; the new terminator is the third word, e.g. '^' in 'SET TERM ^ ;'.
            if (words.size() >= 3 && words[0].compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0 &&
                words[1].compare(QLatin1String("TERM"), Qt::CaseInsensitive) == 0) {
                term = words[2];
                continue;
            }
            if (words.size() >= 2 && words[0].compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0 &&
                words[1].compare(QLatin1String("TERM"), Qt::CaseInsensitive) != 0)
                continue; // isql settings (SET AUTODDL, SET NAMES...) mean nothing here
            // COMMIT lines of a script are dropped, so only the caller decides where transactions
            // end.
            if (bare.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) continue;
            // The statement keeps its leading comments; only the tests above used the stripped
            // text.
            out << stmt;
            continue;
        }
        cur += c;
        ++i;
    }
    // What follows the last terminator counts only when it is more than comments.
    if (!sqlSinComentarios(cur).trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

QString sqlSinComentarios(const QString &sql)
{
    QString out;
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            // Stops at a quote that is not followed by another one; a doubled quote is stepped
            // over in one move of two.
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += sql.at(j) == c ? 2 : 1;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Tries in order: the environment variable, then three folders relative to the executable that
// contain an sql subfolder, then the folder built into the program. Without a QCoreApplication the
// executable's folder is unknown, so the relative search is skipped.
QString installDir()
{
    const QString env = qEnvironmentVariable("QUELMAR_INSTALL");
    if (!env.isEmpty()) return env;
    if (QCoreApplication::instance()) {
        const QDir app(QCoreApplication::applicationDirPath());
        for (const QString &rel : {QStringLiteral("install"), QStringLiteral("../install"),
                                   QStringLiteral("../share/quelmar/install")})
            if (QFileInfo::exists(app.filePath(rel + QStringLiteral("/sql"))))
                return QDir::cleanPath(app.filePath(rel));
    }
    return QStringLiteral(QUELMAR_INSTALL_DIR);
}

// Runs CREATE DATABASE with no attachment or transaction handle (both start at 0) in dialect 3. An
// empty password falls back to defaultServerPassword, and that same password is passed on to
// setForcedWrites.
void createEmptyDatabase(const DbLocation &loc, const QString &user, const QString &password)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    QString target = loc.display();
    QString pw = password.isEmpty() ? defaultServerPassword() : password;
    // The statement is built from the configured path and credentials, never from typed data.
    const QString sql = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 "
                                       "DEFAULT CHARACTER SET UTF8")
                            .arg(sqlQuote(target), sqlQuote(user), sqlQuote(pw));
    const QByteArray bytes = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, bytes.constData(), 3, nullptr)) {
        throw DbError(int(isc_sqlcode(status)),
                      QStringLiteral("Cannot create the database %1: %2").arg(target, fbStatusText(status)));
    }
    // The attachment the statement opened is released before setForcedWrites attaches again.
    isc_detach_database(status, &db);
    // Building the schema commits hundreds of statements; with forced writes each one waits for
    // the disk. They are switched off while the scripts run and back on when the caller is done.
    setForcedWrites(loc, user, pw, false);
}

// Attaches with a parameter block carrying user, password and the forced-write flag, which the
// engine applies on attaching, then detaches at once. Each item is a tag, a one-byte length and
// the bytes.
void setForcedWrites(const DbLocation &loc, const QString &user, const QString &password, bool on)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const QByteArray name = loc.display().toUtf8();
    const QByteArray u = user.toUtf8();
    const QByteArray pw = (password.isEmpty() ? defaultServerPassword() : password).toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(u.size())).append(u);
    dpb.append(char(isc_dpb_password)).append(char(pw.size())).append(pw);
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw DbError(int(isc_sqlcode(status)), QStringLiteral("Cannot change the write mode of %1: %2")
                                                    .arg(loc.display(), fbStatusText(status)));
    isc_detach_database(status, &db);
}

// Fails when the folder has no .sql file. Statements run in script order. Consecutive data
// statements share one transaction, which is committed as soon as a DDL statement follows or the
// script ends; DDL runs through db.exec outside it.
void runInstallScripts(Database &db, const QString &sqlDir, int hasta)
{
    QDir dir(sqlDir);
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) throw DbError(0, QStringLiteral("No installation scripts in %1").arg(sqlDir));
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(0, QStringLiteral("Cannot read %1: %2").arg(f.fileName(), f.errorString()));
        const QStringList stmts = splitSqlScript(QString::fromUtf8(f.readAll()));
        // Data statements of one script go in one transaction (fast); DDL is committed one by one
        // because Firebird only lets later statements use an object once its creation committed.
        bool inTx = false;
        for (const QString &s : stmts) {
            // Only the first 12 characters, in upper case, decide whether a statement is data; a
            // statement whose text begins with a comment is treated as DDL.
            const QString head = s.left(12).toUpper();
            const bool data =
                head.startsWith(QLatin1String("INSERT")) || head.startsWith(QLatin1String("UPDATE")) ||
                head.startsWith(QLatin1String("DELETE")) || head.startsWith(QLatin1String("EXECUTE"));
            try {
                if (data && !inTx) {
                    db.begin();
                    inTx = true;
                } else if (!data && inTx) {
                    db.commit();
                    inTx = false;
                }
                db.exec(s);
            } catch (const DbError &e) {
                if (inTx) db.rollback();
                throw DbError(
                    e.sqlCode(),
                    QStringLiteral("%1: %2\n--- statement ---\n%3").arg(name, e.message(), s.left(2000)));
            }
        }
        if (inTx) db.commit();
    }
    // The base scripts are the first release's schema; what came later is in the steps, so a new
    // database and an upgraded one get the same statements.
    actualizaEsquema(db, sqlDir, hasta);
}
