#pragma once
// The routines behind every metadata-driven grid: finding a grid's metadata and the user's
// column layout, building the columns, sorting by a title click, footers, the keys of the
// selected rows, text matching for find, and relative date ranges. They decide; the widget in
// grids/ui only shows what they decided.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;
class Dataset;
class DatasetModel;
struct GridColumn;
enum class FooterKind;

// ---------------------------------------------------------------- metadata and layout

/// Finds the grid (window name, grid name) in GRIDS, exactly and case-sensitively. On success
/// ZGrid stays on the grid's row, ZColGrid holds the current user's layout rows (created from
/// the defaults the first time the user opens the grid) and ZFiltro the grid's stored filters,
/// default first. Not found: false and nothing changes.
bool buscaGrid(const QString &formulario, const QString &grid);

/// Replaces the user's layout rows of a metadata table by the defaults: one visible row per
/// field that CAMPOS offers as a column, with its default width and position 0. Delete and
/// inserts run in one transaction, so a failure keeps the old layout.
void creaColumnasUSR(int idTabla, int usuario);

/// The default layout rows of a metadata table for a user, stored the first time the user opens
/// a grid of it: one visible row per field that CAMPOS offers as a column. When another
/// workstation stores them at the same moment its rows are kept and nothing is stored here.
/// True when this call stored rows. Throws DbError on other failures.
bool creaColumnasIniciales(Database &db, int idTabla, int usuario);
/// Reads the data module's whole-table copies of the layout rows again (after rows were added).
void releeColumnasUsuario();

/// The values of a field's look-up table (LISTA of CAMPOS, shown and sorted by ORDEN or
/// DESCRIPCION); empty when the field has no list. A table or column name that is not a plain
/// identifier gives an empty list and a line in the log.
QStringList buscaColumnLista(int idCampo);

/// The display masks CAMPOS gives the fields of a metadata table (field name trimmed -> mask);
/// fields without a mask are left out. Throws DbError.
QHash<QString, QString> mascarasCampos(int idTabla);

/// Positions ZCol on the (TABLA, CAMPO) row; exact, case-sensitive.
bool buscaCol(const QString &tabla, const QString &campo);
/// Positions ZColUsrGrid on the current user's layout row of a field.
bool buscaUsrCol(int idCampo);

/// The leading columns of a grid bound to no field (CPLUS of its GRIDS row): 20 pixels wide,
/// visible and read only.
QVector<GridColumn> columnasFijas(int cplus);
/// Columns of the plain builder (pickers, reference windows, sub-grids of record windows) from
/// the layout rows in ZColGrid; titles translated.
QVector<GridColumn> columnasPlanas();
/// Columns of the list-window builder: CPLUS leading columns bound to no field, then the rows
/// that CAMPOS offers as columns, with VAT-rate titles for the base and VAT columns and the
/// filter value lists.
QVector<GridColumn> columnasLista();

/// Gives every column of the grid its filter value list.
void cargaListas(DatasetModel &grid);

/// The first column bound to the field (case-insensitive), or -1.
int buscaColGrid(const DatasetModel &grid, const QString &campo);
inline int columnaDeCampo(const DatasetModel &grid, const QString &campo)
{
    return buscaColGrid(grid, campo);
}
/// The first column that is visible and bound to a field, or -1.
int primeraColumnaVisible(const DatasetModel &grid);

/// Clears every column's filter value and switches the dataset's filter off; the current row
/// stays the same record.
void quitaFiltro(DatasetModel &grid);

/// Sorts by the clicked column: the first click ascending, each further click on the same
/// column toggles. Clears the selection and every other mark; a column bound to no field only
/// loses its mark.
void titleClick(DatasetModel &grid, int column);

/// Stores the grid's layout (visibility, width, position) in the current user's rows; columns
/// without a row are skipped.
void grabaGrid(DatasetModel &grid);

/// Sum footers on the decimal columns, none elsewhere; recomputed over the selection, or over
/// all rows when nothing is selected.
void calculaTotales(DatasetModel &grid);
/// A footer toggle of the grid menu on one column: a column that already has that kind goes
/// back to none, otherwise it takes it (sum, average, minimum and maximum only on decimal
/// columns; count on any bound column); footers are recomputed.
void alternaPie(DatasetModel &grid, int column, FooterKind kind);

/// Column chooser results: OK makes each listed column's visibility its mark (the leading
/// columns bound to no field stay visible); reset shows every column at width 100 (leading
/// columns keep their width).
void aplicaSeleccionCampos(DatasetModel &grid, const QVector<bool> &visibles);
void restableceCampos(DatasetModel &grid);

// ---------------------------------------------------------------- selection keys

/// Most keys a selection list carries.
inline constexpr int kMaxClaves = 1000;

/// How the keys of the selected rows are written.
enum class ModoClaves {
    Grid,      ///< as they are; empty for all rows or none (selecGrid)
    Seleccion, ///< as Grid, text keys quoted (listaSeleccion of the search window)
    Marcados   ///< the selection even when it is every row, never quoted (listaMarcados)
};

/// The first-field values of at most the first 1000 selected rows in list order, joined with
/// ",". A key that is not a number is always quoted, so the list can never change a statement.
/// The key is read from campo when given (a view whose first field is not its key).
QString listaClaves(const DatasetModel &grid, ModoClaves modo, bool claveTexto,
                    const QString &campo = QString());
/// Comma-separated keys of the selected rows; empty for all rows or none.
QString selecGrid(const DatasetModel &grid, const QString &campo = QString());

// ---------------------------------------------------------------- text matching

/// Search modes of find and global edit.
enum { kBuscaInicio = 0, kBuscaCompleto = 1, kBuscaContiene = 2 };

/// A search text prepared once and matched against many values: what find runs per cell.
/// Ignoring case also ignores accents ("lopez" matches "LÓPEZ", "pena" matches "PEÑA"): each
/// value is folded with a fixed table, never through the locale, so find stays fast.
class TextMatcher
{
public:
    TextMatcher(const QString &texto, bool ignoraMayusculas, int modo);
    bool matches(QStringView valor) const;

private:
    QString m_texto; ///< folded when ignoring case
    bool m_ignora;
    int m_modo;
};

/// A cell of a grid (row in list order, grid column); -1 when none.
struct CeldaGrid
{
    int fila = -1;
    int columna = -1;
};

/// Find: the first cell at or after row desde whose text (as shown) matches, visiting the rows
/// in list order and in each row the visible columns bound to a field in grid order; case and
/// accents are ignored. None: fila -1. The current record does not move.
CeldaGrid buscaEnGrid(const DatasetModel &grid, const QString &texto, int modo, int desde);

/// Text matching of the search window: 0 the value begins with the text, 1 the whole value is
/// the text, 2 the value contains the text; ignoring case also ignores accents. Any other mode:
/// false.
bool CompareStrings(const QString &texto, const QString &valor, bool ignoraMayusculas, int modo);

// ---------------------------------------------------------------- dates

struct RangoFechas
{
    QDate desde;
    QDate hasta;
};

/// Relative date ranges: 1 today, 2 Monday to Sunday of this week, 3 this month, 4 the previous
/// month, 5 this year; any other kind gives back the range it was given.
RangoFechas ponFechas(int tipo, RangoFechas actual = {}, const QDate &hoy = QDate::currentDate());

// ---------------------------------------------------------------- fields

/// "*" when the dataset's field is required, otherwise empty (the mark beside labels).
QString esObligatorio(const Dataset &ds, const QString &campo);
