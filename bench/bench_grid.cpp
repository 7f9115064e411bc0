// The metadata grid over the patients' list of a large database: first paint of the grid,
// sorting by a title click, find of a value in the last row, footers over all rows. (The raw
// fetch floor of the same rows is bench_dataset's figure.)
//
// usage: bench_grid <database.fdb | host:file> [--form FBscClientes] [--png file]
//        (create one with quelmar-admin create-db X --scale 100000)
// Goals: sort_ms <= 150, find_ms <= 300, footers_ms <= 50.
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>

using bench::ms;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_grid <database> [--form name] [--png file]\n");
        return 2;
    }
    auto option = [&](const char *name, const QString &fallback) {
        const int i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QString png = option("--png", QString());
    const QString form = option("--form", QStringLiteral("FBscClientes"));

    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, args.at(1))) return 1;

    MetaGrid grid;
    Dataset ds(&datos.db(), QStringLiteral("ZBusca"));
    ds.setReadOnly(true);
    ds.onFieldsReady = [&datos](Dataset &x) { datos.ponCampos(x); };

    QElapsedTimer t;
    t.start();
    if (!buscaGrid(form, QStringLiteral("smDBGridUI"))) {
        std::fprintf(stderr, "the database has no grid %s\n", qPrintable(form));
        return 1;
    }
    const QString vista = datos.ZGrid->field(QStringLiteral("VISTA")).asString();
    const QVariant nombreTabla = datos.db().scalar(QStringLiteral("SELECT NOMBRE FROM TABLAS WHERE ID = ?"),
                                                   {datos.ZGrid->field(QStringLiteral("IDTABLA")).value()});
    ds.setMetadataName(dbText(nombreTabla));
    ds.setSql(QStringLiteral("SELECT * FROM ") + vista);
    ds.open();
    const double openMs = ms(t);

    t.restart();
    grid.setDataset(&ds);
    grid.cargaColumnas(form, true);
    const double columnsMs = ms(t);
    DatasetModel &m = *grid.model();

    grid.resize(1280, 720);
    grid.show();
    t.restart();
    QImage shot = grid.grab().toImage();
    const double firstPaintMs = ms(t);

    int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
    if (nombre < 0) nombre = primeraColumnaVisible(m);
    t.restart();
    titleClick(m, nombre);
    const double sortMs = ms(t);
    t.restart();
    titleClick(m, nombre);
    const double sortDescMs = ms(t);
    t.restart();
    int fecha = columnaDeCampo(m, QStringLiteral("FECHANAC"));
    if (fecha < 0) fecha = columnaDeCampo(m, QStringLiteral("FECHA"));
    titleClick(m, fecha);
    const double sortDateMs = ms(t);
    titleClick(m, nombre); // find and footers run over the list sorted by name

    // The value of the last row in list order, whole-value mode, searched from the first row.
    const int last = m.rowCount() - 1;
    const QString buscado = m.cellText(last, nombre);
    t.restart();
    const CeldaGrid hit = buscaEnGrid(m, buscado, kBuscaCompleto, 0);
    const double findMs = ms(t);
    t.restart();
    const CeldaGrid hitBegins = buscaEnGrid(m, buscado, kBuscaInicio, 0);
    const double findBeginsMs = ms(t);
    t.restart();
    const CeldaGrid none = buscaEnGrid(m, QStringLiteral("zzqx"), kBuscaContiene, 0);
    const double findContainsMs = ms(t);

    {
        // The floor under find: every visible text cell read once.
        t.restart();
        qint64 chars = 0;
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                if (m.column(c).visible && m.fieldIndexOf(c) >= 0 && m.column(c).tipo == 9)
                    chars += ds.valueAt(r, m.fieldIndexOf(c)).toString().size();
        std::printf("find_floor_ms %.1f (every text cell read, %lld characters)\n", ms(t), chars);
    }
    // Sums on the decimal columns and a count on the name; the patients' list has no decimal
    // column, so its age gets an average.
    t.restart();
    calculaTotales(m);
    alternaPie(m, nombre, FooterKind::Count);
    const int edad = columnaDeCampo(m, QStringLiteral("EDAD"));
    if (edad >= 0) {
        m.setFooter(edad, FooterKind::Average);
        m.recomputeFooters();
    }
    const double footersMs = ms(t);
    const QString footerEdad = m.footerText(edad);

    t.restart();
    m.selectAll();
    const double selectAllMs = ms(t);
    t.restart();
    const QString keys = listaClaves(m, ModoClaves::Marcados, false);
    const double keysMs = ms(t);
    m.clearSelection();

    if (!png.isEmpty()) {
        titleClick(m, nombre);
        titleClick(m, nombre);
        for (int r = 1; r < 4; ++r)
            m.setSelected(r, true);
        grid.setCurrentCell(0, nombre);
        grid.grab().save(png);
    }

    int visibles = 0;
    for (const auto &c : m.columns())
        visibles += c.visible && !c.campo.isEmpty();
    std::printf("rows %d\n", ds.recordCount());
    std::printf("columns %d (visible %d)\n", int(m.columnCount()), visibles);
    std::printf("open_ms %.1f\n", openMs);
    std::printf("columns_ms %.1f\n", columnsMs);
    std::printf("first_paint_ms %.1f\n", firstPaintMs);
    std::printf("sort_ms %.1f\n", sortMs);
    std::printf("sort_desc_ms %.1f\n", sortDescMs);
    std::printf("sort_date_ms %.1f\n", sortDateMs);
    std::printf("find_ms %.1f (row %d of %d, whole value)\n", findMs, hit.fila, last);
    std::printf("find_begins_ms %.1f (row %d)\n", findBeginsMs, hitBegins.fila);
    std::printf("find_contains_miss_ms %.1f (row %d)\n", findContainsMs, none.fila);
    std::printf("footers_ms %.1f%s\n", footersMs,
                edad >= 0 ? qPrintable(QStringLiteral(" (average age %1)").arg(footerEdad)) : "");
    std::printf("select_all_ms %.1f\n", selectAllMs);
    std::printf("keys_ms %.1f (%d keys)\n", keysMs,
                int(keys.count(QLatin1Char(',')) + (keys.isEmpty() ? 0 : 1)));
    std::printf("goals sort<=150 find<=300 footers<=50: %s\n",
                sortMs <= 150 && findMs <= 300 && footersMs <= 50 ? "met" : "MISSED");
    return 0;
}
