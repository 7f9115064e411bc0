// The agenda window on a large database: opening it on a day of about sixty appointments beside
// the raw client fetch of its 31-day load in the same run; switching day, week and month and
// moving a week; repainting the day view; and one appointment moved by drag and drop (press,
// move, release: stored and laid out again) beside the bare UPDATE of one row.
//
// usage: bench_agenda <database.fdb | host:file> [--png prefix]
//        (quelmar-admin create-db X --scale 100000 makes one; its appointments are used as they
//        are, and when it has fewer than 300 000 the benchmark adds them first).
//        Each run moves one appointment there and back.
// Goals: open_ms <= 500, switch_ms and week_ms <= 100, paint_ms <= 16, drop_ms <= 50.
#include "agenda/lib01_agenda.h"
#include "agenda/tfagenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "agenda/ui/vistasagenda.h"
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/tdatos.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>

using bench::ms;
using bench::rawFetch;

namespace {

// Appointments spread over a year for three resources, in one transaction per resource.
void siembra(Database &db, int faltan)
{
    const QDate d0 = QDate::currentDate().addDays(-180);
    const int porRecurso = faltan / 3 + 1;
    for (int r = 1; r <= 3; ++r) {
        Transaccion t(db);
        for (int i = 0; i < porRecurso; ++i) {
            const QDate d = d0.addDays(i / 60 % 366);
            const QDateTime ini(d, QTime(8, 0).addSecs((i % 60) * 12 * 60));
            db.exec(QStringLiteral("INSERT INTO AGENDA (ID, RECURSOID, F_INICIO, F_FIN, DESCRIPCION, FICHA, "
                                   "CATEGORIA, FACTURA, REPETIR) VALUES (?, ?, ?, ?, ?, 0, ?, 0, 0)"),
                    {db.newId(QStringLiteral("AGENDA")), r, ini, ini.addSecs(20 * 60),
                     QStringLiteral("Cita %1").arg(i), i % 10});
        }
        t.commit();
    }
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime"); // as the program does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_agenda <database> [--png prefix]\n");
        return 2;
    }
    const int iPng = args.indexOf(QStringLiteral("--png"));
    const QString png = iPng > 0 && iPng + 1 < args.size() ? args.at(iPng + 1) : QString();
    const DbLocation loc = DbLocation::parse(args.at(1));

    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, args.at(1))) return 1;
    Database &db = datos.db();

    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AGENDA")).toInt();
    if (total < 300000) {
        std::printf("adding %d appointments\n", 300000 - total);
        siembra(db, 300000 - total);
    }
    // The resource with an appointment on most days, and its day nearest sixty appointments.
    const int recurso = db.scalar(QStringLiteral("SELECT FIRST 1 RECURSOID FROM AGENDA GROUP BY RECURSOID "
                                                 "ORDER BY COUNT(DISTINCT CAST(F_INICIO AS DATE)) DESC"))
                            .toInt();
    const auto dias =
        db.exec(QStringLiteral("SELECT CAST(F_INICIO AS DATE), COUNT(*) FROM AGENDA WHERE RECURSOID = ? "
                               "GROUP BY 1 ORDER BY ABS(COUNT(*) - 60), 1"),
                {recurso});
    if (dias.rows.isEmpty()) {
        std::fprintf(stderr, "no appointments\n");
        return 1;
    }
    const QDate dia = dias.rows[0][0].toDate();
    const int enElDia = dias.rows[0][1].toInt();
    db.exec(QStringLiteral("UPDATE EMPRESA SET DIAS_DEF = 1, GRANULARITY = 15"));
    datos.ZEmp->reopen(QStringLiteral("SELECT * FROM EMPRESA"));
    std::printf("appointments=%d resource=%d day=%s on_day=%d\n", std::max(total, 300000), recurso,
                qPrintable(dia.toString(Qt::ISODate)), enElDia);

    // Opening: the window, its resource, the 31-day load and the first paint; best of three,
    // each beside the raw fetch of the same load.
    const QDate w0 = dia.addDays(-7), w1 = w0.addDays(31);
    const QByteArray carga =
        QStringLiteral(
            "SELECT A.*, (SELECT FIRST 1 F.NOMBRE FROM VFICHAS F WHERE F.ID = A.FICHA AND A.FICHA > 0), "
            "(SELECT FIRST 1 V.NUMDOCU FROM VENTAS V WHERE V.ID = A.FACTURA AND A.FACTURA > 0) FROM AGENDA A "
            "WHERE A.RECURSOID = %1 AND A.F_INICIO >= '%2' AND A.F_INICIO < '%3'")
            .arg(recurso)
            .arg(w0.toString(Qt::ISODate), w1.toString(Qt::ISODate))
            .toUtf8();
    const QByteArray dbName = loc.display().toUtf8();
    double bestOpen = 1e18, bestRaw = 1e18;
    int rawRows = 0;
    std::unique_ptr<TFAgenda> w;
    for (int round = 0; round < 3; ++round) {
        w.reset();
        liberaVpDataStore();
        VpDataStore().setResourceID(recurso);
        QElapsedTimer t;
        t.start();
        w = std::make_unique<TFAgenda>();
        w->resize(1400, 860);
        w->eligeRecurso(recurso);
        w->Calendario->setSelectedDate(dia);
        w->show();
        w->repaint();
        bestOpen = std::min(bestOpen, ms(t));
        bestRaw = std::min(bestRaw, rawFetch(dbName, carga, &rawRows));
    }
    {
        TVpZeosDataStore st(db);
        st.setResourceID(recurso);
        QElapsedTimer t;
        t.start();
        st.aseguraRango(dia, dia);
        std::printf("store_load_ms=%.1f\n", ms(t));
    }
    // What follows is measured on the window as it stands once the event loop has run.
    for (QElapsedTimer e;
         !e.isValid() || (e.elapsed() < 2000 && !(w->windowHandle() && w->windowHandle()->isExposed()));) {
        if (!e.isValid()) e.start();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    std::printf("open_ms=%.1f raw_load_ms=%.1f rows=%d held=%d ratio=%.2f\n", bestOpen, bestRaw, rawRows,
                int(VpDataStore().citas().size()), bestOpen / std::max(bestRaw, 0.001));

    // Switching views and moving a week: the worst of each over several turns.
    double switchMax = 0, weekMax = 0, weekSum = 0;
    const int semanas = 8;
    for (int k = 0; k < 3; ++k)
        for (QWidget *p : {w->pgSemana, w->pgMes, w->pgDia}) {
            QElapsedTimer t;
            t.start();
            w->Paginas->setCurrentWidget(p);
            w->repaint();
            switchMax = std::max(switchMax, ms(t));
            if (qEnvironmentVariableIsSet("BENCH_DETALLE"))
                std::printf("  %s %.1f ms (loads so far %d)\n", qPrintable(p->objectName()), ms(t),
                            VpDataStore().generacion());
            if (!png.isEmpty() && k == 0) w->grab().save(png + p->objectName() + QStringLiteral(".png"));
        }
    w->Paginas->setCurrentWidget(w->pgSemana);
    for (int k = 0; k < semanas; ++k) {
        QElapsedTimer t;
        t.start();
        w->btSiguiente->click();
        w->repaint();
        const double e = ms(t);
        weekMax = std::max(weekMax, e);
        weekSum += e;
    }
    std::printf("switch_max_ms=%.1f week_max_ms=%.1f week_avg_ms=%.1f (%d weeks, the window reloads as it "
                "passes)\n",
                switchMax, weekMax, weekSum / semanas, semanas);

    // Repainting the day view of that day.
    w->Calendario->setSelectedDate(dia);
    w->Paginas->setCurrentWidget(w->pgDia);
    w->vistaDia->muestraHora(QTime(8, 0));
    w->repaint();
    const int n = 60;
    QElapsedTimer tp;
    tp.start();
    for (int k = 0; k < n; ++k)
        w->vistaDia->repaint();
    std::printf("paint_ms=%.2f (day view, %d appointments that day)\n", ms(tp) / n, enElDia);

    // A drag and drop: an appointment of the day one row down, then back.
    const Cita *c = nullptr;
    for (const Cita &x : VpDataStore().citas())
        if (x.inicio.date() == dia && x.inicio.time() >= QTime(8, 0) && x.inicio.time() < QTime(12, 0)) {
            c = &x;
            break;
        }
    if (!c) {
        std::printf("drop: no appointment between 08:00 and 12:00\n");
        return 0;
    }
    const int id = c->id;
    double dropMax = 0;
    for (int k = 0; k < 2; ++k) {
        const QRect r = w->vistaDia->rectCita(id);
        const QPoint a(r.left() + 6, r.top() + 4), b = a + QPoint(0, (k == 0 ? 1 : -1) * VistaDia::kFila);
        QElapsedTimer t;
        t.start();
        mouse(w->vistaDia, QEvent::MouseButtonPress, a);
        mouse(w->vistaDia, QEvent::MouseMove, a + QPoint(0, 6));
        mouse(w->vistaDia, QEvent::MouseMove, b);
        mouse(w->vistaDia, QEvent::MouseButtonRelease, b);
        w->vistaDia->repaint();
        dropMax = std::max(dropMax, ms(t));
    }
    QElapsedTimer tu;
    tu.start();
    {
        Transaccion tr(db);
        db.exec(QStringLiteral("UPDATE AGENDA SET F_INICIO = F_INICIO WHERE ID = ?"), {id});
        tr.commit();
    }
    std::printf("drop_ms=%.1f bare_update_ms=%.1f\n", dropMax, ms(tu));
    return 0;
}
