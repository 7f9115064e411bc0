#pragma once
// Fetching the rows of a SELECT straight through the Firebird client library, packed one
// allocation per row. A list of a hundred thousand patients is the common case in a clinic's
// file; holding it as one variant per cell costs several times the fetch itself.
#include "database.h"

#include <QMetaType>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

/// One fetched row: the cells in one block, decoded to QVariant on access.
class PackedRow
{
public:
    PackedRow() = default;
    bool isEmpty() const { return !m_data; }
    int count() const;
    /// The cell as the type the column was fetched with; null QVariant of that type when null.
    QVariant value(int col, QMetaType::Type type) const;

private:
    friend class PackedRowBuilder;
    std::unique_ptr<char[]> m_data;
};

/// Builds packed rows cell by cell, reusing one scratch buffer.
class PackedRowBuilder
{
public:
    void start(int columns);
    void addNull();
    void addBytes(const char *p, int len);
    void addInt64(qint64 v);
    void addDouble(double v);
    void addBool(bool v);
    PackedRow finish();

private:
    void endCell(bool null);
    std::vector<char> m_payload;
    std::vector<quint32> m_ends;
    int m_columns = 0;
};

struct FetchedColumn
{
    QString name;
    QMetaType::Type type = QMetaType::UnknownType;
    int size = 0;
    bool isBlob = false;
};

struct FetchResult
{
    std::vector<FetchedColumn> columns;
    std::vector<PackedRow> rows;
    int affected = -1;      ///< rows inserted, updated or deleted by a data statement
    bool truncated = false; ///< a row limit stopped the fetch before the last row
};

/// The engine's messages of a client-library status vector, one per line.
QString fbStatusText(const intptr_t *status);
/// A DbError from a client-library status vector, with the engine's error codes.
DbError fbError(const intptr_t *status, const QString &context = QString());

/// Named parameters (:NAME) become positional (?); names in order of appearance. Quoted texts,
/// quoted names and comments are left as they are.
QString positional(const QString &sql, QStringList &names);

/// Prepares and runs one statement with positional parameters in the transaction tr of db. The
/// engine says what the statement is: a SELECT fetches every row, a procedure or a RETURNING
/// gives its one row, a data statement counts its rows. Transaction control (COMMIT, ROLLBACK,
/// SET TRANSACTION) is refused: transactions belong to Database. Throws DbError with the
/// statement; a lost connection is noted on db.
FetchResult runStatement(Database &db, FbHandle *tr, const QString &sql, const QVariantList &params);

/// Runs a SELECT with named (:NAME) parameters and fetches every row: inside the connection's
/// open transaction when there is one, otherwise in a read-committed, read-only transaction of
/// its own. Throws DbError with the statement. maxRows > 0 stops after that many rows (the
/// result says whether more were left).
FetchResult fetchPacked(Database &db, const QString &sql, const QVariantMap &params, int maxRows = 0);
