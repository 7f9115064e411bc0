/*
 * Reads and writes report templates as XML: a root <informe> element with page attributes, holding
 * <banda> elements that each hold object elements named by their kind. Lector walks one
 * QXmlStreamReader once, fills a fresh Plantilla, rejects any unknown attribute or element, and
 * records only the first failure, with its line, in the caller's ErrorPlantilla. escribePlantilla
 * writes the same shape back and leaves out empty strings, false flags and some values.
 * guardaPlantilla checks that this output reads back equal before touching disk, then keeps the
 * previous file as .bak. The name tables serve both directions, so each kind maps to the same word
 * when read and when written.
 */
#include "plantilla.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace informe {

namespace {

// Pairs each band kind with its word in the XML. kBandas is searched both ways: by leeBanda when
// reading and by nombreTipoBanda when writing. A kind missing from the table is written with an
// empty tipo, which then fails to read back as an unknown band type.
struct NombreBanda
{
    TipoBanda tipo;
    const char *nombre;
};
const NombreBanda kBandas[] = {
    {TipoBanda::Titulo, "titulo"},
    {TipoBanda::CabeceraPagina, "cabecera_pagina"},
    {TipoBanda::CabeceraColumnas, "cabecera_columnas"},
    {TipoBanda::CabeceraGrupo, "cabecera_grupo"},
    {TipoBanda::Maestro, "maestro"},
    {TipoBanda::Detalle, "detalle"},
    {TipoBanda::PieGrupo, "pie_grupo"},
    {TipoBanda::Resumen, "resumen"},
    {TipoBanda::PiePagina, "pie_pagina"},
};

// The object word is the element name itself, so a kind missing from kObjetos would be written as
// an element with an empty name.
struct NombreObjeto
{
    TipoObjeto tipo;
    const char *nombre;
};
const NombreObjeto kObjetos[] = {
    {TipoObjeto::Texto, "texto"},           {TipoObjeto::Html, "html"},
    {TipoObjeto::Imagen, "imagen"},         {TipoObjeto::Linea, "linea"},
    {TipoObjeto::Rectangulo, "rectangulo"}, {TipoObjeto::Qr, "qr"},
};

// Uses ten significant digits in 'g' form, so 210 is written as "210" and 12.5 as "12.5". A value
// that needs more digits loses precision, and the exact comparison in guardaPlantilla's read-back
// then fails.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// Reports whether the whole text parsed as a double. v is overwritten either way and becomes 0 on
// failure.
bool leeNumero(const QString &t, double &v)
{
    bool ok = false;
    v = t.toDouble(&ok);
    return ok;
}

// Only the exact strings "1", "true" and "si" count as true. Anything else, including "TRUE", "0"
// or an empty value, is false.
bool leeBool(const QString &t)
{
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("si");
}

// Checks right before centre before justify, then adds a vertical word only when the alignment is
// not top. For example, AlignRight|AlignBottom gives "derecha abajo", and left|top gives just
// "izquierda", which matches leeAlinea's starting point.
QString alineaTexto(Qt::Alignment a)
{
    QString h = (a & Qt::AlignRight)     ? QStringLiteral("derecha")
                : (a & Qt::AlignHCenter) ? QStringLiteral("centro")
                : (a & Qt::AlignJustify) ? QStringLiteral("justificado")
                                         : QStringLiteral("izquierda");
    if (a & Qt::AlignVCenter) return h + QStringLiteral(" medio");
    if (a & Qt::AlignBottom) return h + QStringLiteral(" abajo");
    return h;
}

// Accepts space-separated words in any order, and a later word on the same axis wins. For example,
// "centro medio" gives AlignHCenter|AlignVCenter, and an empty string gives AlignLeft|AlignTop. On
// an unknown word it returns false and leaves a unchanged.
bool leeAlinea(const QString &t, Qt::Alignment &a)
{
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
    for (const QString &p : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("izquierda"))
            h = Qt::AlignLeft;
        else if (p == QLatin1String("derecha"))
            h = Qt::AlignRight;
        else if (p == QLatin1String("centro"))
            h = Qt::AlignHCenter;
        else if (p == QLatin1String("justificado"))
            h = Qt::AlignJustify;
        else if (p == QLatin1String("arriba"))
            v = Qt::AlignTop;
        else if (p == QLatin1String("medio"))
            v = Qt::AlignVCenter;
        else if (p == QLatin1String("abajo"))
            v = Qt::AlignBottom;
        else
            return false;
    }
    a = h | v;
    return true;
}

class Lector
{
public:
    // Clears the caller's error at once and stores the file name, so every later message is tied
    // to the file even if reading stops early.
    Lector(const QByteArray &xml, const QString &archivo, ErrorPlantilla &e) : r(xml), err(e)
    {
        err = ErrorPlantilla{};
        err.archivo = archivo;
    }

    // Resets p, then requires the first element to be <informe>. Attributes may come in any order,
    // but each must be known. Each child element must then be a <banda>.
    bool lee(Plantilla &p)
    {
        p = Plantilla{};
        while (!r.atEnd() && !r.isStartElement())
            r.readNext();
        if (r.hasError()) return falla(r.errorString());
        if (r.name() != QLatin1String("informe"))
            return falla(QStringLiteral("the root element is not <informe>"), r.name().toString());
        const auto at = r.attributes();
        for (const auto &a : at) {
            const QString n = a.name().toString(), v = a.value().toString();
            // d receives tam only. A tam that is not a positive number falls through to the last
            // branch and is reported as an unknown attribute.
            double d = 0;
            if (n == QLatin1String("version")) {
                p.version = v.toInt();
                // A version that is not a number becomes 0 through toInt, so it fails this range
                // check.
                if (p.version < 1 || p.version > kVersionFormato)
                    return falla(QStringLiteral("unsupported template version"), v);
            } else if (n == QLatin1String("titulo"))
                p.titulo = v;
            else if (n == QLatin1String("papel")) {
                // The paper size is "WIDTHxHEIGHT", for example "210x297". Each side must parse
                // and be at least 20.
                const auto par = v.split(QLatin1Char('x'));
                double w = 0, h = 0;
                if (par.size() != 2 || !leeNumero(par[0], w) || !leeNumero(par[1], h) || w < 20 || h < 20)
                    return falla(QStringLiteral("bad paper size"), v);
                p.papel = QSizeF(w, h);
            } else if (n == QLatin1String("apaisado"))
                p.apaisado = leeBool(v);
            else if (n == QLatin1String("margenes")) {
                // The margins are four comma-separated numbers in QMarginsF order: left, top,
                // right, bottom. For example, "10,15,10,15". No range is checked, so negative
                // values pass.
                const auto m = v.split(QLatin1Char(','));
                double l = 0, t = 0, rr = 0, b = 0;
                if (m.size() != 4 || !leeNumero(m[0], l) || !leeNumero(m[1], t) || !leeNumero(m[2], rr) ||
                    !leeNumero(m[3], b))
                    return falla(QStringLiteral("bad margins"), v);
                p.margenes = QMarginsF(l, t, rr, b);
            } else if (n == QLatin1String("familia"))
                p.familia = v;
            else if (n == QLatin1String("tam") && leeNumero(v, d) && d > 0)
                p.tam = d;
            else
                return falla(QStringLiteral("unknown attribute"), n);
        }
        // Checked after the loop because version may be in any position. Without it the read fails
        // even when every other attribute is valid.
        if (!at.hasAttribute(QLatin1String("version")))
            return falla(QStringLiteral("the template has no version"), QStringLiteral("version"));
        // readNextStartElement returns false both at </informe> and on a parse error; the hasError
        // check below tells the two apart.
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("banda"))
                return falla(QStringLiteral("unknown element"), r.name().toString());
            Banda b;
            if (!leeBanda(b)) return false;
            p.bandas.append(b);
        }
        if (r.hasError()) return falla(r.errorString());
        return true;
    }

private:
    // Keeps only the first failure, so the failing calls that unwind through the nested readers do
    // not overwrite it. It always returns false so callers can write "return falla(...)".
    bool falla(const QString &m, const QString &nombre = QString())
    {
        if (err.mensaje.isEmpty()) {
            err.linea = int(r.lineNumber());
            err.mensaje = m;
            err.nombre = nombre;
        }
        return false;
    }

    // Records the band's start line, then reads attributes in any order. A type is mandatory and
    // unknown attributes fail. The band's children follow.
    bool leeBanda(Banda &b)
    {
        b.linea = int(r.lineNumber());
        bool tipo = false;
        for (const auto &a : r.attributes()) {
            const QString n = a.name().toString(), v = a.value().toString();
            if (n == QLatin1String("tipo")) {
                // Scans the whole table without stopping. The words are distinct, so at most one
                // entry matches.
                for (const auto &k : kBandas)
                    if (v == QLatin1String(k.nombre)) {
                        b.tipo = k.tipo;
                        tipo = true;
                    }
                if (!tipo) return falla(QStringLiteral("unknown band type"), v);
            } else if (n == QLatin1String("nombre"))
                b.nombre = v;
            else if (n == QLatin1String("alto")) {
                // Height must parse and be non-negative. Zero is allowed.
                if (!leeNumero(v, b.alto) || b.alto < 0) return falla(QStringLiteral("bad height"), v);
            } else if (n == QLatin1String("fuente"))
                b.fuente = v;
            else if (n == QLatin1String("condicion"))
                b.condicion = v;
            else if (n == QLatin1String("enlace"))
                b.enlace = v;
            else if (n == QLatin1String("visible"))
                b.visible = v;
            else if (n == QLatin1String("mantener_junto"))
                b.mantenerJunto = leeBool(v);
            else if (n == QLatin1String("salto_antes"))
                b.saltoAntes = leeBool(v);
            else if (n == QLatin1String("repetir"))
                b.repetir = leeBool(v);
            else if (n == QLatin1String("reinicia_paginas"))
                b.reiniciaPaginas = leeBool(v);
            else if (n == QLatin1String("encoge"))
                b.encoge = leeBool(v);
            else if (n == QLatin1String("fondo"))
                b.fondo = QColor(v);
            else
                return falla(QStringLiteral("unknown attribute"), n);
        }
        if (!tipo) return falla(QStringLiteral("the band has no type"), QStringLiteral("tipo"));
        // Each child must be an object element. leeObjeto consumes it through its end tag, so the
        // loop resumes at the next sibling.
        while (r.readNextStartElement()) {
            Objeto o;
            bool conocido = false;
            for (const auto &k : kObjetos)
                if (r.name() == QLatin1String(k.nombre)) {
                    o.tipo = k.tipo;
                    conocido = true;
                }
            if (!conocido) return falla(QStringLiteral("unknown element"), r.name().toString());
            if (!leeObjeto(o)) return false;
            b.objetos.append(o);
        }
        // Returns true on a clean </banda>; otherwise it records the reader's error and returns
        // false.
        return !r.hasError() || falla(r.errorString());
    }

    bool leeObjeto(Objeto &o)
    {
        o.linea = int(r.lineNumber());
        for (const auto &a : r.attributes()) {
            const QString n = a.name().toString(), v = a.value().toString();
            // Maps the six numeric attribute names to the field each fills, so one parse and one
            // message serve all of them. Unlike band height, no range is checked here.
            double *medida = n == QLatin1String("x")       ? &o.x
                             : n == QLatin1String("y")     ? &o.y
                             : n == QLatin1String("ancho") ? &o.ancho
                             : n == QLatin1String("alto")  ? &o.alto
                             : n == QLatin1String("tam")   ? &o.tam
                             : n == QLatin1String("borde") ? &o.borde
                                                           : nullptr;
            if (medida) {
                if (!leeNumero(v, *medida)) return falla(QStringLiteral("bad number"), v);
            } else if (n == QLatin1String("nombre"))
                o.nombre = v;
            else if (n == QLatin1String("imagen"))
                o.imagen = v;
            else if (n == QLatin1String("visible"))
                o.visible = v;
            else if (n == QLatin1String("familia"))
                o.familia = v;
            else if (n == QLatin1String("negrita"))
                o.negrita = leeBool(v);
            else if (n == QLatin1String("cursiva"))
                o.cursiva = leeBool(v);
            else if (n == QLatin1String("ajuste"))
                o.ajuste = leeBool(v);
            else if (n == QLatin1String("autoalto"))
                o.autoAlto = leeBool(v);
            else if (n == QLatin1String("alinea")) {
                if (!leeAlinea(v, o.alinea)) return falla(QStringLiteral("bad alignment"), v);
            } else if (n == QLatin1String("color"))
                o.color = QColor(v);
            else if (n == QLatin1String("fondo"))
                o.fondo = QColor(v);
            else if (n == QLatin1String("color_borde"))
                o.colorBorde = QColor(v);
            else
                return falla(QStringLiteral("unknown attribute"), n);
        }
        // Text is read last because readElementText moves past the end tag. With
        // ErrorOnUnexpectedElement, a child element inside an object is a parse error rather than
        // skipped.
        o.texto = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.hasError()) return falla(r.errorString());
        return true;
    }

    // The single reader shared by every method. Its position is the only parsing state, so methods
    // must be called in document order.
    QXmlStreamReader r;
    // Refers to the caller's error object, which must outlive this Lector.
    ErrorPlantilla &err;
};

} // namespace

// Formats as "file:line: message: name", for example "a.xml:12: bad height: -3". The line is left
// out when it is 0 or less, and the name when it is empty.
QString ErrorPlantilla::texto() const
{
    QString t = archivo;
    if (linea > 0) t += QLatin1Char(':') + QString::number(linea);
    t += QStringLiteral(": ") + mensaje;
    if (!nombre.isEmpty()) t += QStringLiteral(": ") + nombre;
    return t;
}

// Compares every field the reader fills except linea, which depends only on where the element sat
// in the text. Doubles are compared exactly.
bool Objeto::operator==(const Objeto &o) const
{
    return tipo == o.tipo && nombre == o.nombre && x == o.x && y == o.y && ancho == o.ancho &&
           alto == o.alto && texto == o.texto && imagen == o.imagen && visible == o.visible &&
           familia == o.familia && tam == o.tam && negrita == o.negrita && cursiva == o.cursiva &&
           alinea == o.alinea && ajuste == o.ajuste && autoAlto == o.autoAlto && color == o.color &&
           fondo == o.fondo && borde == o.borde && colorBorde == o.colorBorde;
}

// Leaves out linea like Objeto does. objetos compares element by element in order.
bool Banda::operator==(const Banda &o) const
{
    return tipo == o.tipo && nombre == o.nombre && alto == o.alto && fuente == o.fuente &&
           condicion == o.condicion && enlace == o.enlace && visible == o.visible &&
           mantenerJunto == o.mantenerJunto && saltoAntes == o.saltoAntes && repetir == o.repetir &&
           reiniciaPaginas == o.reiniciaPaginas && encoge == o.encoge && fondo == o.fondo &&
           objetos == o.objetos;
}

// Bands compare in order, so reordering bands makes two templates unequal.
bool Plantilla::operator==(const Plantilla &o) const
{
    return version == o.version && titulo == o.titulo && papel == o.papel && apaisado == o.apaisado &&
           margenes == o.margenes && familia == o.familia && tam == o.tam && bandas == o.bandas;
}

// Returns an empty string for a kind not in kBandas.
QString nombreTipoBanda(TipoBanda t)
{
    for (const auto &k : kBandas)
        if (k.tipo == t) return QLatin1String(k.nombre);
    return QString();
}

QString nombreTipoObjeto(TipoObjeto t)
{
    for (const auto &k : kObjetos)
        if (k.tipo == t) return QLatin1String(k.nombre);
    return QString();
}

// Parses into a local Plantilla, so p keeps its old contents when reading fails. error is reset
// even when reading succeeds.
bool leePlantilla(const QByteArray &xml, const QString &archivo, Plantilla &p, ErrorPlantilla &error)
{
    Lector l(xml, archivo, error);
    Plantilla nueva;
    if (!l.lee(nueva)) return false;
    p = nueva;
    return true;
}

// Tells a missing file apart from other open failures. linea stays 0, so texto() gives no line
// number.
bool cargaPlantilla(const QString &archivo, Plantilla &p, ErrorPlantilla &error)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        error = ErrorPlantilla{};
        error.archivo = archivo;
        error.mensaje = f.exists() ? f.errorString() : QStringLiteral("the file does not exist");
        return false;
    }
    return leePlantilla(f.readAll(), archivo, p, error);
}

// version, papel, margenes, familia and tam are always written; the other attributes only when
// set. Indentation is one space per level.
QByteArray escribePlantilla(const Plantilla &p)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("informe"));
    w.writeAttribute(QStringLiteral("version"), QString::number(p.version));
    if (!p.titulo.isEmpty()) w.writeAttribute(QStringLiteral("titulo"), p.titulo);
    w.writeAttribute(QStringLiteral("papel"),
                     num(p.papel.width()) + QLatin1Char('x') + num(p.papel.height()));
    if (p.apaisado) w.writeAttribute(QStringLiteral("apaisado"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("margenes"),
                     QStringList{num(p.margenes.left()), num(p.margenes.top()), num(p.margenes.right()),
                                 num(p.margenes.bottom())}
                         .join(QLatin1Char(',')));
    w.writeAttribute(QStringLiteral("familia"), p.familia);
    w.writeAttribute(QStringLiteral("tam"), num(p.tam));
    // opcional skips empty strings and marca skips false flags, so those attributes appear only
    // when set and true flags are written as "1".
    const auto opcional = [&w](const char *n, const QString &v) {
        if (!v.isEmpty()) w.writeAttribute(QLatin1String(n), v);
    };
    const auto marca = [&w](const char *n, bool v) {
        if (v) w.writeAttribute(QLatin1String(n), QStringLiteral("1"));
    };
    for (const Banda &b : p.bandas) {
        w.writeStartElement(QStringLiteral("banda"));
        w.writeAttribute(QStringLiteral("tipo"), nombreTipoBanda(b.tipo));
        opcional("nombre", b.nombre);
        w.writeAttribute(QStringLiteral("alto"), num(b.alto));
        opcional("fuente", b.fuente);
        opcional("condicion", b.condicion);
        opcional("enlace", b.enlace);
        opcional("visible", b.visible);
        marca("mantener_junto", b.mantenerJunto);
        marca("salto_antes", b.saltoAntes);
        marca("repetir", b.repetir);
        marca("reinicia_paginas", b.reiniciaPaginas);
        marca("encoge", b.encoge);
        // An invalid colour is written as nothing, so it stays unset when read back.
        if (b.fondo.isValid()) w.writeAttribute(QStringLiteral("fondo"), b.fondo.name());
        for (const Objeto &o : b.objetos) {
            w.writeStartElement(nombreTipoObjeto(o.tipo));
            opcional("nombre", o.nombre);
            w.writeAttribute(QStringLiteral("x"), num(o.x));
            w.writeAttribute(QStringLiteral("y"), num(o.y));
            w.writeAttribute(QStringLiteral("ancho"), num(o.ancho));
            w.writeAttribute(QStringLiteral("alto"), num(o.alto));
            opcional("imagen", o.imagen);
            opcional("visible", o.visible);
            opcional("familia", o.familia);
            if (o.tam > 0) w.writeAttribute(QStringLiteral("tam"), num(o.tam));
            marca("negrita", o.negrita);
            marca("cursiva", o.cursiva);
            // Unlike the other flags, ajuste is written only when false, as "0".
            if (!o.ajuste) w.writeAttribute(QStringLiteral("ajuste"), QStringLiteral("0"));
            marca("autoalto", o.autoAlto);
            // Left|top is left out, matching the value leeAlinea builds from an empty or missing
            // word list.
            if (o.alinea != (Qt::AlignLeft | Qt::AlignTop))
                w.writeAttribute(QStringLiteral("alinea"), alineaTexto(o.alinea));
            // Colours are written by name, and only when they differ from black.
            if (o.color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), o.color.name());
            if (o.fondo.isValid()) w.writeAttribute(QStringLiteral("fondo"), o.fondo.name());
            if (o.borde > 0) w.writeAttribute(QStringLiteral("borde"), num(o.borde));
            if (o.colorBorde != QColor(Qt::black))
                w.writeAttribute(QStringLiteral("color_borde"), o.colorBorde.name());
            // The writer escapes the text as character data, and readElementText returns it
            // unescaped.
            if (!o.texto.isEmpty()) w.writeCharacters(o.texto);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Works in three steps, and a failure in any step stops before the next: first check the round
// trip, then copy the current file to .bak, then replace the file.
bool guardaPlantilla(const QString &archivo, const Plantilla &p, QString *error)
{
    const QByteArray texto = escribePlantilla(p);
    // What is written must read back as the same template before anything on disk changes.
    Plantilla vuelta;
    ErrorPlantilla e;
    // Refuses both a text that fails to parse and one that parses to a different template.
    if (!leePlantilla(texto, archivo, vuelta, e) || !(vuelta == p)) {
        if (error) *error = QStringLiteral("the template does not survive writing: ") + e.texto();
        return false;
    }
    const QString bak = archivo + QStringLiteral(".bak");
    if (QFileInfo::exists(archivo)) {
        // The previous version stays as .bak; the copy goes through its own temporary file so
        // a failure leaves the old .bak whole.
        QFile viejo(archivo);
        if (!viejo.open(QIODevice::ReadOnly)) {
            if (error) *error = viejo.errorString();
            return false;
        }
        QSaveFile b(bak);
        // QSaveFile writes to a temporary file and replaces .bak only on commit, so a failed copy
        // leaves the previous .bak in place.
        if (!b.open(QIODevice::WriteOnly) || b.write(viejo.readAll()) < 0 || !b.commit()) {
            if (error) *error = b.errorString();
            return false;
        }
    }
    QSaveFile f(archivo);
    // A short write also counts as failure. Without a successful commit the existing file is left
    // as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace informe
