// Icons of the ribbon and the shared pictures. The desktop's theme comes first so the program
// looks at home; where the theme lacks a picture (or there is no theme at all) a flat icon is
// drawn here: a coloured tile with a white symbol, one colour per ribbon group.
#include "cinta.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QtMath>
#include <functional>

namespace {

using Glifo = std::function<void(QPainter &)>;

// One table entry: the theme icon name to try first, the tile colour, and the glyph drawn when no
// themed picture is used. The glyph paints in a 64 by 64 space on top of the tile.
struct Icono
{
    // The name passed to QIcon::fromTheme. Some keys share a name: imgDoc and imgTxt both use
    // text-x-generic, and alFactura and imgWord both use x-office-document. They may get the same
    // themed picture even though their drawn glyphs differ.
    const char *tema;
    // dibuja builds the tile gradient from this colour. Most glyphs also receive it so they can
    // cut holes and details out of their white shapes.
    QColor color;
    // dibuja calls this after the tile is painted and the painter is scaled. Coordinates therefore
    // stay in 0..64 whatever pixmap size is asked for.
    Glifo glifo;
};

// Every glyph's foreground. Details are cut out by painting the tile colour over it, so a glyph
// must be drawn after its tile.
const QColor kBlanco(Qt::white);

// The fold cuts 30% of the width off the top-right corner. For the page at (16,10) with width 32:
// d = 9.6, so the outline runs from (38.4,10) to (48,19.6).
void hoja(QPainter &p, const QRectF &r)
{
    // A page with a folded corner.
    QPainterPath path;
    const qreal d = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - d, r.top());
    path.lineTo(r.right(), r.top() + d);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.fillPath(path, kBlanco);
}

// Draws n strokes paso apart, with the last one shortened by 35%. For example,
// lineas(p,22,22,20,3) gives strokes at y 22, 28 and 34: the first two end at x 42, the last at x
// 35. It leaves the pen set to c, so callers that stroke anything afterwards set their own pen.
void lineas(QPainter &p, qreal x, qreal y, qreal w, int n, const QColor &c, qreal paso = 6)
{
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x, y + i * paso), QPointF(x + w - (i == n - 1 ? w * 0.35 : 0), y + i * paso));
}

// The head and the arched shoulders both scale by s around cx. With s 0.72 and top 22 (as in
// ficha), the head centre is at y 26.32 with radius 4.32, and the body ends at y 42.16. The
// painter is left with no pen and brush c.
void persona(QPainter &p, qreal cx, qreal top, qreal s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(cx, top + 6 * s), 6 * s, 6 * s);
    QPainterPath body;
    body.moveTo(cx - 11 * s, top + 28 * s);
    body.cubicTo(cx - 11 * s, top + 14 * s, cx + 11 * s, top + 14 * s, cx + 11 * s, top + 28 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// Eight rounded teeth, one every 45 degrees, each reaching from radius 10 to 20 about the fixed
// centre (32,32). They are merged with a ring of radius 14 into one path and filled at once. A hub
// of radius 6 in the tile colour then opens the middle.
void engranaje(QPainter &p, const QColor &fondo)
{
    QPainterPath g;
    const QPointF c(32, 32);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        QPainterPath diente;
        diente.addRoundedRect(QRectF(-4.5, -20, 9, 10), 1.5, 1.5);
        g = g.united(t.map(diente));
    }
    QPainterPath aro;
    aro.addEllipse(c, 14, 14);
    g = g.united(aro);
    p.fillPath(g, kBlanco);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawEllipse(c, 6, 6);
}

// Four cubic curves run from the top point (32,12) round to the tip (32,53) and back. Two
// tile-coloured bars, each 6 wide and 20 long, cross at (32,32) to cut a cross into the white
// shield.
void escudo(QPainter &p, const QColor &fondo)
{
    QPainterPath s;
    s.moveTo(32, 12);
    s.cubicTo(40, 17, 46, 17, 50, 17);
    s.cubicTo(50, 36, 44, 46, 32, 53);
    s.cubicTo(20, 46, 14, 36, 14, 17);
    s.cubicTo(18, 17, 24, 17, 32, 12);
    p.fillPath(s, kBlanco);
    p.fillRect(QRectF(29, 22, 6, 20), fondo);
    p.fillRect(QRectF(22, 29, 20, 6), fondo);
}

// The header strip uses the tile colour darkened to 130 so it stands apart from the cut-out cells.
// The day cells form a 3 by 4 grid 8.5 apart horizontally, from x 17 to 47.5, inside the page's
// 13..51 width.
void calendario(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(13, 16, 38, 34), 4, 4);
    p.setBrush(fondo.darker(130));
    p.drawRect(QRectF(13, 22, 38, 4));
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(20, 11, 4, 10), 2, 2);
    p.drawRoundedRect(QRectF(40, 11, 4, 10), 2, 2);
    p.setBrush(fondo);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            p.drawRect(QRectF(17 + k * 8.5, 30 + r * 6.5, 5, 4));
}

// Three faces meet at (32,30). The lid is opaque and the side faces have alpha 215 and 175, so the
// tile shows through as shading. The tape line joins the midpoints of two opposite lid edges.
void caja(QPainter &p, const QColor &fondo)
{
    QPolygonF tapa({QPointF(32, 12), QPointF(51, 21), QPointF(32, 30), QPointF(13, 21)});
    QPolygonF izq({QPointF(13, 21), QPointF(32, 30), QPointF(32, 53), QPointF(13, 44)});
    QPolygonF der({QPointF(32, 30), QPointF(51, 21), QPointF(51, 44), QPointF(32, 53)});
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawPolygon(tapa);
    p.setBrush(QColor(255, 255, 255, 215));
    p.drawPolygon(izq);
    p.setBrush(QColor(255, 255, 255, 175));
    p.drawPolygon(der);
    p.setPen(QPen(fondo, 2));
    p.drawLine(QPointF(22.5, 16.5), QPointF(41.5, 25.5));
}

// With total set, a filled block sits at the lower right (used for the invoice and imgDoc).
// Otherwise a pencil is drawn (used for the quote and imgTxt). save and restore keep the pencil's
// translate and rotate out of the caller's later painting.
void documento(QPainter &p, const QColor &fondo, bool total)
{
    hoja(p, QRectF(16, 10, 32, 44));
    lineas(p, 22, 22, 20, 3, fondo);
    if (total) {
        p.setPen(Qt::NoPen);
        p.setBrush(fondo);
        p.drawRoundedRect(QRectF(30, 41, 13, 7), 1.5, 1.5);
    } else {
        // A pencil across the page: still being drafted.
        p.save();
        p.translate(40, 42);
        p.rotate(-45);
        p.setPen(Qt::NoPen);
        p.setBrush(fondo.darker(140));
        p.drawRect(QRectF(-3, -14, 6, 20));
        p.drawPolygon(QPolygonF({QPointF(-3, 6), QPointF(3, 6), QPointF(0, 11)}));
        p.restore();
    }
}

// Everything is solid white with nothing cut out, so no tile colour is needed: a pediment, four
// columns 10 apart starting at x 15, and a base.
void banco(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawPolygon(QPolygonF({QPointF(32, 11), QPointF(53, 23), QPointF(11, 23)}));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(15 + i * 10, 26, 5, 18));
    p.drawRect(QRectF(11, 46, 42, 5));
}

// A cargo box and a cab with a sloped front, with the cab window cut out in the tile colour. The
// two wheels, at x 19 and x 47, are white discs with hubs of radius 2.5 in the tile colour.
void camion(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(9, 19, 30, 22), 2, 2);
    QPainterPath cab;
    cab.moveTo(41, 25);
    cab.lineTo(49, 25);
    cab.lineTo(55, 33);
    cab.lineTo(55, 41);
    cab.lineTo(41, 41);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(fondo);
    p.drawRect(QRectF(44, 28, 5, 5));
    for (qreal x : {19.0, 47.0}) {
        p.setBrush(kBlanco);
        p.drawEllipse(QPointF(x, 44), 6, 6);
        p.setBrush(fondo);
        p.drawEllipse(QPointF(x, 44), 2.5, 2.5);
    }
}

// After the bottom-right corner (47,54), six teeth 5 wide alternate between y 50 and y 54. The
// last one ends at (17,54), and closeSubpath returns the outline to (17,10).
void recibo(QPainter &p, const QColor &fondo)
{
    QPainterPath r;
    r.moveTo(17, 10);
    r.lineTo(47, 10);
    r.lineTo(47, 54);
    for (int i = 0; i < 6; ++i) {
        r.lineTo(47 - i * 5 - 2.5, 50);
        r.lineTo(47 - (i + 1) * 5, 54);
    }
    r.closeSubpath();
    p.fillPath(r, kBlanco);
    lineas(p, 23, 19, 18, 3, fondo);
    p.setPen(QPen(fondo, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(27, 42), QPointF(37, 42));
}

// Four flat coins are drawn from the bottom up (y 40, 33, 26, 19), so each covers the top of the
// one below. drawArc takes angles in sixteenths of a degree: the symbol's arc starts at 45 degrees
// and sweeps 270, leaving the right side open.
void monedas(QPainter &p, const QColor &fondo)
{
    p.setPen(QPen(fondo, 2));
    p.setBrush(kBlanco);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(12, 40 - i * 7, 26, 10));
    p.drawEllipse(QRectF(28, 24, 24, 24));
    p.setPen(QPen(fondo, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(34, 30, 12, 12), 45 * 16, 270 * 16);
    p.drawLine(QPointF(33, 34.5), QPointF(41, 34.5));
    p.drawLine(QPointF(33, 38), QPointF(41, 38));
}

// A white card with a small figure on the left and three text lines to its right.
void ficha(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(9, 16, 46, 32), 4, 4);
    persona(p, 22, 22, 0.72, fondo);
    lineas(p, 33, 27, 16, 3, fondo);
}

// Three rows 11 apart, each a tick followed by a line.
void lista(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(14, 10, 36, 44), 3, 3);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 20 + i * 11;
        p.setPen(QPen(fondo, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(19, y), QPointF(22, y + 3), QPointF(27, y - 3)}));
        p.drawLine(QPointF(31, y), QPointF(44, y));
    }
}

// A white disc with a dot and a rounded stem cut out in the tile colour.
void info(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawEllipse(QPointF(32, 32), 21, 21);
    p.setBrush(fondo);
    p.drawEllipse(QPointF(32, 21), 3.5, 3.5);
    p.drawRoundedRect(QRectF(29, 27, 6, 17), 2, 2);
}

// A thick white tick with no cut-outs, so it takes no tile colour.
void marca(QPainter &p)
{
    p.setPen(QPen(kBlanco, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(17, 33), QPointF(28, 44), QPointF(47, 21)}));
}

// The flap's V starts 2 units inside the body's top corners so its round caps stay on the white.
void sobre(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawRoundedRect(QRectF(10, 18, 44, 30), 3, 3);
    p.setPen(QPen(fondo, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(12, 20), QPointF(32, 35), QPointF(52, 20)}));
}

// A stroke only. NoBrush keeps the open path from being filled. The lower arc, 12 wide, joins the
// inner leg at x 38 to the outer leg at x 26. The upper arc, 18 wide, joins x 26 to x 44. Negative
// sweeps turn them clockwise on screen.
void clip(QPainter &p)
{
    p.setPen(QPen(kBlanco, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath c;
    c.moveTo(38, 22);
    c.lineTo(38, 44);
    c.arcTo(QRectF(26, 38, 12, 12), 0, -180);
    c.lineTo(26, 18);
    c.arcTo(QRectF(26, 12, 18, 12), 180, -180);
    c.lineTo(44, 42);
    p.drawPath(c);
}

// Two hands run from the centre of a white face: one straight up, one toward the lower right.
void reloj(QPainter &p, const QColor &fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlanco);
    p.drawEllipse(QPointF(32, 32), 21, 21);
    p.setPen(QPen(fondo, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 32), QPointF(32, 19));
    p.drawLine(QPointF(32, 32), QPointF(41, 37));
}

// Three-letter labels such as PDF and XLS use 11 px, while one or two letters, as in W, use 15 px.
// The text is centred in a band across the lower part of the 34-wide page.
void letrasHoja(QPainter &p, const QColor &fondo, const QString &t)
{
    hoja(p, QRectF(15, 9, 34, 46));
    QFont f;
    f.setBold(true);
    f.setPixelSize(t.size() > 2 ? 11 : 15);
    p.setFont(f);
    p.setPen(fondo);
    p.drawText(QRectF(15, 24, 34, 24), Qt::AlignCenter, t);
}

// The table is built once, on first call, as a function-local static. Its keys are the names
// callers pass to iconoQuelmar. The colours are static locals, so the lambdas can use them without
// capturing anything.
const QHash<QString, Icono> &iconos()
{
    // One colour per ribbon group. imgPdf is the only entry that uses a colour of its own instead.
    static const QColor cfg(0x56, 0x6b, 0x80), pacientes(0x1f, 0x8a, 0xa8), ventas(0x2e, 0x8b, 0x57),
        compras(0xd1, 0x7a, 0x22), tesoreria(0xb8, 0x93, 0x1c), contactos(0x7b, 0x5e, 0xa7),
        ayuda(0x35, 0x72, 0xb0), gris(0x7a, 0x86, 0x94);
    static const QHash<QString, Icono> t = {
        {QStringLiteral("alCfg"), {"preferences-system", cfg, [](QPainter &p) { engranaje(p, cfg); }}},
        {QStringLiteral("alClientes"),
         {"system-users", pacientes,
          [](QPainter &p) {
              // The rear figure is smaller and half transparent. It is drawn first so the front
              // figure covers it.
              persona(p, 40, 14, 1.0, QColor(255, 255, 255, 170));
              persona(p, 26, 20, 1.15, kBlanco);
          }}},
        {QStringLiteral("alProductos"),
         {"emblem-package", pacientes, [](QPainter &p) { caja(p, pacientes); }}},
        {QStringLiteral("alAgenda"),
         {"x-office-calendar", pacientes, [](QPainter &p) { calendario(p, pacientes); }}},
        {QStringLiteral("alSeguro"),
         {"security-medium", pacientes, [](QPainter &p) { escudo(p, pacientes); }}},
        {QStringLiteral("alPresupuesto"),
         {"accessories-text-editor", ventas, [](QPainter &p) { documento(p, ventas, false); }}},
        {QStringLiteral("alFactura"),
         {"x-office-document", ventas, [](QPainter &p) { documento(p, ventas, true); }}},
        {QStringLiteral("alRemesa"), {"mail-send-receive", ventas, [](QPainter &p) { banco(p); }}},
        {QStringLiteral("alProveedor"),
         {"system-software-install", compras, [](QPainter &p) { camion(p, compras); }}},
        {QStringLiteral("alGastos"), {"edit-paste", compras, [](QPainter &p) { recibo(p, compras); }}},
        {QStringLiteral("alTesoreria"),
         {"accessories-calculator", tesoreria, [](QPainter &p) { monedas(p, tesoreria); }}},
        {QStringLiteral("alOtros"), {"contact-new", contactos, [](QPainter &p) { ficha(p, contactos); }}},
        {QStringLiteral("alSeguimiento"), {"task-due", contactos, [](QPainter &p) { lista(p, contactos); }}},
        {QStringLiteral("alAcercaDe"), {"help-about", ayuda, [](QPainter &p) { info(p, ayuda); }}},
        // Pictures that list windows draw in grid cells.
        {QStringLiteral("imgPendiente"),
         {"appointment-soon", compras, [](QPainter &p) { reloj(p, compras); }}},
        {QStringLiteral("imgDoc"), {"text-x-generic", gris, [](QPainter &p) { documento(p, gris, true); }}},
        {QStringLiteral("imgPdf"),
         {"application-pdf", QColor(0xc6, 0x28, 0x28),
          [](QPainter &p) { letrasHoja(p, QColor(0xc6, 0x28, 0x28), QStringLiteral("PDF")); }}},
        {QStringLiteral("imgWord"),
         {"x-office-document", ayuda, [](QPainter &p) { letrasHoja(p, ayuda, QStringLiteral("W")); }}},
        {QStringLiteral("imgOk"), {"emblem-default", ventas, [](QPainter &p) { marca(p); }}},
        {QStringLiteral("imgMail"), {"mail-unread", ayuda, [](QPainter &p) { sobre(p, ayuda); }}},
        {QStringLiteral("imgAttach"), {"mail-attachment", gris, [](QPainter &p) { clip(p); }}},
        {QStringLiteral("imgTxt"), {"text-x-generic", gris, [](QPainter &p) { documento(p, gris, false); }}},
        {QStringLiteral("imgExcel"),
         {"x-office-spreadsheet", ventas, [](QPainter &p) { letrasHoja(p, ventas, QStringLiteral("XLS")); }}},
    };
    return t;
}

// Scaling by lado/64 maps the fixed glyph coordinates to any size. At lado 16 the scale is 0.25,
// so the tile spans 0.5..15.5 with corner radius 3.25. The gradient runs from the colour lightened
// to 118 at the top to darkened to 112 at the bottom. The tile is painted before the glyph,
// because glyphs cut their details in the tile colour.
QPixmap dibuja(const Icono &ic, int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(lado / 64.0, lado / 64.0);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, ic.color.lighter(118));
    g.setColorAt(1, ic.color.darker(112));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    ic.glifo(p);
    return pm;
}

} // namespace

// A theme that is already chosen is kept. An empty name or hicolor counts as no theme. In that
// case the generic data folders' icons directories and the two system icon folders are added to
// the search paths, skipping duplicates and folders that do not exist. Then the first of five
// theme names whose index.theme is found becomes the theme. If none is found, the theme is left
// unchanged.
void preparaTemaIconos()
{
    // The flag is set before any work, so later calls return at once even when no theme was found.
    static bool hecho = false;
    if (hecho) return;
    hecho = true;
    const QString actual = QIcon::themeName();
    if (!actual.isEmpty() && actual != QLatin1String("hicolor")) return;
    QStringList rutas = QIcon::themeSearchPaths();
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString r = QDir(d).filePath(QStringLiteral("icons"));
        if (!rutas.contains(r) && QFileInfo(r).isDir()) rutas << r;
    }
    for (const QString &r : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
        if (!rutas.contains(r) && QFileInfo(r).isDir()) rutas << r;
    QIcon::setThemeSearchPaths(rutas);
    // The theme names are the outer loop, so list order decides. An earlier name wins even if a
    // later one sits in an earlier search path.
    for (const char *tema : {"Adwaita", "breeze", "oxygen", "Tango", "gnome"}) {
        for (const QString &r : rutas) {
            if (QFileInfo::exists(QDir(r).filePath(QLatin1String(tema) + QStringLiteral("/index.theme")))) {
                QIcon::setThemeName(QLatin1String(tema));
                return;
            }
        }
    }
}

// An unknown key gives a null QIcon. preparaTemaIconos runs first so that the theme is settled
// before any fromTheme lookup.
QIcon iconoQuelmar(const QString &clave)
{
    preparaTemaIconos();
    const auto &t = iconos();
    const auto it = t.constFind(clave);
    if (it == t.constEnd()) return QIcon();
    // QUELMAR_DRAWN_ICONS=1 shows the program's own set even where a theme is installed.
    if (qEnvironmentVariableIntValue("QUELMAR_DRAWN_ICONS") == 0) {
        const QIcon tema = QIcon::fromTheme(QLatin1String(it->tema));
        if (!tema.isNull()) {
            // Themes lack some sizes (no 32 px mime-type pictures in Adwaita) and Qt then hands
            // out the next larger one; fixed sizes keep the ribbon's buttons in line.
            QIcon icon;
            // Sizes the theme cannot supply are skipped. KeepAspectRatio can leave a non-square
            // picture narrower than lado on one side.
            for (int lado : {16, 24, 32, 48}) {
                QPixmap pm = tema.pixmap(QSize(lado, lado));
                if (pm.isNull()) continue;
                if (pm.width() != lado || pm.height() != lado)
                    pm = pm.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                icon.addPixmap(pm);
            }
            // If not one size came out of the theme, the drawn icon below is used instead.
            if (!icon.isNull()) return icon;
        }
    }
    QIcon icon;
    // The drawn set adds 64 px, which the themed path does not include. QIcon picks the closest
    // pixmap for each requested size.
    for (int lado : {16, 24, 32, 48, 64})
        icon.addPixmap(dibuja(*it, lado));
    return icon;
}

// Drawn on its own, outside the icon table. It is a disc with a radial gradient centred toward the
// upper left and a translucent white rim, holding a white cross with a green dot at its middle.
QPixmap logoQuelmar(int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(lado / 64.0, lado / 64.0);
    QRadialGradient g(QPointF(26, 20), 44);
    g.setColorAt(0, QColor(0x4f, 0xc3, 0xd9));
    g.setColorAt(1, QColor(0x0d, 0x6e, 0x8a));
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 60, 60));
    QPainterPath cruz;
    cruz.addRoundedRect(QRectF(26, 13, 12, 38), 3, 3);
    cruz.addRoundedRect(QRectF(13, 26, 38, 12), 3, 3);
    // The two bars overlap in the middle. WindingFill plus simplified() merges them into one
    // outline; under the default odd-even fill, that overlap would stay unfilled.
    cruz.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.fillPath(cruz.simplified(), Qt::white);
    p.setBrush(QColor(0x2e, 0xa8, 0x6f));
    p.drawEllipse(QPointF(32, 32), 5, 5);
    return pm;
}
