// Reports rendered to PDF offscreen and read back with pdftotext: an invoice against the
// calculation engine, grouped totals and "page N of M", text that wraps without running into
// the next band, the QR code, templates surviving a round trip, and the bad inputs.
#include "core/subsistemas.h"
#include "data/dbcreate.h"
#include "data/formato.h"
#include "data/tdatos.h"
#include "reports/informes.h"
#include "reports/motor.h"
#include "sales/calculo.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "sales/registros_xml.h"
#include "tabla_prueba.h"
#include "testkit.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

using namespace informe;

namespace {

/// Text of a PDF as pdftotext gives it, ligatures unfolded.
QString textoPdf(const QString &pdf, bool layout = false)
{
    // Runs pdftotext with "-" as the output so the text arrives on standard output, waiting up to
    // 30 s.
    QProcess p;
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    // NFKC turns ligature characters such as "ﬁ" into plain letters, so contains() matches words
    // as typed.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

int paginasPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    // Returns -1 when pdfinfo printed no "Pages:" line, for instance when it could not read the
    // file.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

/// Words of a PDF page with their boxes (points from the top), from pdftotext -bbox.
struct Palabra
{
    QString texto;
    // y0 is the word's top and y1 its bottom, both measured from the page's top edge.
    double y0, y1;
};
QVector<Palabra> palabras(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures xMin, yMin, xMax, yMax and the word; only yMin, yMax and the text are kept.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<Palabra> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(5), m.captured(2).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

QString euros(double v)
{
    // Spanish formatting with grouping and two decimals, so 1234.5 gives "1.234,50".
    QLocale es(QLocale::Spanish, QLocale::Spain);
    return es.toString(v, 'f', 2);
}

Plantilla leeTexto(const QByteArray &xml)
{
    Plantilla p;
    ErrorPlantilla e;
    // A parse error is only logged and the possibly empty template is returned, so the case's own
    // prepara check reports the failure.
    if (!leePlantilla(xml, QStringLiteral("prueba.xml"), p, e)) qWarning() << e.texto();
    return p;
}

// A clinic database with the shipped templates copied into its program folder.
struct Clinica
{
    // Declared first so it is destroyed last, after the database and report module that work
    // inside this folder.
    QTemporaryDir dir;
    ScriptedSink sink;
    TDatos datos{instalaReglasSubsistemas};
    std::unique_ptr<TInformes> informes;
    std::shared_ptr<Documento> mostrado;

    Clinica()
    {
        ConexionConfig cfg;
        // textFolder points at the installed texts, so messages come from the text table.
        cfg.database = makeTestDatabase(dir);
        cfg.textFolder = installDir() + QStringLiteral("/texts");
        datos.abrir(cfg);
        QDir().mkpath(dir.path() + QStringLiteral("/Data/Reports"));
        const QDir origen(installDir() + QStringLiteral("/reports"));
        // The report module looks for templates under Data/Reports of the folder it is given, so
        // the shipped ones are copied there.
        for (const QString &f : origen.entryList({QStringLiteral("*.xml")}))
            QFile::copy(origen.filePath(f), dir.path() + QStringLiteral("/Data/Reports/") + f);
        informes = std::make_unique<TInformes>(&datos, dir.path());
        // Instead of opening a viewer, keeps the shown document so cases can export it or check
        // that none was shown.
        informes->muestra = [this](std::shared_ptr<Documento> d, bool, const QString &) { mostrado = d; };
    }
    ~Clinica()
    {
        // Clears both globals so the next case starts without them.
        refrescoFactura = nullptr;
        refrescoPresupuesto = nullptr;
    }
    QString pdf(const QString &nombre) const { return dir.path() + QLatin1Char('/') + nombre; }

    void linea(const QString &desc, const QString &pvp, const QString &iva, const QString &uds)
    {
        Dataset *l = datos.ZLin;
        QVERIFY(l->append());
        l->field(QStringLiteral("DESCRIPCION")).setValue(desc);
        // setText parses its argument as typed text, so "15,50" is read with a comma decimal.
        l->field(QStringLiteral("PVP")).setText(pvp);
        l->field(QStringLiteral("IVA")).setText(iva);
        l->field(QStringLiteral("UNIDADES")).setText(uds);
    }
};

} // namespace

// Cases that need a database build their own Clinica; the others feed the engine in-memory Tabla
// sources.
class TstInformes : public QObject
{
    Q_OBJECT
private slots:
    void facturaContraCalculo();
    void codigoQrCodificado();
    void gruposPaginasYAjuste();
    void idaYVuelta();
    void entradasMalas();
    void textoEnriquecido();
    void paginasEscaneadas();
    void primeraPaginaAnticipada();
};

void TstInformes::facturaContraCalculo()
{
    Clinica c;
    // A logo in the settings, so the letterhead shows a picture.
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor("#1f4e79"));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    logo.save(&b, "PNG");
    // The logo is stored as PNG bytes in EMPRESA.LOGO, and ZEmp is refreshed so the report reads
    // the new row.
    c.datos.db().exec(QStringLiteral("UPDATE EMPRESA SET LOGO = ?"), {png});
    c.datos.ZEmp->refresh();

    nuevaFac();
    Dataset *cab = c.datos.ZCab;
    cab->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Ortopedia Lozano, S.L."));
    cab->field(QStringLiteral("NOMBREFISCAL")).setValue(QStringLiteral("Ortopedia Lozano, S.L."));
    cab->field(QStringLiteral("CIF")).setValue(QStringLiteral("B87654323"));
    cab->field(QStringLiteral("DOMICILIO")).setValue(QStringLiteral("Calle Mayor, 3"));
    cab->field(QStringLiteral("CUENTA")).setValue(QStringLiteral("ES9121000418450200051332"));
    // Surcharge is on and withholding is 15 %, so both print on the invoice.
    cab->field(QStringLiteral("RECARGO")).setValue(1);
    cab->field(QStringLiteral("IRPF")).setValue(15.0);
    cab->field(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("Entregar en recepción."));
    // The three lines are 2 × 120 at 21 %, 3 × 15,50 at 10 % and 1 × 45 at 0 %, giving bases of
    // 240, 46,50 and 45.
    c.linea(QStringLiteral("Plantillas ortopédicas a medida"), QStringLiteral("120"), QStringLiteral("21"),
            QStringLiteral("2"));
    c.linea(QStringLiteral("Vendaje funcional"), QStringLiteral("15,50"), QStringLiteral("10"),
            QStringLiteral("3"));
    c.linea(QStringLiteral("Sesión de fisioterapia"), QStringLiteral("45"), QStringLiteral("0"),
            QStringLiteral("1"));
    // calculo fills the header totals from the lines, and grabaDatosCache stores the header and
    // lines together.
    calculo();
    QVERIFY(grabaDatosCache({cab, c.datos.ZLin}));
    const int id = cab->field(QStringLiteral("ID")).asInteger();
    // The columns are r[0] number, r[1] total, r[2] and r[3] tax of the first two groups, r[4] and
    // r[5] surcharge, r[6] withholding, r[7] exempt base and r[8] base.
    const auto h = c.datos.db().exec(
        QStringLiteral("SELECT NUMDOCU, TOTAL, IMPIVA1, IMPIVA2, IMPRE1, IMPRE2, IMPIRPF, BASED4, BASE "
                       "FROM VENTAS WHERE ID = ?"),
        {id});
    QCOMPARE(h.rows.size(), 1);
    const auto &r = h.rows[0];
    // The engine's own figures are what the document must print.
    QVERIFY(r[1].toDouble() > 0 && r[4].toDouble() > 0 && r[6].toDouble() > 0 && r[7].toDouble() == 45.0);

    // generaPDF returns the stored document's id, which is positive on success; on failure
    // QVERIFY2 prints the sink's messages.
    const int doc = c.informes->generaPDF(id, QStringLiteral("FV"));
    QVERIFY2(doc > 0, qPrintable(c.sink.texts().join(QLatin1Char('|'))));
    // The stored file's path is Data/Doc/<current year>/<id>.PDF.
    const QString archivo = c.dir.path() + QStringLiteral("/Data/Doc/") +
                            QString::number(QDate::currentDate().year()) + QLatin1Char('/') +
                            QString::number(doc) + QStringLiteral(".PDF");
    QVERIFY(QFileInfo::exists(archivo));
    const QString t = textoPdf(archivo);
    // Every figure must appear as the report formats it: euros with comma decimals, the total
    // followed by " €", and the withholding with a leading minus.
    for (const QString &esperado :
         {r[0].toString(), QStringLiteral("Clínica Quelmar, S.L."), QStringLiteral("B12345674"),
          QStringLiteral("B87654323"), QStringLiteral("ES9121000418450200051332"),
          euros(r[1].toDouble()) + QStringLiteral(" €"), euros(r[2].toDouble()), euros(r[3].toDouble()),
          euros(r[4].toDouble()), euros(r[5].toDouble()), QStringLiteral("-") + euros(r[6].toDouble()),
          euros(r[7].toDouble()), euros(r[8].toDouble()), QStringLiteral("5,2 %"),
          QStringLiteral("artículo 20.Uno.3"), QStringLiteral("Entregar en recepción."),
          QStringLiteral("Página 1 de 1"), QStringLiteral("Sesión de fisioterapia")})
        QVERIFY2(t.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + t));

    // The verification code reads back as the invoice's number and total.
    QProcess ppm;
    // pdftoppm at 150 dpi writes the first page as pagina-1.png for zbarimg, whose -q option
    // leaves only lines of the form "QR-Code:<data>".
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                           QStringLiteral("150"), archivo, c.pdf(QStringLiteral("pagina"))});
    QVERIFY(ppm.waitForFinished(30000));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), c.pdf(QStringLiteral("pagina-1.png"))});
    QVERIFY(zbar.waitForFinished(30000));
    const QString qr = QString::fromUtf8(zbar.readAllStandardOutput());
    // The agency's verification address of the issued invoice: the total before withholding.
    QCOMPARE(qr.trimmed(),
             QStringLiteral("QR-Code:") + urlCotejo(QStringLiteral("B12345674"), r[0].toString(),
                                                    QDate::currentDate(), r[1].toDouble() + r[6].toDouble()));
    QVERIFY(t.contains(QStringLiteral("VERI*FACTU")));

    // Twice: the same store row and file, nothing added.
    const int filas = c.datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt();
    // With the invoice pointing at its stored document, a second generation returns the same id
    // and adds no DOCUMENTOS row.
    c.datos.db().exec(QStringLiteral("UPDATE VENTAS SET PDF = ? WHERE ID = ?"), {doc, id});
    QCOMPARE(c.informes->generaPDF(id, QStringLiteral("FV")), doc);
    QCOMPARE(c.datos.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")).toInt(), filas);

    // An invoice printed after a quote selection keeps its own totals.
    c.informes->ZPres->close();
    c.informes->ZPres->setSql(QStringLiteral("SELECT * FROM VPRESUPUESTOS"));
    c.informes->ZPres->open();
    // The printed document reaches the muestra hook, which keeps it in c.mostrado.
    QVERIFY(c.informes->imprimeDocumento(QStringLiteral("FV"), id, false));
    QVERIFY(c.mostrado);
    QVERIFY(c.mostrado->exportaPdf(c.pdf(QStringLiteral("impresa.pdf"))));
    QVERIFY(textoPdf(c.pdf(QStringLiteral("impresa.pdf")))
                .contains(euros(r[1].toDouble()) + QStringLiteral(" €")));
}

void TstInformes::codigoQrCodificado()
{
    Clinica c;
    // The database encodes a value byte for byte as the program's own address builder does.
    for (const QString &v : {QStringLiteral("A/7 & 8"), QStringLiteral("F+1 ñ€~._-x"),
                             QStringLiteral("100.00"), QStringLiteral("a?b=c#d%e"), QString()}) {
        // The database function URL_CODIFICA must give the same bytes as QUrl::toPercentEncoding
        // for reserved characters, non-ASCII letters and the empty string.
        const QString sql =
            dbText(c.datos.db().scalar(QStringLiteral("SELECT URL_CODIFICA(?) FROM RDB$DATABASE"), {v}));
        QCOMPARE(sql, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    }

    nuevaFac();
    Dataset *cab = c.datos.ZCab;
    cab->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Ortopedia Lozano, S.L."));
    cab->field(QStringLiteral("CIF")).setValue(QStringLiteral("B87654323"));
    c.linea(QStringLiteral("Sesión de fisioterapia"), QStringLiteral("45"), QStringLiteral("21"),
            QStringLiteral("1"));
    calculo();
    QVERIFY(grabaDatosCache({cab, c.datos.ZLin}));
    const int id = cab->field(QStringLiteral("ID")).asInteger();
    // A number holding characters that mean something in an address.
    const QString numero = QStringLiteral("A/7 & 8+Ñ");
    // The stored registration number is replaced by one containing '/', '&', a space, '+' and 'Ñ'.
    c.datos.db().exec(QStringLiteral("UPDATE REGISTROS SET NUMSERIE = ? WHERE VENTA = ?"), {numero, id});
    const double total =
        c.datos.db()
            .scalar(QStringLiteral("SELECT IMPORTE_TOTAL FROM REGISTROS WHERE VENTA = ?"), {id})
            .toDouble();
    QVERIFY(total > 0);

    const int doc = c.informes->generaPDF(id, QStringLiteral("FV"));
    QVERIFY2(doc > 0, qPrintable(c.sink.texts().join(QLatin1Char('|'))));
    const QString archivo = c.dir.path() + QStringLiteral("/Data/Doc/") +
                            QString::number(QDate::currentDate().year()) + QLatin1Char('/') +
                            QString::number(doc) + QStringLiteral(".PDF");
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                           QStringLiteral("150"), archivo, c.pdf(QStringLiteral("qr"))});
    QVERIFY(ppm.waitForFinished(30000));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), c.pdf(QStringLiteral("qr-1.png"))});
    QVERIFY(zbar.waitForFinished(30000));
    const QString qr = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    // In the expected address '/' becomes %2F, a space %20, '&' %26, '+' %2B and 'Ñ' its UTF-8
    // bytes %C3%91; the date is written dd-MM-yyyy.
    const QString url =
        QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif=B12345674&"
                       "numserie=A%2F7%20%26%208%2B%C3%91&fecha=") +
        QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("&importe=") +
        importeRegistro(total);
    QCOMPARE(qr, QStringLiteral("QR-Code:") + url);
    QCOMPARE(qr, QStringLiteral("QR-Code:") +
                     urlCotejo(QStringLiteral("B12345674"), numero, QDate::currentDate(), total));
    // The address reads back to the number as stored.
    QCOMPARE(QUrlQuery(QUrl(qr.mid(8))).queryItemValue(QStringLiteral("numserie"), QUrl::FullyDecoded),
             numero);
}

void TstInformes::gruposPaginasYAjuste()
{
    // 90 rows in three groups: enough for several pages, each group with its own sum.
    Tabla t;
    t.columnas = {QStringLiteral("G"), QStringLiteral("NOMBRE"), QStringLiteral("V")};
    double sumas[3] = {0, 0, 0};
    // Row i belongs to group i / 30 (A for 0–29, B for 30–59, C for 60–89) and has value 1.25 × (i
    // + 1). The group sums are 1.25 × 465 = 581,25, 1.25 × 1365 = 1.706,25 and 1.25 × 2265 =
    // 2.831,25.
    for (int i = 0; i < 90; ++i) {
        const int g = i / 30;
        const double v = 1.25 * (i + 1);
        sumas[g] += v;
        t.filasDatos.append(
            {QStringLiteral("Grupo%1").arg(QChar('A' + g)), QStringLiteral("fila%1").arg(i), v});
    }
    // Sixty words plus ULTIMA, far more than the 60-wide, 9-high box can hold.
    const QString largo = QStringLiteral("palabra ").repeated(60) + QStringLiteral("ULTIMA");
    Tabla nota;
    nota.columnas = {QStringLiteral("T")};
    nota.filasDatos.append({largo});
    const Plantilla p = leeTexto(R"(<?xml version="1.0"?>
<informe version="1" papel="210x297" margenes="10,10,10,10">
 <banda tipo="cabecera_pagina" alto="8"><texto x="0" y="0" ancho="190" alto="6">Hoja [Page] de [Pages]</texto></banda>
 <banda tipo="titulo" alto="30">
  <texto x="0" y="0" ancho="60" alto="9" nombre="recortado">[nota."T"]</texto>
 </banda>
 <banda tipo="cabecera_grupo" alto="8" condicion="[t.&quot;G&quot;]" mantener_junto="1"><texto x="0" y="0" ancho="100" alto="6">Empieza [t."G"]</texto></banda>
 <banda tipo="maestro" alto="7" fuente="t"><texto x="0" y="0" ancho="100" alto="6">[t."NOMBRE"] [t."V"|0.00]</texto></banda>
 <banda tipo="pie_grupo" alto="8"><texto x="0" y="0" ancho="190" alto="6">Suma [t."G"]: [SUM(t."V")|0.00] en [COUNT()] filas</texto></banda>
 <banda tipo="resumen" alto="40">
  <texto x="0" y="0" ancho="60" alto="5" autoalto="1">[nota."T"]</texto>
 </banda>
 <banda tipo="resumen" alto="8"><texto x="0" y="0" ancho="190" alto="6">SIGUIENTE total [SUM(t."V")|0.00]</texto></banda>
</informe>)");
    // The names given to ponFuente are the ones fields refer to, as in [t."V"].
    Motor m(p, QStringLiteral("prueba.xml"));
    m.ponFuente(QStringLiteral("t"), &t);
    m.ponFuente(QStringLiteral("nota"), &nota);
    ErrorPlantilla e;
    const auto doc = m.prepara(e);
    QVERIFY2(doc, qPrintable(e.texto()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
    QVERIFY(doc->exportaPdf(pdf));
    // Ninety rows of 7 plus the group bands need at least three pages.
    const int n = doc->paginas();
    QVERIFY(n >= 3);
    QCOMPARE(paginasPdf(pdf), n);
    const QString texto = textoPdf(pdf);
    for (int i = 1; i <= n; ++i)
        QVERIFY(texto.contains(QStringLiteral("Hoja %1 de %2").arg(i).arg(n)));
    QLocale es(QLocale::Spanish, QLocale::Spain);
    for (int g = 0; g < 3; ++g)
        QVERIFY2(texto.contains(QStringLiteral("Suma Grupo%1: %2 en 30 filas")
                                    .arg(QChar('A' + g))
                                    .arg(es.toString(sumas[g], 'f', 2))),
                 qPrintable(texto));
    // The overall total is 1.25 × 4095 = 5.118,75.
    QVERIFY(texto.contains(QStringLiteral("SIGUIENTE total ") +
                           es.toString(sumas[0] + sumas[1] + sumas[2], 'f', 2)));
    // A group kept together starts on a fresh page rather than being split.
    const QStringList paginas = texto.split(QLatin1Char('\f'));
    for (const QString &pg : paginas)
        for (int g = 0; g < 3; ++g)
            if (pg.contains(QStringLiteral("Empieza Grupo%1").arg(QChar('A' + g))))
                QVERIFY(pg.contains(QStringLiteral("Suma Grupo%1").arg(QChar('A' + g))));

    // The clipped box shows its start only; the growing one shows it all, and the next band
    // starts below its last line.
    QCOMPARE(texto.count(QStringLiteral("ULTIMA")), 1);
    const auto ws = palabras(pdf);
    double finLargo = 0, inicioSiguiente = 0;
    bool visto = false;
    for (const Palabra &w : ws) {
        if (w.texto == QLatin1String("ULTIMA")) {
            finLargo = w.y1;
            visto = true;
        }
        // Only a SIGUIENTE found after ULTIMA counts, so the next band's top is compared with the
        // long text's last line.
        if (visto && w.texto == QLatin1String("SIGUIENTE")) inicioSiguiente = w.y0;
    }
    QVERIFY(finLargo > 0 && inicioSiguiente > 0);
    QVERIFY2(inicioSiguiente >= finLargo,
             qPrintable(QStringLiteral("%1 < %2").arg(inicioSiguiente).arg(finLargo)));
}

void TstInformes::idaYVuelta()
{
    // Every shipped template reads, writes and reads back the same.
    const QDir dir(installDir() + QStringLiteral("/reports"));
    const QStringList archivos = dir.entryList({QStringLiteral("*.xml")});
    // Expects at least 20 shipped templates.
    QVERIFY(archivos.size() >= 20);
    QTemporaryDir tmp;
    for (const QString &f : archivos) {
        Plantilla p, q;
        ErrorPlantilla e;
        QVERIFY2(cargaPlantilla(dir.filePath(f), p, e), qPrintable(e.texto()));
        const QString copia = tmp.filePath(f);
        QVERIFY(guardaPlantilla(copia, p));
        QVERIFY2(cargaPlantilla(copia, q, e), qPrintable(e.texto()));
        QVERIFY2(p == q, qPrintable(f));
    }
    // Saving again keeps the previous version beside the new one.
    Plantilla p;
    ErrorPlantilla e;
    // Reuses the fv1.xml written by the loop above, so a shipped template of that name is
    // required.
    const QString copia = tmp.filePath(QStringLiteral("fv1.xml"));
    QVERIFY(cargaPlantilla(copia, p, e));
    const QByteArray antes = [&] {
        QFile f(copia);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Changes the first band so the saved bytes differ from the previous version.
    p.bandas.first().alto += 1;
    QVERIFY(guardaPlantilla(copia, p));
    QFile bak(copia + QStringLiteral(".bak"));
    QVERIFY(bak.open(QIODevice::ReadOnly));
    // The .bak holds the bytes that were on disk before this save.
    QCOMPARE(bak.readAll(), antes);
    Plantilla q;
    QVERIFY(cargaPlantilla(copia, q, e));
    QCOMPARE(q.bandas.first().alto, p.bandas.first().alto);
}

void TstInformes::entradasMalas()
{
    Clinica c;
    // Statements: keys are numbers or quoted product codes; orders are column names.
    QCOMPARE(
        TInformes::sentencia(100, QString(), QStringLiteral("1,2,3"), QString(), QStringLiteral("NOMBRE")),
        QStringLiteral("SELECT * FROM VCLIENTES\nWHERE ID IN (1,2,3)\nORDER BY NOMBRE"));
    QCOMPARE(TInformes::sentencia(400, QString(), QStringLiteral("'A1','O''B'"), QString(), QString()),
             QStringLiteral("SELECT * FROM VARTICULOS\nWHERE ARTICULO IN ('A1','O''B')"));
    // A key list that is not numbers or quoted codes gives an empty statement, and so does an
    // order that is not a column name.
    QVERIFY(
        TInformes::sentencia(100, QString(), QStringLiteral("1) OR (1=1"), QString(), QString()).isEmpty());
    QVERIFY(TInformes::sentencia(100, QString(), QString(), QString(), QStringLiteral("1; DROP TABLE X"))
                .isEmpty());
    // The condition in the fourth argument does not enter the statement.
    QCOMPARE(TInformes::sentencia(100, QString(), QString(), QStringLiteral("ID > 5"), QString()),
             QStringLiteral("SELECT * FROM VCLIENTES"));

    // A missing template names its file and opens nothing.
    QVERIFY(!c.informes->imprimeInforme(QStringLiteral("noexiste"), QString(), false, 100, QString(),
                                        QString(), QString()));
    // sink.last() is the last message shown, and it must name the missing file.
    QVERIFY(c.sink.last().contains(QStringLiteral("noexiste.xml")));
    QVERIFY(!c.mostrado);

    // Not XML, and an unknown field: file, line and name; nothing shown, the file untouched.
    struct Caso
    {
        QByteArray xml;
        int linea;
        QString nombre;
    };
    const Caso casos[] = {
        {"<?xml version=\"1.0\"?>\n<informe version=\"1\">\n <banda tipo=\"maestro\" alto=\"5\" "
         "fuente=\"frxDBCli\">\n"
         "  <texto x=\"0\" y=\"0\" ancho=\"10\" alto=\"5\">[frxDBCli.\"NOMBRE\"]</texto>\n "
         "</banda\n</informe>\n",
         6, QString()},
        {"<?xml version=\"1.0\"?>\n<informe version=\"1\">\n <banda tipo=\"maestro\" alto=\"5\" "
         "fuente=\"frxDBCli\">\n"
         "  <texto x=\"0\" y=\"0\" ancho=\"10\" alto=\"5\">[frxDBCli.\"NOMBRE\"]</texto>\n"
         "  <texto x=\"0\" y=\"0\" ancho=\"10\" alto=\"5\">[frxDBCli.\"NO_EXISTE\"]</texto>\n "
         "</banda>\n</informe>\n",
         5, QStringLiteral("frxDBCli.NO_EXISTE")},
        {"<?xml version=\"1.0\"?>\n<informe version=\"1\">\n <banda tipo=\"maestro\" alto=\"5\" "
         "fuente=\"frxDBNada\"/>\n"
         "</informe>\n",
         3, QStringLiteral("frxDBNada")},
    };
    // archivoPlantilla gives the path where a template named "mala" is looked up, and each case
    // overwrites that file.
    const QString archivo = c.informes->archivoPlantilla(QStringLiteral("mala"));
    for (const Caso &k : casos) {
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.xml);
        f.close();
        c.sink.clear();
        QVERIFY(!c.informes->imprimeInforme(QStringLiteral("mala"), QString(), false, 100, QString(),
                                            QString(), QString()));
        QVERIFY(!c.mostrado);
        QCOMPARE(c.sink.shown.size(), size_t(1));
        const QString detalle = c.sink.shown[0].detail;
        // The detail names the file and line as "path:line".
        QVERIFY2(detalle.contains(archivo + QLatin1Char(':') + QString::number(k.linea)),
                 qPrintable(detalle));
        if (!k.nombre.isEmpty()) QVERIFY2(detalle.contains(k.nombre), qPrintable(detalle));
        QFile g(archivo);
        QVERIFY(g.open(QIODevice::ReadOnly));
        // The failed print left the file's bytes as they were written.
        QCOMPARE(g.readAll(), k.xml);
    }
}

void TstInformes::textoEnriquecido()
{
    // A value is text inside rich text unless its column holds markup.
    Tabla t;
    t.columnas = {QStringLiteral("NOTA"), QStringLiteral("CUERPO")};
    // NOTA holds tags as plain text, and CUERPO holds markup.
    t.filasDatos.append({QStringLiteral("<i>a & b</i>"), QStringLiteral("<p>Estimado <b>paciente</b></p>")});
    const Plantilla p = leeTexto(R"(<?xml version="1.0"?>
<informe version="1">
 <banda tipo="maestro" alto="30" fuente="t">
  <html x="0" y="0" ancho="150" alto="10">Nota: [t."NOTA"]</html>
  <html x="0" y="12" ancho="150" alto="10" autoalto="1">[t."CUERPO"|html]</html>
 </banda>
</informe>)");
    Motor m(p, QStringLiteral("prueba.xml"));
    m.ponFuente(QStringLiteral("t"), &t);
    ErrorPlantilla e;
    const auto doc = m.prepara(e);
    QVERIFY2(doc, qPrintable(e.texto()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("h.pdf"));
    QVERIFY(doc->exportaPdf(pdf));
    const QString texto = textoPdf(pdf);
    // Without the html format the tags print literally, ampersand included.
    QVERIFY2(texto.contains(QStringLiteral("Nota: <i>a & b</i>")), qPrintable(texto));
    // With |html the markup is rendered, so only the words remain.
    QVERIFY2(texto.contains(QStringLiteral("Estimado paciente")), qPrintable(texto));
}

void TstInformes::paginasEscaneadas()
{
    // Scanned pages become one PDF through the "scanner" template, a page per image whatever
    // its shape; a page that cannot be read stops it and leaves the previous file as it was.
    Clinica c;
    QStringList paginas;
    // One portrait image and one landscape image.
    for (const QSize &s : {QSize(850, 1100), QSize(1100, 850)}) {
        QImage img(s, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(QRect(50, 50, 200, 100), Qt::black);
        p.end();
        paginas << c.pdf(QStringLiteral("p%1.png").arg(paginas.size() + 1));
        QVERIFY(img.save(paginas.last()));
    }
    const QString pdf = c.pdf(QStringLiteral("escaneo.pdf"));
    QString error;
    QVERIFY2(c.informes->pdfImagenes(paginas, pdf, &error), qPrintable(error));
    QCOMPARE(paginasPdf(pdf), 2);
    QProcess imagenes;
    imagenes.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(imagenes.waitForFinished(30000));
    const QStringList filas = QString::fromUtf8(imagenes.readAllStandardOutput()).split(QLatin1Char('\n'));
    // pdfimages -list rows start with the page number, so there must be one image row on each of
    // pages 1 and 2.
    QCOMPARE(filas.filter(QRegularExpression(QStringLiteral("^\\s*[12]\\s+\\d+\\s+image"))).size(), 2);

    QFile roto(c.pdf(QStringLiteral("roto.png")));
    QVERIFY(roto.open(QIODevice::WriteOnly));
    roto.write("not an image");
    roto.close();
    // Keeps the good PDF's bytes for comparison after the failing call.
    const QByteArray antes = [&] {
        QFile f(pdf);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY(!c.informes->pdfImagenes({paginas[0], roto.fileName()}, pdf, &error));
    QVERIFY2(error.contains(QStringLiteral("roto.png")), qPrintable(error));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), antes);
    // An empty list of pages fails too.
    QVERIFY(!c.informes->pdfImagenes({}, pdf, &error));
}

void TstInformes::primeraPaginaAnticipada()
{
    // The engine stopped at one page: that page is the whole report's first page, only its
    // count of pages is still unknown.
    Tabla t;
    t.columnas = {QStringLiteral("G"), QStringLiteral("NOMBRE")};
    // Two hundred rows in groups of 40 make five groups, well over three pages.
    for (int i = 0; i < 200; ++i)
        t.filasDatos.append({QStringLiteral("Grupo%1").arg(i / 40), QStringLiteral("fila%1").arg(i)});
    const Plantilla p = leeTexto(R"(<?xml version="1.0"?>
<informe version="1" papel="210x297" margenes="10,10,10,10">
 <banda tipo="pie_pagina" alto="8"><texto x="0" y="0" ancho="190" alto="6">Hoja [Page] de [Pages]</texto></banda>
 <banda tipo="cabecera_grupo" alto="8" condicion="[t.&quot;G&quot;]" mantener_junto="1"><texto x="0" y="0" ancho="100" alto="6">Empieza [t."G"]</texto></banda>
 <banda tipo="maestro" alto="7" fuente="t"><texto x="0" y="0" ancho="100" alto="6">[t."NOMBRE"]</texto></banda>
 <banda tipo="pie_grupo" alto="8"><texto x="0" y="0" ancho="190" alto="6">[COUNT()] filas</texto></banda>
</informe>)");
    ErrorPlantilla e;
    Motor entero(p, QStringLiteral("prueba.xml"));
    entero.ponFuente(QStringLiteral("t"), &t);
    const auto todo = entero.prepara(e);
    QVERIFY2(todo, qPrintable(e.texto()));
    QVERIFY(!todo->parcial() && todo->paginas() > 3);
    Motor corto(p, QStringLiteral("prueba.xml"));
    corto.ponFuente(QStringLiteral("t"), &t);
    // Stops after the first page, and the result is marked partial.
    corto.ponLimitePaginas(1);
    const auto primera = corto.prepara(e);
    QVERIFY(primera && primera->parcial());
    QCOMPARE(primera->paginas(), 1);
    QStringList esperado = todo->textos(0);
    // The partial page cannot know the total, so its footer prints "…" in place of the page count.
    esperado.replaceInStrings(QStringLiteral("Hoja 1 de %1").arg(todo->paginas()),
                              QStringLiteral("Hoja 1 de …"));
    QCOMPARE(primera->textos(0), esperado);

    // Through the report module on a clinic: a long patient list shows its first page read from
    // the first rows; the rest comes when asked for. A short one is read whole at once.
    Clinica c;
    Database &db = c.datos.db();
    // Inserts 150 more rows than the first read takes, so the list is read in two steps.
    const int total = TInformes::kFilasAnticipo + 150;
    db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                           "WHILE (I < %1) DO BEGIN "
                           "INSERT INTO CLIENTES (ID, NOMBRE, SEGURO, ACTIVO) VALUES (70000 + :I, "
                           "'Paciente ' || LPAD(:I, 4, '0'), 0, 1); I = I + 1; END END")
                .arg(total));
    // Counts every client, including any the new database already holds, for comparison with the
    // full read below.
    const int hay = db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt();
    std::shared_ptr<Documento> anticipada;
    std::function<std::shared_ptr<Documento>()> resto;
    // Hook for a partial first page: keeps the document and the function that reads the rest.
    c.informes->muestraAnticipo = [&](std::shared_ptr<Documento> d, const QString &,
                                      std::function<std::shared_ptr<Documento>()> f) {
        anticipada = d;
        resto = f;
    };
    QVERIFY(c.informes->imprimeInforme(QStringLiteral("lc1"), QString(), false, 100, QString(), QString(),
                                       QString()));
    QVERIFY(anticipada && anticipada->parcial() && !c.mostrado);
    // The dataset behind group 100 holds only the first kFilasAnticipo rows.
    Dataset *cli = c.informes->datosGrupo(100, QString());
    QVERIFY(cli->isTruncated());
    QCOMPARE(cli->recordCount(), TInformes::kFilasAnticipo);
    // Reading the rest fills the dataset with all clients.
    const auto completo = resto();
    QVERIFY(completo && !completo->parcial());
    QCOMPARE(cli->recordCount(), hay);
    QVERIFY(completo->paginas() > 2);
    const QString ultima = completo->textos(completo->paginas() - 1).join(QLatin1Char('\n'));
    // The last patient is total − 1, padded with zeros to four digits like the insert's LPAD.
    QVERIFY2(ultima.contains(QStringLiteral("Paciente %1").arg(total - 1, 4, 10, QLatin1Char('0'))),
             qPrintable(ultima));
    // Same first page but for the count of pages.
    const QString n = QString::number(completo->paginas());
    QStringList a = anticipada->textos(0), b = completo->textos(0);
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) QCOMPARE(QString(a[i]).replace(QStringLiteral("…"), n), b[i]);

    // Reset so that its absence after the next call shows the hook was not used.
    anticipada.reset();
    // A key list of three IDs is read whole at once and shown through muestra.
    QVERIFY(c.informes->imprimeInforme(QStringLiteral("lc1"), QStringLiteral("70001,70002,70003"), false, 100,
                                       QString(), QString(), QString()));
    QVERIFY(!anticipada && c.mostrado && !c.mostrado->parcial());
    QVERIFY(!cli->isTruncated());
    QCOMPARE(cli->recordCount(), 3);
}

QTEST_MAIN(TstInformes)
#include "test_informes.moc"
