/*
 * Builds and stores the grid layouts of the windows, and serves the grids' sorting, totals,
 * selection keys, text search and date ranges. buscaGrid must come first: it positions ZGrid on
 * the grid's row, reopens ZColGrid with that grid's layout rows for the current user (creating
 * them on first use), and reopens ZFiltro with the grid's stored filters. columnasLista and
 * columnasPlanas then turn ZColGrid's rows into column descriptions, list windows adding CPLUS
 * fixed columns in front and value lists read through ZCol and ZLista. grabaGrid writes the
 * columns back through buscaUsrCol, which positions ZColUsrGrid on the user's row for each field.
 * All of them share the data module's datasets rather than holding state of their own.
 */
#include "libengine_grids.h"

#include "data/dataset.h"
#include "data/formato.h"
#include "data/libengine.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "datasetmodel.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <QtDebug>

namespace {

// A field index of -1 (a column the dataset lacks) gives an empty text instead of a failed read;
// values are trimmed, so padded CHAR columns compare cleanly.
QString textAt(const Dataset &ds, int row, int field)
{
    return field < 0 ? QString() : dbText(ds.valueAt(row, field)).trimmed();
}

int intAt(const Dataset &ds, int row, int field)
{
    // A missing column or a null cell both read as 0.
    if (field < 0) return 0;
    const QVariant v = ds.valueAt(row, field);
    return v.isNull() ? 0 : v.toInt();
}

/// Table and column names from metadata go into SQL text, so they must be plain names.
bool esIdentificador(const QString &s)
{
    // A letter first, then at most 62 letters, digits, '_' or '$': "CLIENTES" passes, while
    // "CLIENTES ORDER" or "A;B" fail and are never pasted into a statement.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(s).hasMatch();
}

/// A key as it may stand unquoted in SQL: a whole or decimal number and nothing else.
bool esNumero(const QString &s)
{
    // "7" and "-12.5" pass; "1e3", ".5", "5." and the empty text fail, so listaClaves quotes them.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(s).hasMatch();
}

// Reads the company dataset's current row; a closed or empty dataset, a missing column or a null
// value all give an empty rate, which then fills %1 of the caption with nothing.
QString tasaIva(const char *campo)
{
    Dataset *emp = Datos()->ZEmp;
    if (!emp->isOpen() || emp->isEmpty() || !emp->hasField(QLatin1String(campo))) return QString();
    const QVariant v = emp->field(QLatin1String(campo)).value();
    return v.isNull() ? QString() : programLocale().toString(v.toDouble());
}

/// The title of a layout row: the VAT columns name their rate, the rest translate TITULO.
QString tituloColumna(const QString &campo, const QString &titulo, bool tasas)
{
    // Only list windows name rates: BASEn and IMPIVAn take the nth of the general, reduced and
    // super-reduced rates, BASE columns with caption 420 and IMPIVA columns with caption 421, the
    // rate filling %1.
    if (tasas) {
        static const char *const bases[] = {"BASE1", "BASE2", "BASE3"};
        static const char *const cuotas[] = {"IMPIVA1", "IMPIVA2", "IMPIVA3"};
        static const char *const tasasIva[] = {"IVA_GENERAL", "IVA_REDUCIDO", "IVA_SUPERREDUCIDO"};
        for (int i = 0; i < 3; ++i) {
            if (campo == QLatin1String(bases[i]))
                return buscaTraduccion(QStringLiteral("420")).arg(tasaIva(tasasIva[i]));
            if (campo == QLatin1String(cuotas[i]))
                return buscaTraduccion(QStringLiteral("421")).arg(tasaIva(tasasIva[i]));
        }
    }
    return buscaTraduccion(titulo);
}

// List windows get the CPLUS fixed columns first, then only rows with VISIBLE_GLOBAL = 1,
// read-only and with value lists; the flat form takes every layout row and keeps all but ID
// editable.
QVector<GridColumn> construyeColumnas(bool ventanaLista)
{
    QVector<GridColumn> out;
    TDatos *dm = Datos();
    if (ventanaLista) {
        Dataset *g = dm->ZGrid;
        // CPLUS counts only when ZGrid is open and positioned on a row, as buscaGrid leaves it;
        // otherwise there are no fixed columns.
        const int cplus = (g->isOpen() && !g->isEmpty() && g->hasField(QStringLiteral("CPLUS")))
                              ? g->field(QStringLiteral("CPLUS")).asInteger()
                              : 0;
        out = columnasFijas(cplus);
    }
    const Dataset &cg = *dm->ZColGrid;
    // A closed layout dataset yields only the fixed columns, or none.
    if (!cg.isOpen()) return out;
    const int fCampo = cg.fieldIndex(QStringLiteral("CAMPO"));
    const int fAncho = cg.fieldIndex(QStringLiteral("ANCHO"));
    const int fTitulo = cg.fieldIndex(QStringLiteral("TITULO"));
    const int fVisible = cg.fieldIndex(QStringLiteral("VISIBLE"));
    const int fId = cg.fieldIndex(QStringLiteral("IDCAMPO"));
    const int fTipo = cg.fieldIndex(QStringLiteral("TIPO"));
    const int fMoneda = cg.fieldIndex(QStringLiteral("MONEDA"));
    const int fGlobal = cg.fieldIndex(QStringLiteral("VISIBLE_GLOBAL"));
    for (int r = 0; r < cg.recordCount(); ++r) {
        if (ventanaLista && intAt(cg, r, fGlobal) != 1) continue;
        GridColumn c;
        c.campo = textAt(cg, r, fCampo);
        c.ancho = intAt(cg, r, fAncho);
        // A null, zero or negative width becomes 100, the same width restableceCampos gives back.
        if (c.ancho <= 0) c.ancho = 100;
        c.titulo = tituloColumna(c.campo, textAt(cg, r, fTitulo), ventanaLista);
        c.visible = intAt(cg, r, fVisible) == 1;
        c.soloLectura = ventanaLista || c.campo == QLatin1String("ID");
        // The tag carries IDCAMPO; buscaColumnLista and, through buscaUsrCol, grabaGrid find the
        // field by it, and fixed columns keep 0.
        c.tag = intAt(cg, r, fId);
        c.tipo = intAt(cg, r, fTipo);
        c.moneda = intAt(cg, r, fMoneda) == 1;
        if (ventanaLista) c.lista = buscaColumnLista(c.tag);
        out << c;
    }
    return out;
}

} // namespace

// Fixed columns are 20 wide, visible, read-only and bound to no field; a cplus of 0 or less gives
// none.
QVector<GridColumn> columnasFijas(int cplus)
{
    QVector<GridColumn> out;
    for (int i = 0; i < cplus; ++i) {
        GridColumn c;
        c.ancho = 20;
        c.visible = true;
        c.soloLectura = true;
        c.fija = true;
        out << c;
    }
    return out;
}

// ---------------------------------------------------------------- metadata and layout

bool buscaGrid(const QString &formulario, const QString &grid)
{
    TDatos *dm = Datos();
    Dataset *g = dm->ZGrid;
    if (!g->isOpen()) g->open();
    const int fForm = g->fieldIndex(QStringLiteral("FORMULARIO"));
    const int fGrid = g->fieldIndex(QStringLiteral("GRID"));
    int found = -1;
    // Names are compared exactly and untrimmed; with duplicate rows the first wins.
    for (int r = 0; r < g->recordCount() && found < 0; ++r)
        if (dbText(g->valueAt(r, fForm)) == formulario && dbText(g->valueAt(r, fGrid)) == grid) found = r;
    if (found < 0) return false;
    // Positioning ZGrid matters: construyeColumnas reads CPLUS from the current row.
    g->setRecNo(found);
    const int idGrid = g->field(QStringLiteral("ID")).asInteger();
    const int usuario = dm->usuarioActual();

    Dataset *cg = dm->ZColGrid;
    cg->close();
    cg->setParam(QStringLiteral("GRID"), idGrid);
    cg->setParam(QStringLiteral("USUARIO"), usuario);
    cg->open();
    // A user opening this grid for the first time has no rows yet; they are created and ZColGrid
    // is read again so the new rows appear at once.
    if (cg->isEmpty()) {
        creaColumnasIniciales(dm->db(), g->field(QStringLiteral("IDTABLA")).asInteger(), usuario);
        releeColumnasUsuario();
        cg->close();
        cg->open();
    }

    // idGrid is an integer, so only digits enter the statement; POR_DEFECTO DESC puts the default
    // filter first, which is the row abreFiltro loads.
    dm->ZFiltro->reopen(QStringLiteral("SELECT * FROM FILTRO WHERE GRID = ") + QString::number(idGrid) +
                        QStringLiteral(" ORDER BY POR_DEFECTO DESC"));
    return true;
}

// Resets the user's layout for a table: the user's rows for that table's fields are deleted, then
// one row per visible CAMPOS field is stored at position 0, visible, with the CAMPOS width.
void creaColumnasUSR(int idTabla, int usuario)
{
    TDatos *dm = Datos();
    Database &db = dm->db();
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM USR_COLUMNS WHERE USUARIO = ? AND ID IN "
                               "(SELECT ID FROM CAMPOS WHERE IDTABLA = ?)"),
                {usuario, idTabla});
        const Database::Result campos = db.exec(
            QStringLiteral("SELECT ID, ANCHO FROM CAMPOS WHERE VISIBLE = 1 AND IDTABLA = ?"), {idTabla});
        for (const Database::Row &c : campos.rows)
            db.exec(QStringLiteral("INSERT INTO USR_COLUMNS (ID, USUARIO, POSICION, VISIBLE, ANCHO) "
                                   "VALUES (?, ?, 0, 1, ?)"),
                    {c.value(0), usuario, c.value(1)});
    });
    releeColumnasUsuario();
}

// NOT EXISTS skips fields the user already has, so a repeated call inserts nothing and returns
// false; true only when at least one row was stored.
bool creaColumnasIniciales(Database &db, int idTabla, int usuario)
{
    // The same user may open a grid for the first time on two workstations at once. Both then
    // store the same rows; the key of USR_COLUMNS (column, user) lets the first one in and
    // refuses the other, which simply takes the rows the first one stored.
    try {
        Transaccion t(db);
        const Database::Result r =
            db.exec(QStringLiteral(
                        "INSERT INTO USR_COLUMNS (ID, USUARIO, POSICION, VISIBLE, ANCHO) "
                        "SELECT C.ID, ?, 0, 1, C.ANCHO FROM CAMPOS C WHERE C.VISIBLE = 1 AND C.IDTABLA = ? "
                        "AND NOT EXISTS (SELECT 1 FROM USR_COLUMNS U WHERE U.ID = C.ID AND U.USUARIO = ?)"),
                    {usuario, idTabla, usuario});
        t.commit();
        return r.affected > 0;
    } catch (const DbError &e) {
        // Any other database error goes on to the caller.
        if (e.kind() != DbErrorKind::KeyViolation) throw;
        return false;
    }
}

void releeColumnasUsuario()
{
    // Both whole-table copies of the layout are read again, so the save command finds the rows
    // just created instead of waiting for the next start of the program.
    TDatos *dm = Datos();
    // A dataset in edit is left alone so the refresh does not run over the row being edited.
    for (Dataset *ds : {dm->ZUsrCol, dm->ZColUsrGrid})
        if (ds->isOpen() && !ds->isEditing()) ds->refresh();
}

// Reads the field's look-up table ordered by ORDEN (DESCRIPCION when empty) and returns that
// column's non-empty texts, duplicates kept; an unknown field, a field without LISTA, bad names or
// a table lacking the order column all give an empty list.
QStringList buscaColumnLista(int idCampo)
{
    QStringList out;
    TDatos *dm = Datos();
    const Dataset &col = *dm->ZCol;
    if (idCampo <= 0 || !col.isOpen()) return out;
    const int fId = col.fieldIndex(QStringLiteral("ID"));
    int row = -1;
    for (int r = 0; r < col.recordCount() && row < 0; ++r)
        if (intAt(col, r, fId) == idCampo) row = r;
    if (row < 0) return out;
    const QString lista = textAt(col, row, col.fieldIndex(QStringLiteral("LISTA")));
    if (lista.isEmpty()) return out;
    QString orden = textAt(col, row, col.fieldIndex(QStringLiteral("ORDEN")));
    if (orden.isEmpty()) orden = QStringLiteral("DESCRIPCION");
    if (!esIdentificador(lista) || !esIdentificador(orden)) {
        qWarning().noquote() << QStringLiteral(
                                    "Value list of field %1 ignored: '%2' ordered by '%3' is not a table "
                                    "and column name")
                                    .arg(idCampo)
                                    .arg(lista, orden);
        return out;
    }
    Dataset *ls = dm->ZLista;
    ls->reopen(QStringLiteral("SELECT * FROM ") + lista + QStringLiteral(" ORDER BY ") + orden);
    const int f = ls->fieldIndex(orden);
    if (f >= 0) {
        const FieldDef &def = ls->fieldDef(f);
        for (int r = 0; r < ls->recordCount(); ++r) {
            const QString t = valueToText(def, ls->valueAt(r, f));
            if (!t.isEmpty()) out << t;
        }
    }
    // ZLista is closed on every path that opened it, so later calls start clean.
    ls->close();
    return out;
}

// Keys are trimmed field names; a field name repeated in CAMPOS keeps the mask of the last row
// read, as QHash::insert replaces.
QHash<QString, QString> mascarasCampos(int idTabla)
{
    QHash<QString, QString> out;
    const auto r = Datos()->db().exec(
        QStringLiteral("SELECT CAMPO, MASCARA FROM CAMPOS WHERE IDTABLA = ? AND MASCARA IS NOT NULL"),
        {idTabla});
    for (const auto &row : r.rows)
        out.insert(dbText(row.value(0)).trimmed(), dbText(row.value(1)));
    return out;
}

// Leaves ZCol on the first row matching table and field exactly; the result is setRecNo's.
bool buscaCol(const QString &tabla, const QString &campo)
{
    Dataset *col = Datos()->ZCol;
    if (!col->isOpen()) return false;
    const int fT = col->fieldIndex(QStringLiteral("TABLA"));
    const int fC = col->fieldIndex(QStringLiteral("CAMPO"));
    for (int r = 0; r < col->recordCount(); ++r)
        if (dbText(col->valueAt(r, fT)) == tabla && dbText(col->valueAt(r, fC)) == campo)
            return col->setRecNo(r);
    return false;
}

// Leaves ZColUsrGrid on the current user's row for the field; grabaGrid edits whatever row this
// leaves current.
bool buscaUsrCol(int idCampo)
{
    TDatos *dm = Datos();
    Dataset *u = dm->ZColUsrGrid;
    if (idCampo <= 0 || !u->isOpen()) return false;
    const int usuario = dm->usuarioActual();
    const int fId = u->fieldIndex(QStringLiteral("ID"));
    const int fUsr = u->fieldIndex(QStringLiteral("USUARIO"));
    for (int r = 0; r < u->recordCount(); ++r)
        if (intAt(*u, r, fId) == idCampo && intAt(*u, r, fUsr) == usuario) return u->setRecNo(r);
    return false;
}

QVector<GridColumn> columnasPlanas()
{
    return construyeColumnas(false);
}

QVector<GridColumn> columnasLista()
{
    return construyeColumnas(true);
}

// One query per column with a list; fixed columns, with tag 0, get empty lists.
void cargaListas(DatasetModel &grid)
{
    for (int c = 0; c < grid.columns().size(); ++c)
        grid.setColumnList(c, buscaColumnLista(grid.column(c).tag));
}

int buscaColGrid(const DatasetModel &grid, const QString &campo)
{
    if (campo.isEmpty()) return -1;
    const auto &cols = grid.columns();
    // Case is ignored and the first matching column wins.
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].campo.compare(campo, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

int primeraColumnaVisible(const DatasetModel &grid)
{
    const auto &cols = grid.columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].visible && !cols[c].campo.isEmpty()) return c;
    return -1;
}

void quitaFiltro(DatasetModel &grid)
{
    // Dropping the filter must not move the row a caller is about to read (a picker's choice,
    // a reference window's row).
    Dataset *ds = grid.dataset();
    // A bookmark is only taken on an open dataset with rows; otherwise the 0 is never used.
    const bool volver = ds && ds->isOpen() && !ds->isEmpty();
    const quint64 marca = volver ? ds->bookmark() : 0;
    grid.clearFilters();
    if (volver) ds->gotoBookmark(marca);
}

void titleClick(DatasetModel &grid, int column)
{
    const bool valida = column >= 0 && column < grid.columns().size();
    // The column's own mark decides, not the dataset's order: a list that opens in its design
    // order (or that a window sorted without a mark) still sorts ascending on the first click.
    const bool ascendente = valida && grid.column(column).marca == SortMark::Ascending;
    // Every other column loses its mark, so at most one column shows the sort; an invalid index or
    // a fixed column (empty campo) only clears selection and marks.
    grid.clearSelection();
    grid.clearSortMarks();
    if (!valida) return;
    const QString campo = grid.column(column).campo;
    if (campo.isEmpty()) return;
    // Clicks on one column alternate: first ascending, second descending, third ascending again.
    if (ascendente) {
        grid.setSortMark(column, SortMark::Descending);
        grid.sortBy(campo, false);
    } else {
        grid.setSortMark(column, SortMark::Ascending);
        grid.sortBy(campo, true);
    }
}

// POSICION is the column's index in the grid, fixed columns included: with two fixed columns the
// first data column stores 2. Fixed columns have no user row and are skipped.
void grabaGrid(DatasetModel &grid)
{
    Dataset *u = Datos()->ZColUsrGrid;
    const auto cols = grid.columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (!buscaUsrCol(cols[i].tag)) continue;
        // A refused edit stops the save; columns posted before it keep their new values.
        if (!u->edit()) return;
        u->field(QStringLiteral("VISIBLE")).setValue(cols[i].visible ? 1 : 0);
        u->field(QStringLiteral("ANCHO")).setValue(cols[i].ancho);
        u->field(QStringLiteral("POSICION")).setValue(i);
        if (!u->post()) {
            // The data module already showed why; one message is enough.
            u->cancel();
            return;
        }
    }
}

void calculaTotales(DatasetModel &grid)
{
    // Every field column of decimal type gets a sum and every other column none, replacing any
    // footer the user chose.
    for (int c = 0; c < grid.columns().size(); ++c)
        grid.setFooter(c,
                       grid.fieldIndexOf(c) >= 0 && grid.isDecimal(c) ? FooterKind::Sum : FooterKind::None);
    grid.recomputeFooters();
}

void alternaPie(DatasetModel &grid, int column, FooterKind kind)
{
    // Columns bound to no field never get a footer.
    if (column < 0 || column >= grid.columns().size() || grid.fieldIndexOf(column) < 0) return;
    // Count or none fit any field column; the other kinds only decimal ones.
    if (kind != FooterKind::Count && kind != FooterKind::None && !grid.isDecimal(column)) return;
    // Choosing the kind already shown switches the footer off.
    grid.setFooter(column, grid.column(column).pie == kind ? FooterKind::None : kind);
    grid.recomputeFooters();
}

void aplicaSeleccionCampos(DatasetModel &grid, const QVector<bool> &visibles)
{
    for (int c = 0; c < grid.columns().size() && c < visibles.size(); ++c) {
        const GridColumn &col = grid.column(c);
        // Fixed columns stay visible whatever the choice says; widths are kept, and entries beyond
        // the shorter list are ignored.
        grid.setColumnLayout(c, col.fija ? true : visibles.at(c), col.ancho);
    }
}

void restableceCampos(DatasetModel &grid)
{
    for (int c = 0; c < grid.columns().size(); ++c) {
        const GridColumn &col = grid.column(c);
        // Every column shows again; fixed ones keep their width, the rest go back to 100.
        grid.setColumnLayout(c, true, col.fija ? col.ancho : 100);
    }
}

// ---------------------------------------------------------------- selection keys

QString listaClaves(const DatasetModel &grid, ModoClaves modo, bool claveTexto, const QString &campo)
{
    const Dataset *ds = grid.dataset();
    if (!ds || !ds->isOpen() || ds->fieldCount() == 0) return QString();
    // An empty field name means the dataset's first field.
    const int fi = campo.isEmpty() ? 0 : ds->fieldIndex(campo);
    if (fi < 0) return QString();
    const int sel = grid.selectedCount();
    // Except in Marcados mode, a selection of every row gives an empty list, as no selection does.
    if (sel == 0 || (modo != ModoClaves::Marcados && grid.allSelected())) return QString();
    // At most kMaxClaves rows are read, so the list has at most that many keys.
    const QVector<int> rows = grid.selectedRows(kMaxClaves);
    const FieldDef &def = ds->fieldDef(fi);
    QStringList keys;
    keys.reserve(rows.size());
    for (int r : rows) {
        const QVariant v = ds->valueAt(r, fi);
        if (v.isNull()) continue; // an empty element would break the list it goes into
        const QString t = valueToText(def, v);
        // Keys end up inside "IN (...)": a text key is quoted even where the grid claims numeric
        // keys, so no stored value can change the statement.
        const bool quote = (modo == ModoClaves::Seleccion && claveTexto) || !esNumero(t);
        keys << (quote ? sqlQuote(t) : t);
    }
    // Keys 12 and 15 give "12,15"; a key "A1" is quoted through sqlQuote.
    return keys.join(QLatin1Char(','));
}

QString selecGrid(const DatasetModel &grid, const QString &campo)
{
    // Grid mode quotes only keys that are not plain numbers.
    return listaClaves(grid, ModoClaves::Grid, false, campo);
}

// ---------------------------------------------------------------- text matching

TextMatcher::TextMatcher(const QString &texto, bool ignoraMayusculas, int modo)
    : m_texto(ignoraMayusculas ? pliegaTexto(texto) : texto), m_ignora(ignoraMayusculas), m_modo(modo)
{
}

bool TextMatcher::matches(QStringView valor) const
{
    // A mode outside kBuscaInicio..kBuscaContiene matches nothing.
    if (m_modo < kBuscaInicio || m_modo > kBuscaContiene) return false;
    const qsizetype n = m_texto.size();
    // Case-sensitive matching compares the raw value; an empty search text matches every value in
    // the start and contains modes and only empty values in the complete mode.
    if (!m_ignora) {
        if (m_modo == kBuscaInicio) return valor.startsWith(m_texto);
        if (m_modo == kBuscaCompleto) return valor == m_texto;
        return valor.contains(m_texto);
    }
    // Only as much of the value is folded as the mode can look at; a value of the wrong length
    // is refused before any folding.
    if (m_modo == kBuscaCompleto && valor.size() != n) return false;
    if (valor.size() < n) return false;
    // Start and complete modes fold only the first n characters: searching "ab" from the start in
    // "ABCDEF" folds "AB" to "ab", which matches.
    const qsizetype largo = m_modo == kBuscaContiene ? valor.size() : n;
    // Up to 256 characters are folded on the stack; longer values go to the heap.
    QVarLengthArray<QChar, 256> buf(largo);
    pliegaTexto(valor.left(largo), buf.data());
    const QStringView plegado(buf.constData(), largo);
    if (m_modo == kBuscaContiene) return plegado.contains(m_texto);
    return plegado == m_texto;
}

bool CompareStrings(const QString &texto, const QString &valor, bool ignoraMayusculas, int modo)
{
    // One matcher per call; buscaEnGrid builds one and reuses it for every cell.
    return TextMatcher(texto, ignoraMayusculas, modo).matches(valor);
}

namespace {

/// Whether a column's cells, as shown, can hold a letter: whole numbers never do, nor numbers
/// with a mask or dates whose format has no letters or names in it.
bool puedeTenerLetras(const FieldDef &d)
{
    // Whole numbers never show letters, currency only through its symbol, and dates only through
    // letters outside the field codes or through month and day names: "dd/MM/yyyy" leaves "//" and
    // returns false, while "dd MMM yyyy" returns true.
    auto hasLetter = [](const QString &s) {
        for (const QChar c : s)
            if (c.isLetter()) return true;
        return false;
    };
    switch (d.type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return false;
    case QMetaType::Double:
    case QMetaType::Float:
        if (d.currency) return hasLetter(programLocale().currencySymbol());
        // Without a mask large and tiny numbers are written with an exponent.
        return d.displayFormat.isEmpty() || hasLetter(d.displayFormat);
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // Columns without a display format are judged by this default format.
        const QString f =
            qtDateFormat(d.displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : d.displayFormat);
        QString rest = f;
        for (const char *field :
             {"yyyy", "yy", "MM", "M", "dd", "d", "hh", "h", "HH", "H", "mm", "m", "ss", "s", "zzz", "z"})
            rest.remove(QLatin1String(field));
        return hasLetter(rest) || f.contains(QLatin1String("MMM")) || f.contains(QLatin1String("ddd"));
    }
    default:
        return true;
    }
}

bool tieneLetras(const QString &s)
{
    for (const QChar c : s)
        if (c.isLetter()) return true;
    return false;
}

} // namespace

// Scans from row desde (negative counts as 0) row by row, each row's visible field columns left to
// right, ignoring case; the first matching cell is returned, or an empty CeldaGrid when none
// matches.
CeldaGrid buscaEnGrid(const DatasetModel &grid, const QString &texto, int modo, int desde)
{
    const TextMatcher matcher(texto, true, modo);
    const Dataset *ds = grid.dataset();
    // A text with a letter in it can match no cell that cannot hold one, in any mode: such
    // columns (numbers, plain dates) are not formatted at all.
    const bool letras = tieneLetras(texto);
    QVector<int> cols;
    for (int c = 0; c < grid.columns().size(); ++c) {
        const int fi = grid.fieldIndexOf(c);
        if (!grid.column(c).visible || fi < 0) continue;
        // Skipping columns that cannot hold a letter saves formatting their cells when the text
        // has one.
        if (letras && !puedeTenerLetras(ds->fieldDef(fi))) continue;
        cols << c;
    }
    // A closed dataset has no rows to search.
    const int n = ds && ds->isOpen() ? ds->recordCount() : 0;
    for (int r = qMax(0, desde); r < n; ++r)
        for (int c : qAsConst(cols))
            if (matcher.matches(grid.cellText(r, c))) return {r, c};
    return {};
}

// ---------------------------------------------------------------- dates

RangoFechas ponFechas(int tipo, RangoFechas actual, const QDate &hoy)
{
    // Case 1 is today, 2 Monday to Sunday of this week, 3 this month, 4 last month, 5 this
    // calendar year; any other type, including two chosen dates, keeps actual.
    switch (tipo) {
    case 1:
        return {hoy, hoy};
    case 2: {
        // dayOfWeek counts Monday as 1, so a Wednesday (3) steps back two days and the range ends
        // four days ahead.
        const QDate lunes = hoy.addDays(1 - hoy.dayOfWeek());
        return {lunes, lunes.addDays(6)};
    }
    case 3: {
        const QDate primero(hoy.year(), hoy.month(), 1);
        return {primero, primero.addMonths(1).addDays(-1)};
    }
    case 4: {
        // In January addMonths(-1) lands on December of the year before, and the range ends on
        // that December's 31st.
        const QDate primero = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
        return {primero, primero.addMonths(1).addDays(-1)};
    }
    case 5:
        return {QDate(hoy.year(), 1, 1), QDate(hoy.year(), 12, 31)};
    default:
        return actual;
    }
}

// ---------------------------------------------------------------- fields

QString esObligatorio(const Dataset &ds, const QString &campo)
{
    // "*" only when the field exists and is required; a missing or optional field gives an empty
    // text.
    const int i = ds.fieldIndex(campo);
    return (i >= 0 && ds.fieldDef(i).required) ? QStringLiteral("*") : QString();
}
