// Invoice records at scale, each figure beside a floor measured in the same run:
//   issuing   an invoice saved with its record against the same save with records off;
//   verifying a chain of 100 000 records (read and every hash recomputed) against the raw
//             client fetch of the same rows;
//   envelope  1 000 records read, written as an envelope and validated against the agency's
//             schema with xmllint, against the same rows fetched and the file only parsed.
// Embedded database in a temporary folder.
//
//   bench_registros [records]     (default 100000)
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/tdatos.h"
#include "sales/calculo.h"
#include "sales/documento_venta.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "sales/registros_xml.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

/// Mean milliseconds of n invoice saves through the invoice window's save.
double guardaFacturas(TDatos &datos, int n)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        nuevaFac();
        Dataset *c = datos.ZCab;
        c->field(QStringLiteral("ORIGEN")).setValue(1);
        c->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Cliente"));
        Dataset *l = datos.ZLin;
        l->append();
        l->field(QStringLiteral("DESCRIPCION")).setValue(QStringLiteral("Consulta"));
        l->field(QStringLiteral("PVP")).setValue(40.0);
        l->post();
        calculo();
        if (!grabaDocumento(*c, *l)) {
            std::fprintf(stderr, "an invoice was not saved\n");
            std::exit(1);
        }
    }
    return bench::ms(t) / n;
}

/// A chain of n records of issuer B12345674 written straight into the table, hashed as the
/// program hashes them.
void llenaCadena(Database &db, int n)
{
    db.transaction([&] {
        QString anterior, numAnterior;
        QDate fechaAnterior;
        const QDate f0(2020, 1, 1);
        for (int i = 1; i <= n; ++i) {
            RegistroFactura r;
            r.id = 10000000 + i;
            r.emisor = QStringLiteral("B12345674");
            r.nombreEmisor = QStringLiteral("Clínica Quelmar, S.L.");
            r.numSerie = formaNumDocu(QStringLiteral("A"), i);
            r.fecha = f0.addDays(i / 40);
            r.tipoFactura = QStringLiteral("F2");
            r.desglose = {{QStringLiteral("E1"), 0, double(40 + i % 7), 0, 0, 0}};
            r.importeTotal = 40 + i % 7;
            r.anterior = i > 1 ? r.id - 1 : 0;
            r.anteriorNumSerie = numAnterior;
            r.anteriorFecha = fechaAnterior;
            r.huellaAnterior = anterior;
            r.fechaHoraHuso = QStringLiteral("2026-01-01T10:00:00+01:00");
            r.descripcion = QStringLiteral("Consulta");
            r.huella = sha256Hex(textoHuella(r));
            db.exec(QStringLiteral(
                        "INSERT INTO REGISTROS (ID, CLASE, VENTA, EMISOR, NOMBRE_EMISOR, NUMSERIE, "
                        "FECHA_EXPEDICION, TIPO_FACTURA, DESCRIPCION, DESGLOSE, CUOTA_TOTAL, "
                        "IMPORTE_TOTAL, ANTERIOR, ANTERIOR_NUMSERIE, ANTERIOR_FECHA, HUELLA_ANTERIOR, "
                        "FECHA_HORA_HUSO, HUELLA) VALUES (?, 'A', 0, ?, ?, ?, ?, 'F2', ?, ?, 0, ?, ?, ?, "
                        "?, ?, ?, ?)"),
                    {r.id, r.emisor, r.nombreEmisor, r.numSerie, r.fecha, r.descripcion,
                     desgloseATexto(r.desglose), r.importeTotal,
                     i > 1 ? QVariant(r.anterior) : QVariant(QMetaType(QMetaType::Int)),
                     i > 1 ? QVariant(numAnterior) : QVariant(QMetaType(QMetaType::QString)),
                     i > 1 ? QVariant(fechaAnterior) : QVariant(QMetaType(QMetaType::QDate)),
                     i > 1 ? QVariant(anterior) : QVariant(QMetaType(QMetaType::QString)), r.fechaHoraHuso,
                     r.huella});
            anterior = r.huella;
            numAnterior = r.numSerie;
            fechaAnterior = r.fecha;
        }
        db.exec(QStringLiteral("UPDATE OR INSERT INTO REGISTROS_CADENA (EMISOR, ULTIMO, REGISTROS) VALUES "
                               "('B12345674', ?, ?) MATCHING (EMISOR)"),
                {10000000 + n, n});
    });
}

double xmllint(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("xmllint"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "xmllint failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    return bench::ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const DbLocation loc = DbLocation::parse(dir.filePath(QStringLiteral("bench.fdb")));
    createEmptyDatabase(loc, QStringLiteral("SYSDBA"), QString());
    {
        Database db(QStringLiteral("bench-install"));
        db.open(loc);
        runInstallScripts(db, installDir() + QStringLiteral("/sql"));
        db.exec(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO) VALUES (1, 'Cliente', 0, 1)"));
    }
    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, loc.path)) return 1;
    Database &db = datos.db();

    // Issuing: alternate rounds so both sides meet the same cache and file growth.
    double con = 0, sin = 0;
    constexpr int kRondas = 4, kPorRonda = 50;
    guardaFacturas(datos, 20); // warm-up, with records
    for (int k = 0; k < kRondas; ++k) {
        db.exec(QStringLiteral("UPDATE EMPRESA SET VF_MODO = 0"));
        sin += guardaFacturas(datos, kPorRonda) / kRondas;
        db.exec(QStringLiteral("UPDATE EMPRESA SET VF_MODO = 1"));
        con += guardaFacturas(datos, kPorRonda) / kRondas;
    }
    std::printf(
        "issue: save with record %.2f ms, without (floor) %.2f ms: record adds %.2f ms (goal <= 10)\n", con,
        sin, con - sin);

    // Verifying: a chain of n records of another issuer beside the invoices above.
    db.exec(QStringLiteral("DELETE FROM REGISTROS_CADENA"));
    db.exec(QStringLiteral("DELETE FROM REGISTROS"));
    llenaCadena(db, n);
    int filas = 0;
    const QByteArray nombre = loc.path.toUtf8();
    const double suelo = bench::rawFetch(nombre, "SELECT * FROM REGISTROS", &filas);
    QElapsedTimer t;
    t.start();
    const Verificacion v = verificaCadena(db);
    const double verifica = bench::ms(t);
    if (v.roto != 0 || v.registros != n) {
        std::fprintf(stderr, "the chain did not hold: %s\n", qPrintable(v.motivo));
        return 1;
    }
    std::printf("verify: %d records %.0f ms (goal <= 5000), raw fetch (floor) %.0f ms\n", n, verifica, suelo);

    // Envelope: the last 1 000 records.
    const QString xsd = QStringLiteral("/work/shared/standards/verifactu/SuministroLR.xsd");
    if (!QFileInfo::exists(xsd)) {
        std::printf("envelope: skipped, the agency's schemas are not on this machine\n");
        return 0;
    }
    const QString fichero = dir.filePath(QStringLiteral("sobre.xml"));
    const QByteArray ultimos =
        QStringLiteral("SELECT * FROM REGISTROS WHERE ID > %1").arg(10000000 + n - 1000).toUtf8();
    t.restart();
    const QByteArray xml = sobreRegistros(obligadoEmision(db),
                                          leeRegistros(db, QStringLiteral("ID > ?"), {10000000 + n - 1000}));
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) < 0) return 1;
    f.close();
    const double construye = bench::ms(t);
    const double valida = xmllint(
        {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), xsd, fichero});
    const double sueloSobre = bench::rawFetch(nombre, ultimos, &filas) +
                              xmllint({QStringLiteral("--noout"), QStringLiteral("--nonet"), fichero});
    std::printf("envelope: 1000 records built %.0f ms + validated %.0f ms = %.0f ms (goal <= 1000), "
                "fetch + parse only (floor) %.0f ms\n",
                construye, valida, construye + valida, sueloSobre);
    return 0;
}
