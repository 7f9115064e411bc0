// The metadata grid against a real database: the user's layout made on first opening, saved and
// reset; sorting by title clicks; the keys of the selected rows; find's text matching; relative
// date ranges; footers; the filter bar; the column chooser; the spreadsheet export read back
// with openpyxl.
#include "data/formato.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/exportxls.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/tffields.h"
#include "testkit.h"

#include <QCollator>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <cstring>

namespace {
// A grid of our own over the patients view, so these tests do not hang on the installed grid
// rows: metadata table 9001, grid 9001, fields 90001-90008.
constexpr int kTabla = 9001;
constexpr int kGrid = 9001;
// Number of patient rows inserted. The list, the footers, the filter bar and the export all check
// their row counts against it, and the selection test needs at least 1600 rows.
constexpr int kPacientes = 1600;
// Form name of the test grid row. Lookups compare it exactly, so a lowercased name finds nothing.
const char *const kForm = "FTestGrid";
} // namespace

// One patient list, m_ds, is opened in initTestCase and shared by every slot. QtTest runs the
// slots in declaration order, so the first slot sees no layout rows yet. Slots that change the
// user's layout or sort order either put them back or do not depend on them.
class TestMetaGrid : public QObject
{
    Q_OBJECT
    DatosFixture m_fx;
    TDatos *m_datos = nullptr;
    // The shared patient dataset. It is made by abreLista and released in cleanupTestCase before
    // the fixture closes the database.
    std::unique_ptr<Dataset> m_ds;

    Database &db() { return m_datos->db(); }
    int usuario() const { return m_datos->usuarioActual(); }

    // Adds one CAMPOS row of table 9001 over VTEST_CLIENTES. A missing list or mask is written as
    // a null string rather than an empty one. titulo is a text number looked up in the text table,
    // and moneda 1 marks a money field.
    void campo(int id, const char *nombre, int tipo, int ancho, int visible, const char *lista = nullptr,
               const char *mascara = nullptr, const char *titulo = "51", int moneda = 0)
    {
        db().exec(
            QStringLiteral("INSERT INTO CAMPOS (ID, IDTABLA, TABLA, CAMPO, TITULO, TIPO, ANCHO, VISIBLE, "
                           "LISTA, MASCARA, MONEDA) VALUES (?, ?, 'VTEST_CLIENTES', ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, kTabla, QString::fromLatin1(nombre), QString::fromLatin1(titulo), tipo, ancho, visible,
             lista ? QVariant(QString::fromLatin1(lista)) : QVariant(QMetaType(QMetaType::QString)),
             mascara ? QVariant(QString::fromLatin1(mascara)) : QVariant(QMetaType(QMetaType::QString)),
             moneda});
    }

    /// The patients' list as a list window would open it.
    void abreLista()
    {
        // The list reads VCLIENTES but takes its field metadata from the name VTEST_CLIENTES,
        // which is the table the test fields were registered under. onFieldsReady must be set
        // before open so TDatos can apply field settings as soon as the fields are known.
        m_ds = std::make_unique<Dataset>(&db(), QStringLiteral("ZBusca"));
        m_ds->setSql(QStringLiteral("SELECT * FROM VCLIENTES"));
        m_ds->setMetadataName(QStringLiteral("VTEST_CLIENTES"));
        m_ds->setReadOnly(true);
        m_ds->onFieldsReady = [this](Dataset &x) { m_datos->ponCampos(x); };
        m_ds->open();
    }

    // Display texts of column c for every row the model currently shows. Under a filter, that is
    // only the rows that pass it.
    QStringList columnTexts(const DatasetModel &m, int c)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.cellText(r, c);
        return out;
    }

    // Layout rows of the current user restricted to ids 90001-90099, so rows of the installed
    // grids never enter the count.
    int userRows()
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM USR_COLUMNS WHERE USUARIO = ? AND ID BETWEEN "
                                   "90001 AND 90099"),
                    {usuario()})
            .toInt();
    }

private slots:
    void initTestCase()
    {
        qputenv("QUELMAR_NO_OPEN", "1");
        m_fx.abre(QStringLiteral("grid.fdb"));
        m_datos = m_fx.datos.get();
        // Titles are text numbers, so the text table must be loaded before any title is read or
        // compared.
        TextTable::instance().load(QStringLiteral(QUELMAR_INSTALL_DIR "/texts/textos_es.xml"));

        db().exec(QStringLiteral("INSERT INTO TABLAS (ID, NOMBRE) VALUES (?, 'VTEST_CLIENTES')"), {kTabla});
        // Eight fields in all; only EMAIL is not offered as a column, which is why the layout has
        // 7 rows.
        campo(90001, "ID", 4, 60, 1, nullptr, nullptr, "5000");
        campo(90002, "NOMBRE", 9, 220, 1, nullptr, nullptr, "51");
        campo(90003, "NOM_SECTOR", 9, 140, 1, "SECTOR", nullptr, "62");
        campo(90004, "FECHAALTA", 12, 95, 1, nullptr, "dd/mm/yyyy", "68");
        campo(90005, "DESCUENTO", 8, 90, 1, nullptr, ",0.00", "167", 1);
        campo(90006, "ACTIVO", 3, 50, 1, nullptr, nullptr, "2003");
        campo(90007, "EMAIL", 9, 200, 0, nullptr, nullptr, "61");
        // A list name that is not a table name must never reach the server.
        campo(90008, "CIF", 9, 110, 1, "SECTOR;DELETE FROM SECTOR", nullptr, "50");
        // CPLUS 1 and TIPO_CLAVE 'N' suit a view whose first column, ID, is an integer.
        db().exec(QStringLiteral(
                      "INSERT INTO GRIDS (ID, FORMULARIO, GRID, VISTA, GRUPO_INFORMES, TIPO_CLAVE, "
                      "IDTABLA, TITULO, CPLUS) VALUES (?, ?, 'smDBGridUI', 'VCLIENTES', 0, 'N', ?, '51', 1)"),
                  {kGrid, QString::fromLatin1(kForm), kTabla});
        // Seven names, chosen by i % 7, including accented and Ñ names for sorting and find.
        // ACTIVO alternates, and every 50th patient has no sector. FECHAALTA is 2020-01-01 plus i,
        // so patient 1 has 2020-01-02; DESCUENTO is (i % 10) * 1.25, so patient 1 has 1.25.
        static const char *const nombres[] = {"Mariana", "Ana", "José", "García", "Luis", "Ñandú", "Zoe"};
        // All 1600 inserts run inside one transaction rather than as separate statements.
        db().transaction([&] {
            for (int i = 1; i <= kPacientes; ++i)
                db().exec(
                    QStringLiteral("INSERT INTO CLIENTES (ID, CODIGO, NOMBRE, ACTIVO, SECTOR, FECHAALTA, "
                                   "DESCUENTO, SEGURO, CIF) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                    {100000 + i, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("%1 %2").arg(QString::fromUtf8(nombres[i % 7])).arg(i), i % 2,
                     i % 50 == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(i % 6 + 1),
                     QDate(2020, 1, 1).addDays(i), (i % 10) * 1.25, QStringLiteral("B%1").arg(i)});
        });
        // The metadata caches were read before the test rows existed; they are refreshed so the
        // grid lookups can see table 9001 and grid 9001.
        m_datos->ZGrid->refresh();
        m_datos->ZCol->refresh();
        m_datos->cargaMetadatos();
        abreLista();
        QCOMPARE(m_ds->recordCount(), kPacientes);
    }
    void cleanupTestCase()
    {
        // The dataset uses the fixture's database, so it is released before the fixture closes it.
        m_ds.reset();
        m_fx.cierra();
    }

    // ------------------------------------------------------------ layout

    void primeraAperturaCreaLaDisposicion()
    {
        QCOMPARE(userRows(), 0);
        // Failed lookups, whether the form name differs in case or the grid name is unknown, must
        // create no layout rows; the second count confirms it.
        QVERIFY(!buscaGrid(QStringLiteral("ftestgrid"), QStringLiteral("smDBGridUI"))); // case matters
        QVERIFY(!buscaGrid(QString::fromLatin1(kForm), QStringLiteral("otroGrid")));
        QCOMPARE(userRows(), 0);

        // First successful lookup for this user: this one creates the layout rows that the next
        // query reads.
        QVERIFY(buscaGrid(QString::fromLatin1(kForm), QStringLiteral("smDBGridUI")));
        // One row per field offered as a column (EMAIL is not), visible, default width, position 0.
        const auto rows =
            db().exec(QStringLiteral("SELECT U.ID, U.POSICION, U.VISIBLE, U.ANCHO, C.ANCHO FROM "
                                     "USR_COLUMNS U JOIN CAMPOS C ON C.ID = U.ID WHERE U.USUARIO = ? "
                                     "AND C.IDTABLA = ? ORDER BY U.ID"),
                      {usuario(), kTabla});
        QCOMPARE(rows.rows.size(), 7);
        for (const auto &r : rows.rows) {
            QVERIFY(r[0].toInt() != 90007);
            QCOMPARE(r[1].toInt(), 0);
            QCOMPARE(r[2].toInt(), 1);
            QCOMPARE(r[3].toInt(), r[4].toInt());
        }
        // Besides creating the rows, the lookup leaves the column and filter datasets open and
        // ZGrid positioned on grid 9001.
        QCOMPARE(m_datos->ZColGrid->recordCount(), 7);
        QVERIFY(m_datos->ZFiltro->isOpen());
        QCOMPARE(m_datos->ZGrid->field(QStringLiteral("ID")).asInteger(), kGrid);

        // A second opening finds the rows and makes no more.
        QVERIFY(buscaGrid(QString::fromLatin1(kForm), QStringLiteral("smDBGridUI")));
        QCOMPARE(userRows(), 7);
    }

    void columnasDeLaVentanaDeLista()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        // true asks for the leading fixed column: it has no field and is 20 wide, and it comes
        // before the seven field columns.
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        const DatasetModel &m = *grid.model();
        QCOMPARE(m.columnCount(), 1 + 7);
        QVERIFY(m.column(0).fija);
        QVERIFY(m.column(0).campo.isEmpty());
        QCOMPARE(m.column(0).ancho, 20);
        // The lowercase name still finds NOM_SECTOR, so field lookup here ignores case.
        const int sector = columnaDeCampo(m, QStringLiteral("nom_sector"));
        QVERIFY(sector > 0);
        QCOMPARE(m.column(sector).titulo, buscaTraduccion(62));
        // The value list comes from SECTOR sorted by DESCRIPCION, six entries.
        QCOMPARE(m.column(sector).lista.first(), QStringLiteral("Autónomo")); // sorted by DESCRIPCION
        QCOMPARE(m.column(sector).lista.size(), 6);
        // CIF's list name is not a plain table name, so it yields no values. SECTOR still holding
        // 6 rows shows the statement it carries never ran.
        QVERIFY(m.column(columnaDeCampo(m, QStringLiteral("CIF"))).lista.isEmpty());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SECTOR")).toInt(), 6);
        // The leading column does not count as visible data, so the first visible column is 1.
        QCOMPARE(primeraColumnaVisible(m), 1);
        QCOMPARE(buscaColGrid(m, QStringLiteral("NOSUCH")), -1);
    }

    void grabaYRestableceLaDisposicion()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        // Without the leading column, the field columns start at index 0. That is what lets the
        // reread below expect the hidden NOMBRE at column 0.
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), false));
        DatasetModel &m = *grid.model();
        const int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
        const int fecha = columnaDeCampo(m, QStringLiteral("FECHAALTA"));
        m.setColumnLayout(nombre, false, m.column(nombre).ancho);
        m.setColumnLayout(fecha, true, 333);
        // grabaGrid writes the model's visibility and widths to USR_COLUMNS: NOMBRE hidden with
        // its width kept, and FECHAALTA at 333.
        grabaGrid(m);
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT VISIBLE FROM USR_COLUMNS WHERE ID = 90002 AND USUARIO = ?"),
                        {usuario()})
                .toInt(),
            0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT ANCHO FROM USR_COLUMNS WHERE ID = 90004 AND USUARIO = ?"),
                             {usuario()})
                     .toInt(),
                 333);

        // Hidden columns come first when the layout is read back.
        MetaGrid again;
        again.setDataset(m_ds.get());
        QVERIFY(again.cargaColumnas(QString::fromLatin1(kForm), false));
        QCOMPARE(again.model()->column(0).campo, QStringLiteral("NOMBRE"));
        QVERIFY(!again.model()->column(0).visible);
        QVERIFY(again.view()->horizontalHeader()->isSectionHidden(0));
        QCOMPARE(again.model()->column(columnaDeCampo(*again.model(), QStringLiteral("FECHAALTA"))).ancho,
                 333);

        // The grid's reset command puts the defaults back.
        again.resetLayout();
        QCOMPARE(userRows(), 7);
        QCOMPARE(db().scalar(QStringLiteral(
                                 "SELECT SUM(VISIBLE) FROM USR_COLUMNS WHERE USUARIO = ? AND ID BETWEEN "
                                 "90001 AND 90099"),
                             {usuario()})
                     .toInt(),
                 7);
        for (const auto &c : again.model()->columns())
            QVERIFY(c.visible);
        // The rows made by the reset are the ones the save command now edits; what it saves is
        // what the screen shows, in the order it shows it.
        QHeaderView *hh = again.view()->horizontalHeader();
        hh->hideSection(columnaDeCampo(*again.model(), QStringLiteral("ACTIVO")));
        hh->moveSection(hh->visualIndex(columnaDeCampo(*again.model(), QStringLiteral("DESCUENTO"))), 0);
        // saveLayout reads the header, not the model: the section hidden there is stored
        // invisible, and the section moved to visual 0 is stored at POSICION 0. The model is then
        // rebuilt in that order, so logical and visual indexes coincide again.
        again.saveLayout();
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT VISIBLE FROM USR_COLUMNS WHERE ID = 90006 AND USUARIO = ?"),
                        {usuario()})
                .toInt(),
            0);
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT POSICION FROM USR_COLUMNS WHERE ID = 90005 AND USUARIO = ?"),
                        {usuario()})
                .toInt(),
            0);
        QCOMPARE(again.model()->column(0).campo, QStringLiteral("DESCUENTO"));
        for (int v = 0; v < hh->count(); ++v)
            QCOMPARE(hh->logicalIndex(v), v);
        QVERIFY(hh->isSectionHidden(columnaDeCampo(*again.model(), QStringLiteral("ACTIVO"))));
        // Puts back the default layout rows, so the slots that follow start from seven visible
        // columns at default widths.
        creaColumnasUSR(kTabla, usuario());
    }

    // ------------------------------------------------------------ sorting

    void ordenPorTitulos()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        DatasetModel &m = *grid.model();
        const int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
        const int id = columnaDeCampo(m, QStringLiteral("ID"));
        const int fi = m_ds->fieldIndex(QStringLiteral("NOMBRE"));
        // In the order compareValues gives, whatever way the sort gets there.
        auto sortedBy = [&](const QString &campo, bool asc) {
            const int f = m_ds->fieldIndex(campo);
            for (int r = 1; r < m_ds->recordCount(); ++r) {
                const int c = compareValues(m_ds->valueAt(r - 1, f), m_ds->valueAt(r, f));
                if (asc ? c > 0 : c < 0) return false;
            }
            return true;
        };
        auto sorted = [&](bool asc) { return sortedBy(QStringLiteral("NOMBRE"), asc); };
        // A ticked row before the sort, so the check after it can prove that sorting clears the
        // selection.
        m.setSelected(3, true);
        // What the user did to the columns on screen survives the re-sort.
        QHeaderView *hh = grid.view()->horizontalHeader();
        hh->resizeSection(nombre, 321);
        hh->hideSection(columnaDeCampo(m, QStringLiteral("CIF")));
        // Width, hidden state and visual order set by hand must all survive a re-sort.
        hh->moveSection(hh->visualIndex(id), hh->count() - 1);
        // Successive title clicks on one column cycle between ascending and descending; the first
        // click is ascending.
        titleClick(m, nombre);
        QCOMPARE(hh->sectionSize(nombre), 321);
        QVERIFY(hh->isSectionHidden(columnaDeCampo(m, QStringLiteral("CIF"))));
        QCOMPARE(hh->visualIndex(id), hh->count() - 1);
        QCOMPARE(m.column(nombre).marca, SortMark::Ascending);
        QVERIFY(sorted(true));
        QCOMPARE(m.selectedCount(), 0); // any re-sort clears the selection
        titleClick(m, nombre);
        QCOMPARE(m.column(nombre).marca, SortMark::Descending);
        QVERIFY(sorted(false));
        titleClick(m, nombre);
        QCOMPARE(m.column(nombre).marca, SortMark::Ascending);
        QVERIFY(sorted(true));

        // Accented texts with nulls among them, and dates.
        const int sector = columnaDeCampo(m, QStringLiteral("NOM_SECTOR"));
        titleClick(m, sector);
        QVERIFY(sortedBy(QStringLiteral("NOM_SECTOR"), true));
        // Every 50th patient has no sector, and in ascending order those nulls come first.
        QVERIFY(m_ds->valueAt(0, m_ds->fieldIndex(QStringLiteral("NOM_SECTOR"))).isNull());
        titleClick(m, sector);
        QVERIFY(sortedBy(QStringLiteral("NOM_SECTOR"), false));
        titleClick(m, columnaDeCampo(m, QStringLiteral("FECHAALTA")));
        QVERIFY(sortedBy(QStringLiteral("FECHAALTA"), true));

        // Another column: ascending there, the first mark gone.
        titleClick(m, id);
        QCOMPARE(m.column(id).marca, SortMark::Ascending);
        QCOMPARE(m.column(nombre).marca, SortMark::None);
        // Switching to another column starts it ascending and removes the mark from NOMBRE; the
        // smallest patient ID is 100001.
        QCOMPARE(m_ds->valueAt(0, m_ds->fieldIndex(QStringLiteral("ID"))).toInt(), 100001);

        // The extra leading column sorts nothing and carries no mark.
        const QVariant first = m_ds->valueAt(0, fi);
        // A click on the leading column changes neither the marks nor the row order.
        titleClick(m, 0);
        for (const auto &c : m.columns())
            QCOMPARE(c.marca, SortMark::None);
        QCOMPARE(m_ds->valueAt(0, fi), first);

        // The same through a click on the title, with the mark on the header.
        QHeaderView *h = grid.view()->horizontalHeader();
        grid.resize(900, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A point 10 pixels into the NOMBRE section and 6 pixels down, inside the header. The
        // previous click on column 0 cleared every mark, so this click starts ascending again.
        const QPoint inTitle(h->sectionViewportPosition(nombre) + 10, 6);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, inTitle);
        QCOMPARE(h->sortIndicatorSection(), nombre);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, inTitle);
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(sorted(false));
    }

    void primerClicAscendenteYCodigosCentrados()
    {
        // A list that opens in its design order: the first click on that column still sorts
        // ascending, and one-character codes sit centred.
        Dataset ds(&db(), QStringLiteral("ZOrdenado"));
        ds.setSql(QStringLiteral("SELECT * FROM CLIENTES"));
        // The dataset already arrives ordered by NOMBRE, yet the first title click must still mark
        // and sort ascending rather than treat the column as already sorted.
        ds.setOrderBy(QStringLiteral("NOMBRE"));
        ds.setReadOnly(true);
        ds.open();
        QVERIFY(ds.recordCount() > 2);
        DatasetModel m;
        m.setDataset(&ds);
        // Two bare columns with no metadata. SEXO holds the one-character codes that are centred,
        // while NOMBRE stays left-aligned.
        GridColumn nombre, sexo;
        nombre.campo = QStringLiteral("NOMBRE");
        sexo.campo = QStringLiteral("SEXO");
        m.setColumns({nombre, sexo});
        titleClick(m, 0);
        QCOMPARE(m.column(0).marca, SortMark::Ascending);
        QVERIFY(m.sortAscending());
        const int f = ds.fieldIndex(QStringLiteral("NOMBRE"));
        QVERIFY(compareValues(ds.valueAt(0, f), ds.valueAt(ds.recordCount() - 1, f)) <= 0);
        titleClick(m, 0);
        QCOMPARE(m.column(0).marca, SortMark::Descending);
        QVERIFY(compareValues(ds.valueAt(0, f), ds.valueAt(ds.recordCount() - 1, f)) >= 0);
        QCOMPARE(m.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(m.index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    }

    void clavesDeOrdenComoLaColacion()
    {
        // A long list is sorted on byte keys; they must order exactly as texts compare.
        const QStringList t{QString(),
                            QStringLiteral("a"),
                            QStringLiteral("A"),
                            QStringLiteral("á"),
                            QStringLiteral("Á"),
                            QStringLiteral("b"),
                            QStringLiteral("n"),
                            QStringLiteral("ñ"),
                            QStringLiteral("Ñandú"),
                            QStringLiteral("nz"),
                            QStringLiteral("o"),
                            QStringLiteral("Zamora"),
                            QStringLiteral("Álvarez"),
                            QStringLiteral("alvarez"),
                            QStringLiteral("ALVAREZ"),
                            QStringLiteral("O'Brien"),
                            QStringLiteral("OBrien"),
                            QStringLiteral("o-brien"),
                            QStringLiteral("10"),
                            QStringLiteral("9"),
                            QStringLiteral(" x"),
                            QStringLiteral("x "),
                            QStringLiteral("e\u0301"),
                            QStringLiteral("\u00e9"),
                            QStringLiteral("ß"),
                            QStringLiteral("ss"),
                            QStringLiteral("Œuvre"),
                            QStringLiteral("ch"),
                            QStringLiteral("cz")};
        // append writes each text's key into the shared arena and returns its offset. The keys are
        // compared with strcmp, so each one ends in a zero byte. Offsets are kept rather than
        // pointers because the vector may reallocate as it grows.
        const TextKeyMaker maker;
        QVERIFY(maker.isValid());
        std::vector<char> arena;
        QVector<size_t> at;
        for (const QString &s : t)
            at << maker.append(s, arena);
        // Every ordered pair, each text with itself included, must give the same sign by key as by
        // textCollator; equal texts must give equal keys.
        for (int i = 0; i < t.size(); ++i)
            for (int j = 0; j < t.size(); ++j) {
                const int byKey = std::strcmp(arena.data() + at[i], arena.data() + at[j]);
                const int byText = textCollator().compare(t[i], t[j]);
                QVERIFY2((byKey < 0) == (byText < 0) && (byKey == 0) == (byText == 0),
                         qPrintable(t[i] + QLatin1String(" / ") + t[j]));
            }
        // The program's locale, not the environment's: accented capitals sort among the rest.
        QVERIFY(compareValues(QStringLiteral("Álvarez"), QStringLiteral("Zamora")) < 0);
        QVERIFY(compareValues(QStringLiteral("Ñandú"), QStringLiteral("Nz")) > 0);
    }

    // ------------------------------------------------------------ selection keys

    void clavesDeLaSeleccion()
    {
        DatasetModel m;
        m.setDataset(m_ds.get());
        m.setColumns(columnasPlanas());
        m.sortBy(QStringLiteral("ID"), false);
        const int idField = m_ds->fieldIndex(QStringLiteral("ID"));
        // The keys are taken from the dataset's first field, which here is ID.
        QCOMPARE(m_ds->fieldDef(0).name, QStringLiteral("ID"));

        QCOMPARE(selecGrid(m), QString()); // none

        // 1500 rows ticked from the bottom up: the list gives the first 1000 in list order.
        for (int r = 1599; r >= 100; --r)
            m.setSelected(r, true);
        QCOMPARE(m.selectedCount(), 1500);
        const QStringList keys = selecGrid(m).split(QLatin1Char(','));
        QCOMPARE(keys.size(), 1000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(keys[i], m_ds->valueAt(100 + i, idField).toString());
        QVERIFY(!selecGrid(m).contains(QLatin1Char(' ')));

        m.selectAll();
        // With every row selected the result is empty, meaning no restriction. listaClaves in
        // Marcados mode still returns 1000 keys, 999 commas, because the cap applies there too.
        QCOMPARE(selecGrid(m), QString()); // every row: no restriction
        QCOMPARE(listaClaves(m, ModoClaves::Marcados, false).count(QLatin1Char(',')), 999);
        m.clearSelection();
        QCOMPARE(listaClaves(m, ModoClaves::Marcados, false), QString());
    }

    void clavesDeTexto()
    {
        db().exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('A1', 'Uno')"));
        // A key shaped like a statement fragment, with a quote and parentheses inside it.
        db().exec(
            QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('B''2) OR (1=1', 'Dos')"));
        db().exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION) VALUES ('C3', 'Tres')"));
        Dataset art(&db());
        art.setSql(
            QStringLiteral("SELECT ARTICULO, DESCRIPCION FROM ARTICULOS WHERE ARTICULO IN ('A1', 'B''2) OR "
                           "(1=1', 'C3') ORDER BY ARTICULO"));
        art.open();
        DatasetModel m;
        m.setDataset(&art);
        m.setSelected(0, true);
        m.setSelected(1, true);
        // Text keys are quoted and inner quotes doubled, so the second key becomes 'B''2) OR
        // (1=1'.
        const QString quoted = listaClaves(m, ModoClaves::Seleccion, true);
        QCOMPARE(quoted, QStringLiteral("'A1','B''2) OR (1=1'"));
        // Even the plain walk never lets a text key out unquoted.
        QCOMPARE(selecGrid(m), quoted);
        QCOMPARE(listaClaves(m, ModoClaves::Marcados, false), quoted);
        // Used in an IN list, the quoted keys match exactly the two chosen rows, so each key stays
        // a single literal.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE ARTICULO IN (%1)").arg(quoted))
                .toInt(),
            2);
    }

    // ------------------------------------------------------------ text matching

    void compareStrings_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("ignora");
        // Mode 0 matches the beginning, 1 the whole value and 2 anywhere inside; any other mode
        // matches nothing.
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("coincide");
        QTest::newRow("begins") << "Mar"
                                << "Mariana" << true << 0 << true;
        QTest::newRow("begins, case ignored") << "mAR"
                                              << "Mariana" << true << 0 << true;
        QTest::newRow("begins, case kept") << "mar"
                                           << "Mariana" << false << 0 << false;
        QTest::newRow("begins, text longer than value") << "Mariana"
                                                        << "Mari" << true << 0 << false;
        QTest::newRow("begins, not at start") << "ana"
                                              << "Mariana" << true << 0 << false;
        QTest::newRow("begins, accented value") << "gar"
                                                << "García" << true << 0 << true;
        // Ignoring case ignores accents too: people type names without them.
        QTest::newRow("begins, accents ignored") << "jose"
                                                 << "José" << true << 0 << true;
        QTest::newRow("begins, ñ typed as n") << "n"
                                              << "Ñandú" << true << 0 << true;
        QTest::newRow("begins, accents kept with case") << "jose"
                                                        << "josé" << false << 0 << false;
        QTest::newRow("whole, accents ignored") << "lopez garcia, ines"
                                                << "LÓPEZ GARCÍA, INÉS" << true << 1 << true;
        QTest::newRow("contains, accents ignored") << "pena"
                                                   << "PARRA PEÑA, ISABEL" << true << 2 << true;
        QTest::newRow("contains, accented text, plain value") << "Peña"
                                                              << "PARRA PENA" << true << 2 << true;
        QTest::newRow("begins, ñ case ignored") << "ñan"
                                                << "Ñandú" << true << 0 << true;
        QTest::newRow("whole") << "mariana"
                               << "Mariana" << true << 1 << true;
        QTest::newRow("whole, case kept") << "mariana"
                                          << "Mariana" << false << 1 << false;
        QTest::newRow("whole, part only") << "Mari"
                                          << "Mariana" << true << 1 << false;
        QTest::newRow("whole, accented") << "josé"
                                         << "JOSÉ" << true << 1 << true;
        QTest::newRow("contains") << "ana"
                                  << "Mariana" << true << 2 << true;
        QTest::newRow("contains, upper value") << "ana"
                                               << "ANA" << true << 2 << true;
        QTest::newRow("contains, case kept") << "ANA"
                                             << "Mariana" << false << 2 << false;
        QTest::newRow("contains, accented") << "ndú"
                                            << "ÑANDÚ" << true << 2 << true;
        QTest::newRow("contains, nothing") << "xyz"
                                           << "Mariana" << true << 2 << false;
        QTest::newRow("other mode") << "Mar"
                                    << "Mariana" << true << 3 << false;
        QTest::newRow("negative mode") << "Mar"
                                       << "Mariana" << true << -1 << false;
        // The quote and the percent sign are compared as plain characters, not as wildcards or
        // delimiters.
        QTest::newRow("quote and percent") << "O'B%"
                                           << "O'B%rien" << true << 0 << true;
    }
    void compareStrings()
    {
        QFETCH(QString, texto);
        QFETCH(QString, valor);
        QFETCH(bool, ignora);
        QFETCH(int, modo);
        QFETCH(bool, coincide);
        QCOMPARE(CompareStrings(texto, valor, ignora, modo), coincide);
    }

    // ------------------------------------------------------------ relative dates

    void rangosDeFechas_data()
    {
        // Kinds: 1 today, 2 the Monday-to-Sunday week, 3 the current month, 4 the previous month,
        // 5 the year. Any other kind returns the range passed in unchanged.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        const QDate wed(2024, 2, 14);
        QTest::newRow("today") << 1 << wed << wed << wed;
        // 2024-02-14 is a Wednesday, so its week runs from Monday the 12th to Sunday the 18th. A
        // Sunday belongs to the week that ends on it.
        QTest::newRow("week from a Wednesday") << 2 << wed << QDate(2024, 2, 12) << QDate(2024, 2, 18);
        QTest::newRow("week from a Sunday")
            << 2 << QDate(2024, 2, 18) << QDate(2024, 2, 12) << QDate(2024, 2, 18);
        QTest::newRow("week from a Monday")
            << 2 << QDate(2024, 2, 12) << QDate(2024, 2, 12) << QDate(2024, 2, 18);
        QTest::newRow("leap February") << 3 << wed << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("previous month") << 4 << wed << QDate(2024, 1, 1) << QDate(2024, 1, 31);
        QTest::newRow("previous month is February")
            << 4 << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("previous month over new year")
            << 4 << QDate(2025, 1, 10) << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("year") << 5 << wed << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("other kind keeps") << 6 << wed << QDate(2000, 5, 6) << QDate(2000, 7, 8);
        QTest::newRow("kind 0 keeps") << 0 << wed << QDate(2000, 5, 6) << QDate(2000, 7, 8);
    }
    void rangosDeFechas()
    {
        QFETCH(int, tipo);
        QFETCH(QDate, hoy);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        // The range passed in, 2000-05-06 to 2000-07-08, is what kinds 0 and 6 must give back.
        const RangoFechas r = ponFechas(tipo, {QDate(2000, 5, 6), QDate(2000, 7, 8)}, hoy);
        QCOMPARE(r.desde, desde);
        QCOMPARE(r.hasta, hasta);
    }

    // ------------------------------------------------------------ footers

    void piesSobreSeleccionOTodo()
    {
        DatasetModel m;
        m.setDataset(m_ds.get());
        m.setColumns(columnasPlanas());
        const int desc = columnaDeCampo(m, QStringLiteral("DESCUENTO"));
        const int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
        const int fi = m_ds->fieldIndex(QStringLiteral("DESCUENTO"));
        // calculaTotales gives the decimal column a Sum footer and leaves the text column without
        // one.
        calculaTotales(m);
        QCOMPARE(m.column(desc).pie, FooterKind::Sum);
        QCOMPARE(m.column(nombre).pie, FooterKind::None);
        QCOMPARE(m.footerText(nombre), QString());
        double all = 0;
        for (int r = 0; r < m_ds->recordCount(); ++r)
            all += m_ds->valueAt(r, fi).toDouble();
        QCOMPARE(m.column(desc).pieValor.toDouble(), all);
        // The field is money: the footer reads ",0.00".
        QCOMPARE(m.footerText(desc), formatNumber(all, QStringLiteral(",0.00")));

        // Ticking rows moves the figures to the ticked rows only; the current record stays.
        m_ds->setRecNo(7);
        const QVector<int> ticked{2, 5, 11};
        double sel = 0, mn = 1e9, mx = -1e9;
        for (int r : ticked) {
            m.setSelected(r, true);
            const double d = m_ds->valueAt(r, fi).toDouble();
            sel += d;
            mn = qMin(mn, d);
            mx = qMax(mx, d);
        }
        QCOMPARE(m.column(desc).pieValor.toDouble(), sel);
        QCOMPARE(m_ds->recNo(), 7);
        // alternaPie recomputes over the ticked rows only: three values, so the average is their
        // sum divided by 3.
        alternaPie(m, desc, FooterKind::Average);
        QCOMPARE(m.column(desc).pieValor.toDouble(), sel / 3);
        alternaPie(m, desc, FooterKind::Minimum);
        QCOMPARE(m.column(desc).pieValor.toDouble(), mn);
        alternaPie(m, desc, FooterKind::Maximum);
        QCOMPARE(m.column(desc).pieValor.toDouble(), mx);
        // A count footer is allowed on a text column; with three rows ticked it shows 3.
        alternaPie(m, nombre, FooterKind::Count);
        QCOMPARE(m.footerText(nombre), QStringLiteral("3"));
        // Sums are for decimal columns only; the same toggle twice empties the footer.
        alternaPie(m, nombre, FooterKind::Sum);
        QCOMPARE(m.column(nombre).pie, FooterKind::Count);
        alternaPie(m, desc, FooterKind::Maximum);
        QCOMPARE(m.column(desc).pie, FooterKind::None);
        QCOMPARE(m.footerText(desc), QString());

        m.clearSelection();
        // With nothing ticked, the count covers all rows and is formatted by the program's locale.
        QCOMPARE(m.footerText(nombre), programLocale().toString(kPacientes));
    }

    // ------------------------------------------------------------ filter bar

    void barraDeFiltroYQuitaFiltro()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        DatasetModel &m = *grid.model();
        const int sector = columnaDeCampo(m, QStringLiteral("NOM_SECTOR"));
        const int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
        calculaTotales(m);
        // A ticked row before filtering, so the check below can prove a filter change clears it.
        m.setSelected(0, true);

        // A value of the column's list matches whole cells only, ignoring case.
        m.setColumnFilter(sector, QStringLiteral("jubilado"));
        QVERIFY(m.rowCount() > 0 && m.rowCount() < kPacientes);
        for (const QString &t : columnTexts(m, sector))
            QCOMPARE(t, QStringLiteral("Jubilado"));
        QCOMPARE(m.selectedCount(), 0); // a filter change clears the selection
        const int jubilados = m.rowCount();

        // Typed text matches the beginning; both filters hold together.
        m.setColumnFilter(nombre, QStringLiteral("mar"));
        QVERIFY(m.rowCount() > 0 && m.rowCount() < jubilados);
        for (const QString &t : columnTexts(m, nombre))
            QVERIFY2(t.startsWith(QStringLiteral("Mariana")), qPrintable(t));
        double sum = 0;
        for (int r = 0; r < m.rowCount(); ++r)
            sum += m.cellValue(r, columnaDeCampo(m, QStringLiteral("DESCUENTO"))).toDouble();
        // The footer follows the filter: the sum covers only the rows still shown.
        QCOMPARE(m.column(columnaDeCampo(m, QStringLiteral("DESCUENTO"))).pieValor.toDouble(), sum);

        // Quotes and wildcards are only characters.
        m.setColumnFilter(nombre, QStringLiteral("%'"));
        QCOMPARE(m.rowCount(), 0);

        // quitaFiltro removes every column filter, and both the model and the dataset are back to
        // all rows.
        quitaFiltro(m);
        QCOMPARE(m.rowCount(), kPacientes);
        QCOMPARE(m_ds->recordCount(), kPacientes);
        QVERIFY(!m.hasFilters());
    }

    // ------------------------------------------------------------ column chooser

    void selectorDeColumnas()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        DatasetModel &m = *grid.model();
        TFFields dlg;
        QCOMPARE(dlg.windowTitle(), buscaTraduccion(5615));
        QCOMPARE(dlg.btRestablecer->text(), buscaTraduccion(154));
        dlg.cargaDe(m);
        // The leading column is not offered, so list item 0 corresponds to model column 1.
        QCOMPARE(dlg.Campos->count(), m.columnCount() - 1); // the leading column is not offered
        dlg.Campos->item(0)->setCheckState(Qt::Unchecked);
        const int first = 1;
        QVector<bool> all(m.columnCount(), false);
        aplicaSeleccionCampos(m, all); // leading columns stay whatever is chosen
        QVERIFY(m.column(0).visible);
        // Accepted applies the unchecked item and hides column 1. Rejected leaves the model as it
        // is, so column 1 stays hidden.
        dlg.aplica(m, QDialog::Accepted);
        QVERIFY(!m.column(first).visible);
        QVERIFY(m.column(first + 1).visible);
        dlg.aplica(m, QDialog::Rejected);
        QVERIFY(!m.column(first).visible);
        m.setColumnLayout(0, true, 20);
        // Restablecer makes every field column visible at width 100 and leaves the leading
        // column's width alone.
        dlg.aplica(m, TFFields::Restablecer);
        for (int c = 1; c < m.columnCount(); ++c) {
            QVERIFY(m.column(c).visible);
            QCOMPARE(m.column(c).ancho, 100);
        }
        QCOMPARE(m.column(0).ancho, 20);
        // The header only shows the model's visibility once applyLayout pushes it.
        grid.applyLayout();
        QVERIFY(!grid.view()->horizontalHeader()->isSectionHidden(first));
    }

    // A stored width narrower than the title is widened to show the whole title.
    void columnasMuestranSuTitulo()
    {
        // A stored width of 12 is narrower than the NOMBRE title, so loading must widen the
        // column.
        db().exec(QStringLiteral("UPDATE USR_COLUMNS SET ANCHO = 12 WHERE ID = 90002 AND USUARIO = ?"),
                  {usuario()});
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        QHeaderView *h = grid.view()->horizontalHeader();
        const QFontMetrics fm(h->font());
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            const GridColumn &col = grid.model()->column(c);
            // Fixed and hidden columns are skipped; every other section must be wider than its
            // title's text.
            if (col.fija || h->isSectionHidden(c)) continue;
            QVERIFY2(h->sectionSize(c) > fm.horizontalAdvance(col.titulo), qPrintable(col.titulo));
        }
        QVERIFY(h->sectionSize(columnaDeCampo(*grid.model(), QStringLiteral("NOMBRE"))) > 12);
        // A title translated after the layout widens its column as well.
        const int cif = columnaDeCampo(*grid.model(), QStringLiteral("CIF"));
        // Changing a title after the layout is applied widens the section as well.
        grid.model()->setHeaderData(cif, Qt::Horizontal, QStringLiteral("Número de identificación fiscal"));
        QVERIFY(h->sectionSize(cif) >
                fm.horizontalAdvance(QStringLiteral("Número de identificación fiscal")));
        // Restores NOMBRE's stored width to its default of 220 for the slots that follow.
        db().exec(QStringLiteral("UPDATE USR_COLUMNS SET ANCHO = 220 WHERE ID = 90002 AND USUARIO = ?"),
                  {usuario()});
    }

    // ------------------------------------------------------------ spreadsheet

    void exportacionAHojaDeCalculo()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        DatasetModel &m = *grid.model();
        // Sorting by ID puts patient 1, ID 100001, on the first exported row, which the checks
        // below read back.
        titleClick(m, columnaDeCampo(m, QStringLiteral("ID")));
        const int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
        // The hidden CIF column is left out of the export.
        grid.view()->horizontalHeader()->hideSection(columnaDeCampo(m, QStringLiteral("CIF")));

        // The first export asks for confirmation first; answering no writes nothing and returns an
        // empty path.
        m_fx.sink->confirmAnswers = {false};
        QCOMPARE(grid.exportar(), QString());
        QCOMPARE(m_fx.sink->last(), buscaTraduccion(550));

        // Where to save is asked, from the documents folder and the list's title; cancelling
        // the choice writes nothing.
        QTemporaryDir destino;
        QString propuesta;
        QString respuesta;
        // Replaces the save dialog: it records the proposed path and returns respuesta. Empty
        // respuesta means a cancelled choice.
        setEligeRutaXlsx([&](QWidget *, const QString &p) {
            propuesta = p;
            return respuesta;
        });
        // Puts the normal chooser back when the slot ends, even if a check fails first.
        const auto restaura = qScopeGuard([] { setEligeRutaXlsx({}); });
        grid.setWindowTitle(QStringLiteral("Pacientes: activos"));
        QCOMPARE(grid.exportar(), QString());
        // The proposed name comes from the window title with the colon dropped, in an existing
        // folder.
        QCOMPARE(QFileInfo(propuesta).fileName(), QStringLiteral("Pacientes activos.xlsx"));
        QVERIFY(QDir().exists(QFileInfo(propuesta).path()));
        respuesta = destino.filePath(QStringLiteral("lista"));

        const QString path = grid.exportar();
        // An answer without an extension gets .xlsx added.
        QCOMPARE(path, destino.filePath(QStringLiteral("lista.xlsx")));
        QVERIFY(QFile::exists(path));
        // The script prints the header row, the row count, the Python types and values of the
        // first data row, and the width of column C.
        const QString script = QStringLiteral("import sys, openpyxl, datetime\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                              "print('|'.join(str(c.value) for c in ws[1]))\n"
                                              "print(ws.max_row)\n"
                                              "r = ws[2]\n"
                                              "print('|'.join(type(c.value).__name__ for c in r))\n"
                                              "print('|'.join(str(c.value) for c in r))\n"
                                              "print(ws.column_dimensions['C'].width)\n");
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        QVERIFY(py.waitForFinished(60000));
        const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());

        QStringList titles;
        for (const auto &c : m.columns())
            if (c.visible && !c.campo.isEmpty()) titles << c.titulo;
        // The header holds the titles of the visible field columns, in model order; the leading
        // column and CIF are left out.
        QCOMPARE(out.at(0), titles.join(QLatin1Char('|')));
        // One header row plus 1600 patients.
        QCOMPARE(out.at(1).toInt(), kPacientes + 1);
        // ID, NOMBRE, NOM_SECTOR, FECHAALTA, DESCUENTO, ACTIVO: numbers as numbers, dates as dates.
        QCOMPARE(out.at(2), QStringLiteral("int|str|str|datetime|float|int"));
        const QStringList first = out.at(3).split(QLatin1Char('|'));
        QCOMPARE(first.at(0), QStringLiteral("100001"));
        QCOMPARE(first.at(1), m.cellText(0, nombre));
        // Patient 1 joined on 2020-01-02 and has a discount of 1.25. Dates are written as
        // datetimes, so openpyxl reads them back with a time of midnight.
        QCOMPARE(first.at(3), QStringLiteral("2020-01-02 00:00:00"));
        QCOMPARE(first.at(4).toDouble(), 1.25);
        // Column C holds NOM_SECTOR, so its width follows the longest sector name.
        QVERIFY(out.at(4).toDouble() > 15); // fitted to "Empleado por cuenta ajena"
        QFile::remove(path);
    }

    // ------------------------------------------------------------ a look at it

    void capturaDePantalla()
    {
        MetaGrid grid;
        grid.setDataset(m_ds.get());
        QVERIFY(grid.cargaColumnas(QString::fromLatin1(kForm), true));
        DatasetModel &m = *grid.model();
        titleClick(m, columnaDeCampo(m, QStringLiteral("NOMBRE")));
        calculaTotales(m);
        alternaPie(m, columnaDeCampo(m, QStringLiteral("NOMBRE")), FooterKind::Count);
        m.setSelected(1, true);
        m.setSelected(2, true);
        grid.resize(1000, 420);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QImage shot = grid.grab().toImage();
        QVERIFY(!shot.isNull());
        // The image is written to the working directory to be looked at. The only check is that
        // the grab is not empty.
        shot.save(QStringLiteral("metagrid.png"));
    }
};

QTEST_MAIN(TestMetaGrid)
#include "test_metagrid.moc"
