#pragma once
// Report templates: the banded model the engine lays out, and its XML file format.
//
// A template file is one <informe version="1"> element holding bands in print order; each band
// holds its objects. Measures are millimetres from the band's top left corner. Texts carry
// expressions in square brackets: [frxDBFac."TOTAL"], [SUM(frxDBFac."TOTAL")], [Page],
// [Pages], [Line] or a variable name; a '|' inside the brackets adds a format
// ([frxDBFac."FECHA"|dd/MM/yyyy], [frxDBFac."TOTAL"|money], [frxDBFac."IVA"|,0.## %]); in rich
// text, values are escaped unless the format is "html" (a column that holds markup).
#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace informe {

constexpr int kVersionFormato = 1;

enum class TipoBanda {
    Titulo,           ///< once, at the top of the first page
    CabeceraPagina,   ///< top of every page
    CabeceraColumnas, ///< below the page header on every page that shows master rows
    CabeceraGrupo,    ///< when its key changes; in template order, outermost first
    Maestro,          ///< once per row of its data source
    Detalle,          ///< per row of its source linked to the current master row
    PieGrupo,         ///< closes a group; in template order, innermost first
    Resumen,          ///< once, after the last row
    PiePagina,        ///< bottom of every page
};

enum class TipoObjeto { Texto, Html, Imagen, Linea, Rectangulo, Qr };

struct Objeto
{
    TipoObjeto tipo = TipoObjeto::Texto;
    QString nombre;
    double x = 0, y = 0, ancho = 10, alto = 5; ///< mm within the band
    QString texto;                             ///< text, HTML or QR data, with expressions
    QString imagen;  ///< image: a field ([src."F"], image bytes) or a file path expression
    QString visible; ///< condition; empty: always shown
    QString familia; ///< empty: the template's font
    double tam = 0;  ///< points; 0: the template's size
    bool negrita = false, cursiva = false;
    Qt::Alignment alinea = Qt::AlignLeft | Qt::AlignTop;
    bool ajuste = true;    ///< word wrap
    bool autoAlto = false; ///< grows the band to hold the whole text
    QColor color = Qt::black;
    QColor fondo;     ///< invalid: transparent
    double borde = 0; ///< frame width in mm; 0: none
    QColor colorBorde = Qt::black;
    int linea = 0; ///< line of the template file, for messages
    bool operator==(const Objeto &o) const;
};

struct Banda
{
    TipoBanda tipo = TipoBanda::Maestro;
    QString nombre;
    double alto = 10;             ///< mm
    QString fuente;               ///< master and detail bands: data source name
    QString condicion;            ///< group header: key expression
    QString enlace;               ///< detail band: "DETAIL_FIELD=MASTER_FIELD"
    QString visible;              ///< condition; empty: always printed
    bool mantenerJunto = false;   ///< group header: the whole group on one page when it fits
    bool saltoAntes = false;      ///< starts a new page (not on an empty first page)
    bool repetir = false;         ///< group header: repeated at the top of each page of its group
    bool reiniciaPaginas = false; ///< group header: page numbers count from 1 in each group
    bool encoge = false;          ///< a strip left empty by hidden objects closes up
    QColor fondo;
    QVector<Objeto> objetos;
    int linea = 0;
    bool operator==(const Banda &o) const;
};

struct Plantilla
{
    int version = kVersionFormato;
    QString titulo;
    QSizeF papel{210, 297}; ///< mm, portrait measures
    bool apaisado = false;
    QMarginsF margenes{12, 10, 12, 10}; ///< mm: left, top, right, bottom
    QString familia = QStringLiteral("DejaVu Sans");
    double tam = 9;
    QVector<Banda> bandas;
    bool operator==(const Plantilla &o) const;
    /// Page size in mm as printed (landscape swaps the measures).
    QSizeF pagina() const { return apaisado ? papel.transposed() : papel; }
};

/// Where and why a template could not be used.
struct ErrorPlantilla
{
    QString archivo;
    int linea = 0;
    QString nombre; ///< the unknown name or element, when there is one
    QString mensaje;
    /// "file:line: message" as shown to people.
    QString texto() const;
};

/// Parses a template; false with the error filled when the text is not a template.
bool leePlantilla(const QByteArray &xml, const QString &archivo, Plantilla &p, ErrorPlantilla &error);
/// Reads a template file; a missing file is an error naming it.
bool cargaPlantilla(const QString &archivo, Plantilla &p, ErrorPlantilla &error);
/// The XML text of a template.
QByteArray escribePlantilla(const Plantilla &p);
/// Stores a template without ever leaving a half-written file: the text goes to a temporary
/// file that replaces the old one, which is kept as archivo + ".bak". False with a message
/// when it could not be written; the file on disk is then the previous one.
bool guardaPlantilla(const QString &archivo, const Plantilla &p, QString *error = nullptr);

QString nombreTipoBanda(TipoBanda t);
QString nombreTipoObjeto(TipoObjeto t);

} // namespace informe
