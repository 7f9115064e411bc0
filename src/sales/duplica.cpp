/*
 * Duplicates the current record of a dataset. valores snapshots the current values by column
 * index, copia appends a record and writes them back, and graba posts it and applies a cached
 * dataset's pending changes. dupRecID excludes ID so the store can assign one. dupRecArt asks for
 * the new product code before appending anything.
 */
#include "sales/duplica.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "purchasing/lib01_compras.h"

#include <QVector>

namespace {

/// The current record's values, by column.
QVector<QVariant> valores(Dataset &ds)
{
    // The values are indexed by column position, so copia must run on the same dataset for indices
    // to line up.
    QVector<QVariant> v(ds.fieldCount());
    for (int i = 0; i < ds.fieldCount(); ++i)
        v[i] = ds.field(i).value();
    return v;
}

/// Appends a record and copies the values into it, skipping the columns named.
bool copia(Dataset &ds, const QVector<QVariant> &v, const QStringList &salvo)
{
    if (!ds.append()) return false;
    // The loop is bounded by both the column count and the snapshot size. Columns whose definition
    // is not present are left alone.
    for (int i = 0; i < ds.fieldCount() && i < v.size(); ++i) {
        if (!ds.fieldDef(i).present) continue;
        // Names are matched ignoring case, so "id" in the list also excludes ID.
        if (salvo.contains(ds.fieldDef(i).name, Qt::CaseInsensitive)) continue;
        ds.field(i).setValue(v[i]);
    }
    return true;
}

/// Stores the copy; a refused or failed store drops it.
bool graba(Dataset &ds)
{
    if (!ds.post()) {
        // A refused post would leave the appended record in insert, so it is cancelled.
        if (ds.isEditing()) ds.cancel();
        return false;
    }
    // For a cached dataset the copy is applied at once. If that fails, the pending changes of ds
    // are cancelled so the copy does not stay queued.
    if (ds.cachedUpdates() && ds.hasPendingChanges() && !grabaDatosCache({&ds})) {
        cancelaDatosCache({&ds});
        return false;
    }
    return true;
}

} // namespace

int dupRecID(Dataset &ds, const QStringList &sinCopiar)
{
    if (!ds.isOpen() || ds.isEmpty() || !ds.hasField(QStringLiteral("ID"))) return 0;
    // An open edit is posted first, so the copy takes stored values; a refused post stops before
    // anything is appended.
    if (ds.isEditing() && !ds.post()) return 0;
    const QVector<QVariant> v = valores(ds);
    if (!copia(ds, v, QStringList(sinCopiar) << QStringLiteral("ID"))) return 0;
    try {
        if (!graba(ds)) return 0;
    } catch (...) {
        // An exception during the store cancels the open insert and is rethrown.
        if (ds.isEditing()) ds.cancel();
        throw;
    }
    // The new record is current after the store, so its ID is read from it.
    return ds.field(QStringLiteral("ID")).asInteger();
}

QString dupRecArt(Dataset &ds, const PideTexto &pide)
{
    if (!ds.isOpen() || ds.isEmpty() || !ds.hasField(QStringLiteral("ARTICULO"))) return QString();
    if (ds.isEditing() && !ds.post()) return QString();
    const QString origen = ds.field(QStringLiteral("ARTICULO")).asString().trimmed();
    if (origen.isEmpty()) return QString();
    const QVector<QVariant> v = valores(ds);

    // Asked before the copy exists, so a cancelled prompt leaves nothing to undo.
    QString codigo = origen + QStringLiteral(" (Bis)");
    const QString titulo = buscaTraduccion(288);
    if (!pide || !pide(titulo, titulo, &codigo)) return QString();
    // Control characters are removed and the result trimmed. A blank code stops the copy.
    codigo = sinControles(codigo, false).trimmed();
    if (codigo.isEmpty()) return QString();
    if (!cabeEnCampo(ds.field(QStringLiteral("ARTICULO")), codigo)) return QString();
    if (existeArticulo(codigo)) {
        mensaje(buscaTraduccion(288) + QLatin1Char(' ') + buscaTraduccion(296));
        return QString();
    }
    // No column is excluded here, because the code is overwritten right after.
    if (!copia(ds, v, QStringList())) return QString();
    ds.field(QStringLiteral("ARTICULO")).setValue(codigo);
    if (!graba(ds)) return QString();
    return codigo;
}
