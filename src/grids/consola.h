#pragma once
// What the database console decides: the tables it lists, a table's column definitions and key,
// the statement history, Firebird scripts split into statements and run in one transaction, and
// the search of a text across every field of a list. The console runs SQL the user typed: that
// is its job, so nothing here quotes or checks the statements themselves.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Dataset;

/// The base tables of the database (no views, no system tables), except VERSION, by name.
QStringList tablasBase(Database &db);

/// One column of a table, as the definitions grid shows it.
struct DefColumna
{
    QString nombre;
    QString tipo;   ///< "VARCHAR", "INTEGER", "NUMERIC"...
    int tamano = 0; ///< characters of a text, digits of a number
    int decimales = 0;
    bool nulo = true; ///< accepts null
    QString defecto;  ///< the default clause, as written
    int posicion = 0; ///< 1-based
};
QList<DefColumna> columnasDe(Database &db, const QString &tabla);
/// The columns of the table's primary key, in order; empty when it has none.
QStringList clavePrimaria(Database &db, const QString &tabla);

/// The statements run in the query page: full editor texts in the order of first use, without
/// repeats, and a position that moves back and forward over them.
class HistorialSql
{
public:
    /// Adds the text when new; it becomes the current entry (the last one when it was there).
    void agrega(const QString &texto);
    bool puedeAtras() const { return m_pos > 0; }
    bool puedeAdelante() const { return m_pos >= 0 && m_pos < m_textos.size() - 1; }
    /// Moves one entry back or forward when possible and returns the current text.
    QString atras();
    QString adelante();
    /// The last entry becomes current (the editor's text was changed).
    void alFinal() { m_pos = int(m_textos.size()) - 1; }
    const QStringList &textos() const { return m_textos; }
    int posicion() const { return m_pos; }

private:
    QStringList m_textos;
    int m_pos = -1;
};

/// The statements of a Firebird script: ";" ends a statement unless SET TERM chose another
/// terminator; comments (-- and /* */) and quoted text are skipped when looking for it; SET TERM
/// itself and empty statements are left out.
QStringList divideScript(const QString &script);

/// How a script run went.
struct ResultadoScript
{
    int ejecutadas = 0;
    QStringList errores;   ///< the database's message of each failing statement, numbered
    bool deshecho = false; ///< rolled back: nothing of the script stays
};

/// Runs the statements of a script in order inside one transaction of db. A failing statement
/// rolls the whole script back and stops it, unless sigueTrasError (the user chose so before the
/// run: nothing is asked while the transaction is open), which goes on and commits the rest at
/// the end. COMMIT (WORK) commits what went before and opens a new transaction; ROLLBACK (WORK)
/// undoes what went since. antes(statement) is called before each statement. The connection
/// stays usable whatever happened.
ResultadoScript ejecutaScript(Database &db, const QString &script, bool sigueTrasError,
                              const std::function<void(const QString &)> &antes = {});

/// Modes of the global search.
enum class ModoBusqueda { Comienza = 0, Exacta = 1, Contiene = 2 };

/// Looks for the text in every field of every row (in field order), ignoring case, from the first
/// row or from the row after the current one; moves to the first row that matches and returns
/// true. Nothing found: false, and the dataset is left on its last row. Empty text or a closed
/// dataset: false, nothing moves.
bool buscaGlobal(Dataset &ds, const QString &texto, ModoBusqueda modo, bool desdeInicio);
