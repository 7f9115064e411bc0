/*
 * Writes a laid-out Documento straight to PDF, without QPainter. EscritorPdf walks each page's
 * placed bands and turns backgrounds, lines, borders, QR modules, images and text into
 * content-stream operators, breaking multi-line text with QTextLayout on the same 72-dpi device
 * the layout measured on. Text uses embedded TrueType fonts addressed by glyph index: FuentePdf
 * records which glyphs were drawn, and once every page is done cierraFuentes writes each font as a
 * subset file with its widths and a ToUnicode map. Salida takes numbered objects on a bounded
 * queue, and a worker thread compresses and writes them, keeping their offsets for the
 * cross-reference table. HTML objects, a font that cannot be loaded or a text that cannot be
 * encoded throw NoSoportado, which escribe returns as ResultadoPdf::NoSoportado.
 */
#include "pdfdirecto.h"

#include "metrica_fuente.h"
#include "motor.h"
#include "motor_interno.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace informe {

using namespace interno;

namespace {

// ------------------------------------------------------------------ number and text output

/// Appends a number with at most two decimals (a hundredth of a point), without trailing zeros.
void num(std::string &b, double v)
{
    // The value is rounded once to whole hundredths and split into integer and fraction. Example:
    // -3.456 gives -346, so it writes "-3.46". A value such as -0.004 rounds to 0 and gets no
    // minus sign.
    long long c = std::llround(v * 100.0);
    if (c < 0) {
        b += '-';
        c = -c;
    }
    char tmp[24];
    int n = 0;
    long long ent = c / 100;
    do {
        tmp[n++] = char('0' + ent % 10);
        ent /= 10;
    } while (ent);
    while (n)
        b += tmp[--n];
    // Fraction digits are written from the tens down and stop once the rest is zero. So 50
    // hundredths give ".5" and 5 give ".05".
    int fr = int(c % 100);
    if (fr) {
        b += '.';
        int div = 10;
        while (fr) {
            b += char('0' + fr / div);
            fr %= div;
            div /= 10;
        }
    }
}

/// A colour component 0..255 as 0..1 with three decimals.
void componente(std::string &b, int v)
{
    // Rounds to thousandths. Example: 128 gives (128000+127)/255 = 502, written ".502"; 0 gives
    // ".000"; 255 reaches 1000 and is written as plain "1".
    const int m = (v * 1000 + 127) / 255;
    if (m >= 1000) {
        b += '1';
        return;
    }
    b += '.';
    b += char('0' + m / 100);
    b += char('0' + m / 10 % 10);
    b += char('0' + m % 10);
}

// Writes the three components and then the operator: "rg" sets the fill colour, "RG" the stroke
// colour.
void color(std::string &b, const QColor &c, const char *op)
{
    componente(b, c.red());
    b += ' ';
    componente(b, c.green());
    b += ' ';
    componente(b, c.blue());
    b += ' ';
    b += op;
    b += '\n';
}

const char kHex[] = "0123456789ABCDEF";

// Only the low 16 bits are written, as four uppercase hex digits, most significant first.
void hex4(std::string &b, unsigned v)
{
    b += kHex[(v >> 12) & 15];
    b += kHex[(v >> 8) & 15];
    b += kHex[(v >> 4) & 15];
    b += kHex[v & 15];
}

/// A PDF text string for the document information: UTF-16 with its byte order mark.
std::string cadenaPdf(const QString &s)
{
    // Each UTF-16 code unit becomes four hex digits, so a character outside the basic plane comes
    // out as its surrogate pair.
    std::string b = "<FEFF";
    for (QChar c : s)
        hex4(b, c.unicode());
    b += '>';
    return b;
}

// Big-endian, as TrueType tables store their numbers; the bytes at o and o+1 must already exist.
void pon16(QByteArray &t, int o, quint16 v)
{
    t[o] = char(v >> 8);
    t[o + 1] = char(v);
}

void pon32(QByteArray &t, int o, quint32 v)
{
    pon16(t, o, quint16(v >> 16));
    pon16(t, o + 2, quint16(v));
}

void anade32(QByteArray &t, quint32 v)
{
    const int o = t.size();
    t.resize(o + 4);
    pon32(t, o, v);
}

// The TrueType table checksum: the sum of the data read as big-endian 32-bit words, with overflow
// wrapping.
quint32 sumaTabla(const QByteArray &t)
{
    quint32 s = 0;
    // n is the size rounded down to a multiple of four. A trailing partial word is padded with
    // zero bytes on the right before it is added.
    const int n = t.size() & ~3;
    for (int i = 0; i < n; i += 4)
        s += u32(t, i);
    if (n < t.size()) {
        quint32 ultimo = 0;
        for (int i = n; i < n + 4; ++i)
            ultimo = (ultimo << 8) | (i < t.size() ? uchar(t[i]) : 0);
        s += ultimo;
    }
    return s;
}

// ------------------------------------------------------------------ fonts

/// A TrueType font as the PDF embeds it: glyph codes are glyph indexes (Identity-H), the
/// file holds only the glyphs used.
class FuentePdf : public MetricaFuente
{
public:
    // On top of the base's tables, this keeps what embedding needs: loca, the hinting tables, the
    // metrics for the font descriptor, and an ASCII name. It fails when the loca table is too
    // short for the glyph count.
    bool carga(const QFont &f)
    {
        if (!MetricaFuente::carga(f)) return false;
        loca = raw.fontTable("loca");
        // The head field at offset 50 says whether loca holds 32-bit offsets; otherwise it holds
        // 16-bit offsets, halved.
        locaLarga = qint16(u16(head, 50)) == 1;
        // loca needs one entry per glyph plus one more, because each glyph ends where the next
        // begins.
        if (loca.size() < (glifos + 1) * (locaLarga ? 4 : 2)) return false;
        ascendente = qint16(u16(hhea, 4));
        descendente = qint16(u16(hhea, 6));
        for (int i = 0; i < 4; ++i)
            caja[i] = qint16(u16(head, 36 + 2 * i));
        const QByteArray os2 = raw.fontTable("OS/2");
        // The cap height exists only from OS/2 version 2 on, in a table of at least 90 bytes;
        // without it the ascender stands in.
        altoMayusculas = os2.size() >= 90 && u16(os2, 0) >= 2 ? qint16(u16(os2, 88)) : ascendente;
        cvt = raw.fontTable("cvt ");
        fpgm = raw.fontTable("fpgm");
        prep = raw.fontTable("prep");
        // Only ASCII letters, digits and hyphens are kept, so a family "Serif Pro" in style "Bold"
        // is named "SerifPro-Bold".
        QString n = raw.familyName() + QLatin1Char('-') + raw.styleName();
        for (QChar c : std::as_const(n))
            if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-')))
                nombre += char(c.unicode());
        cursiva = raw.style() != QFont::StyleNormal;
        // Every glyph starts unused. The base gets a pointer to this vector, and usado() reads it.
        unicode.assign(glifos, 0);
        m_unicode = &unicode;
        return true;
    }

    // g must be below glifos; there is no bounds check.
    bool usado(int g) const { return unicode[g] != 0; }

    /// The font file holding the glyphs used (and those they are built from); the others are
    /// empty, so glyph indexes stay as they were.
    QByteArray subconjunto() const
    {
        // guarda marks the glyphs whose outlines go into the subset. pila holds the kept glyphs
        // whose components have not been looked at yet.
        std::vector<char> guarda(glifos, 0);
        std::vector<int> pila;
        // Glyph 0 is kept whether or not it was drawn.
        guarda[0] = 1;
        for (int g = 0; g < glifos; ++g)
            if (usado(g)) {
                guarda[g] = 1;
                pila.push_back(g);
            }
        while (!pila.empty()) {
            const int g = pila.back();
            pila.pop_back();
            const auto [ini, fin] = rango(g);
            // A glyph whose first int16 (its contour count) is negative is a composite. Anything
            // shorter than the 10-byte glyph header is skipped.
            if (fin - ini < 10 || qint16(u16(glyf, ini)) >= 0) continue;
            // A composite glyph: keep its components.
            int o = ini + 10;
            while (o + 4 <= fin) {
                const quint16 banderas = u16(glyf, o);
                const quint16 comp = u16(glyf, o + 2);
                if (comp < glifos && !guarda[comp]) {
                    guarda[comp] = 1;
                    pila.push_back(comp);
                }
                // Each component record has 4 bytes of flags and glyph index, then two arguments
                // of 2 bytes each when bit 0x1 is set (else 1 byte each), then 2, 4 or 8 bytes of
                // transform depending on bits 0x8, 0x40 or 0x80.
                o += 4 + ((banderas & 0x1) ? 4 : 2);
                if (banderas & 0x8)
                    o += 2;
                else if (banderas & 0x40)
                    o += 4;
                else if (banderas & 0x80)
                    o += 8;
                // Bit 0x20 means another component record follows.
                if (!(banderas & 0x20)) break;
            }
        }
        QByteArray nglyf, nloca;
        nloca.reserve((glifos + 1) * 4);
        // The new glyf and loca are rebuilt glyph by glyph, in order, so every glyph index keeps
        // its meaning.
        for (int g = 0; g < glifos; ++g) {
            // Every glyph gets a loca entry. A dropped glyph's entry equals the next one, so it
            // has zero length.
            anade32(nloca, quint32(nglyf.size()));
            if (!guarda[g]) continue;
            const auto [ini, fin] = rango(g);
            if (fin > ini) nglyf.append(glyf.constData() + ini, fin - ini);
            // Each kept outline is padded to four bytes; the long loca format written into head
            // allows any offset.
            while (nglyf.size() % 4)
                nglyf.append('\0');
        }
        anade32(nloca, quint32(nglyf.size()));
        // head is copied because two of its fields change. The other tables (hhea, hmtx, maxp) go
        // in unchanged, as the glyph count is the same.
        QByteArray nhead = head;
        pon32(nhead, 8, 0);  // checkSumAdjustment, set below
        pon16(nhead, 50, 1); // long offsets in loca

        // std::map orders the tables by their tag bytes, which is the order the table directory
        // needs.
        std::map<QByteArray, const QByteArray *> tablas;
        tablas["glyf"] = &nglyf;
        tablas["head"] = &nhead;
        tablas["hhea"] = &hhea;
        tablas["hmtx"] = &hmtx;
        tablas["loca"] = &nloca;
        tablas["maxp"] = &maxp;
        if (!cvt.isEmpty()) tablas["cvt "] = &cvt;
        if (!fpgm.isEmpty()) tablas["fpgm"] = &fpgm;
        if (!prep.isEmpty()) tablas["prep"] = &prep;

        const int n = int(tablas.size());
        // potencia is the largest power of two not above the table count. With all nine tables it
        // is 8 and exp is 3, so the directory says 128, 3 and 144-128=16; with six tables it says
        // 64, 2 and 32.
        int potencia = 1, exp = 0;
        while (potencia * 2 <= n) {
            potencia *= 2;
            ++exp;
        }
        QByteArray f;
        anade32(f, 0x00010000);
        f.resize(12);
        pon16(f, 4, quint16(n));
        pon16(f, 6, quint16(potencia * 16));
        pon16(f, 8, quint16(exp));
        pon16(f, 10, quint16(n * 16 - potencia * 16));
        // Table data starts after the 12-byte header and the 16-byte directory entries. Each
        // table's offset advances by its size rounded up to four.
        quint32 desplazamiento = 12 + 16 * n;
        int posHead = 0;
        for (const auto &[tag, datos] : tablas) {
            f.append(tag);
            anade32(f, sumaTabla(*datos));
            anade32(f, desplazamiento);
            anade32(f, quint32(datos->size()));
            if (tag == "head") posHead = int(desplazamiento);
            desplazamiento += quint32((datos->size() + 3) & ~3);
        }
        for (const auto &par : tablas) {
            f.append(*par.second);
            while (f.size() % 4)
                f.append('\0');
        }
        // checkSumAdjustment is computed over the whole finished file while that field is still
        // zero. posHead is where head's data begins.
        pon32(f, posHead + 8, 0xB1B0AFBA - sumaTabla(f));
        return f;
    }

    QByteArray nombre;
    int id = 0;
    int ascendente = 0, descendente = 0, altoMayusculas = 0;
    int caja[4] = {0, 0, 0, 0};
    bool cursiva = false;
    std::vector<char16_t> unicode; ///< first character drawn with each glyph; 0: unused

private:
    // Byte range of glyph g inside glyf, read from loca. An entry that is negative, reversed or
    // past the end of glyf gives an empty range, so that glyph contributes nothing.
    std::pair<int, int> rango(int g) const
    {
        int ini, fin;
        if (locaLarga) {
            ini = int(u32(loca, 4 * g));
            fin = int(u32(loca, 4 * g + 4));
        } else {
            // Short loca entries store the offset divided by two.
            ini = 2 * u16(loca, 2 * g);
            fin = 2 * u16(loca, 2 * g + 2);
        }
        if (ini < 0 || fin > glyf.size() || fin < ini) return {0, 0};
        return {ini, fin};
    }

    QByteArray loca, cvt, fpgm, prep;
    bool locaLarga = false;
};

// ------------------------------------------------------------------ file output

/// Writes the file's objects on a thread of its own, compressing streams there: the pages are
/// prepared meanwhile. Remembers where each object starts, for the cross-reference table.
class Salida
{
public:
    // The header is put in the buffer before the worker thread starts, so only the worker touches
    // the buffer after that.
    explicit Salida(QIODevice &dev) : m_dev(dev)
    {
        escribe(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
        m_hilo = std::thread([this] { trabaja(); });
    }
    ~Salida() { termina(); }

    // Ids are consecutive from 1. Every id reserved here must be queued with objeto() before
    // cierra(), or cierra() fails on the missing offset.
    int reserva() { return m_siguiente++; }

    /// Queues an object; a stream is compressed unless it is already (a JPEG).
    void objeto(int id, std::string dict, QByteArray flujo = QByteArray(), bool conFlujo = false,
                bool comprime = true)
    {
        std::unique_lock<std::mutex> l(m_mx);
        // At most eight objects wait, so the pages' streams do not pile up in memory while the
        // writer lags behind.
        m_libre.wait(l, [this] { return m_cola.size() < 8; });
        m_cola.push_back(Trabajo{id, std::move(dict), std::move(flujo), conFlujo, comprime});
        m_hay.notify_one();
    }

    /// Waits for the queue and writes the cross-reference table and trailer.
    bool cierra(const std::string &trailer)
    {
        // Joining the worker first means every queued object is written and m_posiciones is
        // complete when the table is built.
        termina();
        if (m_fallo) return false;
        // Entry 0 is the head of the free list. Each entry is 20 bytes, with the offset padded to
        // ten digits.
        QByteArray x = "xref\n0 " + QByteArray::number(m_siguiente) + "\n0000000000 65535 f \n";
        for (int i = 1; i < m_siguiente; ++i) {
            const qint64 o = m_posiciones.value(i, -1);
            // An id that was reserved but never written makes the whole file fail.
            if (o < 0) return false;
            x += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        }
        // m_pos counts every byte handed to escribe, so this is where the xref table starts, as
        // startxref needs.
        const qint64 inicio = m_pos;
        escribe(x);
        escribe(QByteArray::fromStdString(trailer));
        escribe("startxref\n" + QByteArray::number(inicio) + "\n%%EOF\n");
        vacia();
        return !m_fallo;
    }

    int cuenta() const { return m_siguiente; }

private:
    struct Trabajo
    {
        int id;
        std::string dict;
        QByteArray flujo;
        bool conFlujo, comprime;
    };

    // Guarded by joinable(), so the destructor after a cierra() neither joins twice nor flushes
    // twice.
    void termina()
    {
        if (!m_hilo.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_mx);
            // m_fin is set under the lock so the worker cannot miss the wake-up between its check
            // and its wait.
            m_fin = true;
            m_hay.notify_one();
        }
        m_hilo.join();
        // Writes whatever the worker left below the 1 MiB flush threshold.
        vacia();
    }

    void trabaja()
    {
        for (;;) {
            Trabajo t;
            {
                std::unique_lock<std::mutex> l(m_mx);
                m_hay.wait(l, [this] { return !m_cola.empty() || m_fin; });
                // The worker leaves only when the queue is empty and m_fin is set, so objects
                // queued before termina() are still written.
                if (m_cola.empty()) return;
                t = std::move(m_cola.front());
                m_cola.pop_front();
                // A slot is free now; objeto() may be waiting for one.
                m_libre.notify_one();
            }
            QByteArray cuerpo;
            std::string dict = std::move(t.dict);
            // Compression runs outside the lock, so the main thread keeps laying out and queuing
            // pages meanwhile.
            if (t.conFlujo) {
                if (t.comprime && !t.flujo.isEmpty()) {
                    // qCompress puts the length in front of a zlib stream.
                    // Level 3: nearly the size of the default level in a third of its time.
                    cuerpo = qCompress(t.flujo, 3).mid(4);
                    dict += " /Filter /FlateDecode";
                } else {
                    cuerpo = std::move(t.flujo);
                }
                // An empty stream, or one with comprime false, is written as it came. Either way
                // its Length is the byte count actually written.
                dict += " /Length " + std::to_string(cuerpo.size());
            }
            // The offset is taken before the object's first byte. Objects are written in queue
            // order, not id order, and the xref table maps each id to its offset.
            m_posiciones.insert(t.id, m_pos);
            QByteArray s = QByteArray::number(t.id) + " 0 obj\n";
            if (t.conFlujo) {
                // Stream dictionaries get their << >> here, so callers pass them bare. Objects
                // without a stream must bring their own brackets.
                s += "<< " + QByteArray::fromStdString(dict) + " >>\nstream\n";
                escribe(s);
                escribe(cuerpo);
                escribe("\nendstream\nendobj\n");
            } else {
                s += QByteArray::fromStdString(dict) + "\nendobj\n";
                escribe(s);
            }
        }
    }

    void escribe(const QByteArray &b)
    {
        m_buf += b;
        m_pos += b.size();
        // Output is buffered and handed to the device in blocks of over 1 MiB.
        if (m_buf.size() > (1 << 20)) vacia();
    }

    void vacia()
    {
        // After the first failed write nothing more is written, and m_fallo stays set until cierra
        // reports it.
        if (m_buf.isEmpty() || m_fallo) return;
        // A short write counts as a failure.
        if (m_dev.write(m_buf) != m_buf.size()) m_fallo = true;
        m_buf.clear();
    }

    QIODevice &m_dev;
    QByteArray m_buf;
    qint64 m_pos = 0;
    bool m_fallo = false;
    int m_siguiente = 1;
    // Byte offset of each object id. Written only by the worker and read by cierra after the join.
    QHash<int, qint64> m_posiciones;
    std::thread m_hilo;
    std::mutex m_mx;
    std::condition_variable m_hay, m_libre;
    std::deque<Trabajo> m_cola;
    bool m_fin = false;
};

// Thrown from deep inside page writing when something cannot be reproduced in PDF, and caught in
// escribe.
struct NoSoportado
{
};

} // namespace

// ------------------------------------------------------------------ the document

class EscritorPdf
{
public:
    EscritorPdf(const Documento &doc, QIODevice &dev) : d(doc), out(dev) {}

    // Writes the pages, then the fonts (only now is every glyph used known), then the shared
    // resources, the page tree, the catalog and the information, and closes with the xref table
    // and trailer.
    ResultadoPdf escribe(QString *error)
    {
        // Any HTML object in the template makes it give up before a page is written, whether or
        // not that band was placed.
        for (const Banda &b : d.m_plantilla.bandas)
            for (const Objeto &o : b.objetos)
                if (o.tipo == TipoObjeto::Html) return ResultadoPdf::NoSoportado;
        // These four are reserved first, so they are ids 1 to 4. Pages can refer to the page tree
        // and the resources before those objects are written.
        idCatalogo = out.reserva();
        idPaginas = out.reserva();
        idInfo = out.reserva();
        idRecursos = out.reserva();
        // PDF measures y upward from the page's bottom while the layout measures downward from its
        // top. alto is used to flip every y.
        const QSizeF t = d.tamPagina();
        alto = t.height();
        mediaBox = "/MediaBox [0 0 ";
        num(mediaBox, t.width());
        mediaBox += ' ';
        num(mediaBox, t.height());
        mediaBox += ']';
        try {
            // A document with no pages still gets one empty page.
            const int n = std::max(1, d.paginas());
            for (int i = 0; i < n; ++i)
                pagina(i);
        } catch (const NoSoportado &) {
            return ResultadoPdf::NoSoportado;
        }
        cierraFuentes();
        // One resource dictionary, listing every font and image, is shared by all pages.
        std::string rec = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        for (const auto &f : fuentes)
            rec += " /F" + std::to_string(f->id) + ' ' + std::to_string(f->id) + " 0 R";
        rec += " >> /XObject <<";
        for (int id : std::as_const(imagenes))
            rec += " /Im" + std::to_string(id) + ' ' + std::to_string(id) + " 0 R";
        rec += " >> >>";
        out.objeto(idRecursos, rec);
        std::string kids = "<< /Type /Pages /Count " + std::to_string(idsPagina.size()) + " /Kids [";
        for (int id : idsPagina)
            kids += std::to_string(id) + " 0 R ";
        kids += "] >>";
        out.objeto(idPaginas, kids);
        out.objeto(idCatalogo, "<< /Type /Catalog /Pages " + std::to_string(idPaginas) + " 0 R >>");
        // The same timestamp goes into CreationDate and into the file identifier.
        const QString fecha = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        out.objeto(idInfo, "<< /Title " + cadenaPdf(d.m_plantilla.titulo) + " /Creator " +
                               cadenaPdf(QStringLiteral("Quelmar")) + " /Producer " +
                               cadenaPdf(QStringLiteral("Quelmar")) +
                               " /CreationDate (D:" + fecha.toStdString() + ") >>");
        // The identifier is an MD5 of the timestamp and the title; both /ID entries are the same.
        const QByteArray huella =
            QCryptographicHash::hash(fecha.toUtf8() + d.m_plantilla.titulo.toUtf8(), QCryptographicHash::Md5)
                .toHex()
                .toUpper();
        const std::string trailer = "trailer\n<< /Size " + std::to_string(out.cuenta()) + " /Root " +
                                    std::to_string(idCatalogo) + " 0 R /Info " + std::to_string(idInfo) +
                                    " 0 R /ID [<" + huella.toStdString() + "> <" + huella.toStdString() +
                                    ">] >>\n";
        // cierra waits for every queued object, so a write failure anywhere in the file shows up
        // here.
        if (!out.cierra(trailer)) {
            if (error) *error = QStringLiteral("cannot write the PDF");
            return ResultadoPdf::Error;
        }
        return ResultadoPdf::Hecho;
    }

private:
    // What a text object needs for writing, cached per object. The metrics come from the same
    // 72-dpi font the layout measured with.
    struct Estilo
    {
        FuentePdf *fuente = nullptr;
        QFont qfuente; ///< at 72 dpi, as the layout measured
        // tam is the font size in points, which is also the Tf size, since PDF user space is in
        // points.
        double tam = 9, ascendente = 0, alto = 0, interlineado = 0;
    };

    const Documento &d;
    Salida out;
    int idCatalogo = 0, idPaginas = 0, idInfo = 0, idRecursos = 0;
    double alto = 0;
    std::string mediaBox;
    std::vector<int> idsPagina;
    std::vector<std::unique_ptr<FuentePdf>> fuentes;
    // One FuentePdf per font key, so objects sharing a font share one embedded subset and one id.
    QHash<QString, FuentePdf *> porClave;
    // Keyed by the address of the object inside d.m_plantilla, which stays put while the document
    // lives.
    QHash<const Objeto *, Estilo> estilos;
    // Image key to object id, so each image is written once.
    QHash<QString, int> imagenes;
    // Glyph codes of the line being written, filled by codifica. ajustes runs alongside, one entry
    // per code.
    std::vector<quint16> codigos;
    std::vector<int> ajustes; ///< room before each glyph (kerning, justification), font units
    double limite = 1e9;      ///< a clipped text's lines starting below this are not written

    // State of the page being written.
    std::string c;
    // True between BT and ET. Path, clip and image operators are written only after cierraTexto
    // has closed the text object.
    bool enTexto = false;
    // Td moves relative to the previous line's start, so the last start is kept in integer
    // hundredths and rounding never drifts.
    long long lineaX = 0, lineaY = 0; ///< start of the text line, hundredths of a point
    const FuentePdf *fuenteActual = nullptr;
    // The font, size and text colour last set in this content stream; -1 and hayColorTexto false
    // force the next line to set them again.
    double tamActual = -1;
    QRgb colorTexto = 0;
    bool hayColorTexto = false;

    // Builds page i's content stream in c and queues it with its page object. An index past the
    // laid-out pages gives an empty page.
    void pagina(int i)
    {
        c.clear();
        c.reserve(64 * 1024);
        // Each page is a new content stream, so nothing set on the page before carries over.
        olvidaEstado();
        if (i < d.paginas()) {
            const Documento::Pagina &pg = d.m_paginas[i];
            const Plantilla &pl = d.m_plantilla;
            const double izq = pl.margenes.left() * kPt;
            const double ancho = (pl.pagina().width() - pl.margenes.left() - pl.margenes.right()) * kPt;
            for (const Documento::Colocado &col : pg.bandas) {
                const Banda &b = pl.bandas[col.banda];
                const QRectF cb(izq, col.y, ancho, col.alto);
                if (b.fondo.isValid()) rellena(cb, b.fondo);
                // A band cut at the page's end is clipped to its height. The clip is widened by a
                // point at each side.
                if (col.cortada) recorte(cb.adjusted(-1, 0, 1, 0));
                for (int k = 0; k < b.objetos.size(); ++k) {
                    // A negative height marks an object hidden in this placement.
                    if (col.altos[k] < 0) continue;
                    const Objeto &o = b.objetos[k];
                    const QRectF oc(izq + o.x * kPt, col.y + col.ys[k], o.ancho * kPt, col.altos[k]);
                    // value(k) gives 0 when recorta is shorter than the objects, so the text is
                    // then not clipped.
                    objeto(o, oc, col.textos[k], pg, col.recorta.value(k) != 0);
                }
                if (col.cortada) finRecorte();
            }
        }
        // The text object must be closed before the stream ends.
        cierraTexto();
        // The content id comes before the page id, and the page refers to it.
        const int idContenido = out.reserva();
        const int idPagina = out.reserva();
        out.objeto(idContenido, std::string(), QByteArray(c.data(), qsizetype(c.size())), true);
        out.objeto(idPagina, "<< /Type /Page /Parent " + std::to_string(idPaginas) + " 0 R " + mediaBox +
                                 " /Resources " + std::to_string(idRecursos) + " 0 R /Contents " +
                                 std::to_string(idContenido) + " 0 R >>");
        idsPagina.push_back(idPagina);
    }

    // Called after Q or an image's q…Q: state set inside a saved block is gone, so the next text
    // line must set font, size and colour anew.
    void olvidaEstado()
    {
        fuenteActual = nullptr;
        tamActual = -1;
        hayColorTexto = false;
    }

    // ET ends the text object; the next line starts a new BT with its position counted from zero.
    void cierraTexto()
    {
        if (!enTexto) return;
        c += "ET\n";
        enTexto = false;
    }

    /// Two numbers and what follows them: "x y" + tras.
    void par(double x, double y, const char *tras)
    {
        num(c, x);
        c += ' ';
        num(c, y);
        c += tras;
    }

    // A rectangle with its bottom-left corner flipped into PDF space. Example: on an 842-point
    // page, a box with top 100 and height 20 has bottom 120 and is written at y 722.
    void rect(const QRectF &r)
    {
        par(r.left(), alto - r.bottom(), " ");
        par(r.width(), r.height(), " re ");
    }

    void rellena(const QRectF &r, const QColor &col)
    {
        cierraTexto();
        color(c, col, "rg");
        // rg sets the fill colour that text also uses, so the next text line must set its own
        // colour again.
        hayColorTexto = false;
        rect(r);
        c += "f\n";
    }

    // q saves the state; "W n" makes the rectangle the clip without painting it. finRecorte's Q
    // ends it.
    void recorte(const QRectF &r)
    {
        cierraTexto();
        c += "q ";
        rect(r);
        c += "W n\n";
    }

    void finRecorte()
    {
        cierraTexto();
        c += "Q\n";
        olvidaEstado();
    }

    // Line cap 2 extends a line's ends by half its width; cap 0 ends it flush.
    void trazo(const QColor &col, double grosor, bool extremosCuadrados)
    {
        color(c, col, "RG");
        num(c, grosor);
        c += extremosCuadrados ? " w 2 J\n" : " w 0 J\n";
    }

    void objeto(const Objeto &o, const QRectF &r, const QString &texto, const Documento::Pagina &pg,
                bool recorta)
    {
        if (o.fondo.isValid()) rellena(r, o.fondo);
        switch (o.tipo) {
        case TipoObjeto::Texto:
            if (!texto.isEmpty()) textoEn(o, r, conNumerosDePagina(texto, pg.numero, pg.de), recorta);
            break;
        case TipoObjeto::Imagen:
            imagen(o, r, texto);
            break;
        case TipoObjeto::Linea: {
            cierraTexto();
            // Widths are in millimetres: a line with no width of its own is 0.25 mm (about 0.71
            // points), and never thinner than 0.1 mm.
            trazo(o.colorBorde.isValid() ? o.colorBorde : QColor(Qt::black),
                  std::max(0.1, o.borde > 0 ? o.borde : 0.25) * kPt, true);
            // A line runs along the box's longer side.
            const QPointF fin = r.width() >= r.height() ? r.topRight() : r.bottomLeft();
            par(r.left(), alto - r.top(), " m ");
            par(fin.x(), alto - fin.y(), " l S\n");
            return;
        }
        case TipoObjeto::Rectangulo:
            break;
        case TipoObjeto::Qr:
            qr(r, texto);
            break;
        case TipoObjeto::Html:
            throw NoSoportado();
        }
        // Lines returned early, so only texts, images, rectangles and QR codes reach their border.
        if (o.borde > 0) {
            cierraTexto();
            trazo(o.colorBorde, o.borde * kPt, false);
            rect(r);
            c += "S\n";
        }
    }

    // Fonts are loaded and given an id on first use. The id is reserved now, but the font objects
    // are written in cierraFuentes.
    FuentePdf *fuentePara(const QFont &f)
    {
        const QString clave = claveFuente(f);
        auto it = porClave.find(clave);
        if (it != porClave.end()) return *it;
        auto fp = std::make_unique<FuentePdf>();
        // A font whose tables cannot be read ends the whole PDF as not supported.
        if (!fp->carga(f)) throw NoSoportado();
        fp->id = out.reserva();
        FuentePdf *p = fp.get();
        fuentes.push_back(std::move(fp));
        porClave.insert(clave, p);
        return p;
    }

    // Computed once per object: font, size and metrics as the layout measured them at 72 dpi.
    const Estilo &estilo(const Objeto &o)
    {
        auto it = estilos.find(&o);
        if (it != estilos.end()) return *it;
        Estilo e;
        e.qfuente = fuenteDe(d.m_plantilla, o, 72);
        e.fuente = fuentePara(e.qfuente);
        e.tam = e.qfuente.pointSizeF();
        const QFontMetricsF fm(e.qfuente, dispositivoPuntos());
        e.ascendente = fm.ascent();
        e.alto = fm.ascent() + fm.descent();
        // The line gap is added between lines in varias.
        e.interlineado = fm.leading();
        return *estilos.insert(&o, e);
    }

    /// One line of text with its left end at x and its baseline at y (points from the top).
    void linea(const Estilo &e, const Objeto &o, double x, double y)
    {
        // An empty line writes nothing, not even BT.
        if (codigos.empty()) return;
        if (!enTexto) {
            c += "BT\n";
            enTexto = true;
            // A new text object starts its positions at the origin, so the first Td is absolute.
            lineaX = lineaY = 0;
        }
        // Tf is written only when the font or the size changes from the last line in this stream.
        if (fuenteActual != e.fuente || tamActual != e.tam) {
            c += "/F" + std::to_string(e.fuente->id) + ' ';
            num(c, e.tam);
            c += " Tf\n";
            fuenteActual = e.fuente;
            tamActual = e.tam;
        }
        if (!hayColorTexto || colorTexto != o.color.rgb()) {
            color(c, o.color, "rg");
            colorTexto = o.color.rgb();
            hayColorTexto = true;
        }
        // Each line is placed from the one before: short numbers, often a zero.
        const long long px = std::llround(x * 100), py = std::llround((alto - y) * 100);
        num(c, (px - lineaX) / 100.0);
        c += ' ';
        num(c, (py - lineaY) / 100.0);
        lineaX = px;
        lineaY = py;
        // TJ with its adjustment numbers is used only when some glyph has room before it;
        // otherwise a plain Tj.
        const bool conAjustes = std::any_of(ajustes.begin(), ajustes.end(), [](int v) { return v != 0; });
        c += conAjustes ? " Td [(" : " Td (";
        for (size_t i = 0; i < codigos.size(); ++i) {
            if (ajustes[i]) {
                // Kerning: TJ moves the next glyph back by thousandths of the font size.
                c += ") ";
                // Example: 100 units before a glyph in a font of 2048 units per em is written as
                // -48.83, which moves the next glyph to the right.
                num(c, -ajustes[i] * 1000.0 / e.fuente->upem);
                c += " (";
            }
            // Identity-H codes are two bytes, high first, which are the glyph index.
            byteLiteral(char(codigos[i] >> 8));
            byteLiteral(char(codigos[i]));
        }
        c += conAjustes ? ")] TJ\n" : ") Tj\n";
    }

    /// A byte of a literal string (two per glyph code).
    void byteLiteral(char b)
    {
        // Parentheses and backslash are escaped so they cannot end the string or start an escape.
        switch (b) {
        case '(':
        case ')':
        case '\\':
            c += '\\';
            c += b;
            break;
        // A raw line end inside a literal string is read as a single LF, so CR and LF bytes of a
        // glyph code are written as escapes to keep their value.
        case '\r':
            c += "\\r";
            break;
        case '\n':
            c += "\\n";
            break;
        default:
            c += b;
        }
    }

    // Font units to points. Example: 1024 units at 10 points in a 2048-unit font is 5 points.
    double anchoDe(const Estilo &e, long unidades) const { return unidades * e.tam / e.fuente->upem; }

    // Justified or left-aligned text starts at the left edge.
    double xAlineada(const Objeto &o, const QRectF &r, double w) const
    {
        if (o.alinea & Qt::AlignRight) return r.right() - w;
        if (o.alinea & Qt::AlignHCenter) return r.left() + (r.width() - w) / 2;
        return r.left();
    }

    /// Places a text as QPainter::drawText does in its box: lines broken where Qt breaks them,
    /// aligned in the box, clipped when it overflows.
    void textoEn(const Objeto &o, const QRectF &caja, const QString &t, bool recorta)
    {
        // limite is left set for varias; it is the box's bottom only while a clipped text is
        // written.
        limite = recorta ? caja.bottom() : 1e9;
        const Estilo &e = estilo(o);
        const QRectF r = caja.adjusted(kMargenTexto, 0, -kMargenTexto, 0);
        if (recorta) recorte(r); // within the margins: a cut text never runs into the next column
        long unidades = 0;
        // The single-line path: no line break, and either no wrapping or the text fits the width.
        // The comma expression encodes the text before the width test reads unidades.
        if (!t.contains(QLatin1Char('\n')) && (codifica(e, t, unidades), true) &&
            (!o.ajuste || anchoDe(e, unidades) <= r.width())) {
            double y = r.top();
            if (o.alinea & Qt::AlignBottom)
                y = r.bottom() - e.alto;
            else if (o.alinea & Qt::AlignVCenter)
                y = r.top() + (r.height() - e.alto) / 2;
            // y is the line's top; adding the ascent gives the baseline that Td positions.
            linea(e, o, xAlineada(o, r, anchoDe(e, unidades)), y + e.ascendente);
        } else {
            // varias encodes each line again, overwriting what the test above encoded.
            varias(e, o, r, t);
        }
        if (recorta) finRecorte();
    }

    // Fills codigos and ajustes and the total advance in font units; a character the font cannot
    // encode aborts the PDF.
    void codifica(const Estilo &e, const QString &t, long &unidades)
    {
        if (!e.fuente->codifica(t, codigos, ajustes, unidades)) throw NoSoportado();
    }

    /// A text of several lines: Qt breaks it, as the layout measured it.
    void varias(const Estilo &e, const Objeto &o, const QRectF &r, const QString &t)
    {
        QString tt = t;
        // Hard breaks become line separators, so QTextLayout breaks there inside one paragraph.
        tt.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout tl(tt, e.qfuente, dispositivoPuntos());
        QTextOption op;
        // Without wrapping, lines are given a huge width, so only hard breaks split them.
        op.setWrapMode(o.ajuste ? QTextOption::WordWrap : QTextOption::ManualWrap);
        tl.setTextOption(op);
        struct L
        {
            int ini, largo;
            double y;
        };
        std::vector<L> lineas;
        // h starts at minus the line gap, so the first line's top is 0.
        double h = -e.interlineado;
        tl.beginLayout();
        for (;;) {
            QTextLine l = tl.createLine();
            if (!l.isValid()) break;
            l.setLineWidth(o.ajuste ? std::max(0.0, r.width()) : 1e7);
            h += e.interlineado;
            // Tops are rounded up to whole points. Example: ascent 7.5, descent 2.2 and gap 0.3
            // give tops 0, 10 and 20; h ends as the text's height.
            h = std::ceil(h);
            lineas.push_back({l.textStart(), l.textLength(), h});
            h += l.ascent() + l.descent();
        }
        tl.endLayout();
        // The block of lines is aligned vertically as a whole, using the total height h.
        double y0 = r.top();
        if (o.alinea & Qt::AlignBottom)
            y0 = r.bottom() - h;
        else if (o.alinea & Qt::AlignVCenter)
            y0 = r.top() + (r.height() - h) / 2;
        const bool justifica = o.alinea & Qt::AlignJustify;
        for (size_t i = 0; i < lineas.size(); ++i) {
            const L &l = lineas[i];
            // A line whose top is at or below the clip's bottom would be invisible, so it and all
            // later lines are skipped.
            if (y0 + l.y >= limite) break; // clipped away whole
            QString s = tt.mid(l.ini, l.largo);
            // The last line of a paragraph keeps its natural spacing.
            const bool finParrafo = i + 1 == lineas.size() || s.endsWith(QChar::LineSeparator);
            // Trailing spaces and separators are dropped, so they neither widen the line nor count
            // as gaps when justifying.
            while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
                s.chop(1);
            long unidades = 0;
            codifica(e, s, unidades);
            // Only lines broken by wrapping are stretched.
            if (justifica && !finParrafo) justificaLinea(e, r.width(), unidades);
            linea(e, o, xAlineada(o, r, anchoDe(e, unidades)), y0 + l.y + e.ascendente);
        }
    }

    /// Spreads the room left on a line over its spaces (those between words), as Qt does.
    void justificaLinea(const Estilo &e, double ancho, long &unidades)
    {
        // Gaps are the spaces after any leading spaces and before the last glyph. Their extra room
        // goes to the glyph that follows each space.
        const quint16 espacio = e.fuente->espacio();
        size_t primero = 0;
        while (primero < codigos.size() && codigos[primero] == espacio)
            ++primero;
        int huecos = 0;
        for (size_t i = primero; i + 1 < codigos.size(); ++i)
            huecos += codigos[i] == espacio;
        const double sobra = ancho - anchoDe(e, unidades);
        if (huecos == 0 || sobra <= 0) return;
        // Room per gap in font units. Example: 6 points left at 10 points, 1000 units per em and 3
        // gaps give 200 units per gap.
        const double porHueco = sobra * e.fuente->upem / e.tam / huecos;
        double acumulado = 0;
        for (size_t i = primero; i + 1 < codigos.size(); ++i) {
            if (codigos[i] != espacio) continue;
            // Rounded as a running sum, so the line ends where it should.
            const long antes = std::lround(acumulado);
            acumulado += porHueco;
            // Example: 0.4 units per gap over three gaps gives 0, 1 and 0 (running sums 0.4, 0.8,
            // 1.2), totalling 1, the rounded whole.
            const int extra = int(std::lround(acumulado) - antes);
            // i+1 is always a valid index, as the loop stops one glyph before the end.
            ajustes[i + 1] += extra;
            unidades += extra;
        }
    }

    // Nothing is drawn when the text cannot be encoded.
    void qr(const QRectF &r, const QString &texto)
    {
        const SimboloQr qr = simboloQr(texto, r);
        if (qr.fondo.isEmpty()) return;
        rellena(qr.fondo, Qt::white);
        // The white square is filled first. Then every dark module is added as one subpath and all
        // are filled with a single f.
        c += "0 0 0 rg\n";
        for (const QRectF &m : qr.modulos) {
            rect(m);
            c += '\n';
        }
        c += "f\n";
    }

    // The text of an image object is the key of an image loaded with the document. An unknown key
    // draws nothing.
    void imagen(const Objeto &o, const QRectF &r, const QString &clave)
    {
        const QImage img = d.m_imagenes.value(clave);
        if (img.isNull()) return;
        const int id = idImagen(clave, img);
        const QRectF s = cajaImagen(o, r, img.size());
        cierraTexto();
        // The matrix maps the image's unit square onto its box, flipped into PDF space, inside q…Q
        // so it does not stay in force.
        c += "q ";
        num(c, s.width());
        c += " 0 0 ";
        num(c, s.height());
        c += ' ';
        num(c, s.left());
        c += ' ';
        num(c, alto - s.bottom());
        c += " cm /Im" + std::to_string(id) + " Do Q\n";
        // Q dropped any text font or colour set inside, so they must be set again.
        olvidaEstado();
    }

    /// Images are written once, however many pages show them: photographs as JPEG, images with
    /// transparency (logos) losslessly with their alpha as a soft mask.
    int idImagen(const QString &clave, const QImage &img)
    {
        // An image shown on many pages, or by several objects, shares one object.
        auto it = imagenes.find(clave);
        if (it != imagenes.end()) return *it;
        const int id = out.reserva();
        imagenes.insert(clave, id);
        const std::string medidas =
            " /Width " + std::to_string(img.width()) + " /Height " + std::to_string(img.height());
        // Images with an alpha channel skip JPEG. Colour and alpha are split into two streams that
        // Salida compresses.
        if (img.hasAlphaChannel()) {
            const QImage rgba = img.convertToFormat(QImage::Format_RGBA8888);
            QByteArray rgb, alfa;
            rgb.reserve(img.width() * img.height() * 3);
            alfa.reserve(img.width() * img.height());
            for (int y = 0; y < rgba.height(); ++y) {
                const uchar *p = rgba.constScanLine(y);
                for (int x = 0; x < rgba.width(); ++x, p += 4) {
                    rgb.append(reinterpret_cast<const char *>(p), 3);
                    alfa.append(char(p[3]));
                }
            }
            const int idMascara = out.reserva();
            // The soft mask is a gray image of the alpha values, referred to by the colour image.
            out.objeto(idMascara,
                       "/Type /XObject /Subtype /Image" + medidas +
                           " /ColorSpace /DeviceGray /BitsPerComponent 8",
                       alfa, true);
            out.objeto(id,
                       "/Type /XObject /Subtype /Image" + medidas +
                           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " + std::to_string(idMascara) +
                           " 0 R",
                       rgb, true);
            return id;
        }
        const bool gris = img.isGrayscale();
        const QImage conv = img.convertToFormat(gris ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const std::string dict = "/Type /XObject /Subtype /Image" + medidas +
                                 (gris ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
                                 " /BitsPerComponent 8";
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        // Quality 94. When the encoder is missing or fails, the raw samples below are used
        // instead.
        if (conv.save(&b, "JPEG", 94)) {
            // comprime false: JPEG data is already compressed and is written as it is.
            out.objeto(id, dict + " /Filter /DCTDecode", jpeg, true, false);
            return id;
        }
        // No JPEG encoder: the samples as they are, row by row without the scan lines' padding.
        QByteArray crudo;
        const int porFila = conv.width() * (gris ? 1 : 3);
        crudo.reserve(porFila * conv.height());
        for (int y = 0; y < conv.height(); ++y)
            crudo.append(reinterpret_cast<const char *>(conv.constScanLine(y)), porFila);
        out.objeto(id, dict, crudo, true);
        return id;
    }

    // Writes each font as five objects: the Type0 font (with the id reserved at first use), its
    // CID font, descriptor, subset file and ToUnicode map.
    void cierraFuentes()
    {
        for (const auto &fp : fuentes) {
            const FuentePdf &f = *fp;
            // The subset's tag comes from the glyphs it holds.
            QCryptographicHash h(QCryptographicHash::Md5);
            h.addData(QByteArrayView(reinterpret_cast<const char *>(f.unicode.data()),
                                     qsizetype(f.unicode.size() * sizeof(char16_t))));
            h.addData(f.nombre);
            const QByteArray r = h.result();
            std::string nombre;
            // Six letters A–Z from the hash bytes, so the same glyphs of the same font always get
            // the same tag.
            for (int i = 0; i < 6; ++i)
                nombre += char('A' + uchar(r[i]) % 26);
            nombre += '+';
            nombre += f.nombre.toStdString();
            // Widths and metrics are given per 1000 units of the em.
            const double k = 1000.0 / f.upem;
            const int idCid = out.reserva(), idDesc = out.reserva(), idArchivo = out.reserva(),
                      idUnicode = out.reserva();
            std::string w = "[";
            int anterior = -2;
            std::string bf;
            int nbf = 0;
            std::string unicode;
            // Consecutive used glyphs share one width run. Example: glyphs 3, 4 and 7 give "[3 [w3
            // w4] 7 [w7]]".
            for (int g = 0; g < f.glifos; ++g) {
                if (!f.usado(g)) continue;
                if (g != anterior + 1) {
                    if (anterior >= 0) w += "] ";
                    w += std::to_string(g) + " [";
                } else {
                    w += ' ';
                }
                num(w, std::round(f.avance[g] * k));
                anterior = g;
                bf += '<';
                hex4(bf, unsigned(g));
                bf += "> <";
                hex4(bf, f.unicode[g]);
                bf += ">\n";
                // bfchar blocks hold at most 100 entries each, so full blocks are flushed as they
                // fill.
                if (++nbf == 100) {
                    unicode += "100 beginbfchar\n" + bf + "endbfchar\n";
                    bf.clear();
                    nbf = 0;
                }
            }
            if (anterior >= 0) w += ']';
            w += ']';
            if (nbf) unicode += std::to_string(nbf) + " beginbfchar\n" + bf + "endbfchar\n";
            // Each glyph maps back to the single UTF-16 unit recorded for it.
            out.objeto(f.id, "<< /Type /Font /Subtype /Type0 /BaseFont /" + nombre +
                                 " /Encoding /Identity-H /DescendantFonts [" + std::to_string(idCid) +
                                 " 0 R] /ToUnicode " + std::to_string(idUnicode) + " 0 R >>");
            out.objeto(idCid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + nombre +
                                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                  " /FontDescriptor " +
                                  std::to_string(idDesc) + " 0 R /CIDToGIDMap /Identity /W " + w + " >>");
            std::string desc = "<< /Type /FontDescriptor /FontName /" + nombre +
                               (f.cursiva ? " /Flags 96 /ItalicAngle -12" : " /Flags 32 /ItalicAngle 0") +
                               " /FontBBox [";
            for (int i = 0; i < 4; ++i) {
                num(desc, std::round(f.caja[i] * k));
                desc += i < 3 ? " " : "]";
            }
            desc += " /Ascent ";
            num(desc, std::round(f.ascendente * k));
            desc += " /Descent ";
            num(desc, std::round(f.descendente * k));
            desc += " /CapHeight ";
            num(desc, std::round(f.altoMayusculas * k));
            desc += " /StemV 80 /FontFile2 " + std::to_string(idArchivo) + " 0 R >>";
            out.objeto(idDesc, desc);
            // The subset keeps every glyph index, which is why the CID-to-glyph map can be
            // Identity.
            const QByteArray archivo = f.subconjunto();
            // Length1 is the uncompressed size of the font file; Salida adds the compressed
            // Length.
            out.objeto(idArchivo, "/Length1 " + std::to_string(archivo.size()), archivo, true);
            const std::string cmap =
                "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
                unicode + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
            out.objeto(idUnicode, std::string(), QByteArray::fromStdString(cmap), true);
        }
    }
};

// One writer per call. Its Salida joins the worker thread when e goes out of scope, whatever
// escribe returned.
ResultadoPdf escribePdfDirecto(const Documento &doc, QIODevice &out, QString *error)
{
    EscritorPdf e(doc, out);
    return e.escribe(error);
}

} // namespace informe
