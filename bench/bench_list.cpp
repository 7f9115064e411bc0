// The patients' list window on a large database: opening it (columns, default filter, fetch,
// footers, first paint) beside the raw client fetch of the same SELECT in the same run; then a
// title-click sort, find of the last row's value, storing one patient and seeing it in the
// sorted list beside reading the whole list again, and footers over all rows.
//
// usage: bench_list <database.fdb | host:file> [--png file]
//        (create one with quelmar-admin create-db X --scale 100000; host:file for a server).
//        Each run renames four patients and adds four.
// Goals: ratio <= 1.5, sort_ms <= 150, find_ms <= 300, store_*_ms <= 50, footers_ms <= 50.
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dataset.h"
#include "data/formato.h"
#include "data/tdatos.h"
#include "grids/clavesgrabadas.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"
#include "patients/tfbsc_clientes.h"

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

    // Storing one patient and seeing it in the sorted list: the record loaded (or made), changed
    // and stored as the patient window stores it, then the list re-reads that row and repaints;
    // beside it, the whole list read again (what every store cost before) in the same run. Each
    // figure is split into loading the record, storing it and showing it in the list. The list
    // indexes its rows by key once it is on screen and the window idles: the first store after
    // opening is measured on its own.
    Dataset *lista = win.ZBusca();
    Dataset *cli = datos.ZCli;
    const QString campoId = QStringLiteral("ID");
    const int fId = lista->fieldIndex(campoId);
    const int fNombre = lista->fieldIndex(campoNombre);
    struct Pasos
    {
        double carga = 0, graba = 0, lista = 0;
        double total() const { return carga + graba + lista; }
    };
    Pasos firstEdit, bestEdit{1e18, 0, 0}, bestNew{1e18, 0, 0};
    double rowMs = 1e18, fullMs = 1e18;
    bool seen = true;
    // The stored patient is the current row, with its new name, between its sorted neighbours.
    auto visto = [&](int id, const QString &nombre) {
        const int r = lista->recNo();
        if (r < 0 || lista->valueAt(r, fId).toInt() != id) return false;
        if (!lista->valueAt(r, fNombre).toString().startsWith(nombre)) return false;
        const int signo = m.sortAscending() ? 1 : -1;
        const bool antes =
            r == 0 || signo * compareValues(lista->valueAt(r - 1, fNombre), lista->valueAt(r, fNombre)) <= 0;
        const bool despues =
            r + 1 >= lista->recordCount() ||
            signo * compareValues(lista->valueAt(r, fNombre), lista->valueAt(r + 1, fNombre)) <= 0;
        return antes && despues;
    };
    auto mejor = [](Pasos &best, const Pasos &p) {
        if (p.total() < best.total()) best = p;
    };
    QCoreApplication::processEvents(); // the window idles once its list is on screen
    for (int i = 0; i < 4; ++i) {
        const int fila = (i + 1) * lista->recordCount() / 5;
        const int id = lista->valueAt(fila, fId).toInt();
        lista->setRecNo(fila);
        const QString ape = QStringLiteral("MMBENCH%1").arg(i);
        Pasos p;
        t.restart();
        buscaCli(id);
        ClavesGrabadas edicion(cli, campoId);
        edicion.agrega(id);
        p.carga = ms(t);
        t.restart();
        cli->edit();
        cli->field(QStringLiteral("APE")).setValue(ape);
        cli->post();
        p.graba = ms(t);
        t.restart();
        win.refrescaFilas(edicion.claves(), edicion.claveActual());
        view->viewport()->repaint();
        p.lista = ms(t);
        if (i == 0)
            firstEdit = p;
        else
            mejor(bestEdit, p);
        seen = seen && visto(id, ape);

        const QString nuevo = QStringLiteral("BBBENCH%1").arg(i);
        Pasos q;
        t.restart();
        nuevoCli();
        ClavesGrabadas alta(cli, campoId);
        q.carga = ms(t);
        t.restart();
        cli->field(QStringLiteral("APE")).setValue(nuevo);
        cli->post();
        q.graba = ms(t);
        const int nuevoId = cli->field(campoId).asInteger();
        t.restart();
        win.refrescaFilas(alta.claves(), alta.claveActual());
        view->viewport()->repaint();
        q.lista = ms(t);
        mejor(bestNew, q);
        seen = seen && visto(nuevoId, nuevo);

        t.restart();
        win.refrescaFilas({id}, id);
        rowMs = std::min(rowMs, ms(t));
    }
    for (int i = 0; i < 2; ++i) {
        t.restart();
        win.refrescaLista();
        view->viewport()->repaint();
        fullMs = std::min(fullMs, ms(t));
    }

    // Footers over all rows: sums on decimal columns, a count on the name, the average age.
    m.clearSelection();
    double footersMs = 1e18;
    const int edad = columnaDeCampo(m, QStringLiteral("EDAD"));
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < m.columnCount(); ++c)
            m.setFooter(c, FooterKind::None);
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
    std::printf("full_refetch_ms %.1f (the whole list read again, position kept: what a store cost before)\n",
                fullMs);
    auto pasos = [](const char *name, const Pasos &p, const char *what) {
        std::printf("%s %.1f (load %.1f, store %.1f, list %.1f: %s)\n", name, p.total(), p.carga, p.graba,
                    p.lista, what);
    };
    pasos("store_edit_ms", bestEdit, "a patient loaded, renamed, stored, its row re-read and repainted");
    pasos("store_new_ms", bestNew, "a new patient stored and shown at its sorted place");
    pasos("store_first_ms", firstEdit, "the first store after the list opened");
    std::printf("row_refresh_ms %.1f (one row re-read alone) %s\n", rowMs,
                seen ? "seen in place" : "NOT SEEN");
    std::printf("footers_ms %.1f (%s)\n", footersMs, qPrintable(m.footerText(nombre)));
    std::printf("goals ratio<=1.5 sort<=150 find<=300 store<=50 footers<=50: %s\n",
                ratio <= 1.5 && sortMs <= 150 && findMs <= 300 && bestEdit.total() <= 50 &&
                        bestNew.total() <= 50 && seen && footersMs <= 50
                    ? "met"
                    : "MISSED");
    return 0;
}
