#pragma once
// Text widths read from a TrueType font's own tables: advances and the classic kerning pairs,
// without shaping. What the report's PDF writer draws, and what the layout measures a line of
// text with (much faster than asking Qt to shape it).
#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <unordered_map>
#include <vector>

class QFont;

namespace informe::interno {

inline quint16 u16(const QByteArray &t, int o)
{
    return quint16((uchar(t[o]) << 8) | uchar(t[o + 1]));
}

inline quint32 u32(const QByteArray &t, int o)
{
    return (quint32(u16(t, o)) << 16) | u16(t, o + 2);
}

/// One name per face asked for (family, bold, italic): fonts measured or embedded once each.
QString claveFuente(const QFont &f);

class MetricaFuente
{
public:
    /// False when the face has no TrueType outlines, or is one Qt would make up (a bold or an
    /// italic the family lacks).
    bool carga(const QFont &f);
    /// The glyphs of a text, the room before each (kerning) and the whole advance, in font
    /// units. False when a character is not in the font or only prints right once shaped
    /// (combining marks, right-to-left and complex scripts): leave that text to Qt.
    bool codifica(const QString &s, std::vector<quint16> &g, std::vector<int> &k, long &unidades);
    /// Width in points of a line of text at the given size; false as codifica.
    bool ancho(const QString &s, double tam, double &puntos);
    /// Glyph of the space character (0 when the font has none).
    quint16 espacio();

    QRawFont raw;
    int upem = 1000;
    int glifos = 0;
    std::vector<quint16> avance;

protected:
    QByteArray head, hhea, maxp, hmtx, glyf;
    /// When set, the first character each glyph was drawn for (0: glyph not used).
    std::vector<char16_t> *m_unicode = nullptr;

private:
    void leeParejas(const QByteArray &t);

    std::unordered_map<quint32, qint16> parejas;
    std::vector<char> conParejas;
    std::vector<quint32> mapa; ///< UTF-16 unit -> glyph + 1; 0 not looked up yet
    std::vector<quint16> m_g;  ///< scratch for ancho()
    std::vector<int> m_k;
    int glifoEspacio = -1;
};

} // namespace informe::interno
