/*
 * Reads the Firebird catalogue for the console's table list, column definitions and primary key,
 * keeps the query history, splits scripts and runs them, and searches a dataset's text.
 * divideScript feeds ejecutaScript, which drives the transactions of the given Database and
 * reports counts and messages in a ResultadoScript. Each catalogue helper runs one query and
 * shapes its rows.
 */
#include "grids/consola.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QRegularExpression>

QStringList tablasBase(Database &db)
{
    QStringList out;
    // A system flag of 0 (null read as 0) and no view definition keep only user base tables; ORDER
    // BY 1 sorts by the trimmed name.
    const Database::Result r = db.exec(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    for (const Database::Row &row : r.rows) {
        const QString t = dbText(row.value(0)).trimmed();
        // Blank names, repeats and the VERSION table are skipped.
        if (!t.isEmpty() && t != QLatin1String("VERSION") && !out.contains(t)) out << t;
    }
    return out;
}

namespace {

QString nombreTipo(int tipo, int subtipo, int escala)
{
    // A negative scale on one of the three integer codes is named NUMERIC or DECIMAL instead. E.g.
    // tipo 8, escala -2, subtipo 1 gives NUMERIC.
    if (escala < 0 && (tipo == 7 || tipo == 8 || tipo == 16))
        return subtipo == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
    switch (tipo) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 16:
        return QStringLiteral("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 14:
        return QStringLiteral("CHAR");
    case 37:
        return QStringLiteral("VARCHAR");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return subtipo == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    default:
        // An unknown code comes back as its number, so the grid still shows something.
        return QString::number(tipo);
    }
}

} // namespace

QList<DefColumna> columnasDe(Database &db, const QString &tabla)
{
    // The name is trimmed and uppercased before binding, so a name typed in lower case matches the
    // stored one.
    const Database::Result r =
        db.exec(QStringLiteral(
                    "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                    "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, "
                    "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                    "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), RF.RDB$FIELD_POSITION, "
                    "F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                    "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
                {tabla.trimmed().toUpper()});
    QList<DefColumna> out;
    for (const Database::Row &row : r.rows) {
        DefColumna c;
        c.nombre = dbText(row.value(0)).trimmed();
        const int tipo = row.value(1).toInt();
        const int escala = row.value(5).toInt();
        c.tipo = nombreTipo(tipo, row.value(2).toInt(), escala);
        // Size is the character length when present, else a positive precision, else the byte
        // length. E.g. a column with precision 9 and no character length gives 9.
        c.tamano = !row.value(3).isNull()                               ? row.value(3).toInt()
                   : !row.value(4).isNull() && row.value(4).toInt() > 0 ? row.value(4).toInt()
                                                                        : row.value(9).toInt();
        // The scale is read negative, so escala -2 gives 2 decimals and 0 gives 0.
        c.decimales = -escala;
        // The flag, taken from the column, then its domain, then 0, is 0 exactly when the column
        // accepts null.
        c.nulo = row.value(6).toInt() == 0;
        c.defecto = dbText(row.value(7)).trimmed();
        // Adding 1 makes posicion 1-based as DefColumna states.
        c.posicion = row.value(8).toInt() + 1;
        out << c;
    }
    return out;
}

QStringList clavePrimaria(Database &db, const QString &tabla)
{
    QStringList out;
    // The key's index segments in position order give the key columns in order; a table without a
    // primary key gives no rows.
    const Database::Result r = db.exec(
        QStringLiteral(
            "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S ON "
            "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = ? AND "
            "C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION"),
        {tabla.trimmed().toUpper()});
    for (const Database::Row &row : r.rows)
        out << dbText(row.value(0)).trimmed();
    return out;
}

void HistorialSql::agrega(const QString &texto)
{
    // A text already present is neither moved nor repeated; the position jumps to the last entry,
    // not to where the text sits.
    const int i = int(m_textos.indexOf(texto));
    if (i >= 0) {
        m_pos = int(m_textos.size()) - 1;
        return;
    }
    m_textos << texto;
    m_pos = int(m_textos.size()) - 1;
}

QString HistorialSql::atras()
{
    if (puedeAtras()) --m_pos;
    // With an empty history m_pos is -1, so both moves return an empty string.
    return m_pos >= 0 ? m_textos.at(m_pos) : QString();
}

QString HistorialSql::adelante()
{
    if (puedeAdelante()) ++m_pos;
    return m_pos >= 0 ? m_textos.at(m_pos) : QString();
}

QStringList divideScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = QStringLiteral(";");
    QString buf;
    // cierra ends the statement in buf: blanks are dropped, and a SET TERM changes term for the
    // rest of the script instead of being output.
    const auto cierra = [&] {
        const QString s = buf.trimmed();
        buf.clear();
        if (s.isEmpty()) return;
        const QRegularExpressionMatch m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    const int n = int(script.size());
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text (a doubled quote stays inside).
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    // A doubled quote stays inside, so 'it''s' is one run; an unclosed quote runs
                    // to the end of the script.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            buf += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is kept and copied as ordinary text.
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int fin = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = fin < 0 ? n : fin + 2;
            // A block comment becomes one space so the words on either side stay apart; an
            // unclosed one swallows the rest.
            buf += QLatin1Char(' ');
            continue;
        }
        // Reached only outside quotes and comments. E.g. after SET TERM ^; the text BEGIN x; END^
        // gives one statement holding the inner semicolon.
        if (script.mid(i, term.size()) == term) {
            cierra();
            i += int(term.size());
            continue;
        }
        buf += c;
        ++i;
    }
    cierra();
    return out;
}

ResultadoScript ejecutaScript(Database &db, const QString &script, bool sigueTrasError,
                              const std::function<void(const QString &)> &antes)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    ResultadoScript r;
    const QStringList sentencias = divideScript(script);
    // COMMIT and ROLLBACK lines in the script end this transaction and open the next at once.
    db.begin();
    try {
        for (int i = 0; i < sentencias.size(); ++i) {
            const QString &s = sentencias.at(i);
            if (antes) antes(s);
            // Typed COMMIT or ROLLBACK is never sent as SQL; it drives the Database's own calls
            // and still counts as executed.
            if (commit.match(s).hasMatch()) {
                db.commit();
                db.begin();
                ++r.ejecutadas;
                continue;
            }
            if (rollback.match(s).hasMatch()) {
                db.rollback();
                db.begin();
                ++r.ejecutadas;
                continue;
            }
            try {
                db.exec(s);
                ++r.ejecutadas;
            } catch (const DbError &e) {
                // Errors are numbered by 1-based position in the split list, not by script line.
                r.errores << QStringLiteral("%1: %2").arg(i + 1).arg(e.message());
                // Statements committed by an earlier COMMIT line stay; only what followed it is
                // rolled back.
                if (!sigueTrasError) {
                    db.rollback();
                    r.deshecho = true;
                    return r;
                }
            }
        }
        db.commit();
    } catch (const DbError &e) {
        // The commit itself failed (or the connection broke): nothing of this part stays.
        if (db.inTransaction()) db.rollback();
        r.errores << e.message();
        r.deshecho = true;
    }
    return r;
}

bool buscaGlobal(Dataset &ds, const QString &texto, ModoBusqueda modo, bool desdeInicio)
{
    if (texto.isEmpty() || !ds.isOpen()) return false;
    // Starting after the current row lets repeated calls walk from match to match.
    const int desde = desdeInicio ? 0 : ds.recNo() + 1;
    for (int r = desde; r < ds.recordCount(); ++r) {
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const QVariant v = ds.valueAt(r, f);
            if (v.isNull()) continue;
            const QString t = dbText(v);
            bool ok = false;
            switch (modo) {
            case ModoBusqueda::Comienza:
                ok = t.startsWith(texto, Qt::CaseInsensitive);
                break;
            case ModoBusqueda::Exacta:
                ok = t.compare(texto, Qt::CaseInsensitive) == 0;
                break;
            case ModoBusqueda::Contiene:
                ok = t.contains(texto, Qt::CaseInsensitive);
                break;
            }
            if (ok) {
                ds.setRecNo(r);
                return true;
            }
        }
    }
    // After a miss the dataset sits on its last row, so a further search without desdeInicio finds
    // nothing.
    ds.last();
    return false;
}
