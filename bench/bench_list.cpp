// The patients' list window on a large database: opening it (columns, default filter, fetch,
// footers, first paint) beside the raw client fetch of the same SELECT in the same run; then a
// title-click sort, find of the last row's value, and footers over all rows.
//
// usage: bench_list <database.fdb | host:file> [--png file]
//        (create one with quelmar-admin create-db X --scale 100000)
// Goals: ratio <= 1.5, sort_ms <= 150, find_ms <= 300, footers_ms <= 50.
#include "core/subsistemas.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "patients/tfbsc_clientes.h"
#include "grids/ui/metagrid.h"
#include "benchkit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <cstring>
#include <vector>

using bench::ms;
using bench::rawFetch;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_list <database> [--png file]\n");
        return 2;
    }
    const int iPng = args.indexOf(QStringLiteral("--png"));
    const QString png = iPng > 0 && iPng + 1 < args.size() ? args.at(iPng + 1) : QString();
    const DbLocation loc = DbLocation::parse(args.at(1));

    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, args.at(1))) return 1;

    // Opening the window: columns, stored filter, fetch, footers and the first paint, best of
    // three, each beside the raw fetch of the statement the window ran.
    double bestWin = 1e18, bestRaw = 1e18, bestFetch = 1e18;
    int rawRows = 0;
    QString sql;
    std::unique_ptr<TFBscClientes> w;
    for (int round = 0; round < 3; ++round) {
        w.reset();
        QElapsedTimer t;
        t.start();
        w = std::make_unique<TFBscClientes>();
        w->resize(1280, 720);
        w->show();
        QImage shot = w->grab().toImage();
        bestWin = std::min(bestWin, ms(t));
        sql = w->ZBusca()->sql();
        // The list's own fetch alone, to tell the data layer from the window around it.
        t.restart();
        w->ZBusca()->close();
        w->ZBusca()->open();
        bestFetch = std::min(bestFetch, ms(t));
        bestRaw = std::min(bestRaw, rawFetch(loc.display().toUtf8(), sql.toUtf8(), &rawRows));
    }
    TFBscClientes &win = *w;
    win.aReloadExecute(); // the list as the window keeps it after its own reopen
    DatasetModel &m = *win.modelo();
    QTableView *view = win.smDBGridUI->view();

    int nombre = columnaDeCampo(m, QStringLiteral("NOMBRE"));
    if (nombre < 0) nombre = primeraColumnaVisible(m);
    const QString campoNombre = m.column(nombre).campo;

    // Floors, in this run: the same rows sorted by a dataset nobody watches, and find straight
    // over the model.
    Dataset solo(&datos.db(), QStringLiteral("solo"));
    solo.setReadOnly(true);
    solo.setSql(sql);
    solo.open();
    double sortFloor = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer f;
        f.start();
        solo.sortBy({campoNombre}, i % 2 == 0);
        sortFloor = std::min(sortFloor, ms(f));
    }
    solo.close();

    // Best of three for each step: the machine is shared, a single figure is noise.
    double sortMs = 1e18, sortDescMs = 1e18;
    QElapsedTimer t;
    for (int i = 0; i < 3; ++i) {
        m.clearSortMarks();
        m.sortBy(QString(), true); // forget the field: the next click sorts ascending
        t.restart();
        titleClick(m, nombre);
        view->viewport()->repaint();
        sortMs = std::min(sortMs, ms(t));
        t.restart();
        titleClick(m, nombre);
        view->viewport()->repaint();
        sortDescMs = std::min(sortDescMs, ms(t));
    }
    titleClick(m, nombre);

    // The last row's value, whole value, from the first row, through the window's find.
    const int last = m.rowCount() - 1;
    const QString buscado = m.cellText(last, nombre);
    win.Search->setText(buscado);
    win.cbMode->setCurrentIndex(kBuscaCompleto);
    double findMs = 1e18, findFloor = 1e18;
    bool found = false;
    for (int i = 0; i < 3; ++i) {
        win.ZBusca()->first();
        t.restart();
        found = win.buscaTexto(true);
        findMs = std::min(findMs, ms(t));
        t.restart();
        buscaEnGrid(m, buscado, kBuscaCompleto, 0);
        findFloor = std::min(findFloor, ms(t));
    }
    const int foundRow = win.ZBusca()->recNo();

    // Footers over all rows: sums on decimal columns, a count on the name, the average age.
    m.clearSelection();
    double footersMs = 1e18;
    const int edad = columnaDeCampo(m, QStringLiteral("EDAD"));
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < m.columnCount(); ++c) m.setFooter(c, FooterKind::None);
        t.restart();
        calculaTotales(m);
        alternaPie(m, nombre, FooterKind::Count);
        if (edad >= 0) m.setFooter(edad, FooterKind::Average);
        m.recomputeFooters();
        footersMs = std::min(footersMs, ms(t));
    }

    if (!png.isEmpty()) win.grab().save(png);

    const double ratio = bestWin / bestRaw;
    std::printf("statement %s\n", qPrintable(QString(sql).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::printf("rows %d (raw %d)\n", win.ZBusca()->recordCount(), rawRows);
    std::printf("raw_fetch_ms %.1f\n", bestRaw);
    std::printf("list_fetch_ms %.1f (the window's dataset reopened alone)\n", bestFetch);
    std::printf("window_open_ms %.1f (columns, filter, fetch, footers, first paint)\n", bestWin);
    std::printf("ratio %.2f\n", ratio);
    std::printf("sort_floor_ms %.1f (the same rows sorted by an unwatched dataset)\n", sortFloor);
    std::printf("sort_ms %.1f (title click and repaint)\n", sortMs);
    std::printf("sort_desc_ms %.1f\n", sortDescMs);
    std::printf("find_floor_ms %.1f (buscaEnGrid alone)\n", findFloor);
    std::printf("find_ms %.1f (%s, row %d of %d)\n", findMs, found ? "found" : "NOT FOUND", foundRow, last);
    std::printf("footers_ms %.1f (%s)\n", footersMs, qPrintable(m.footerText(nombre)));
    std::printf("goals ratio<=1.5 sort<=150 find<=300 footers<=50: %s\n",
                ratio <= 1.5 && sortMs <= 150 && findMs <= 300 && footersMs <= 50 ? "met" : "MISSED");
    return 0;
}
