// The sales documents at scale: a 500-line invoice opened in its window, one line's units
// changed, the whole document saved, 1 000 quotes converted and 5 000 pending appointments
// invoiced. Each figure is printed next to a floor measured in the same run: the rows fetched
// with the C API, or the same rows written by bare INSERT statements in one transaction.
// Runs on an embedded database, and through the loopback server when one answers.
//
//   bench_ventas            embedded, then localhost when the server is up
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "sales/calculo.h"
#include "sales/documento_venta.h"
#include "sales/facturacion.h"
#include "sales/lib01_ventas.h"
#include "sales/tffacturaventa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace {

constexpr int kLineas = 500;
constexpr int kPresupuestos = 1000;
constexpr int kCitas = 5000;
constexpr int kPacientes = 500;

void prepara(TDatos &datos)
{
    Database &db = datos.db();
    // Invoices are issued with their certified record, as a clinic issues them: the company
    // and the customer have tax ids.
    db.exec(QStringLiteral("UPDATE EMPRESA SET IVA_GENERAL = 21, IVA_REDUCIDO = 10, IVA_SUPERREDUCIDO = 4, "
                           "IRPF = 0, DECIMALES_B = 3, CIF = 'B12345674'"));
    datos.ZEmp->refresh();
    datos.leeAjustes();
    db.exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, IVA, CIF) VALUES (1, "
                           "'Cliente', 0, 1, 1, '12345678Z')"));
    db.exec(QStringLiteral("INSERT INTO ARTICULOS (ARTICULO, DESCRIPCION, IVA, PVP, TOTAL, SERVICIO) VALUES "
                           "('S', 'Servicio', 21, 40, 48.4, 1)"));
}

/// The invoice held in ZCab/ZLin gets n lines (pending).
void llenaFactura(TDatos &datos, int n)
{
    nuevaFac();
    datos.ZCab->field(QStringLiteral("ORIGEN")).setValue(1);
    datos.ZCab->field(QStringLiteral("CIF")).setValue(QStringLiteral("12345678Z"));
    Dataset *lin = datos.ZLin;
    for (int i = 0; i < n; ++i) {
        lin->append();
        lin->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Linea %1").arg(i));
        lin->field(QStringLiteral("PVP")).setValue(1.0 + i % 97);
        lin->field(QStringLiteral("UNIDADES")).setValue(double(1 + i % 3));
        lin->field(QStringLiteral("IVA")).setValue(i % 2 ? 21.0 : 10.0);
        lin->post();
    }
    calculo();
}

/// The floor of a document save: the same header and lines as bare INSERTs in one transaction.
double insercionDesnuda(Database &db, int cabeceras, int lineasPorCabecera)
{
    // Identities are drawn before the clock starts, as a document's rows had theirs when added.
    QVector<int> ids, idsLin;
    for (int c = 0; c < cabeceras; ++c)
        ids << db.newId(QStringLiteral("VENTAS"));
    for (int i = 0; i < cabeceras * lineasPorCabecera; ++i)
        idsLin << db.newId(QStringLiteral("LIN_VEN"));
    QElapsedTimer t;
    t.start();
    Transaccion tr(db);
    int k = 0;
    for (int c = 0; c < cabeceras; ++c) {
        const int id = ids[c];
        db.exec(QStringLiteral(
                    "INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, TOTAL) VALUES "
                    "(?, 'XX', 'Z', ?, 'Z', CURRENT_DATE, 1, 0)"),
                {id, id});
        for (int i = 0; i < lineasPorCabecera; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION, UNIDADES, PVP, IVA, TOTAL) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {idsLin[k++], id, i + 1, QStringLiteral("Linea %1").arg(i), 1.0, 2.0, 21.0, 2.0});
    }
    tr.commit();
    const double r = bench::ms(t);
    db.exec(QStringLiteral("DELETE FROM LIN_VEN WHERE ORIGEN IN (SELECT ID FROM VENTAS WHERE TIPO = 'XX')"));
    db.exec(QStringLiteral("DELETE FROM VENTAS WHERE TIPO = 'XX'"));
    return r;
}

void mide(const QString &lugar, const DbLocation &loc, bool soloVentana)
{
    TDatos datos(instalaReglasSubsistemas);
    ConexionConfig cfg;
    cfg.host = loc.host;
    cfg.database = loc.path;
    datos.abrir(cfg);
    prepara(datos);
    Database &db = datos.db();
    const QByteArray p = lugar.toUtf8();

    // Saving the whole 500-line document, against the same rows inserted bare.
    llenaFactura(datos, kLineas);
    QElapsedTimer t;
    t.start();
    if (!grabaDocumento(*datos.ZCab, *datos.ZLin)) std::exit(1);
    const double grabar = bench::ms(t);
    const double desnudo = insercionDesnuda(db, 1, kLineas);
    const int id = datos.ZCab->field(QStringLiteral("ID")).asInteger();
    std::printf("%s save_500_lines_ms %.1f floor_bare_insert_ms %.1f ratio %.2f goal 1.5\n", p.constData(),
                grabar, desnudo, grabar / desnudo);

    // The window opened on it, up to its first paint; the floor is the raw fetch of its lines.
    t.restart();
    buscaFacturaV(id);
    {
        TFFacturaVenta w;
        w.show();
        QApplication::processEvents();
        w.grab();
        const double abrir = bench::ms(t);
        int filas = 0;
        const QByteArray nombre = loc.display().toUtf8();
        const double suelo =
            bench::rawFetch(nombre, "SELECT * FROM LIN_VEN WHERE ORIGEN = " + QByteArray::number(id), &filas);
        std::printf("%s open_500_lines_to_paint_ms %.1f floor_fetch_ms %.1f goal_ms 300\n", p.constData(),
                    abrir, suelo);

        // One line's units typed: new totals on screen.
        const int col = columnaDeCampo(*w.SMDBGridUI->model(), QStringLiteral("UNIDADES"));
        t.restart();
        w.escribeCelda(250, col, QStringLiteral("7"));
        const double escribir = bench::ms(t);
        // The repaint the change asked for happens in the event loop.
        QApplication::processEvents();
        std::printf("%s units_changed_to_totals_ms %.1f (of which stored and recalculated %.1f) goal_ms 50\n",
                    p.constData(), bench::ms(t), escribir);
        w.cabecera()->cancel();
        cancelaDatosCache({datos.ZCab, datos.ZLin});
    }

    if (soloVentana) return;

    // 1 000 quotes of 5 lines converted, against the same headers and lines inserted bare.
    QVector<int> presupuestos;
    {
        Transaccion tr(db);
        for (int q = 0; q < kPresupuestos; ++q) {
            const int qid = db.newId(QStringLiteral("VENTAS"));
            db.exec(
                QStringLiteral("INSERT INTO VENTAS (ID, TIPO, SERIE, NUMERO, NUMDOCU, FECHA, ORIGEN, TOTAL) "
                               "VALUES (?, 'PV', 'P', ?, ?, CURRENT_DATE, 1, 10)"),
                {qid, qid, QStringLiteral("P-%1").arg(qid)});
            for (int i = 0; i < 5; ++i)
                db.exec(QStringLiteral(
                            "INSERT INTO LIN_VEN (ID, ORIGEN, ORDEN, DESCRIPCION, UNIDADES, PVP, TOTAL) "
                            "VALUES (?, ?, ?, 'x', 1, 2, 2)"),
                        {db.newId(QStringLiteral("LIN_VEN")), qid, i + 1});
            presupuestos << qid;
        }
        tr.commit();
    }
    t.restart();
    for (int q : presupuestos)
        convierteFactura(db, q, QStringLiteral("A"), QDate::currentDate());
    const double convertir = bench::ms(t);
    const double sueloConv = insercionDesnuda(db, kPresupuestos, 5);
    std::printf("%s convert_1000_quotes_ms %.1f floor_bare_insert_ms %.1f ratio %.2f\n", p.constData(),
                convertir, sueloConv, convertir / sueloConv);

    // 5 000 pending appointments of 500 patients invoiced to one insurer.
    db.exec(QStringLiteral(
        "INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, CIF) VALUES (2, 'Seguro', 1, 1, '87654321X')"));
    QStringList claves;
    {
        Transaccion tr(db);
        for (int k = 0; k < kPacientes; ++k)
            db.exec(QStringLiteral(
                        "INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO, CIASEG) VALUES (?, ?, 0, 1, 2)"),
                    {1000 + k, QStringLiteral("Paciente %1").arg(k)});
        for (int c = 0; c < kCitas; ++c) {
            db.exec(QStringLiteral(
                        "INSERT INTO AGENDA (ID, F_INICIO, F_FIN, FICHA, SERVICIO) VALUES (?, ?, ?, ?, 'S')"),
                    {100000 + c, QDateTime(QDate(2026, 1, 1 + c % 28), QTime(9, 0)),
                     QDateTime(QDate(2026, 1, 1 + c % 28), QTime(10, 0)), 1000 + c % kPacientes});
            claves << QString::number(100000 + c);
        }
        tr.commit();
    }
    t.restart();
    const QList<int> hechas =
        facturaServicios(db, 2, claves.join(QLatin1Char(',')), QStringLiteral("B"), QDate::currentDate());
    const double citas = bench::ms(t);
    const double sueloCitas = insercionDesnuda(db, kPacientes, kCitas / kPacientes);
    std::printf("%s invoice_5000_appointments_ms %.1f invoices %d floor_bare_insert_ms %.1f ratio %.2f\n",
                p.constData(), citas, int(hechas.size()), sueloCitas, citas / sueloCitas);
}

} // namespace

int main(int argc, char **argv)
{
    // The window is measured off screen unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QUELMAR_BENCH_SOLO_VENTANA=1: only the 500-line document and its window, embedded.
    const bool soloVentana = qEnvironmentVariableIsSet("QUELMAR_BENCH_SOLO_VENTANA");
    QTemporaryDir dir;
    auto crea = [](const DbLocation &loc) {
        createEmptyDatabase(loc, QStringLiteral("SYSDBA"), QString());
        Database db(QStringLiteral("bench-install"));
        db.open(loc);
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
        db.close();
    };
    const DbLocation embebida = DbLocation::parse(dir.filePath(QStringLiteral("bench.fdb")));
    crea(embebida);
    mide(QStringLiteral("embedded"), embebida, soloVentana);
    if (soloVentana) return 0;

    DbLocation servidor;
    servidor.host = QStringLiteral("localhost");
    servidor.path = QStringLiteral("/var/lib/firebird/3.0/data/bench_ventas_%1.fdb")
                        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    try {
        crea(servidor);
    } catch (const DbError &e) {
        std::printf("loopback skipped: %s\n", e.message().toUtf8().constData());
        return 0;
    }
    mide(QStringLiteral("loopback"), servidor, false);
    QFile::remove(servidor.path);
    return 0;
}
