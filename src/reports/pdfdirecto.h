#pragma once
// Our own PDF writer for laid-out reports.
//
// Painting a long list through QPdfWriter is slow: Qt shapes every text and places each glyph
// with its own operator, then compresses the lot. Here each text is written as one string in
// the font's glyph codes, fonts are embedded as TrueType subsets with the map back to Unicode
// (so the text can be searched and copied), and pages are compressed on a second thread while
// the next is written. What this writer does not draw (rich text, a character none of the
// report's fonts hold, a font without TrueType outlines) is left to QPdfWriter: the caller is
// told and starts again there.
#include <QString>

class QIODevice;

namespace informe {

class Documento;

enum class ResultadoPdf {
    Hecho,
    NoSoportado, ///< nothing usable was written; paint the document through QPdfWriter
    Error,       ///< the device failed; the message says why
};

/// Writes every page of the document as PDF to a device open for writing.
ResultadoPdf escribePdfDirecto(const Documento &doc, QIODevice &out, QString *error = nullptr);

} // namespace informe
