/*
 * Measures and encodes text straight from a TrueType face's own tables, so the PDF writer and the
 * layout need not shape it through Qt. carga reads the raw tables and builds one advance per
 * glyph, and leeParejas then fills the classic kerning pairs. codifica turns a string into glyphs,
 * kerning adjustments and a total advance, caching each UTF-16 unit's glyph in mapa the first time
 * it is seen; ancho and espacio are built on it. A character the tables cannot place faithfully
 * makes codifica return false, so the caller leaves that text to Qt. carga must succeed before the
 * other methods run, since they index avance, conParejas and mapa.
 */
#include "metrica_fuente.h"

#include <QFont>

#include <algorithm>

namespace informe::interno {

namespace {

/// Characters that only print right once shaped: combining marks, right-to-left and complex
/// scripts, direction controls.
bool necesitaFormas(char16_t c)
{
    // Half-open ranges of UTF-16 units; a single unit inside any of them makes codifica refuse the
    // whole text rather than draw it unshaped.
    return (c >= 0x0300 && c < 0x0370) || (c >= 0x0590 && c < 0x10A0) || (c >= 0x1100 && c < 0x1E00) ||
           (c >= 0x200C && c < 0x2010) || (c >= 0x202A && c < 0x202F) || (c >= 0x2066 && c < 0x206A) ||
           (c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE20 && c < 0xFE30) || (c >= 0xFE70 && c < 0xFEFF);
}

} // namespace

QString claveFuente(const QFont &f)
{
    // Family plus one letter for weight and one for slant, so a bold upright face gives the family
    // followed by "br"; faces that differ only in size share a key, because the metrics are kept
    // in font units.
    return f.family() + QLatin1Char(f.bold() ? 'b' : 'r') + QLatin1Char(f.italic() ? 'i' : 'r');
}

bool MetricaFuente::carga(const QFont &f)
{
    raw = QRawFont::fromFont(f);
    if (!raw.isValid()) return false;
    // Qt may hand back the regular face for a bold or italic request; its widths would not match
    // what is drawn, so such a load is refused.
    if ((f.bold() && raw.weight() < QFont::DemiBold) || (f.italic() && raw.style() == QFont::StyleNormal))
        return false;
    head = raw.fontTable("head");
    hhea = raw.fontTable("hhea");
    maxp = raw.fontTable("maxp");
    hmtx = raw.fontTable("hmtx");
    glyf = raw.fontTable("glyf");
    // Tables too short for the fields read below, or a missing glyf table, reject the face.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.isEmpty() || glyf.isEmpty())
        return false; // no TrueType outlines
    // upem turns font units into points in ancho; a zero would divide by zero there.
    upem = u16(head, 18);
    if (upem == 0) return false;
    glifos = u16(maxp, 4);
    const int nh = u16(hhea, 34);
    // hmtx holds nh long entries of 4 bytes each, advance first, so it must be at least nh * 4
    // bytes long.
    if (nh == 0 || hmtx.size() < nh * 4) return false;
    avance.resize(glifos);
    for (int g = 0; g < glifos; ++g)
        avance[g] = u16(hmtx, 4 * std::min(g, nh - 1));
    leeParejas(raw.fontTable("kern"));
    // One slot per UTF-16 unit, filled lazily by codifica.
    mapa.assign(65536, 0);
    return true;
}

/// Kerning pairs of the classic table (horizontal, format 0), as Qt applies them.
void MetricaFuente::leeParejas(const QByteArray &t)
{
    // Flags each glyph that starts at least one pair, so codifica skips the map lookup for every
    // other left glyph.
    conParejas.assign(glifos, 0);
    // Only table version 0 is read; any other version leaves the font with no pairs.
    if (t.size() < 4 || u16(t, 0) != 0) return;
    const int tablas = u16(t, 2);
    int o = 4;
    for (int i = 0; i < tablas && o + 14 <= t.size(); ++i) {
        const int largo = u16(t, o + 2), cobertura = u16(t, o + 4);
        const int pares = u16(t, o + 6);
        // Format 0, horizontal, kerning values (not minimums), not cross-stream.
        if ((cobertura >> 8) == 0 && (cobertura & 0x7) == 0x1) {
            for (int p = 0, q = o + 14; p < pares && q + 6 <= t.size(); ++p, q += 6) {
                const quint16 izq = u16(t, q), der = u16(t, q + 2);
                const qint16 v = qint16(u16(t, q + 4));
                if (izq >= glifos || v == 0) continue;
                // The key packs the left glyph into the high 16 bits and the right into the low
                // 16; a pair listed twice adds up.
                parejas[(quint32(izq) << 16) | der] += v;
                conParejas[izq] = 1;
            }
            o += std::max(largo, 14 + 6 * pares); // the 16-bit length overflows on big tables
        } else {
            // Other subtables are skipped by their stated length, at least 6, so the loop always
            // moves forward.
            o += std::max(largo, 6);
        }
    }
}

bool MetricaFuente::codifica(const QString &s, std::vector<quint16> &g, std::vector<int> &k, long &unidades)
{
    g.clear();
    k.clear();
    unidades = 0;
    for (QChar ch : s) {
        char16_t c = ch.unicode();
        if (c < 0x20) c = 0x20; // a tab or stray control prints as a space
        // mapa stores glyph + 1 so that 0 can mean not looked up yet; 0x10000 marks a character
        // that draws nothing.
        quint32 &m = mapa[c];
        if (m == 0) {
            if (ch.isSurrogate() || necesitaFormas(c)) return false;
            quint32 gi = 0;
            int n = 1;
            const QChar q(c);
            // Glyph 0 is the missing-glyph box, so it counts as absent, as does any index past the
            // glyph count.
            if (!raw.glyphIndexesForChars(&q, 1, &gi, &n) || n != 1 || gi == 0 || gi >= quint32(glifos)) {
                // Characters with nothing to draw need no glyph of their own.
                if (c == 0xAD || c == 0x200B || c == 0xFEFF) {
                    m = 0x10000;
                    continue;
                }
                return false;
            }
            m = gi + 1;
        }
        if (m == 0x10000) continue;
        const quint16 gi = quint16(m - 1);
        int ajuste = 0;
        // Kerning applies between the previously drawn glyph and this one; characters that draw
        // nothing are skipped and do not break a pair.
        if (!g.empty() && conParejas[g.back()]) {
            const auto it = parejas.find((quint32(g.back()) << 16) | gi);
            if (it != parejas.end()) ajuste = it->second;
        }
        g.push_back(gi);
        k.push_back(ajuste);
        // Example: advances 500 and 600 with a pair value of -50 give 1050 units.
        unidades += avance[gi] + ajuste;
        // Only the first character seen for each glyph is recorded.
        if (m_unicode && !(*m_unicode)[gi]) (*m_unicode)[gi] = c;
    }
    return true;
}

bool MetricaFuente::ancho(const QString &s, double tam, double &puntos)
{
    long unidades = 0;
    if (!codifica(s, m_g, m_k, unidades)) return false;
    // Example: 1050 units at size 10 with upem 1000 give 10.5 points.
    puntos = unidades * tam / upem;
    return true;
}

quint16 MetricaFuente::espacio()
{
    // Worked out once; -1 means not tried yet, 0 means the font has no usable space glyph.
    if (glifoEspacio < 0) {
        std::vector<quint16> g;
        std::vector<int> k;
        long u = 0;
        glifoEspacio = codifica(QStringLiteral(" "), g, k, u) && g.size() == 1 ? g[0] : 0;
    }
    return quint16(glifoEspacio);
}

} // namespace informe::interno
