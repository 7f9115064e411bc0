/*
 * Paints grid cells with a QPainter inside the cell's QStyleOptionViewItem. A category number
 * becomes a colour from the agenda data's categoriaColor table, and a picture name becomes a
 * centred pixmap. An icon is added by having the widget's style draw the item as usual.
 */
#include "grids/ui/pintacelda.h"

#include "data/tdatos.h"
#include "shell/tfprincipal.h"

#include <QIcon>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

QColor colorCategoria(const QVariant &valor, const QColor &fuera)
{
    bool ok = false;
    const int n = valor.toInt(&ok);
    // Anything but an integer from 0 to 9 gives the fallback colour, and so does having no data
    // loaded; the range check keeps the table index in bounds.
    if (valor.isNull() || !ok || n < 0 || n > 9 || !Datos()) return fuera;
    // Stored as the agenda stores them: blue, green, red from the high byte down.
    const int bgr = Datos()->categoriaColor[size_t(n)];
    // Red comes from the low byte: 0x0000FF gives pure red, and 0xFF0000 gives pure blue.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void pintaCategoria(QPainter *p, const QStyleOptionViewItem &opt, const QVariant &valor, const QColor &fuera)
{
    p->fillRect(opt.rect.adjusted(2, 2, -2, -2), colorCategoria(valor, fuera));
}

void pintaImagen(QPainter *p, const QStyleOptionViewItem &opt, const QString &imagen)
{
    p->fillRect(opt.rect, opt.state & QStyle::State_Selected           ? opt.palette.highlight()
                          : opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush
                                                                       : opt.palette.base());
    // The picture is at most 16 pixels square and leaves a pixel above and below: a 12-pixel row
    // gets a 10-pixel picture. In a 40-wide cell, a 16-pixel picture starts 12 pixels in.
    const int lado = qMin(16, opt.rect.height() - 2);
    const QPixmap pm = TFPrincipal::imagen(imagen).pixmap(lado, lado);
    p->drawPixmap(opt.rect.left() + (opt.rect.width() - lado) / 2,
                  opt.rect.top() + (opt.rect.height() - lado) / 2, pm);
}

bool pintaConIcono(QPainter *p, const QStyleOptionViewItem &opt, const QIcon &icono)
{
    QStyle *st = opt.widget ? opt.widget->style() : nullptr;
    // Without a widget there is no style to draw with; false tells the caller to paint the cell
    // its own way.
    if (!st) return false;
    QStyleOptionViewItem o = opt;
    o.features |= QStyleOptionViewItem::HasDecoration;
    o.icon = icono;
    o.decorationSize = QSize(16, 16);
    o.decorationPosition = QStyleOptionViewItem::Left;
    st->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    return true;
}
