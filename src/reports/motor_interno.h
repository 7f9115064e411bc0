#pragma once
// What the engine's layout and its painters share: units, page-number markers, fonts.
#include "plantilla.h"

#include <QChar>
#include <QFont>
#include <QRectF>
#include <QVector>

class QPaintDevice;

namespace informe::interno {

constexpr double kPt = 72.0 / 25.4;  // points per millimetre
const QChar kMarcaPagina(0xE000);    // page number, resolved when painting
const QChar kMarcaPaginas(0xE001);   // page count
constexpr double kMargenTexto = 1.5; // points between a text box's sides and its text

/// A 72-dpi device: text measured on it comes out in points.
QPaintDevice *dispositivoPuntos();
/// An object's font for a device of the given resolution under a painter scaled to points.
QFont fuenteDe(const Plantilla &pl, const Objeto &o, double dpi);
/// Qt text flags of a text object (alignment and word wrap).
int banderasTexto(const Objeto &o);
/// The text with its page markers replaced; a count not known yet prints as "…".
QString conNumerosDePagina(const QString &texto, int numero, int de);

/// Where an image of the given size is drawn in an object's box: scaled to fit, keeping its
/// shape, placed by the object's alignment.
QRectF cajaImagen(const Objeto &o, const QRectF &caja, const QSizeF &tamImagen);

/// A QR code drawn in a box: a white square with the dark modules on it (two modules of quiet
/// zone around the symbol). Empty when the text cannot be encoded.
struct SimboloQr
{
    QRectF fondo;
    QVector<QRectF> modulos;
};
SimboloQr simboloQr(const QString &texto, const QRectF &caja);

} // namespace informe::interno
