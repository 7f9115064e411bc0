/*
 * Compiles a report template against named data sources, lays it out into pages of placed bands,
 * and paints or exports those pages. Motor::valida compiles every band's texts, conditions, group
 * keys and detail links into Impl and stops on the first error, keeping its template line.
 * Motor::prepara then runs a Maquetador, which walks the master rows, opens and closes group
 * headers and footers, emits linked detail rows, keeps sums and counts and breaks pages, recording
 * each placed band's evaluated texts and heights in a Documento. Documento::pinta redraws any page
 * from those records on any painter, and exportaPdf tries the direct PDF writer before Qt's.
 */
#include "motor.h"
#include "metrica_fuente.h"
#include "motor_interno.h"
#include "pdfdirecto.h"

#include "data/dataset.h"
#include "data/formato.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <qrencode.h>

#include <cmath>
#include <functional>

namespace informe {

namespace interno {

QPaintDevice *dispositivoPuntos()
{
    // 2835 dots per metre is 72 dots per inch, so one pixel of this image is one point: text
    // measured on it matches the point-based layout, which is why callers pass dpi 72 to fuenteDe
    // with it.
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835);
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return &img;
}

QFont fuenteDe(const Plantilla &pl, const Objeto &o, double dpi)
{
    QFont f(o.familia.isEmpty() ? pl.familia : o.familia);
    const double tam = o.tam > 0 ? o.tam : pl.tam;
    // The painter scales points to device pixels; the font is sized for that scale.
    f.setPointSizeF(tam * 72.0 / dpi);
    f.setBold(o.negrita);
    f.setItalic(o.cursiva);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int banderasTexto(const Objeto &o)
{
    // The same flags serve drawText and boundingRect, so what is measured matches what is painted.
    return int(o.alinea) | (o.ajuste ? int(Qt::TextWordWrap) : 0);
}

QString conNumerosDePagina(const QString &texto, int numero, int de)
{
    // evalua writes the page marks at layout time; they are replaced only when painting, once
    // numbers are known. de 0 means the total is not known yet, as in a partial document, and
    // prints as an ellipsis.
    if (!texto.contains(kMarcaPagina) && !texto.contains(kMarcaPaginas)) return texto;
    QString t = texto;
    t.replace(kMarcaPagina, QString::number(numero));
    t.replace(kMarcaPaginas, de > 0 ? QString::number(de) : QStringLiteral("…"));
    return t;
}

QRectF cajaImagen(const Objeto &o, const QRectF &caja, const QSizeF &tamImagen)
{
    QSizeF s = tamImagen;
    // The image is scaled to fit the box keeping its aspect ratio, then placed by the object's
    // alignment, top-left by default. Example: a 200x100 image in a 50x50 box becomes 50x25 and,
    // with AlignVCenter, starts 12.5 below the top.
    s.scale(caja.size(), Qt::KeepAspectRatio);
    double x = caja.left();
    if (o.alinea & Qt::AlignRight) x = caja.right() - s.width();
    if (o.alinea & Qt::AlignHCenter) x = caja.center().x() - s.width() / 2;
    double y = caja.top();
    if (o.alinea & Qt::AlignBottom) y = caja.bottom() - s.height();
    if (o.alinea & Qt::AlignVCenter) y = caja.center().y() - s.height() / 2;
    return QRectF(QPointF(x, y), s);
}

SimboloQr simboloQr(const QString &texto, const QRectF &caja)
{
    SimboloQr out;
    if (texto.isEmpty()) return out;
    const QByteArray datos = texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the UTF-8 bytes; medium error
    // correction, 8-bit mode, case-sensitive. A null result leaves the symbol empty and nothing is
    // drawn.
    QRcode *qr = QRcode_encodeString(datos.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) return out;
    const int n = qr->width;
    const double lado = std::min(caja.width(), caja.height());
    // The square side is split into n + 2 modules, leaving one module of quiet zone on every side.
    // Example: a 21-module symbol in a 46 pt square gives 2 pt modules.
    const double m = lado / (n + 2);
    out.fondo = QRectF(caja.topLeft(), QSizeF(lado, lado));
    for (int yy = 0; yy < n; ++yy)
        for (int xx = 0; xx < n; ++xx)
            if (qr->data[yy * n + xx] & 1)
                // A hair wider than a module, so neighbours print without a seam.
                out.modulos.append(
                    QRectF(caja.left() + (xx + 1) * m, caja.top() + (yy + 1) * m, m * 1.02, m * 1.02));
    QRcode_free(qr);
    return out;
}

} // namespace interno

using namespace interno;

namespace {

// Used by the '~' format prefix: a null, a numeric zero or blank text counts as empty.
bool esCero(const QVariant &v)
{
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return v.toDouble() == 0;
    default:
        return v.toString().trimmed().isEmpty();
    }
}

// The text printed when no format applies: dates as day/month/year, date-times without the time
// when it is midnight, doubles through formatNumber with the ",0.##" pattern, blobs read as UTF-8.
QString textoPorDefecto(const QVariant &v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (t.time() == QTime(0, 0)) return t.date().toString(QStringLiteral("dd/MM/yyyy"));
        return t.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(v.toDouble(), QStringLiteral(",0.##"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

/// Raw text of a value for comparisons and group keys: numbers with '.', ISO dates.
QString textoCrudo(const QVariant &v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

bool esFormatoFecha(const QString &f)
{
    // A format counts as a date pattern when it has no digit placeholders ('0', '#') but has a
    // day, month, year or hour letter: "dd/MM/yyyy" is a date, ",0.00" is not.
    return !f.contains(QLatin1Char('0')) && !f.contains(QLatin1Char('#')) &&
           (f.contains(QLatin1Char('d')) || f.contains(QLatin1Char('M')) || f.contains(QLatin1Char('y')) ||
            f.contains(QLatin1Char('h')));
}

} // namespace

QString formatea(const QVariant &v, const QString &fmtIn, int decimalesMoneda)
{
    QString fmt = fmtIn;
    // A leading '~' blanks a zero or empty value; otherwise the rest of the format applies as
    // usual.
    if (fmt.startsWith(QLatin1Char('~'))) {
        if (esCero(v)) return QString();
        fmt = fmt.mid(1);
    }
    // "html" marks a value that is markup already (rich-text columns in a rich-text object).
    if (fmt.isEmpty() || v.isNull() || fmt == QLatin1String("html")) return textoPorDefecto(v);
    if (fmt == QLatin1String("money")) {
        QString m = QStringLiteral(",0");
        // Example: decimalesMoneda 2 gives the pattern ",0.00", while 0 gives ",0".
        if (decimalesMoneda > 0) m += QLatin1Char('.') + QString(decimalesMoneda, QLatin1Char('0'));
        return formatNumber(v.toDouble(), m);
    }
    if (fmt == QLatin1String("date")) fmt = QStringLiteral("dd/MM/yyyy");
    if (esFormatoFecha(fmt)) {
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(fmt);
        QDateTime t = v.toDateTime();
        // Text columns that hold dates are parsed; a value that does not parse prints unchanged.
        if (!t.isValid()) t = parseDateTime(v.toString());
        return t.isValid() ? t.toString(fmt) : v.toString();
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    // Numbers stored as text are read with parseNumber; if that fails too the value prints with
    // its default text.
    if (!ok && v.typeId() == QMetaType::QString) d = parseNumber(v.toString(), &ok);
    return ok ? formatNumber(d, fmt) : textoPorDefecto(v);
}

// ---------------------------------------------------------------- sources

int FuenteDataset::filas() const
{
    // A missing or closed dataset reads as having no rows, so bands over it print nothing.
    return m_ds && m_ds->isOpen() ? m_ds->recordCount() : 0;
}

int FuenteDataset::campo(const QString &nombre) const
{
    if (!m_ds) return -1;
    const int i = m_ds->fieldIndex(nombre);
    if (i >= 0) return i;
    // Falls back to the upper-case name, so a template asking for "total" finds a field TOTAL.
    return m_ds->fieldIndex(nombre.toUpper());
}

QVariant FuenteDataset::valor(int fila, int campo) const
{
    // Callers keep fila within filas() and take campo from campo(); no range check is made here.
    return m_ds->valueAt(fila, campo);
}

bool FuenteDataset::abierta() const
{
    return m_ds && m_ds->isOpen();
}

// ---------------------------------------------------------------- expressions

namespace {

// One compiled piece of a template text: literal text or a bracketed expression. fuente and campo
// index Impl's sources and the dataset's fields, -1 while unresolved; acumulador indexes
// Impl::acum for SUM and COUNT.
struct Parte
{
    enum Tipo { Literal, Campo, Variable, Suma, Cuenta, Pagina, Paginas, Linea };
    Tipo tipo = Literal;
    QString texto; ///< literal text or variable name
    int fuente = -1, campo = -1;
    QString nombreFuente, nombreCampo;
    QString formato;
    int acumulador = -1;
};

struct Compilado
{
    QVector<Parte> partes;
    bool vacio() const { return partes.isEmpty(); }
};

struct Comparacion
{
    Compilado izq, der;
    // op is one of <>, >=, <=, =, > and <.
    QString op; ///< empty: truthiness of izq
};

/// Comparisons joined by "&&"; empty: always true.
struct Condicion
{
    QVector<Comparacion> partes;
    // vacia stays true when no condition was written; cumple then passes, since there are no
    // comparisons.
    bool vacia = true;
};

struct ObjetoC
{
    Compilado texto, imagen;
    Condicion visible;
};

// Compiled band: objects in template order, the group key of a group header, the source of a
// master or detail band and, for a detail band, the link fields on each side; -1 where not
// resolved.
struct BandaC
{
    QVector<ObjetoC> objetos;
    Condicion visible;
    Compilado clave;
    int fuente = -1;
    int campoDetalle = -1, campoMaestro = -1;
    int nivel = -1; ///< group headers and footers: nesting level, 0 outermost
};

// A running SUM or COUNT; its value lives in Impl::valores at the same index and is reset
// according to the type of the band named by bandaAmbito.
struct Acumulador
{
    int fuente = -1, campo = -1;
    bool cuenta = false;
    int bandaAmbito = -1; ///< band whose text holds it
};

} // namespace

// Compiled state shared by Motor and the Maquetador. Sources are bound by ponFuente; valida fills
// the compiled bands, accumulators and first error. lineaActual follows the template line being
// compiled so an error points at it, and lineaMaestro holds the 1-based master row printed by
// LINE.
struct Motor::Impl
{
    Plantilla pl;
    int limitePaginas = 0;
    QString archivo, dir;
    QStringList nombresFuentes;
    QVector<Fuente *> fuentes;
    QVector<int> filas; ///< current row per source
    QVector<BandaC> bandas;
    QVector<Acumulador> acum;
    QVector<double> valores;
    ErrorPlantilla error;
    bool fallo = false;
    int lineaActual = 0;
    int maestro = -1;
    QVector<int> cabeceras, pies; ///< band indexes by level
    int lineaMaestro = 0;

    int indiceFuente(const QString &n) const
    {
        // Source names match without regard to case; the first match wins.
        for (int i = 0; i < nombresFuentes.size(); ++i)
            if (nombresFuentes[i].compare(n, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    bool falla(const QString &m, const QString &nombre)
    {
        // Only the first failure is kept; later calls just return false so compilation unwinds.
        if (!fallo) {
            fallo = true;
            error = ErrorPlantilla{};
            error.archivo = archivo;
            error.linea = lineaActual;
            error.mensaje = m;
            error.nombre = nombre;
        }
        return false;
    }

    bool resuelveCampo(Parte &p, const QString &ref)
    {
        // Matches source."field" with optional spaces around the dot, e.g. Fac."Total" gives
        // source Fac and field Total.
        static const QRegularExpression reCampo(QStringLiteral("^\\s*(\\w+)\\s*\\.\\s*\"([^\"]+)\"\\s*$"));
        const auto m = reCampo.match(ref);
        if (!m.hasMatch()) return falla(QStringLiteral("not a field reference"), ref.trimmed());
        p.nombreFuente = m.captured(1);
        p.nombreCampo = m.captured(2);
        p.fuente = indiceFuente(p.nombreFuente);
        if (p.fuente < 0) return falla(QStringLiteral("unknown data source"), p.nombreFuente);
        Fuente *f = fuentes[p.fuente];
        // Fields are checked only when the source is open; otherwise campo stays -1 and the part
        // prints nothing.
        if (f && f->abierta()) {
            p.campo = f->campo(p.nombreCampo);
            if (p.campo < 0)
                return falla(QStringLiteral("unknown field"),
                             p.nombreFuente + QLatin1Char('.') + p.nombreCampo);
        }
        return true;
    }

    bool compilaExpresion(const QString &exprIn, Parte &p, int banda)
    {
        QString expr = exprIn;
        // The format follows the last '|' outside quotes.
        bool comillas = false;
        int barra = -1;
        // Quotes toggle a flag, so a '|' inside a quoted field name is not taken as the format
        // separator. Example: Fac."Total"|money yields the format money.
        for (int i = 0; i < expr.size(); ++i) {
            if (expr[i] == QLatin1Char('"')) comillas = !comillas;
            if (expr[i] == QLatin1Char('|') && !comillas) barra = i;
        }
        if (barra >= 0) {
            p.formato = expr.mid(barra + 1);
            expr = expr.left(barra);
        }
        const QString t = expr.trimmed();
        const QString mayus = t.toUpper();
        if (mayus == QLatin1String("PAGE")) {
            p.tipo = Parte::Pagina;
            return true;
        }
        if (mayus == QLatin1String("PAGES")) {
            p.tipo = Parte::Paginas;
            return true;
        }
        if (mayus == QLatin1String("LINE")) {
            p.tipo = Parte::Linea;
            return true;
        }
        // SUM(src."f"), COUNT(src."f") and COUNT() each create an accumulator scoped to the band
        // being compiled.
        if ((mayus.startsWith(QLatin1String("SUM(")) || mayus.startsWith(QLatin1String("COUNT("))) &&
            t.endsWith(QLatin1Char(')'))) {
            const bool cuenta = mayus.startsWith(QLatin1String("COUNT"));
            const QString dentro = t.mid(t.indexOf(QLatin1Char('(')) + 1).chopped(1).trimmed();
            Acumulador a;
            a.cuenta = cuenta;
            a.bandaAmbito = banda;
            // SUM always needs a field: an empty SUM() fails in resuelveCampo.
            if (!dentro.isEmpty() || !cuenta) {
                Parte c;
                if (!resuelveCampo(c, dentro)) return false;
                a.fuente = c.fuente;
                a.campo = c.campo;
                p.nombreFuente = c.nombreFuente;
                p.nombreCampo = c.nombreCampo;
            } else {
                a.fuente = -1; // the master's source, once it is known
            }
            p.tipo = cuenta ? Parte::Cuenta : Parte::Suma;
            p.acumulador = int(acum.size());
            acum.append(a);
            return true;
        }
        // Any quote means a field reference; bare words become variables asked of the host at
        // layout time.
        if (t.contains(QLatin1Char('"'))) {
            p.tipo = Parte::Campo;
            return resuelveCampo(p, t);
        }
        if (t.isEmpty()) return falla(QStringLiteral("empty expression"), exprIn);
        p.tipo = Parte::Variable;
        p.texto = t;
        return true;
    }

    bool compila(const QString &texto, Compilado &c, int banda)
    {
        // Text splits into literal runs and bracketed expressions: "Total: [Fac."Total"|money]
        // EUR" gives a literal, a field and a literal.
        c.partes.clear();
        QString literal;
        int i = 0;
        while (i < texto.size()) {
            const QChar ch = texto[i];
            if (ch == QLatin1Char('[')) {
                // The matching ']' outside quotes.
                int j = i + 1;
                bool comillas = false;
                while (j < texto.size() && (comillas || texto[j] != QLatin1Char(']'))) {
                    if (texto[j] == QLatin1Char('"')) comillas = !comillas;
                    ++j;
                }
                // An unclosed bracket fails, quoting up to 40 characters from the bracket.
                if (j >= texto.size()) return falla(QStringLiteral("unclosed '['"), texto.mid(i, 40));
                if (!literal.isEmpty()) {
                    Parte l;
                    l.texto = literal;
                    c.partes.append(l);
                    literal.clear();
                }
                Parte p;
                if (!compilaExpresion(texto.mid(i + 1, j - i - 1), p, banda)) return false;
                c.partes.append(p);
                i = j + 1;
            } else {
                literal += ch;
                ++i;
            }
        }
        if (!literal.isEmpty()) {
            Parte l;
            l.texto = literal;
            c.partes.append(l);
        }
        return true;
    }

    bool compilaCondicion(const QString &texto, Condicion &c, int banda)
    {
        c = Condicion{};
        if (texto.trimmed().isEmpty()) return true;
        c.vacia = false;
        // Only "&&" joins comparisons; there is no "or" and no grouping.
        for (const QString &parte : texto.split(QStringLiteral("&&"))) {
            Comparacion k;
            if (!compilaComparacion(parte, k, banda)) return false;
            c.partes.append(k);
        }
        return true;
    }

    bool compilaComparacion(const QString &texto, Comparacion &c, int banda)
    {
        // The operator outside brackets and quotes.
        int prof = 0;
        bool comillas = false;
        for (int i = 0; i < texto.size(); ++i) {
            const QChar ch = texto[i];
            if (ch == QLatin1Char('"')) comillas = !comillas;
            if (comillas) continue;
            if (ch == QLatin1Char('[')) ++prof;
            if (ch == QLatin1Char(']')) --prof;
            if (prof > 0) continue;
            // Two-character operators are tried first so "<=" is not read as "<"; the first
            // operator found from the left, outside brackets and quotes, splits the text.
            for (const char *op : {"<>", ">=", "<=", "=", ">", "<"}) {
                const QLatin1String o(op);
                if (QStringView(texto).mid(i).startsWith(o)) {
                    c.op = o;
                    return compila(texto.left(i).trimmed(), c.izq, banda) &&
                           compila(texto.mid(i + o.size()).trimmed(), c.der, banda);
                }
            }
        }
        // With no operator the text is compiled alone and tested for truth in cumple.
        return compila(texto.trimmed(), c.izq, banda);
    }
};

Motor::Motor(const Plantilla &p, const QString &archivo) : d(new Impl)
{
    d->pl = p;
    d->archivo = archivo;
    // Relative image paths are resolved against the template's folder.
    d->dir = QFileInfo(archivo).absolutePath();
}

Motor::~Motor() = default;

void Motor::ponLimitePaginas(int paginas)
{
    // A negative limit counts as 0, meaning no limit.
    d->limitePaginas = std::max(0, paginas);
}

void Motor::ponFuente(const QString &nombre, Fuente *f)
{
    const int i = d->indiceFuente(nombre);
    // Binding a known name again replaces its source in place.
    if (i >= 0) {
        d->fuentes[i] = f;
        return;
    }
    d->nombresFuentes.append(nombre);
    d->fuentes.append(f);
}

Fuente *Motor::fuente(const QString &nombre) const
{
    const int i = d->indiceFuente(nombre);
    return i >= 0 ? d->fuentes[i] : nullptr;
}

int Motor::filaActual(const QString &fuente) const
{
    const int i = d->indiceFuente(fuente);
    // 0 for an unknown source or before valida has sized filas.
    return i >= 0 && i < d->filas.size() ? d->filas[i] : 0;
}

bool Motor::valida(ErrorPlantilla &error)
{
    Impl &m = *d;
    // Everything compiled is rebuilt on each call, so sources bound since the last call take
    // effect.
    m.fallo = false;
    m.bandas.clear();
    m.acum.clear();
    m.cabeceras.clear();
    m.pies.clear();
    m.maestro = -1;
    m.filas = QVector<int>(m.fuentes.size(), 0);
    // First pass: find the master band and collect group headers and footers in template order,
    // which sets their nesting levels.
    for (int b = 0; b < m.pl.bandas.size(); ++b) {
        const Banda &banda = m.pl.bandas[b];
        if (banda.tipo == TipoBanda::Maestro) {
            m.lineaActual = banda.linea;
            if (m.maestro >= 0) m.falla(QStringLiteral("a template has one master band"), banda.nombre);
            m.maestro = b;
        }
        if (banda.tipo == TipoBanda::CabeceraGrupo) m.cabeceras.append(b);
        if (banda.tipo == TipoBanda::PieGrupo) m.pies.append(b);
    }
    m.bandas.resize(m.pl.bandas.size());
    // The second pass stops at the first error; later bands keep empty compiled entries.
    for (int b = 0; b < m.pl.bandas.size() && !m.fallo; ++b) {
        const Banda &banda = m.pl.bandas[b];
        BandaC &bc = m.bandas[b];
        m.lineaActual = banda.linea;
        if (banda.tipo == TipoBanda::Maestro || banda.tipo == TipoBanda::Detalle) {
            bc.fuente = m.indiceFuente(banda.fuente);
            if (bc.fuente < 0) {
                m.falla(QStringLiteral("unknown data source"), banda.fuente);
                break;
            }
        }
        if (banda.tipo == TipoBanda::Detalle) {
            if (m.maestro < 0) {
                m.falla(QStringLiteral("a detail band needs a master band"), banda.nombre);
                break;
            }
            // The link reads DETAIL=MASTER: with "IdFactura=Id", detail rows whose IdFactura
            // equals the master row's Id print under it.
            const QStringList par = banda.enlace.split(QLatin1Char('='));
            Fuente *fd = m.fuentes[bc.fuente];
            Fuente *fm = m.fuentes[m.bandas[m.maestro].fuente];
            if (par.size() != 2) {
                m.falla(QStringLiteral("a detail band needs a link DETAIL=MASTER"), banda.enlace);
                break;
            }
            if (fd && fd->abierta()) {
                bc.campoDetalle = fd->campo(par[0].trimmed());
                if (bc.campoDetalle < 0) {
                    m.falla(QStringLiteral("unknown field"),
                            banda.fuente + QLatin1Char('.') + par[0].trimmed());
                    break;
                }
            }
            if (fm && fm->abierta()) {
                bc.campoMaestro = fm->campo(par[1].trimmed());
                if (bc.campoMaestro < 0) {
                    m.falla(QStringLiteral("unknown field"),
                            m.pl.bandas[m.maestro].fuente + QLatin1Char('.') + par[1].trimmed());
                    break;
                }
            }
        }
        if (banda.tipo == TipoBanda::CabeceraGrupo) {
            // Headers nest in template order: the first header is level 0, the outermost.
            bc.nivel = int(m.cabeceras.indexOf(b));
            if (!m.compila(banda.condicion, bc.clave, b)) break;
        }
        if (banda.tipo == TipoBanda::PieGrupo)
            bc.nivel = int(m.cabeceras.size()) - 1 - int(m.pies.indexOf(b));
        if (!m.compilaCondicion(banda.visible, bc.visible, b)) break;
        for (const Objeto &o : banda.objetos) {
            m.lineaActual = o.linea;
            ObjetoC oc;
            // Lines and rectangles have no text to compile; image objects compile their image
            // expression in place of text. Only the visibility condition is compiled for every
            // object.
            const bool ok = (o.tipo == TipoObjeto::Linea || o.tipo == TipoObjeto::Rectangulo ||
                             m.compila(o.tipo == TipoObjeto::Imagen ? o.imagen : o.texto,
                                       o.tipo == TipoObjeto::Imagen ? oc.imagen : oc.texto, b)) &&
                            m.compilaCondicion(o.visible, oc.visible, b);
            if (!ok) break;
            bc.objetos.append(oc);
        }
    }
    // More footers than headers leaves one without a level to close.
    if (!m.fallo && m.pies.size() > m.cabeceras.size()) {
        m.lineaActual = m.pl.bandas[m.pies.last()].linea;
        m.falla(QStringLiteral("a group footer without its header"), m.pl.bandas[m.pies.last()].nombre);
    }
    // COUNT() without a field counts the master rows.
    for (Acumulador &a : m.acum)
        if (a.fuente < 0) a.fuente = m.maestro >= 0 ? m.bandas[m.maestro].fuente : -1;
    if (m.fallo) {
        error = m.error;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- layout

namespace {

// Snapshot of the layout taken before a band or a group so it can be undone: page count, bands on
// the last page, y, accumulator values and page segment.
struct Estado
{
    int paginas = 0;
    int bandasUltima = 0;
    double y = 0;
    QVector<double> valores;
    int segmento = 0;
};

} // namespace

// Lays out one document. Lengths are in points, y runs down the current page and limite is where
// page footers begin. Every page break goes through abrePagina, which closes the page with its
// footers and opens the next with its headers.
class Maquetador
{
public:
    Maquetador(Motor::Impl &m, Anfitrion *a, const Motor &motor, int decimales, Documento &doc)
        : m(m), anfitrion(a), motor(motor), decimales(decimales), doc(doc)
    {
        // Template sizes are multiplied by kPt to give points.
        const QSizeF pag = m.pl.pagina() * kPt;
        alto = pag.height();
        arriba = m.pl.margenes.top() * kPt;
        abajo = alto - m.pl.margenes.bottom() * kPt;
        ancho = (m.pl.pagina().width() - m.pl.margenes.left() - m.pl.margenes.right()) * kPt;
        for (int b = 0; b < m.pl.bandas.size(); ++b) {
            const TipoBanda t = m.pl.bandas[b].tipo;
            if (t == TipoBanda::PiePagina) {
                pies.append(b);
                altoPies += m.pl.bandas[b].alto * kPt;
            }
            if (t == TipoBanda::CabeceraPagina) cabPagina.append(b);
            if (t == TipoBanda::Titulo) titulos.append(b);
            if (t == TipoBanda::CabeceraColumnas) cabColumnas.append(b);
            if (t == TipoBanda::Resumen) resumenes.append(b);
            if (t == TipoBanda::Detalle) detalles.append(b);
        }
        // Content stops above the summed height of all page footers.
        limite = abajo - altoPies;
    }

    void ejecuta();
    /// Page numbers per segment; the count of pages stays unknown (0) when incomplete.
    void numera(bool completo);
    void truncaSegmentos(int paginas) { segmentoPagina.resize(paginas); }
    /// Thrown to end the layout at the page limit.
    struct Anticipo
    {
    };

private:
    Motor::Impl &m;
    Anfitrion *anfitrion;
    const Motor &motor;
    int decimales;
    Documento &doc;
    double alto, arriba, abajo, ancho, limite, altoPies = 0;
    QVector<int> pies, cabPagina, titulos, cabColumnas, resumenes, detalles;
    double y = 0, inicioContenido = 0;
    bool enMaestro = false;
    int segmento = 0;
    // Pages of one segment are numbered together; nuevoSegmento defers the increment to the next
    // page opened.
    bool nuevoSegmento = false;
    QVector<int> segmentoPagina;
    // gruposAbiertos tells which levels have printed their header and not yet their footer, for
    // headers repeated on new pages. indices holds, per detail band, its rows grouped by link
    // value.
    QVector<bool> gruposAbiertos;
    QVector<QHash<QString, QVector<int>>> indices;

    // crudo gives the raw text used for conditions and group keys; valorUnico collects the raw
    // field values so claveImagen can tell a single blob from text.
    QString evalua(const Compilado &c, bool crudo, QVector<QVariant> *valorUnico = nullptr)
    {
        QString out;
        for (const Parte &p : c.partes) {
            switch (p.tipo) {
            case Parte::Literal:
                out += p.texto;
                break;
            case Parte::Campo: {
                Fuente *f = m.fuentes[p.fuente];
                if (!f || p.campo < 0 || f->filas() == 0) break;
                // The row is clamped into range, so a source shorter than the current row shows
                // its last row.
                const int fila = qBound(0, m.filas[p.fuente], f->filas() - 1);
                const QVariant v = f->valor(fila, p.campo);
                if (valorUnico) valorUnico->append(v);
                out += crudo ? textoCrudo(v) : formatea(v, p.formato, decimales);
                break;
            }
            case Parte::Variable: {
                QString v;
                if (anfitrion && anfitrion->variable(p.texto, v))
                    out += p.formato.isEmpty() ? v : formatea(v, p.formato, decimales);
                break;
            }
            case Parte::Suma:
            case Parte::Cuenta: {
                const double v = m.valores[p.acumulador];
                out += crudo ? QString::number(v, 'g', 15)
                             : formatea(v,
                                        p.formato.isEmpty() && p.tipo == Parte::Cuenta ? QStringLiteral("0")
                                                                                       : p.formato,
                                        decimales);
                break;
            }
            case Parte::Pagina:
                out += kMarcaPagina;
                break;
            case Parte::Paginas:
                out += kMarcaPaginas;
                break;
            case Parte::Linea:
                out += QString::number(m.lineaMaestro);
                break;
            }
        }
        return out;
    }

    bool cumple(const Condicion &c)
    {
        for (const Comparacion &k : c.partes)
            if (!cumple(k)) return false;
        return true;
    }

    bool cumple(const Comparacion &c)
    {
        // Comparisons use raw text: numbers with '.', dates in ISO form, so ordering dates as text
        // works.
        const QString a = evalua(c.izq, true).trimmed();
        if (c.op.isEmpty()) {
            bool ok = false;
            const double v = a.toDouble(&ok);
            // With no operator: a number is true unless zero, any other text true unless empty.
            return ok ? v != 0 : !a.isEmpty();
        }
        QString b = evalua(c.der, true).trimmed();
        // Quotes around the right side are stripped, so ='A' and ="A" both compare with A.
        if (b.size() >= 2 && (b.startsWith(QLatin1Char('\'')) || b.startsWith(QLatin1Char('"'))) &&
            b.endsWith(b.at(0)))
            b = b.mid(1, b.size() - 2);
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), z = b.toDouble(&okb);
        int cmp;
        // When both sides read as numbers they compare as numbers, so 10 > 9; otherwise as
        // case-sensitive text.
        if (oka && okb)
            cmp = x < z ? -1 : x > z ? 1 : 0;
        else if (a.isEmpty() && okb)
            cmp = 0 < z ? -1 : 0 > z ? 1 : 0; // an empty number reads as zero
        else
            cmp = a.compare(b);
        if (c.op == QLatin1String("=")) return cmp == 0;
        if (c.op == QLatin1String("<>")) return cmp != 0;
        if (c.op == QLatin1String(">")) return cmp > 0;
        if (c.op == QLatin1String("<")) return cmp < 0;
        if (c.op == QLatin1String(">=")) return cmp >= 0;
        return cmp <= 0;
    }

    /// Evaluates a band at the current rows; false when it is not printed.
    bool instancia(int b, Documento::Colocado &out)
    {
        const Banda &banda = m.pl.bandas[b];
        const BandaC &bc = m.bandas[b];
        // The host sees each band before it is evaluated and may change the variables it answers.
        if (anfitrion) anfitrion->antesDeBanda(banda, motor);
        if (!cumple(bc.visible)) return false;
        out = Documento::Colocado{};
        out.banda = b;
        // A band is at least its designed height; objects grown by autoAlto can only extend it.
        double h = banda.alto * kPt;
        out.textos.resize(banda.objetos.size());
        out.altos.resize(banda.objetos.size());
        out.ys.resize(banda.objetos.size());
        out.recorta.fill(0, banda.objetos.size());
        for (int i = 0; i < banda.objetos.size(); ++i) {
            const Objeto &o = banda.objetos[i];
            const ObjetoC &oc = bc.objetos[i];
            if (!cumple(oc.visible)) {
                // Height -1 marks a hidden object for encoge and for painting.
                out.altos[i] = -1;
                continue;
            }
            double alto = o.alto * kPt;
            switch (o.tipo) {
            case TipoObjeto::Texto:
                out.textos[i] = evalua(oc.texto, false);
                // An empty last part must not leave a blank line below the text.
                while (!out.textos[i].isEmpty() && out.textos[i].back().isSpace())
                    out.textos[i].chop(1);
                if (o.autoAlto && !out.textos[i].isEmpty())
                    alto = std::max(alto, mideTexto(o, out.textos[i]));
                // recorta asks pintaObjeto to clip only texts that overflow their box.
                out.recorta[i] = !out.textos[i].isEmpty() && desborda(o, out.textos[i], alto);
                break;
            case TipoObjeto::Html:
                out.textos[i] = evaluaHtml(oc.texto);
                if (o.autoAlto) alto = std::max(alto, mideHtml(o, out.textos[i]));
                break;
            case TipoObjeto::Qr:
                out.textos[i] = evalua(oc.texto, false);
                break;
            case TipoObjeto::Imagen:
                out.textos[i] = claveImagen(oc.imagen);
                break;
            default:
                break;
            }
            out.altos[i] = float(alto);
            // h ends as the lowest object bottom, or the designed height if larger.
            h = std::max(h, o.y * kPt + alto);
        }
        for (int i = 0; i < banda.objetos.size(); ++i)
            out.ys[i] = float(banda.objetos[i].y * kPt);
        if (banda.encoge) h = encoge(banda, out, h);
        out.alto = h;
        return true;
    }

    /// Closes up the room hidden objects leave: an object moves up by the height of the hidden
    /// objects above it in its own columns, unless something visible still stands in that
    /// room. Returns the band's new height.
    double encoge(const Banda &banda, Documento::Colocado &out, double h)
    {
        const int n = int(banda.objetos.size());
        const auto cruzaX = [&](int a, int b) {
            const Objeto &p = banda.objetos[a], &q = banda.objetos[b];
            // Horizontal overlap with a 0.01 tolerance, so objects that only touch side by side do
            // not cross.
            return p.x < q.x + q.ancho - 0.01 && q.x < p.x + p.ancho - 0.01;
        };
        QVector<int> huecos;
        for (int k = 0; k < n; ++k) {
            if (out.altos[k] >= 0) continue;
            const double s = banda.objetos[k].y * kPt, e = s + banda.objetos[k].alto * kPt;
            bool ocupado = false;
            for (int j = 0; j < n && !ocupado; ++j) {
                if (out.altos[j] < 0 || !cruzaX(j, k)) continue;
                const double s2 = banda.objetos[j].y * kPt, e2 = s2 + out.altos[j];
                // A hidden object's room is freed only when no visible object in its columns
                // overlaps its vertical span.
                ocupado = s2 < e - 0.01 && e2 > s + 0.01;
            }
            if (!ocupado) huecos.append(k);
        }
        if (huecos.isEmpty()) return h;
        double fondoOriginal = 0, fondo = 0;
        for (int i = 0; i < n; ++i) {
            const Objeto &o = banda.objetos[i];
            fondoOriginal = std::max(fondoOriginal, (o.y + o.alto) * kPt);
            const double y0 = o.y * kPt;
            QVector<QPair<double, double>> tramos;
            for (int k : huecos) {
                const double s = banda.objetos[k].y * kPt, e = s + banda.objetos[k].alto * kPt;
                // Only freed gaps lying wholly above this object, in columns it shares, move it
                // up.
                if (k != i && cruzaX(i, k) && e <= y0 + 0.01) tramos.append({s, e});
            }
            std::sort(tramos.begin(), tramos.end());
            double desplaza = 0, hasta = -1e9;
            // Overlapping gaps are merged so shared room is not counted twice. Example: gaps 10 to
            // 20 and 15 to 30 move the object up 20, not 25.
            for (const auto &t : tramos) {
                const double desde = std::max(t.first, hasta);
                if (t.second > desde) desplaza += t.second - desde;
                hasta = std::max(hasta, t.second);
            }
            out.ys[i] = float(y0 - desplaza);
            if (out.altos[i] >= 0) fondo = std::max(fondo, double(out.ys[i]) + out.altos[i]);
        }
        // Empty room the design leaves below its lowest object is kept below the moved objects.
        const double relleno = std::max(0.0, banda.alto * kPt - fondoOriginal);
        // The band can only shrink here, never grow.
        return std::min(h, fondo + relleno);
    }

    QString evaluaHtml(const Compilado &c)
    {
        // Values go into the markup escaped; the template's own markup stays.
        QString out;
        for (const Parte &p : c.partes) {
            Compilado uno;
            uno.partes.append(p);
            const QString v = evalua(uno, false);
            // Fields formatted "html" go in as markup; other values are escaped and their line
            // breaks become <br>.
            out += p.tipo == Parte::Literal || p.formato == QLatin1String("html")
                       ? v
                       : v.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        }
        return out;
    }

    QString claveImagen(const Compilado &c)
    {
        QVector<QVariant> valores;
        const QString texto = evalua(c, true, &valores);
        // A single binary field is an image blob, keyed by hash and size and decoded once per
        // document; anything else is read as a file path.
        if (valores.size() == 1 && valores[0].typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = valores[0].toByteArray();
            if (bytes.isEmpty()) return QString();
            const QString clave = QStringLiteral("b:") + QString::number(qHash(bytes)) + QLatin1Char(':') +
                                  QString::number(bytes.size());
            if (!doc.m_imagenes.contains(clave)) doc.m_imagenes.insert(clave, QImage::fromData(bytes));
            return clave;
        }
        if (texto.trimmed().isEmpty()) return QString();
        QString ruta = texto.trimmed();
        // Relative paths are taken from the template's folder.
        if (QFileInfo(ruta).isRelative()) ruta = m.dir + QLatin1Char('/') + ruta;
        const QString clave = QStringLiteral("f:") + ruta;
        if (!doc.m_imagenes.contains(clave)) doc.m_imagenes.insert(clave, QImage(ruta));
        return clave;
    }

    /// Whether a text runs out of its box, so painting must clip it. Short texts are told by
    /// their length alone; the rest are measured.
    bool desborda(const Objeto &o, const QString &t, double alto)
    {
        auto it = metricas.find(&o);
        if (it == metricas.end())
            it = metricas.insert(&o, QFontMetricsF(fuenteDe(m.pl, o, 72), dispositivoPuntos()));
        const QFontMetricsF &fm = *it;
        const double w = o.ancho * kPt - 2 * kMargenTexto;
        const bool unaLinea = !t.contains(QLatin1Char('\n'));
        // Quick test: when 1.6 times the average width times the length fits, the line is taken to
        // fit and only its height is checked.
        if (unaLinea && t.size() * fm.averageCharWidth() * 1.6 <= w) return fm.height() > alto + 0.5;
        if (unaLinea) {
            // Measured from the font's tables, as the PDF writer draws it; Qt shapes what those
            // cannot measure.
            double ancho = 0;
            // Qt measures the text when the font tables cannot.
            if (!anchoRapido(o, t, ancho)) ancho = fm.horizontalAdvance(t);
            if (ancho <= w) return fm.height() > alto + 0.5;
            // A single line that is too wide and may not wrap overflows.
            if (!o.ajuste) return true;
        }
        // Wrapping and multi-line texts are laid out in full to get their height.
        const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e6), banderasTexto(o), t);
        return r.height() > alto + 0.5 || (!o.ajuste && r.width() > w);
    }

    QHash<const Objeto *, QFontMetricsF> metricas;

    struct Medida
    {
        MetricaFuente *fuente = nullptr; ///< null: the font's tables cannot measure it
        double tam = 0;
    };
    QHash<const Objeto *, Medida> medidas;
    QHash<QString, std::shared_ptr<MetricaFuente>> fuentesMedida;

    bool anchoRapido(const Objeto &o, const QString &t, double &ancho)
    {
        auto it = medidas.find(&o);
        if (it == medidas.end()) {
            Medida md;
            const QFont f = fuenteDe(m.pl, o, 72);
            // A face its tables cannot measure is kept as null: Qt measures its texts.
            auto fm = fuentesMedida.find(claveFuente(f));
            if (fm == fuentesMedida.end()) {
                auto mf = std::make_shared<MetricaFuente>();
                if (!mf->carga(f)) mf.reset();
                // A failed load is cached too, as null, so each face is tried only once.
                fm = fuentesMedida.insert(claveFuente(f), mf);
            }
            md.fuente = fm->get();
            md.tam = f.pointSizeF();
            it = medidas.insert(&o, md);
        }
        // Results are cached per object pointer, so each object resolves its font once per layout.
        return it->fuente && it->fuente->ancho(t, it->tam, ancho);
    }

    double mideTexto(const Objeto &o, const QString &t)
    {
        const QFont f = fuenteDe(m.pl, o, 72);
        const QFontMetricsF fm(f, dispositivoPuntos());
        const double w = o.ancho * kPt;
        // A little spare width: the painter must not wrap a line the measure kept whole.
        const QRectF r = fm.boundingRect(QRectF(0, 0, w * 0.97, 1e6), banderasTexto(o), t);
        // One point spare below the measured height.
        return r.height() + 1;
    }

    double mideHtml(const Objeto &o, const QString &html)
    {
        QTextDocument td;
        td.documentLayout()->setPaintDevice(dispositivoPuntos());
        td.setDefaultFont(fuenteDe(m.pl, o, 72));
        td.setDocumentMargin(0);
        td.setHtml(html);
        td.setTextWidth(o.ancho * kPt);
        return td.size().height() + 1;
    }

    Documento::Pagina &pagina() { return doc.m_paginas.last(); }

    void cierraPagina()
    {
        if (doc.m_paginas.isEmpty()) return;
        double yp = limite;
        for (int b : pies) {
            Documento::Colocado c;
            if (!instancia(b, c)) continue;
            // Footers stack from limite down; one that would pass the bottom margin is cut to fit
            // and marked so painting clips it.
            c.cortada = c.alto > abajo - yp;
            c.alto = std::min(c.alto, abajo - yp);
            c.y = yp;
            yp += c.alto;
            pagina().bandas.append(c);
        }
    }

    void abrePagina()
    {
        cierraPagina();
        // With a page limit the layout stops one page past it: a group kept together can still
        // move from the last page to the next, never further back.
        if (m.limitePaginas > 0 && doc.m_paginas.size() > m.limitePaginas) throw Anticipo{};
        // A new segment starts only on a page after the first; page numbers count again from
        // there.
        if (nuevoSegmento && !doc.m_paginas.isEmpty()) ++segmento;
        nuevoSegmento = false;
        doc.m_paginas.append(Documento::Pagina{});
        segmentoPagina.append(segmento);
        y = arriba;
        // Values summed per page start again.
        for (int a = 0; a < m.acum.size(); ++a)
            if (m.pl.bandas[m.acum[a].bandaAmbito].tipo == TipoBanda::PiePagina) m.valores[a] = 0;
        for (int b : cabPagina)
            colocaSinSalto(b);
        // Title bands print on the first page only.
        if (doc.m_paginas.size() == 1)
            for (int b : titulos)
                colocaSinSalto(b);
        // Column headers and repeating group headers follow only while master rows are being laid
        // out.
        if (enMaestro) {
            for (int b : cabColumnas)
                colocaSinSalto(b);
            for (int nivel = 0; nivel < gruposAbiertos.size(); ++nivel)
                if (gruposAbiertos[nivel] && m.pl.bandas[m.cabeceras[nivel]].repetir)
                    colocaSinSalto(m.cabeceras[nivel]);
        }
        // Content starts below the headers; paginaVacia measures against this point.
        inicioContenido = y;
    }

    void colocaSinSalto(int b)
    {
        Documento::Colocado c;
        if (!instancia(b, c)) return;
        c.cortada = c.alto > limite - y;
        c.alto = std::min(c.alto, limite - y);
        // A band with no room left on the page is dropped.
        if (c.alto <= 0) return;
        c.y = y;
        y += c.alto;
        pagina().bandas.append(c);
    }

    bool paginaVacia() const { return y <= inicioContenido + 0.01; }

    void coloca(int b, bool salto = false)
    {
        Documento::Colocado c;
        if (!instancia(b, c)) return;
        // A band moves to a new page when asked or when it does not fit, but never from an empty
        // page, so a band taller than a page cannot break forever.
        if ((salto && !paginaVacia()) || (y + c.alto > limite + 0.01 && !paginaVacia())) {
            abrePagina();
            // The band is evaluated again: page-dependent state may have changed.
            if (!instancia(b, c)) return;
        }
        // A band taller than the whole page is cut at the page's end.
        c.cortada = c.alto > limite - y;
        c.alto = std::min(c.alto, limite - y);
        c.y = y;
        y += c.alto;
        pagina().bandas.append(c);
    }

    Estado guarda() const
    {
        Estado e;
        e.paginas = int(doc.m_paginas.size());
        e.bandasUltima = doc.m_paginas.isEmpty() ? 0 : int(doc.m_paginas.last().bandas.size());
        e.y = y;
        e.valores = m.valores;
        e.segmento = segmento;
        return e;
    }

    void restaura(const Estado &e)
    {
        // Pages and bands added after the snapshot are dropped; pages kept stay as they were.
        doc.m_paginas.resize(e.paginas);
        segmentoPagina.resize(e.paginas);
        doc.m_paginas.last().bandas.resize(e.bandasUltima);
        y = e.y;
        m.valores = e.valores;
        segmento = e.segmento;
    }

    void acumula(int fuente, int fila)
    {
        for (int a = 0; a < m.acum.size(); ++a) {
            const Acumulador &ac = m.acum[a];
            if (ac.fuente != fuente) continue;
            if (ac.cuenta) {
                // COUNT adds one per row of its source; SUM adds the field read as a number, a
                // null giving 0.
                m.valores[a] += 1;
            } else if (ac.campo >= 0) {
                const QVariant v = m.fuentes[fuente]->valor(fila, ac.campo);
                m.valores[a] += v.toDouble();
            }
        }
    }

    void reiniciaNivel(int nivel)
    {
        for (int a = 0; a < m.acum.size(); ++a) {
            const int b = m.acum[a].bandaAmbito;
            const TipoBanda t = m.pl.bandas[b].tipo;
            // Only accumulators in a group header or footer of this level reset; page and report
            // sums keep running.
            if ((t == TipoBanda::PieGrupo || t == TipoBanda::CabeceraGrupo) && m.bandas[b].nivel == nivel)
                m.valores[a] = 0;
        }
    }

    void emiteDetalles(int filaMaestro)
    {
        const int fm = m.bandas[m.maestro].fuente;
        for (int k = 0; k < detalles.size(); ++k) {
            const int b = detalles[k];
            const BandaC &bc = m.bandas[b];
            Fuente *f = m.fuentes[bc.fuente];
            if (!f || bc.campoDetalle < 0 || bc.campoMaestro < 0) continue;
            // Detail rows are found by the master's link value as raw text, so both sides match
            // when their raw texts are equal.
            const QString clave = textoCrudo(m.fuentes[fm]->valor(filaMaestro, bc.campoMaestro));
            const QVector<int> filas = indices[k].value(clave);
            for (int fila : filas) {
                m.filas[bc.fuente] = fila;
                // Each detail row feeds the accumulators of its source before its band is placed.
                acumula(bc.fuente, fila);
                coloca(b);
            }
        }
    }
};

void Maquetador::ejecuta()
{
    // Accumulators and open groups start cleared on every layout.
    m.valores = QVector<double>(m.acum.size(), 0.0);
    gruposAbiertos = QVector<bool>(m.cabeceras.size(), false);
    // Detail rows by their link value, built once.
    for (int b : detalles) {
        QHash<QString, QVector<int>> idx;
        const BandaC &bc = m.bandas[b];
        Fuente *f = m.fuentes[bc.fuente];
        if (f && bc.campoDetalle >= 0)
            for (int r = 0; r < f->filas(); ++r)
                idx[textoCrudo(f->valor(r, bc.campoDetalle))].append(r);
        indices.append(idx);
    }
    // The first page opens before any row, so page headers and titles print even with no master
    // rows.
    abrePagina();
    Fuente *fm = m.maestro >= 0 ? m.fuentes[m.bandas[m.maestro].fuente] : nullptr;
    const int n = fm ? fm->filas() : 0;
    const int fuenteMaestro = m.maestro >= 0 ? m.bandas[m.maestro].fuente : -1;
    const int G = int(m.cabeceras.size());
    if (n > 0) {
        enMaestro = true;
        for (int b : cabColumnas)
            colocaSinSalto(b);
        inicioContenido = y;
        // Group keys of every row, computed once.
        QVector<QVector<QString>> claves(G);
        for (int L = 0; L < G; ++L) {
            claves[L].resize(n);
            for (int r = 0; r < n; ++r) {
                m.filas[fuenteMaestro] = r;
                // The master row is moved only to evaluate keys; the loop below sets it again for
                // each row.
                claves[L][r] = evalua(m.bandas[m.cabeceras[L]].clave, true);
            }
        }
        // The outermost level whose key changes at row r: 0 for the first row, G when no group
        // changes.
        const auto primerCambio = [&](int r) {
            if (r == 0) return 0;
            for (int L = 0; L < G; ++L)
                if (claves[L][r] != claves[L][r - 1]) return L;
            return G;
        };
        struct Junto
        {
            bool activo = false;
            int fila = 0;
            Estado estado;
        };
        QVector<Junto> juntos(G);
        int reinicioNivel = -1, reinicioFila = -1; // a group laid out again on a page of its own
        int r = 0;
        while (r < n) {
            m.filas[fuenteMaestro] = r;
            int desde = primerCambio(r);
            bool forzado = false;
            // A group moved to a new page starts again from its first row, with its header forced
            // onto a fresh page.
            if (r == reinicioFila) {
                desde = reinicioNivel;
                forzado = true;
            }
            // Every level from the changed one inward opens a new header: inner groups always
            // restart with an outer one.
            for (int L = desde; L < G; ++L) {
                const Banda &cab = m.pl.bandas[m.cabeceras[L]];
                reiniciaNivel(L);
                const bool salto = cab.saltoAntes || (forzado && L == desde);
                if (cab.reiniciaPaginas) {
                    // Page numbers count again from this group's first page.
                    if (!paginaVacia()) {
                        nuevoSegmento = true;
                        abrePagina();
                    } else if (r > 0 && doc.m_paginas.size() > 1) {
                        ++segmento;
                        segmentoPagina.last() = segmento;
                    }
                } else if (salto && !paginaVacia()) {
                    abrePagina();
                }
                // A group records where it began so it can be moved later; the group just
                // restarted is not tracked again, so it is moved at most once.
                juntos[L].activo = cab.mantenerJunto && !(forzado && L == desde);
                if (juntos[L].activo) {
                    juntos[L].fila = r;
                    juntos[L].estado = guarda();
                }
                gruposAbiertos[L] = true;
                coloca(m.cabeceras[L]);
            }
            // LINE prints this 1-based row number.
            m.lineaMaestro = r + 1;
            acumula(fuenteMaestro, r);
            const Banda &bm = m.pl.bandas[m.maestro];
            const Estado antes = guarda();
            const int paginasAntes = int(doc.m_paginas.size());
            const bool estabaVacia = paginaVacia();
            coloca(m.maestro, bm.saltoAntes);
            emiteDetalles(r);
            m.filas[fuenteMaestro] = r;
            // A master band kept together that spilled onto a new page with its details is undone
            // and laid out again from a fresh page, unless it began on an empty one.
            if (bm.mantenerJunto && int(doc.m_paginas.size()) > paginasAntes && !estabaVacia) {
                restaura(antes);
                abrePagina();
                coloca(m.maestro);
                emiteDetalles(r);
                m.filas[fuenteMaestro] = r;
            }
            // Footers close from the innermost level out to the outermost level whose key changes
            // at the next row; after the last row every level closes.
            const int hasta = r == n - 1 ? 0 : primerCambio(r + 1);
            bool rehecho = false;
            for (int L = G - 1; L >= hasta; --L) {
                const int idxPie = G - 1 - L;
                // Footer index 0 closes the innermost level, G - 1.
                if (idxPie < m.pies.size()) coloca(m.pies[idxPie]);
                gruposAbiertos[L] = false;
                Junto &j = juntos[L];
                if (j.activo) {
                    j.activo = false;
                    const double altoGrupo = [&] {
                        // Height the group took: pages crossed plus the rest.
                        return (doc.m_paginas.size() - j.estado.paginas) * (limite - arriba) + y - j.estado.y;
                    }();
                    const bool cruzo = int(doc.m_paginas.size()) > j.estado.paginas;
                    const bool empezoArriba = j.estado.y <= inicioContenido + 0.01 && j.estado.paginas == 1;
                    // A group that crossed a page is redone on a new page only when it did not
                    // start at the top of the first page and would fit on one page. Example: with
                    // 700 pt of content height, a 300 pt group that began 500 pt down moves; a 900
                    // pt group stays split.
                    if (cruzo && !empezoArriba && altoGrupo <= limite - arriba) {
                        restaura(j.estado);
                        for (int k = L; k < G; ++k)
                            gruposAbiertos[k] = false;
                        reinicioNivel = L;
                        reinicioFila = j.fila;
                        // r jumps back; the next pass of the loop reopens the group at that row
                        // with a forced break.
                        r = j.fila;
                        rehecho = true;
                        break;
                    }
                }
            }
            if (rehecho) continue;
            ++r;
        }
        enMaestro = false;
    }
    // Summaries follow the last row, then the final page gets its footers.
    for (int b : resumenes)
        coloca(b);
    cierraPagina();
    numera(true);
}

// Numbers pages within each segment: with segments 0,0,1,1,1 the pages read 1 of 2, 2 of 2, 1 of
// 3, 2 of 3, 3 of 3.
void Maquetador::numera(bool completo)
{
    QHash<int, int> cuenta;
    for (int s : segmentoPagina)
        cuenta[s] += 1;
    QHash<int, int> visto;
    for (int i = 0; i < doc.m_paginas.size(); ++i) {
        const int s = segmentoPagina[i];
        doc.m_paginas[i].numero = ++visto[s];
        // The last segment of an incomplete layout may go on.
        doc.m_paginas[i].de = completo || s != segmentoPagina.last() ? cuenta[s] : 0;
    }
}

// Null with the error filled when the template does not compile; otherwise a document, partial
// when the page limit stopped the layout.
std::shared_ptr<Documento> Motor::prepara(ErrorPlantilla &error)
{
    if (!valida(error)) return nullptr;
    auto doc = std::make_shared<Documento>();
    doc->m_plantilla = d->pl;
    doc->m_dir = d->dir;
    Maquetador mq(*d, m_anfitrion, *this, m_decimales, *doc);
    try {
        mq.ejecuta();
    } catch (const Maquetador::Anticipo &) {
        // The layout runs one page past the limit; that page is dropped and the last segment's
        // total is left unknown.
        doc->m_paginas.resize(d->limitePaginas);
        mq.truncaSegmentos(d->limitePaginas);
        mq.numera(false);
        doc->m_parcial = true;
    }
    return doc;
}

// ---------------------------------------------------------------- painting

QSizeF Documento::tamPagina() const
{
    // Page size in points.
    return m_plantilla.pagina() * kPt;
}

void Documento::pintaObjeto(QPainter &p, const Objeto &o, const QRectF &caja, const QString &texto,
                            int pagina, bool recorta) const
{
    const double dpi = p.device()->logicalDpiY();
    if (o.fondo.isValid()) p.fillRect(caja, o.fondo);
    switch (o.tipo) {
    case TipoObjeto::Texto: {
        if (texto.isEmpty()) break;
        const QString t = conNumerosDePagina(texto, m_paginas[pagina].numero, m_paginas[pagina].de);
        // Fonts are cached per object for one device resolution; a change of dpi rebuilds them
        // all.
        if (m_dpiFuentes != dpi) {
            m_fuentes.clear();
            m_dpiFuentes = dpi;
        }
        auto f = m_fuentes.find(&o);
        if (f == m_fuentes.end()) f = m_fuentes.insert(&o, fuenteDe(m_plantilla, o, dpi));
        // Clipping costs the PDF a path per text: only texts that overflow get one.
        // Clipped within the text's margins, so a cut text never runs into the next column.
        if (recorta) {
            p.save();
            p.setClipRect(caja.adjusted(kMargenTexto, 0, -kMargenTexto, 0), Qt::IntersectClip);
        }
        p.setFont(*f);
        p.setPen(o.color);
        p.drawText(caja.adjusted(kMargenTexto, 0, -kMargenTexto, 0), banderasTexto(o), t);
        if (recorta) p.restore();
        break;
    }
    case TipoObjeto::Html: {
        QTextDocument td;
        td.documentLayout()->setPaintDevice(dispositivoPuntos());
        // Laid out at 72 dpi in points, the same way mideHtml measured it.
        td.setDefaultFont(fuenteDe(m_plantilla, o, 72));
        td.setDocumentMargin(0);
        td.setHtml(texto);
        td.setTextWidth(caja.width());
        p.save();
        p.translate(caja.topLeft());
        // The document was laid out in points; the painter's scale takes it to the device.
        td.drawContents(&p, QRectF(0, 0, caja.width(), caja.height()));
        p.restore();
        break;
    }
    case TipoObjeto::Imagen: {
        const QImage img = m_imagenes.value(texto);
        if (img.isNull()) break;
        p.drawImage(cajaImagen(o, caja, img.size()), img);
        break;
    }
    case TipoObjeto::Linea: {
        QPen pen(o.colorBorde.isValid() ? o.colorBorde : Qt::black);
        // A line with no border set is 0.25 wide, never thinner than 0.1, scaled by kPt.
        pen.setWidthF(std::max(0.1, o.borde > 0 ? o.borde : 0.25) * kPt);
        p.setPen(pen);
        // A line runs along the box's longer side.
        if (caja.width() >= caja.height())
            p.drawLine(QPointF(caja.left(), caja.top()), QPointF(caja.right(), caja.top()));
        else
            p.drawLine(QPointF(caja.left(), caja.top()), QPointF(caja.left(), caja.bottom()));
        // Returns so the border drawn below for other objects is not drawn around a line.
        return;
    }
    case TipoObjeto::Rectangulo:
        break;
    case TipoObjeto::Qr: {
        const SimboloQr qr = simboloQr(texto, caja);
        if (qr.fondo.isEmpty()) break;
        // A white square under the modules keeps the quiet zone light over a coloured band.
        p.fillRect(qr.fondo, Qt::white);
        for (const QRectF &m : qr.modulos)
            p.fillRect(m, Qt::black);
        break;
    }
    }
    if (o.borde > 0) {
        QPen pen(o.colorBorde);
        pen.setWidthF(o.borde * kPt);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(caja);
    }
}

void Documento::pinta(QPainter &p, int pagina) const
{
    if (pagina < 0 || pagina >= m_paginas.size()) return;
    p.save();
    // Drawing is done in points; the scale maps them to device pixels, e.g. 600/72 on a 600 dpi
    // device.
    const double sx = p.device()->logicalDpiX() / 72.0, sy = p.device()->logicalDpiY() / 72.0;
    p.scale(sx, sy);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double izq = m_plantilla.margenes.left() * kPt;
    const double ancho =
        (m_plantilla.pagina().width() - m_plantilla.margenes.left() - m_plantilla.margenes.right()) * kPt;
    for (const Colocado &c : m_paginas[pagina].bandas) {
        const Banda &b = m_plantilla.bandas[c.banda];
        const QRectF caja(izq, c.y, ancho, c.alto);
        if (b.fondo.isValid()) p.fillRect(caja, b.fondo);
        // Nothing a band cut at the page's end holds is drawn below it.
        if (c.cortada) {
            p.save();
            // Widened by one point on each side so a cut band is clipped only at top and bottom.
            p.setClipRect(caja.adjusted(-1, 0, 1, 0));
        }
        for (int i = 0; i < b.objetos.size(); ++i) {
            if (c.altos[i] < 0) continue;
            const Objeto &o = b.objetos[i];
            const QRectF oc(izq + o.x * kPt, c.y + c.ys[i], o.ancho * kPt, c.altos[i]);
            pintaObjeto(p, o, oc, c.textos[i], pagina, c.recorta.value(i) != 0);
        }
        if (c.cortada) p.restore();
    }
    p.restore();
}

QImage Documento::imagen(int pagina, int anchoPx) const
{
    const QSizeF t = tamPagina();
    // Example: a page 595 pt wide rendered at 1190 px gives 144 dpi, and the height follows at the
    // same dpi.
    const double dpi = anchoPx / (t.width() / 72.0);
    QImage img(anchoPx, int(t.height() / 72.0 * dpi + 0.5), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    pinta(p, pagina);
    return img;
}

// The visible text and rich-text objects of a page as plain text, page numbers filled in.
QStringList Documento::textos(int pagina) const
{
    QStringList out;
    if (pagina < 0 || pagina >= m_paginas.size()) return out;
    const Pagina &pg = m_paginas[pagina];
    for (const Colocado &c : pg.bandas) {
        const Banda &b = m_plantilla.bandas[c.banda];
        for (int i = 0; i < c.textos.size(); ++i) {
            if (c.altos[i] < 0) continue;
            if (b.objetos[i].tipo != TipoObjeto::Texto && b.objetos[i].tipo != TipoObjeto::Html) continue;
            QString t = conNumerosDePagina(c.textos[i], pg.numero, pg.de);
            if (b.objetos[i].tipo == TipoObjeto::Html) {
                QTextDocument td;
                td.setHtml(t);
                t = td.toPlainText();
            }
            out << t;
        }
    }
    return out;
}

bool Documento::imprime(QPagedPaintDevice &dev) const
{
    QPainter p;
    if (!p.begin(&dev)) return false;
    for (int i = 0; i < m_paginas.size(); ++i) {
        // A new page before every page but the first: the device begins with one open.
        if (i > 0) dev.newPage();
        pinta(p, i);
    }
    return p.end();
}

namespace {

/// Writes a file beside the target and renames it over the target at the end: a failure half
/// way (disk full, the program killed) leaves the previous file, never a truncated one.
ResultadoPdf guardaEntero(const QString &archivo, const std::function<ResultadoPdf(QSaveFile &)> &escribe,
                          QString *error)
{
    QSaveFile f(archivo);
    // A file that cannot be opened counts as an error without calling escribe.
    ResultadoPdf r = f.open(QIODevice::WriteOnly) ? escribe(f) : ResultadoPdf::Error;
    if (r == ResultadoPdf::Hecho && f.commit()) return r;
    // NoSoportado passes through with no message so the caller can try another writer; the
    // unfinished file is discarded either way.
    if (r != ResultadoPdf::NoSoportado) {
        r = ResultadoPdf::Error;
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(archivo, f.errorString());
    }
    f.cancelWriting();
    return r;
}

} // namespace

bool Documento::exportaPdf(const QString &archivo, QString *error) const
{
    const ResultadoPdf r = guardaEntero(
        archivo, [this](QSaveFile &f) { return escribePdfDirecto(*this, f); }, error);
    // Only NoSoportado from the direct writer falls back to Qt's.
    if (r != ResultadoPdf::NoSoportado) return r == ResultadoPdf::Hecho;
    // Rich text, or characters the report's fonts do not hold: Qt's writer, which shapes the
    // text and falls back to other fonts.
    return guardaEntero(
               archivo,
               [this](QSaveFile &f) {
                   QPdfWriter w(&f);
                   // At 600 dpi, pinta scales points by 600/72.
                   w.setResolution(600);
                   w.setCreator(QStringLiteral("Quelmar"));
                   w.setTitle(m_plantilla.titulo);
                   w.setPageLayout(
                       QPageLayout(QPageSize(m_plantilla.papel, QPageSize::Millimeter),
                                   m_plantilla.apaisado ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0)));
                   return imprime(w) ? ResultadoPdf::Hecho : ResultadoPdf::Error;
               },
               error) == ResultadoPdf::Hecho;
}

} // namespace informe
