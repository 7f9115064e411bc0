/*
 * Reads and raises the schema version of a database. pasosEsquema lists the numbered step files of
 * the upgrade folder, and versionEsquema reads the current number from table VERSION.
 * actualizaEsquema picks the steps above that number and first runs filasQueRompenClaves over
 * every pending step, looking for rows that would break a new unique or primary key. Only then
 * does it apply each step in its own transaction together with its version number. The helpers in
 * the anonymous namespace read a step's statements, query duplicates and write the version row.
 */
#include "esquema.h"

#include "dbcreate.h"
#include "traduccion.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The step file is split by the same splitter as the base scripts, so SET TERM and comments work
// the same way.
QStringList sentenciasDe(const PasoEsquema &paso)
{
    QFile f(paso.fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(0, QStringLiteral("Cannot read %1: %2").arg(f.fileName(), f.errorString()));
    return splitSqlScript(QString::fromUtf8(f.readAll()));
}

QString textoValor(const QVariant &v)
{
    // NULL is shown as the word, so a duplicate on an empty column reads clearly in the conflict
    // list.
    return v.isNull() ? QStringLiteral("NULL") : dbText(v).trimmed();
}

/// Duplicates of one key: the key's value expressions and the condition that leaves out the
/// rows the engine never compares (all key columns empty).
QStringList duplicados(Database &db, const QString &tabla, const QStringList &expresiones)
{
    // Only rows with every key expression NULL are left out; a row with some of them NULL still
    // counts. Groups are formed by position, so an expression such as a computed key is not
    // repeated. Example: keys A, B give WHERE NOT ((A) IS NULL AND (B) IS NULL) GROUP BY 1, 2.
    QStringList vacias;
    for (const QString &e : expresiones)
        vacias << QStringLiteral("(%1) IS NULL").arg(e);
    QStringList posiciones;
    for (int i = 1; i <= expresiones.size(); ++i)
        posiciones << QString::number(i);
    const QString sql = QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE NOT (%3) GROUP BY %4 "
                                       "HAVING COUNT(*) > 1 ORDER BY %4")
                            .arg(expresiones.join(QLatin1String(", ")), tabla,
                                 vacias.join(QLatin1String(" AND ")), posiciones.join(QLatin1String(", ")));
    QStringList out;
    for (const Database::Row &r : db.exec(sql).rows) {
        QStringList valores;
        for (int i = 0; i < expresiones.size(); ++i)
            valores << textoValor(r.value(i));
        // The count is the column after the key values, at index expresiones.size().
        out << QStringLiteral("%1 %2: %3 rows")
                   .arg(tabla, valores.join(QLatin1Char(' ')))
                   .arg(r.value(expresiones.size()).toLongLong());
    }
    return out;
}

// Splits a column list on commas and drops empty parts; names are trimmed but not unquoted.
QStringList columnas(const QString &lista)
{
    QStringList out;
    for (const QString &c : lista.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

/// Sets the version in the VERSION row (adds the row when a database lost it).
void fijaVersion(Database &db, int version)
{
    const QString vers = QString::number(version);
    // The UPDATE changes every VERSION row; the INSERT runs only when there was none to change.
    if (db.exec(QStringLiteral("UPDATE VERSION SET VERS = ?"), {vers}).affected == 0)
        db.exec(QStringLiteral("INSERT INTO VERSION (VERS, LOG) VALUES (?, ?)"),
                {vers, QStringLiteral("actualización")});
}

} // namespace

// The message lists one conflicting key value per indented line; filas keeps the same lines for
// the caller.
ConflictoEsquema::ConflictoEsquema(const QStringList &f)
    : std::runtime_error(QStringLiteral("existing rows break keys of the upgrade:\n  %1")
                             .arg(f.join(QLatin1String("\n  ")))
                             .toStdString()),
      filas(f)
{
}

QString carpetaPasos(const QString &sqlDir)
{
    return QDir(sqlDir).filePath(QStringLiteral("upgrade"));
}

QVector<PasoEsquema> pasosEsquema(const QString &carpeta)
{
    QVector<PasoEsquema> out;
    const QDir dir(carpeta);
    // A missing folder means no steps, not an error.
    if (!dir.exists()) return out;
    // Exactly three digits, an underscore and a name. The entry list is sorted by name, so 002
    // comes before 010 and two files with one number end up next to each other, which the check
    // against out.last() relies on.
    static const QRegularExpression nombre(QStringLiteral("^([0-9]{3})_[A-Za-z0-9_]+\\.sql$"));
    for (const QString &f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = nombre.match(f);
        if (!m.hasMatch())
            throw DbError(0,
                          QStringLiteral("%1: an upgrade step is named NNN_name.sql").arg(dir.filePath(f)));
        PasoEsquema p;
        p.version = m.captured(1).toInt();
        // Drops the four characters of ".sql".
        p.nombre = f.left(f.size() - 4);
        p.fichero = dir.filePath(f);
        if (p.version < 2)
            throw DbError(
                0, QStringLiteral("%1: steps start at 002 (version 1 is the base scripts)").arg(p.fichero));
        if (!out.isEmpty() && out.last().version == p.version)
            throw DbError(0, QStringLiteral("%1 and %2 bring the database to the same version")
                                 .arg(out.last().fichero, p.fichero));
        out << p;
    }
    return out;
}

int versionEsquema(Database &db)
{
    int version = 0;
    static const QRegularExpression numero(QStringLiteral("^\\s*([0-9]+)"));
    // A text such as '1.0' gives 1 from its leading digits. The largest number over all rows wins,
    // and a table with no usable number counts as version 1.
    for (const Database::Row &r : db.exec(QStringLiteral("SELECT VERS FROM VERSION")).rows) {
        const QRegularExpressionMatch m = numero.match(dbText(r.value(0)));
        if (m.hasMatch()) version = std::max(version, m.captured(1).toInt());
    }
    return version > 0 ? version : 1;
}

QString avisoVersionEsquema(int version, const QString &baseDatos)
{
    // Both messages come from the translation table and take the database, its version and the
    // program's version, in that order.
    if (version < kVersionEsquema)
        return buscaTraduccion(QStringLiteral("5452")).arg(baseDatos).arg(version).arg(kVersionEsquema);
    if (version > kVersionEsquema)
        return buscaTraduccion(QStringLiteral("5453")).arg(baseDatos).arg(version).arg(kVersionEsquema);
    return QString();
}

QStringList filasQueRompenClaves(Database &db, const QStringList &sentencias)
{
    // Each statement is matched without comments and with its whitespace collapsed, so the
    // patterns can expect single spaces. A plain key or index yields its column list; a COMPUTED
    // BY index yields its whole expression as one key expression.
    static const QRegularExpression restriccion(
        QStringLiteral("^ALTER TABLE (\\S+) ADD (?:CONSTRAINT \\S+ )?(?:UNIQUE|PRIMARY KEY) ?\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression indice(
        QStringLiteral("^CREATE UNIQUE (?:ASC\\w* |DESC\\w* )?INDEX \\S+ ON (\\S+) ?\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression calculado(
        QStringLiteral(
            "^CREATE UNIQUE (?:ASC\\w* |DESC\\w* )?INDEX \\S+ ON (\\S+) COMPUTED (?:BY )?\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &s : sentencias) {
        const QString t = sqlSinComentarios(s).simplified();
        QRegularExpressionMatch m = restriccion.match(t);
        // The plain index pattern is tried only when the constraint pattern did not match.
        if (!m.hasMatch()) m = indice.match(t);
        if (m.hasMatch()) {
            out << duplicados(db, m.captured(1), columnas(m.captured(2)));
            continue;
        }
        m = calculado.match(t);
        if (m.hasMatch()) out << duplicados(db, m.captured(1), {m.captured(2)});
    }
    return out;
}

Actualizacion actualizaEsquema(Database &db, const QString &sqlDir, int hasta)
{
    Actualizacion r;
    // desde and hasta both start at the current version. hasta moves only after a step has
    // committed, so on failure it names the version the database is at.
    r.desde = r.hasta = versionEsquema(db);
    QVector<PasoEsquema> pendientes;
    for (const PasoEsquema &p : pasosEsquema(carpetaPasos(sqlDir)))
        if (p.version > r.desde && p.version <= hasta) pendientes << p;
    if (pendientes.isEmpty()) return r;

    // Every step is checked before the first one runs, so rows that break a later step's key
    // stop the upgrade before anything changed.
    QVector<QStringList> sentencias;
    QStringList conflictos;
    for (const PasoEsquema &p : pendientes) {
        // Each step's statements are read once and kept, so the text that was checked is the text
        // that runs.
        sentencias << sentenciasDe(p);
        conflictos << filasQueRompenClaves(db, sentencias.last());
    }
    if (!conflictos.isEmpty()) throw ConflictoEsquema(conflictos);

    // One transaction per step: its DDL and its version number are committed together or not at
    // all (Firebird creates the indexes of new keys at commit, so a clash that appeared after
    // the check fails the commit and rolls the whole step back). A step cannot use an object it
    // creates itself; that is what the next step is for.
    for (int i = 0; i < pendientes.size(); ++i) {
        const PasoEsquema &p = pendientes[i];
        const QStringList &stmts = sentencias[i];
        QString actual;
        try {
            Transaccion t(db);
            for (const QString &s : stmts) {
                // actual holds the running statement so the error can quote it. It is cleared
                // before the version update and commit, so a failure there reports no statement.
                actual = s;
                db.exec(s);
            }
            actual.clear();
            // The version row is written in the same transaction as the step's statements, before
            // the commit.
            fijaVersion(db, p.version);
            t.commit();
        } catch (const DbError &e) {
            QString msg = QStringLiteral("upgrade step %1 failed, the database stays at version %2: %3")
                              .arg(p.nombre)
                              .arg(r.hasta)
                              .arg(e.message());
            if (!actual.isEmpty()) msg += QStringLiteral("\n--- statement ---\n") + actual.left(2000);
            throw DbError(e.sqlCode(), msg);
        }
        r.hasta = p.version;
        r.pasos << p.nombre;
    }
    return r;
}

// Counts monitoring rows for attachments other than the current one and leaves out those with a
// nonzero system flag; a NULL flag is treated as 0.
int otrasConexiones(Database &db)
{
    return db
        .scalar(QStringLiteral(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"))
        .toInt();
}
