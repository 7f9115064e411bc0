// Reports on a large database, each figure beside the raw client fetch of the rows it prints
// (the floor, measured in the same run): the PDF of one invoice; the invoice report over 1 000
// invoices; the patient list over every patient, as the first page of the preview (the first
// rows selected, laid out to the first page and painted, as the preview shows it before the rest)
// and as a whole PDF (then the same document through Qt's PDF writer, for comparison).
//
// usage: bench_informes <database.fdb | host:file> [--reports DIR]
//        (create one with quelmar-admin create-db X --scale 100000; templates from the
//        installation unless --reports names a folder).
// Goals: invoice_pdf_ms <= 100; invoices_1000_s <= 60; patients_first_page_ms <= 1000;
//        patients_pdf / fetch <= 3.
#include "benchkit.h"
#include "core/subsistemas.h"
#include "data/dataset.h"
#include "data/tdatos.h"
#include "reports/informes.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using bench::ms;
using bench::rawFetch;

namespace {

QByteArray nombreBd(const QString &donde)
{
    const DbLocation loc = DbLocation::parse(donde);
    return (loc.host.isEmpty() ? loc.path : loc.host + QLatin1Char(':') + loc.path).toUtf8();
}

std::shared_ptr<informe::Documento> prepara(TInformes &inf, const QString &plantilla)
{
    informe::ErrorPlantilla e;
    auto doc = inf.prepara(plantilla, e);
    if (!doc) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        std::exit(1);
    }
    return doc;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_informes <database> [--reports DIR]\n");
        return 2;
    }
    const int iRep = args.indexOf(QStringLiteral("--reports"));
    const QString carpeta = iRep > 0 && iRep + 1 < args.size()
                                ? args.at(iRep + 1)
                                : QStringLiteral(QUELMAR_INSTALL_DIR "/reports");
    TDatos datos(instalaReglasSubsistemas);
    if (!bench::abreDatos(datos, args.at(1))) return 1;
    const QByteArray bd = nombreBd(args.at(1));
    TInformes inf(&datos, QString());
    inf.ponCarpetaInformes(carpeta);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("b.pdf"));
    const QString orden = QStringLiteral("SERIE,FECHA,NUMERO,ORDEN");

    // 1. One invoice, best of five.
    const int id =
        datos.db()
            .scalar(QStringLiteral("SELECT FIRST 1 ID FROM VENTAS WHERE TIPO = 'FV' ORDER BY ID DESC"))
            .toInt();
    const QString sqlUna =
        TInformes::sentencia(550, QStringLiteral("VFACTURAS"), QString::number(id), {}, orden);
    double mejor = 1e18, suelo = 1e18;
    int filas = 0;
    for (int i = 0; i < 5; ++i) {
        suelo = std::min(suelo, rawFetch(bd, sqlUna.toUtf8(), &filas));
        QElapsedTimer t;
        t.start();
        inf.selecciona(550, QStringLiteral("VFACTURAS"), sqlUna);
        prepara(inf, QStringLiteral("fv1"))->exportaPdf(pdf);
        mejor = std::min(mejor, ms(t));
    }
    std::printf("invoice_pdf_ms %.1f (floor fetch %.2f ms, %d rows; goal <= 100)\n", mejor, suelo, filas);

    // 2. The invoice report over 1 000 invoices.
    const auto ids =
        datos.db().exec(QStringLiteral("SELECT FIRST 1000 ID FROM VENTAS WHERE TIPO = 'FV' ORDER BY ID"));
    QStringList claves;
    for (const auto &r : ids.rows)
        claves << r[0].toString();
    const QString sqlMil =
        TInformes::sentencia(550, QStringLiteral("VFACTURAS"), claves.join(QLatin1Char(',')), {}, orden);
    suelo = rawFetch(bd, sqlMil.toUtf8(), &filas);
    {
        QElapsedTimer t;
        t.start();
        inf.selecciona(550, QStringLiteral("VFACTURAS"), sqlMil);
        auto doc = prepara(inf, QStringLiteral("fv1"));
        doc->exportaPdf(pdf);
        std::printf("invoices_%d_s %.2f (%d pages; floor fetch %.1f ms, %d rows; goal <= 60 s)\n",
                    int(claves.size()), ms(t) / 1000, doc->paginas(), suelo, filas);
    }

    // 3. The patient list over every patient.
    const QString sqlPac = TInformes::sentencia(100, QString(), {}, {}, {});
    suelo = 1e18;
    for (int i = 0; i < 2; ++i)
        suelo = std::min(suelo, rawFetch(bd, sqlPac.toUtf8(), &filas));
    double primera = 1e18, entera = 1e18;
    int paginas = 0;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        // As the preview does: the first page over the first rows, the rest afterwards.
        inf.selecciona(100, QString(), sqlPac, false);
        auto doc = inf.anticipo(QStringLiteral("lc1"));
        if (!doc) doc = prepara(inf, QStringLiteral("lc1"));
        doc->imagen(0, 1100);
        primera = std::min(primera, ms(t));
        t.restart();
        inf.selecciona(100, QString(), sqlPac);
        const double tSel = ms(t);
        doc = prepara(inf, QStringLiteral("lc1"));
        const double tPrep = ms(t) - tSel;
        doc->exportaPdf(pdf);
        entera = std::min(entera, ms(t));
        std::printf("  patients_pdf parts: select %.0f ms, layout %.0f ms, pdf %.0f ms\n", tSel, tPrep,
                    ms(t) - tSel - tPrep);
        paginas = doc->paginas();
    }
    std::printf("patients_first_page_ms %.0f (floor fetch %.0f ms, %d rows; goal <= 1000)\n", primera, suelo,
                filas);
    std::printf("patients_pdf_ms %.0f (%d pages; floor fetch %.0f ms; ratio %.2f, goal <= 3)\n", entera,
                paginas, suelo, entera / suelo);

    // The same laid-out document painted through Qt's PDF writer (what the program did before it
    // wrote its own PDF), for comparison with the "pdf" part above.
    {
        inf.selecciona(100, QString(), sqlPac);
        auto doc = prepara(inf, QStringLiteral("lc1"));
        QElapsedTimer t;
        t.start();
        doc->exportaPdf(pdf);
        const double propio = ms(t);
        t.restart();
        QPdfWriter w(pdf);
        w.setResolution(600);
        w.setPageLayout(QPageLayout(QPageSize(doc->papelMm(), QPageSize::Millimeter),
                                    doc->apaisado() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
        doc->imprime(w);
        std::printf("  same_document_pdf_ms own writer %.0f, through QPdfWriter %.0f (%d pages)\n", propio,
                    ms(t), doc->paginas());
    }
    return 0;
}
