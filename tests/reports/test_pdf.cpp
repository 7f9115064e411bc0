// The report's own PDF writer against Qt's: the same words in the same places, fonts embedded
// as subsets that map back to Unicode, images with and without transparency, and the cases it
// leaves to Qt (characters its fonts lack). Read back with poppler's tools.
#include "reports/motor.h"
#include "reports/pdfdirecto.h"
#include "tabla_prueba.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace informe;

namespace {

struct Salida
{
    QString out, err;
};

// Runs a program to the end, waiting at most 30 seconds, and returns what it printed. The exit
// code is not read, so callers judge success from the text alone, for example from an empty error
// stream.
Salida ejecuta(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// One word as pdftotext's bounding-box output gives it: its text and its box in points, with x0,y0
// the top-left corner and x1,y1 the bottom-right.
struct Palabra
{
    QString texto;
    double x0, y0, x1, y1;
};

// Lists a PDF's words in the order pdftotext -bbox prints them, one <word> element each. That
// order is what lets two files be compared index by index.
QVector<Palabra> palabras(const QString &pdf)
{
    const QString html =
        ejecuta(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).out;
    // Groups 1 to 4 capture xMin, yMin, xMax and yMax, and group 5 the word's text. The expression
    // is static, so it is compiled only once.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<Palabra> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Qt's writer prints ligatures ("fi" as one glyph); read as the letters they join.
        out.append({m.captured(5).normalized(QString::NormalizationForm_KC), m.captured(1).toDouble(),
                    m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

// Reads a template from XML and lays it out, with table t, when given, bound as the source named
// "t" that fields such as [t."N"] refer to. It logs the error text and returns null if parsing or
// layout fails, so callers check the result before use.
std::shared_ptr<Documento> prepara(const QByteArray &xml, Tabla *t = nullptr)
{
    Plantilla p;
    ErrorPlantilla e;
    if (!leePlantilla(xml, QStringLiteral("prueba.xml"), p, e)) {
        qWarning() << e.texto();
        return nullptr;
    }
    Motor m(p, QStringLiteral("prueba.xml"));
    if (t) m.ponFuente(QStringLiteral("t"), t);
    auto doc = m.prepara(e);
    if (!doc) qWarning() << e.texto();
    return doc;
}

/// The document painted through Qt's own PDF writer, as the program did before.
bool pdfDeQt(const Documento &doc, const QString &archivo)
{
    QPdfWriter w(archivo);
    w.setResolution(600);
    // The page size and orientation come from the document and the margins are zero, so this
    // file's coordinates line up with the direct writer's and word positions can be compared.
    w.setPageLayout(QPageLayout(QPageSize(doc.papelMm(), QPageSize::Millimeter),
                                doc.apaisado() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
    doc.imprime(w);
    // Success here only means the file is not empty. Nothing else about its content is checked.
    return QFileInfo(archivo).size() > 0;
}

// Returns the Producer field that pdfinfo reports, which tells which writer made the file. It is
// empty when pdfinfo prints no such field.
QString productor(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Producer:\\s+(.*)"))
                       .match(ejecuta(QStringLiteral("pdfinfo"), {pdf}).out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

// Each slot is one QtTest case. They read their results back through the poppler tools pdftotext,
// pdftoppm, pdfinfo, pdffonts and pdfimages, which must be on the PATH.
class TstPdf : public QObject
{
    Q_OBJECT
private slots:
    void mismasPalabrasEnSuSitio();
    void fuentesIncrustadas();
    void caracteresQueLaFuenteNoTiene();
    void imagenes();
    void carpetaQueNoExiste();
    void discoLleno();
};

void TstPdf::mismasPalabrasEnSuSitio()
{
    // Every way a text can sit in its box, over two pages with their numbers.
    Tabla t;
    t.columnas = {QStringLiteral("N"), QStringLiteral("V")};
    // Forty rows are enough to push the detail band onto a second page, which the check on
    // paginas() below requires.
    for (int i = 0; i < 40; ++i)
        t.filasDatos.append({QStringLiteral("Muñoz Peña, José %1").arg(i), 1234.5 * (i + 1)});
    const QString largo = QStringLiteral(
        "Operación exenta de IVA en virtud del artículo 20.Uno.3º de la Ley 37/1992 (asistencia "
        "sanitaria); texto que ocupa varias líneas en su caja.");
    // Row 3 gets a long text, so its autoalto cell must grow to several lines and push the
    // following rows down.
    t.filasDatos[3][0] = largo;
    const auto doc = prepara(R"(<?xml version="1.0"?>
<informe version="1" papel="210x297" margenes="12,10,12,10" familia="DejaVu Sans" tam="9">
 <banda tipo="cabecera_pagina" alto="52">
  <texto x="0" y="0" ancho="60" alto="12" alinea="izquierda arriba">Izquierda arriba</texto>
  <texto x="60" y="0" ancho="60" alto="12" alinea="centro medio" negrita="1">Centro medio</texto>
  <texto x="120" y="0" ancho="60" alto="12" alinea="derecha abajo" cursiva="1" tam="11">Derecha abajo</texto>
  <texto x="0" y="14" ancho="40" alto="7" ajuste="0" color="#1f4e79">Recortado sin ajuste que no cabe en la caja</texto>
  <texto x="120" y="14" ancho="60" alto="8" alinea="derecha">Hoja [Page] de [Pages]</texto>
  <texto x="0" y="30" ancho="90" alto="20" alinea="justificado" tam="7">De acuerdo con la normativa de protección de datos, le informamos de que sus datos personales y de salud serán tratados por la clínica con la finalidad de prestarle asistencia sanitaria.
Puede ejercer sus derechos de acceso.</texto>
  <linea x="0" y="24" ancho="186" alto="0" borde="0.3"/>
  <rectangulo x="0" y="25" ancho="186" alto="4" fondo="#e3e8ee" borde="0.2"/>
 </banda>
 <banda tipo="maestro" alto="6" fuente="t">
  <texto x="0" y="0" ancho="70" alto="5" autoalto="1">[t."N"]</texto>
  <texto x="150" y="0" ancho="36" alto="5" alinea="derecha">[t."V"|money] €</texto>
 </banda>
</informe>)",
                             &t);
    QVERIFY(doc);
    QVERIFY(doc->paginas() >= 2);
    QTemporaryDir dir;
    const QString nuestro = dir.filePath(QStringLiteral("nuestro.pdf")),
                  qt = dir.filePath(QStringLiteral("qt.pdf"));
    QVERIFY(doc->exportaPdf(nuestro));
    QVERIFY(pdfDeQt(*doc, qt));
    // The direct writer stamps its own producer name, and Qt's file must not carry it, so the two
    // files compared below really come from different writers.
    QCOMPARE(productor(nuestro), QStringLiteral("Quelmar"));
    QVERIFY(productor(qt) != QLatin1String("Quelmar"));

    // Poppler reads the file without a complaint.
    for (const QString &prog : {QStringLiteral("pdftotext"), QStringLiteral("pdftoppm")}) {
        const Salida s =
            ejecuta(prog, {nuestro, prog == QLatin1String("pdftotext") ? QStringLiteral("-")
                                                                       : dir.filePath(QStringLiteral("p"))});
        QVERIFY2(s.err.trimmed().isEmpty(), qPrintable(prog + QLatin1String(": ") + s.err));
    }

    const auto a = palabras(nuestro), b = palabras(qt);
    // Requiring more than 100 words stops the comparison from passing when both lists come back
    // empty or nearly so.
    QVERIFY(a.size() > 100);
    QCOMPARE(a.size(), b.size());
    double peor = 0;
    // Words are matched by position in the list, so one word missing or extra shifts every later
    // pair and shows up as a text mismatch. Only x0, x1 and y0 are compared with the 0.6-point
    // limit; y1 is not checked.
    for (int i = 0; i < a.size(); ++i) {
        peor = std::max(
            {peor, std::abs(a[i].x0 - b[i].x0), std::abs(a[i].x1 - b[i].x1), std::abs(a[i].y0 - b[i].y0)});
        const QString donde = QStringLiteral("%1: %2,%3 vs %4,%5 (%6)")
                                  .arg(a[i].texto)
                                  .arg(a[i].x0)
                                  .arg(a[i].y0)
                                  .arg(b[i].x0)
                                  .arg(b[i].y0)
                                  .arg(b[i].texto);
        QVERIFY2(a[i].texto == b[i].texto, qPrintable(donde));
        QVERIFY2(std::abs(a[i].x0 - b[i].x0) < 0.6, qPrintable(donde));
        QVERIFY2(std::abs(a[i].x1 - b[i].x1) < 0.6, qPrintable(donde));
        QVERIFY2(std::abs(a[i].y0 - b[i].y0) < 0.6, qPrintable(donde));
    }
    qDebug() << "largest difference from Qt's placement, points:" << peor;
    const QString texto = ejecuta(QStringLiteral("pdftotext"), {nuestro, QStringLiteral("-")}).out;
    // The [Page] and [Pages] fields must be filled in on every page, so page 2's header reads
    // "Hoja 2 de N" with N the page total.
    QVERIFY(texto.contains(QStringLiteral("Hoja 2 de %1").arg(doc->paginas())));
    QVERIFY(texto.contains(QStringLiteral("Muñoz Peña, José 39")));
    // The whole string must come out unbroken, so the dots and the ordinal sign survive
    // extraction.
    QVERIFY(texto.contains(QStringLiteral("20.Uno.3º")));
}

// Three styles of the one family must give three embedded fonts. Each must be a subset whose text
// extracts back to the same Unicode.
void TstPdf::fuentesIncrustadas()
{
    const auto doc = prepara(R"(<?xml version="1.0"?>
<informe version="1">
 <banda tipo="titulo" alto="20">
  <texto x="0" y="0" ancho="100" alto="6">Regular ÁÉÍÓÚ ñ € ·</texto>
  <texto x="0" y="6" ancho="100" alto="6" negrita="1">Negrita</texto>
  <texto x="0" y="12" ancho="100" alto="6" negrita="1" cursiva="1">Negrita cursiva</texto>
 </banda>
</informe>)");
    QVERIFY(doc);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("f.pdf"));
    QVERIFY(doc->exportaPdf(pdf));
    // Three faces, each embedded as a subset with its map back to Unicode.
    const QStringList filas = ejecuta(QStringLiteral("pdffonts"), {pdf}).out.split(QLatin1Char('\n')).mid(2);
    QStringList fuentes;
    for (const QString &f : filas)
        if (!f.trimmed().isEmpty()) fuentes << f;
    QCOMPARE(fuentes.size(), 3);
    // Each line must show a name with a six-capital subset tag and '+', the type CID TrueType and
    // the encoding Identity-H. It must then show yes for embedded, subset and Unicode map, in that
    // order.
    for (const QString &f : fuentes)
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^[A-Z]{6}\\+\\S+\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))
                     .match(f)
                     .hasMatch(),
                 qPrintable(f));
    const QString texto = ejecuta(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
    QVERIFY2(texto.contains(QStringLiteral("Regular ÁÉÍÓÚ ñ € ·")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("Negrita cursiva")));
    // A subset: far smaller than the three font files.
    QVERIFY2(QFileInfo(pdf).size() < 60000, qPrintable(QString::number(QFileInfo(pdf).size())));
}

void TstPdf::caracteresQueLaFuenteNoTiene()
{
    // Text beyond the template's font (a Chinese name, an emoji) or that must be shaped (an
    // Arabic name, an accent typed as a combining mark) goes through Qt's writer, which finds
    // another font and shapes it: nothing is lost, the rest of the page is as it was.
    for (const QString &raro : {QStringLiteral("王小明"), QStringLiteral("Cita 😀"), QStringLiteral("محمد"),
                                QStringLiteral("Jose\u0301")}) {
        Tabla t;
        t.columnas = {QStringLiteral("N")};
        // One ordinary row comes before the odd one, so the handover to Qt must keep García as
        // well.
        t.filasDatos.append({QStringLiteral("García")});
        t.filasDatos.append({raro});
        const auto doc = prepara(R"(<?xml version="1.0"?>
<informe version="1">
 <banda tipo="maestro" alto="6" fuente="t"><texto x="0" y="0" ancho="100" alto="5">[t."N"]</texto></banda>
</informe>)",
                                 &t);
        QVERIFY(doc);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(doc->exportaPdf(pdf));
        // The file must not bear the direct writer's producer name, which shows it was written by
        // Qt's writer.
        QVERIFY(productor(pdf) != QLatin1String("Quelmar"));
        QVERIFY(ejecuta(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .out.contains(QStringLiteral("García")));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.pdf")});
    }
}

void TstPdf::imagenes()
{
    // An opaque photograph goes as JPEG, a logo with transparency keeps its alpha as a mask;
    // both show where the template puts them.
    QTemporaryDir dir;
    QImage foto(200, 100, QImage::Format_RGB32);
    foto.fill(QColor(200, 20, 20));
    QVERIFY(foto.save(dir.filePath(QStringLiteral("foto.png"))));
    // The logo's left half is painted opaque blue and its right half stays fully transparent.
    QImage logo(100, 100, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.fillRect(QRect(0, 0, 50, 100), QColor(20, 20, 200));
    p.end();
    QVERIFY(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    // With zero margins, template millimetres are page millimetres: the photo spans 0 to 100 mm
    // across and the logo 110 to 160 mm.
    const QByteArray xml =
        QStringLiteral(R"(<?xml version="1.0"?>
<informe version="1" margenes="0,0,0,0">
 <banda tipo="titulo" alto="60">
  <imagen x="0" y="0" ancho="100" alto="50" imagen="%1"/>
  <imagen x="110" y="0" ancho="50" alto="50" imagen="%2"/>
 </banda>
</informe>)")
            .arg(dir.filePath(QStringLiteral("foto.png")), dir.filePath(QStringLiteral("logo.png")))
            .toUtf8();
    const auto doc = prepara(xml);
    QVERIFY(doc);
    const QString pdf = dir.filePath(QStringLiteral("i.pdf"));
    QVERIFY(doc->exportaPdf(pdf));
    QCOMPARE(productor(pdf), QStringLiteral("Quelmar"));
    // pdfimages -list prints one row per image. The photo must appear as an 8-bit, three-component
    // RGB JPEG, and the logo's alpha as a separate 100x100 gray soft mask.
    const QString lista = ejecuta(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out;
    QVERIFY2(
        lista.contains(QRegularExpression(QStringLiteral("image\\s+200\\s+100\\s+rgb\\s+3\\s+8\\s+jpeg"))),
        qPrintable(lista));
    QVERIFY2(lista.contains(QRegularExpression(QStringLiteral("smask\\s+100\\s+100\\s+gray"))),
             qPrintable(lista));

    // 72 dpi: a pixel per point.
    ejecuta(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("i"))});
    const QImage pagina(dir.filePath(QStringLiteral("i.png")));
    QVERIFY(!pagina.isNull());
    // This converts millimetres to pixels at 72 dpi: 1 mm is 72/25.4, about 2.83 px. So (50, 25)
    // mm lands near pixel (141, 70), the middle of the photo.
    const double mm = 72 / 25.4;
    const QColor enFoto = pagina.pixelColor(int(50 * mm), int(25 * mm));
    QVERIFY2(enFoto.red() > 170 && enFoto.green() < 60 && enFoto.blue() < 60, qPrintable(enFoto.name()));
    // The logo's opaque half covers 110 to 135 mm, so 122 mm falls on blue. At 148 mm, in the
    // transparent half, the white page must show through exactly.
    const QColor opaco = pagina.pixelColor(int(122 * mm), int(25 * mm));
    QVERIFY2(opaco.blue() > 170 && opaco.red() < 60, qPrintable(opaco.name()));
    const QColor transparente = pagina.pixelColor(int(148 * mm), int(25 * mm));
    QCOMPARE(transparente, QColor(Qt::white));
}

// Exporting into a folder that does not exist must fail, name the path in its message and leave no
// file behind.
void TstPdf::carpetaQueNoExiste()
{
    const auto doc = prepara(R"(<?xml version="1.0"?>
<informe version="1"><banda tipo="titulo" alto="10"><texto x="0" y="0" ancho="50" alto="5">Hola</texto></banda></informe>)");
    QVERIFY(doc);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("no/existe/x.pdf"));
    QString error;
    QVERIFY(!doc->exportaPdf(pdf, &error));
    QVERIFY2(error.contains(pdf), qPrintable(error));
    QVERIFY(!QFileInfo::exists(pdf));
}

/// A device that takes so many bytes and then refuses, as a full disk does.
class DispositivoLleno : public QIODevice
{
public:
    // The device opens itself write-only on construction, so it can go straight to the writer.
    // cabe is the number of bytes it will accept in all.
    explicit DispositivoLleno(qint64 cabe) : m_cabe(cabe) { open(QIODevice::WriteOnly); }
    // Counts the bytes accepted so far. It is public so the test can check how much got through.
    qint64 escritos = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A chunk is taken whole or not at all. For example, with cabe 20000 and 19990 already
    // written, a 20-byte write returns -1 and leaves escritos at 19990.
    qint64 writeData(const char *, qint64 n) override
    {
        if (escritos + n > m_cabe) return -1;
        escritos += n;
        return n;
    }

private:
    qint64 m_cabe;
};

void TstPdf::discoLleno()
{
    // A write that fails half way is a failure, whatever page it falls on.
    Tabla t;
    t.columnas = {QStringLiteral("N")};
    // 3000 rows give more than 50 pages, so a 20000-byte budget runs out well before the end of
    // the file.
    for (int i = 0; i < 3000; ++i)
        t.filasDatos.append({QStringLiteral("Paciente número %1 con un nombre bastante largo").arg(i)});
    const auto doc = prepara(R"(<?xml version="1.0"?>
<informe version="1"><banda tipo="maestro" alto="5" fuente="t"><texto x="0" y="0" ancho="150" alto="5">[t."N"]</texto></banda></informe>)",
                             &t);
    QVERIFY(doc);
    QVERIFY(doc->paginas() > 50);
    // Three budgets are tried. 0 refuses the very first write, 20000 fails part way through, and
    // 2^40 bytes never runs out.
    for (qint64 cabe : {qint64(0), qint64(20000), qint64(1) << 40}) {
        DispositivoLleno d(cabe);
        QString error;
        const ResultadoPdf r = escribePdfDirecto(*doc, d, &error);
        // Any budget above 2^30 is the unlimited case. It must succeed and write more than 20000
        // bytes, which shows the smaller budget really cut the output short.
        if (cabe > (1 << 30)) {
            QCOMPARE(r, ResultadoPdf::Hecho);
            QVERIFY(d.escritos > 20000);
        } else {
            QCOMPARE(r, ResultadoPdf::Error);
            // A failure must always come with a non-empty message.
            QVERIFY(!error.isEmpty());
        }
    }
}

// QTEST_MAIN supplies main() along with the application object that painting needs. The moc
// include is needed because TstPdf, with Q_OBJECT, is declared in this .cpp file.
QTEST_MAIN(TstPdf)
#include "test_pdf.moc"
