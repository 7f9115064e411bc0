/*
 * Manages the program's own user on a Firebird server: checking names, making random passwords,
 * creating the user or changing its password, granting it rights on every non-system object, and
 * writing its connection into the ini file. Each entry point that builds SQL runs exigeNombre
 * first, because CREATE USER, ALTER USER and the GRANT suffix take the name as text, not as a
 * parameter. Statements that carry a password go through ejecutaConClave, so a failure reports
 * only the engine's text. escribeConexion rewrites just the GENERAL section and replaces the file
 * through a 0600 temporary beside it. usaClaveDeFabrica only inspects the settings it is given and
 * touches no database.
 */
#include "acceso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// An object name as a quoted SQL identifier (names come from the system tables).
QString identificador(const QString &nombre)
{
    // Embedded quotes are doubled so that the name stays one identifier: a"b becomes "a""b".
    // Quoted identifiers match exactly, which is why the catalogue queries TRIM the names before
    // they reach this function.
    return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

void exigeNombre(const QString &usuario)
{
    // The check runs before any SQL is built, so a name that reaches CREATE USER, ALTER USER or
    // GRANT ... TO USER holds only letters, digits and '_' and cannot add SQL of its own.
    if (!nombreUsuarioValido(usuario))
        throw DbError(0, QStringLiteral("'%1' is not a valid database user name").arg(usuario));
}

/// Runs a statement that carries a password; a failure is reported without the statement.
void ejecutaConClave(Database &db, const QString &sql, const QString &que)
{
    // Only DbError is rewrapped. The SQL code is kept, so the rebuilt error is classified again
    // from that code and the new text alone, because the engine's gds codes are not passed on.
    try {
        db.exec(sql);
    } catch (const DbError &e) {
        // The engine's text never quotes the statement, so the password stays out of it.
        throw DbError(e.sqlCode(), que + QStringLiteral(": ") + e.message());
    }
}

[[noreturn]] void falloFichero(const QString &que, const QString &ruta)
{
    // strerror(errno) is read at the throw. Callers that close or unlink before calling this save
    // errno first and restore it, so the message names the original failure.
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(que, ruta, QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

} // namespace

QString usuarioProgramaPorDefecto()
{
    return QStringLiteral("QUELMAR");
}

bool nombreUsuarioValido(const QString &usuario)
{
    // The pattern is compiled once. It allows one letter followed by at most 30 more characters,
    // so 31 in all; the anchors refuse anything before or after.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return re.match(usuario).hasMatch();
}

QString generaClave()
{
    static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating NUL, so n is 62, the number of letters and digits.
    const int n = int(sizeof alfabeto) - 1;
    QString out;
    QRandomGenerator *rng = QRandomGenerator::system();
    // Each of the 24 characters comes from bounded(62), a value from 0 to 61 drawn from the
    // operating system's random source. That gives about 24 × 5.95 ≈ 143 bits.
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(alfabeto[rng->bounded(n)]);
    return out;
}

bool existeUsuario(Database &db, const QString &usuario)
{
    exigeNombre(usuario);
    // The name is compared in upper case, the form that the unquoted name in CREATE USER below
    // takes. The result is true when at least one row matches.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"),
                     {usuario.toUpper()})
               .toInt() > 0;
}

void creaUsuario(Database &db, const QString &usuario, const QString &clave)
{
    exigeNombre(usuario);
    // User statements take no parameters; the name is checked above and the password quoted.
    ejecutaConClave(db, QStringLiteral("CREATE USER %1 PASSWORD %2").arg(usuario, sqlQuote(clave)),
                    QStringLiteral("Cannot create the database user %1").arg(usuario));
}

void cambiaClave(Database &db, const QString &usuario, const QString &clave)
{
    exigeNombre(usuario);
    ejecutaConClave(db, QStringLiteral("ALTER USER %1 PASSWORD %2").arg(usuario, sqlQuote(clave)),
                    QStringLiteral("Cannot change the password of the database user %1").arg(usuario));
}

void concedePermisos(Database &db, const QString &usuario)
{
    exigeNombre(usuario);
    // The user name stays unquoted here, as it was in CREATE USER, so it resolves to the same
    // upper-case user.
    const QString a = QStringLiteral(" TO USER ") + usuario;
    QStringList grants;
    for (const Database::Row &r :
         db.exec(QStringLiteral(
                     "SELECT TRIM(RDB$RELATION_NAME), IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS "
                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
             .rows) {
        // The second column is 1 for a view, which has BLR, and 0 for a table. This decides
        // between read-only and full table rights.
        const QString obj = identificador(dbText(r.value(0)));
        // Datasets on views are read only; tables are what the program stores into.
        grants << (r.value(1).toInt() == 1
                       ? QStringLiteral("GRANT SELECT ON %1").arg(obj)
                       : QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1").arg(obj));
    }
    // Each entry pairs a catalogue query that lists user-defined names of one object kind with the
    // GRANT template that each name fills.
    struct Otro
    {
        const char *sql;
        const char *grant;
    };
    // The function query leaves out functions inside packages and functions with a module name, so
    // only standalone PSQL functions are granted.
    const Otro otros[] = {
        {"SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "GRANT EXECUTE ON PROCEDURE %1"},
        {"SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
         "AND RDB$PACKAGE_NAME IS NULL AND RDB$MODULE_NAME IS NULL",
         "GRANT EXECUTE ON FUNCTION %1"},
        {"SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "GRANT USAGE ON SEQUENCE %1"},
        {"SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "GRANT USAGE ON EXCEPTION %1"},
    };
    // Every name is collected before the grants begin, so all catalogue reads finish before the
    // first GRANT runs.
    for (const Otro &o : otros)
        for (const Database::Row &r : db.exec(QString::fromLatin1(o.sql)).rows)
            grants << QString::fromLatin1(o.grant).arg(identificador(dbText(r.value(0))));
    // The grants run between the Transaccion's construction and its commit, after the last
    // catalogue query.
    Transaccion t(db);
    for (const QString &g : grants)
        db.exec(g + a);
    t.commit();
}

void escribeConexion(const QString &ruta, const DbLocation &loc, const QString &usuario, const QString &clave)
{
    // The file of an earlier run keeps its other keys and comments.
    QString previo;
    {
        // The block closes the read handle before the temporary file is written. A missing file is
        // no error: previo stays empty and a fresh file is built.
        QFile f(ruta);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(
                    QStringLiteral("Cannot read %1: %2").arg(ruta, f.errorString()).toStdString());
            previo = QString::fromUtf8(f.readAll());
        }
    }
    // The file keeps its line ending: CRLF if the old file had any CRLF, LF otherwise, including
    // for a new file.
    const QString fin =
        previo.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lineas = previo.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    // A final newline leaves an empty last element, and splitting an empty previo also gives one
    // empty element. Dropping it avoids a doubled blank line, since the join below adds one ending
    // after the last line.
    if (!lineas.isEmpty() && lineas.last().isEmpty()) lineas.removeLast();

    // ServerDatos receives the directory of the database, not the file: a path of
    // /data/clinica.fdb gives /data.
    const QList<QPair<QString, QString>> valores = {
        {QStringLiteral("ServerIP"), loc.host},
        {QStringLiteral("ServerDatos"), QFileInfo(loc.path).path()},
        {QStringLiteral("Usuario"), usuario},
        {QStringLiteral("Password"), clave},
    };
    // The pattern captures a section name without its surrounding spaces: "[ general ]" captures
    // "general", which matches GENERAL in any case.
    static const QRegularExpression cabecera(QStringLiteral("^\\s*\\[\\s*([^\\]]*?)\\s*\\]\\s*$"));
    int inicio = -1, final = lineas.size();
    for (int i = 0; i < lineas.size(); ++i) {
        const QRegularExpressionMatch m = cabecera.match(lineas[i]);
        if (!m.hasMatch()) continue;
        // The scan stops at the first header after GENERAL, so a second GENERAL section further
        // down is left as it is.
        if (inicio >= 0) {
            final = i;
            break;
        }
        if (m.captured(1).compare(QLatin1String("GENERAL"), Qt::CaseInsensitive) == 0) inicio = i;
    }
    // If there is no GENERAL section, one is appended, preceded by a blank line when the previous
    // last line has text. The section is empty, so all four keys are inserted below.
    if (inicio < 0) {
        if (!lineas.isEmpty() && !lineas.last().trimmed().isEmpty()) lineas << QString();
        lineas << QStringLiteral("[GENERAL]");
        inicio = lineas.size() - 1;
        final = lineas.size();
    }
    QStringList seccion;
    QSet<int> puestos;
    for (int i = inicio + 1; i < final; ++i) {
        const QString &l = lineas[i];
        const int eq = l.indexOf(QLatin1Char('='));
        int cual = -1;
        // A key line needs an '=' after at least one character and must not be a ';' or '#'
        // comment. Its name before the first '=' is compared trimmed and without regard to case.
        if (eq > 0 && !l.trimmed().startsWith(QLatin1Char(';')) && !l.trimmed().startsWith(QLatin1Char('#')))
            for (int k = 0; k < valores.size(); ++k)
                if (l.left(eq).trimmed().compare(valores[k].first, Qt::CaseInsensitive) == 0) cual = k;
        // Other lines of the section, comments included, stay in place. The first line of each
        // known key is rewritten with the new value; any later line with the same key is dropped.
        if (cual < 0) {
            seccion << l;
        } else if (!puestos.contains(cual)) { // a repeated key would only confuse the next reader
            seccion << valores[cual].first + QLatin1Char('=') + valores[cual].second;
            puestos.insert(cual);
        }
    }
    // Keys not yet present go after the section's last non-blank line, so any blank lines before
    // the next header stay below them.
    int hueco = seccion.size();
    while (hueco > 0 && seccion[hueco - 1].trimmed().isEmpty())
        --hueco;
    for (int k = 0; k < valores.size(); ++k)
        if (!puestos.contains(k))
            seccion.insert(hueco++, valores[k].first + QLatin1Char('=') + valores[k].second);
    // The file is rebuilt from the lines up to and including the header, then the rewritten
    // section, then everything from the next header on.
    QStringList todo = lineas.mid(0, inicio + 1);
    todo << seccion << lineas.mid(final);
    const QByteArray bytes = (todo.join(fin) + fin).toUtf8();

    // Written beside the target with mode 0600 from its creation, then moved over it: the
    // password is never readable by others, not even for a moment, and a failed write leaves
    // the old file whole.
    const QString tmp = ruta + QStringLiteral(".tmp%1").arg(QRandomGenerator::system()->generate());
    const QByteArray tmpName = QFile::encodeName(tmp);
    // O_EXCL makes open fail instead of reusing an existing file of that name. Mode 0600 applies
    // from creation, and the umask can only remove rights from it.
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) falloFichero(QStringLiteral("Cannot create"), tmp);
    qint64 escrito = 0;
    // The loop handles partial writes and retries after EINTR. A zero or failed write removes the
    // temporary file and throws, which leaves the target untouched.
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escrito, size_t(bytes.size() - escrito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmpName.constData());
            // errno is restored because close and unlink may overwrite it, and falloFichero
            // reports strerror(errno).
            errno = err;
            falloFichero(QStringLiteral("Cannot write"), tmp);
        }
        escrito += n;
    }
    // fchmod sets exactly 0600 whatever the umask took away. fsync puts the contents on disk
    // before the rename makes them the target.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpName.constData());
        errno = err;
        falloFichero(QStringLiteral("Cannot write"), tmp);
    }
    ::close(fd);
    // The temporary file sits in the target's directory, so rename replaces the target in one
    // step. On failure the temporary is removed and the old file stays.
    if (::rename(tmpName.constData(), QFile::encodeName(ruta).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpName.constData());
        errno = err;
        falloFichero(QStringLiteral("Cannot replace"), ruta);
    }
}

bool usaClaveDeFabrica(const QString &host, const QString &usuario, const QString &clave)
{
    if (host.trimmed().isEmpty())
        return false; // the embedded engine checks no password: nobody else can connect with it
    // An empty user name counts as SYSDBA, so the host "srv" with an empty user and an empty
    // password returns true.
    const QString u = usuario.trimmed().isEmpty() ? QStringLiteral("SYSDBA") : usuario.trimmed();
    if (u.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0) return false;
    // An empty password counts as the factory one because Database::open puts
    // defaultServerPassword() in place of an empty password.
    return clave.isEmpty() || clave == defaultServerPassword();
}
