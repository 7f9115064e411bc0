/*
 * Paints and drives the agenda's day/week view (VistaDia) and month view (VistaMes) over the
 * appointments of a TVpZeosDataStore. VistaDia has dispone lay the store's occurrences for its
 * days out as item rectangles. The layout is cached against the store's generation and the view's
 * date, day count, granularity and width. paintEvent redoes it when the generation moved, then
 * draws grid, items, drag preview, the current-time line and a header. Mouse and keys work through
 * the Crear, Mover and Redimensionar modes: creating emits pideNueva, while moving or resizing
 * calls mueveCita and reports through fin. VistaMes reads its 42-day grid on every paint and keeps
 * chip rectangles for double-click, and both views emit diaElegido when the chosen day changes.
 */
#include "agenda/ui/vistasagenda.h"

#include "agenda/lib01_agenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "data/mensajes.h"
#include "data/tdatos.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {

const QColor kLinea(0xe3, 0xe6, 0xea);
const QColor kLineaSuave(0xf0, 0xf2, 0xf4);
const QColor kFuera(0xf5, 0xf6, 0xf8);
const QColor kFinde(0xf7, 0xf8, 0xfb);
const QColor kTextoSuave(0x6b, 0x72, 0x80);
const QColor kTexto(0x1f, 0x29, 0x37);
const QColor kAcento(0x25, 0x63, 0xeb);
const QColor kAhora(0xe1, 0x1d, 0x48);
// Working hours drawn white on weekdays by VistaDia::paintEvent; rows outside them keep the shaded
// fill.
const QTime kAbre(8, 0), kCierra(20, 0);

// Linear blend per channel: t = 0 gives a, t = 1 gives b, so 0.78 towards white leaves 22% of the
// category colour; alpha is not blended and ends fully opaque.
QColor mezcla(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// Minutes since midnight with seconds dropped, e.g. 9:45 gives 585; every row and y computation in
// the views goes through it.
int minutos(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

// Draws one appointment into r: a rounded fill, a border, a 4-pixel category stripe on the left,
// then text. Boxes under 30 px get one bold line "HH:mm–HH:mm title". Taller ones get the bold
// title, then hours and record name in a second, lighter line. sel swaps the border for a 2-px
// accent, and fantasma makes the fill half transparent for the spot an appointment is being
// dragged from.
void pintaCita(QPainter &p, const QRect &r, const Cita &c, const QDateTime &ini, const QDateTime &fin,
               bool sel, bool fantasma)
{
    // Without a category colour (white), a slate grey is used so the stripe and fill still show.
    const QColor base =
        colorCategoria(c.categoria) == Qt::white ? QColor(0x94, 0xa3, 0xb8) : colorCategoria(c.categoria);
    // Done appointments stay readable but step back.
    QColor fondo = mezcla(base, Qt::white, c.completado ? 0.9 : 0.78);
    if (fantasma) fondo.setAlpha(150);
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(path, fondo);
    p.setPen(QPen(sel ? kAcento : mezcla(base, Qt::white, 0.35), sel ? 2 : 1));
    p.drawPath(path);
    p.fillRect(QRect(r.left() + 1, r.top() + 1, 4, r.height() - 1), base);
    p.setPen(c.completado ? kTextoSuave : kTexto);
    QFont f = p.font();
    const QRect texto = r.adjusted(8, 2, -4, -2);
    const QString horas =
        ini.toString(QStringLiteral("HH:mm")) + QStringLiteral("–") + fin.toString(QStringLiteral("HH:mm"));
    // The record name stands in for the title when the description is empty.
    QString titulo = c.descripcion.isEmpty() ? c.nomFicha : c.descripcion;
    if (r.height() < 30) {
        f.setBold(true);
        p.setFont(f);
        p.drawText(
            texto, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            p.fontMetrics().elidedText(horas + QLatin1Char(' ') + titulo, Qt::ElideRight, texto.width()));
    } else {
        f.setBold(true);
        p.setFont(f);
        const int h = p.fontMetrics().height();
        p.drawText(QRect(texto.left(), texto.top(), texto.width(), h), Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(titulo, Qt::ElideRight, texto.width()));
        f.setBold(false);
        p.setFont(f);
        p.setPen(kTextoSuave);
        QString linea2 = horas;
        // The record name is added to the second line only when it is not already the title.
        if (!c.nomFicha.isEmpty() && c.nomFicha != titulo) linea2 += QStringLiteral(" · ") + c.nomFicha;
        p.drawText(QRect(texto.left(), texto.top() + h, texto.width(), h), Qt::AlignLeft | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(linea2, Qt::ElideRight, texto.width()));
    }
    f.setBold(false);
    p.setFont(f);
    if (c.factura > 0) { // invoiced: a small mark in the corner
        p.setPen(QColor(0x05, 0x96, 0x69));
        p.drawText(r.adjusted(0, 1, -4, 0), Qt::AlignRight | Qt::AlignTop, QStringLiteral("€"));
    }
    if (c.repetir > 0) {
        p.setPen(kTextoSuave);
        p.drawText(r.adjusted(0, 0, -4, -1), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("↻"));
    }
}

} // namespace

QColor colorCategoria(int categoria)
{
    // Only categories 0 to 9 have colours; anything else, or no Datos(), yields white, which
    // callers read as "no colour".
    if (categoria < 0 || categoria > 9 || !Datos()) return Qt::white;
    const int c = Datos()->categoriaColor[size_t(categoria)]; // Windows order: blue in the high byte
    // Unpacks the low byte as red, the next as green and the third as blue, e.g. 0x123456 gives
    // red 0x56, green 0x34, blue 0x12.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// ---------------------------------------------------------------- day and week

VistaDia::VistaDia(TVpZeosDataStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("VistaDia"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
    // The scrollbar is a child placed by hand in ajustaScroll, to the right of the day columns and
    // below the header; one step scrolls one row.
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setSingleStep(kFila);
    // Scrolling only repaints: timed items are kept in content coordinates and shifted by the
    // scroll value when drawn or hit-tested.
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    m_fecha = QDate::currentDate();
    auto *reloj = new QTimer(this); // keeps the current-time line where it belongs
    reloj->start(60 * 1000);
    connect(reloj, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // muestraHora sets the scroll range before the value, since QScrollBar clamps a value to its
    // current range.
    muestraHora(QTime(7, 0));
}

void VistaDia::setFechas(const QDate &primera, int dias)
{
    m_fecha = primera;
    // Between 1 and 7 days are shown.
    m_dias = std::clamp(dias, 1, 7);
    // The keyboard slot moves to the first shown day, keeping its time (9:00 when it had none),
    // whenever it falls outside the new days.
    if (!m_ranura.isValid() || m_ranura.date() < m_fecha || m_ranura.date() >= m_fecha.addDays(m_dias))
        m_ranura = QDateTime(m_fecha, m_ranura.isValid() ? m_ranura.time() : QTime(9, 0));
    // dispone(true) lays out again only if the days, granularity, width or store generation differ
    // from the last layout.
    dispone(true);
}

void VistaDia::setGranularidad(int minutos)
{
    // The top time is read before m_gran changes, because the scroll value counts rows of the old
    // granularity; e.g. at 30 minutes a value of 14 rows is 7:00, which at 15 minutes becomes row
    // 28.
    const QTime arriba = QTime(0, 0).addSecs(qint64(m_scroll->value()) / kFila * m_gran * 60);
    m_gran =
        (minutos == 10 || minutos == 15 || minutos == 20 || minutos == 30 || minutos == 60) ? minutos : 30;
    ajustaScroll();
    muestraHora(arriba);
    // Without siCambia the layout is always rebuilt, since every item height depends on m_gran.
    dispone();
}

void VistaDia::muestraHora(const QTime &t)
{
    ajustaScroll();
    // Rounds down to the row holding t, e.g. 7:10 at 30 minutes lands on row 14 (7:00).
    m_scroll->setValue(minutos(t) / m_gran * kFila);
}

void VistaDia::setRanura(const QDateTime &t)
{
    m_ranura = t;
    update();
}

int VistaDia::anchoDia() const
{
    // The width left after the hour gutter and the scrollbar, split evenly among the days;
    // leftover pixels stay blank at the right, and the minimum of 1 keeps later divisions by it
    // from hitting zero.
    return std::max(1, (width() - kHoras - m_scroll->sizeHint().width()) / m_dias);
}

QRect VistaDia::cuerpo() const
{
    // The day columns below the header, in widget coordinates.
    return QRect(kHoras, kCabecera, anchoDia() * m_dias, height() - kCabecera);
}

int VistaDia::yDe(const QTime &t) const
{
    // y in content coordinates (scroll not applied): 9:30 at 30 minutes is row 19, i.e. 19 ×
    // kFila.
    return minutos(t) * kFila / m_gran;
}

void VistaDia::ajustaScroll()
{
    const int sw = m_scroll->sizeHint().width();
    m_scroll->setGeometry(width() - sw, kCabecera, sw, height() - kCabecera);
    // One page scrolls one visible body height.
    m_scroll->setPageStep(std::max(kFila, height() - kCabecera));
    // The range ends where the last row meets the bottom of the body; when everything fits the
    // range is 0 and nothing scrolls.
    m_scroll->setRange(0, std::max(0, filas() * kFila - (height() - kCabecera)));
}

void VistaDia::resizeEvent(QResizeEvent *)
{
    ajustaScroll();
    dispone(true);
}

QDateTime VistaDia::horaEn(const QPoint &p) const
{
    const QRect c = cuerpo();
    // Points in the header, the hour gutter or past the day columns give an invalid time, which
    // callers use to ignore the gesture.
    if (p.x() < c.left() || p.x() >= c.right() || p.y() < kCabecera || p.y() >= height()) return QDateTime();
    const int dia = (p.x() - kHoras) / anchoDia();
    // Row under the point, scroll included and clamped into the day; e.g. 3 rows and 5 px below
    // the header with scroll 0 at 30 minutes gives 01:30.
    const int fila = std::clamp((p.y() - kCabecera + m_scroll->value()) / kFila, 0, filas() - 1);
    return QDateTime(m_fecha.addDays(dia), QTime(0, 0)).addSecs(qint64(fila) * m_gran * 60);
}

void VistaDia::showEvent(QShowEvent *)
{
    // A page shown on days the store does not hold yet gets its days right after (the agenda
    // sets them when the page changes) or lays out on its first paint: reading the window of
    // the days it showed last would be thrown away at once.
    if (m_store && !m_store->tiene(m_fecha, m_fecha.addDays(m_dias - 1))) {
        m_items.clear();
        m_gen = -1;
        update();
        return;
    }
    dispone(true);
}

void VistaDia::dispone(bool siCambia)
{
    // A hidden page reads nothing; it lays out when it is shown.
    if (!m_store || !isVisible()) {
        m_items.clear();
        m_gen = -1;
        update();
        return;
    }
    // The store is asked to hold the shown days before any occurrences are read from it.
    m_store->aseguraRango(m_fecha, m_fecha.addDays(m_dias - 1));
    const int ancho = anchoDia();
    // Cache check: all six layout inputs must match for the old items to be reused.
    if (siCambia && m_gen == m_store->generacion() && m_dispFecha == m_fecha && m_dispDias == m_dias &&
        m_dispGran == m_gran && m_dispAncho == ancho) {
        update();
        return;
    }
    m_items.clear();
    m_gen = m_store->generacion();
    m_dispFecha = m_fecha;
    m_dispDias = m_dias;
    m_dispGran = m_gran;
    m_dispAncho = ancho;
    // The occurrences of all the days at once, then day by day (they come in start order).
    const QVector<Ocurrencia> todas = m_store->ocurrencias(QDateTime(m_fecha, QTime(0, 0)),
                                                           QDateTime(m_fecha.addDays(m_dias), QTime(0, 0)));
    for (int d = 0; d < m_dias; ++d) {
        const QDate dia = m_fecha.addDays(d);
        const QDateTime a(dia, QTime(0, 0)), b(dia.addDays(1), QTime(0, 0));
        QVector<Item> delDia;
        for (const Ocurrencia &o : todas) {
            // An occurrence belongs to a day when it overlaps [a, b); a zero-length one belongs to
            // the day holding its start, so a multi-day appointment shows in every day it touches.
            if (!(o.inicio < b && (o.fin > a || (o.inicio == o.fin && o.inicio >= a)))) continue;
            const Cita &c = m_store->citas()[o.indice];
            Item it;
            it.id = c.id;
            it.indice = o.indice;
            it.inicio = o.inicio;
            it.fin = o.fin;
            it.repetida = o.repetida;
            it.todoElDia = c.todoElDia;
            const int x = kHoras + d * ancho;
            if (c.todoElDia) {
                // All-day items sit in the header at fixed header coordinates, unaffected by
                // scrolling.
                it.rect = QRect(x + 2, 26, ancho - 4, 18);
                m_items.append(it);
                continue;
            }
            delDia.append(it);
        }
        // Overlapping appointments share the column in lanes, cluster by cluster.
        int i = 0;
        while (i < delDia.size()) {
            int j = i;
            QDateTime finGrupo = delDia[i].fin;
            QVector<QDateTime> carriles;
            QVector<int> carril(delDia.size(), 0);
            // A cluster grows while the next item starts before the latest end so far; each item
            // counts at least one row long, so short or zero-length ones still reserve their row.
            // This relies on delDia being in start order.
            for (; j < delDia.size() && (j == i || delDia[j].inicio < finGrupo); ++j) {
                finGrupo = std::max(finGrupo, std::max(delDia[j].fin, delDia[j].inicio.addSecs(m_gran * 60)));
                int k = 0;
                // Reuses the first lane whose last end is not after this start. E.g. 9:00–10:00,
                // 9:30–10:30 and 10:00–11:00 get lanes 0, 1 and 0, so the cluster splits the
                // column in two.
                while (k < carriles.size() && carriles[k] > delDia[j].inicio)
                    ++k;
                if (k == carriles.size()) carriles.append(QDateTime());
                carriles[k] = std::max(delDia[j].fin, delDia[j].inicio.addSecs(m_gran * 60));
                carril[j] = k;
            }
            const int n = std::max<int>(1, carriles.size());
            const int w = (ancho - 6) / n;
            for (int k = i; k < j; ++k) {
                Item it = delDia[k];
                // A start on an earlier day is drawn from the top; an end on or after the next
                // midnight runs to the bottom, and every box is at least one row tall.
                const int y0 = yDe(std::max(it.inicio, a).time());
                const int y1 = it.fin >= b ? filas() * kFila : yDe(it.fin.time());
                it.rect = QRect(kHoras + d * ancho + 2 + carril[k] * w, y0 + 1, w - 1,
                                std::max(kFila - 2, y1 - y0 - 2));
                m_items.append(it);
            }
            i = j;
        }
    }
    update();
}

QRect VistaDia::rectCita(int id) const
{
    // Only the non-repeated occurrence counts; timed items are shifted by the scroll into widget
    // coordinates, and an id not laid out gives an empty rect.
    for (const Item &it : m_items)
        if (it.id == id && !it.repetida)
            return it.todoElDia ? it.rect : it.rect.translated(0, kCabecera - m_scroll->value());
    return QRect();
}

const VistaDia::Item *VistaDia::itemEn(const QPoint &p) const
{
    // Searched from last to first, so among overlapping boxes the one painted later wins.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        const Item &it = m_items[i];
        const QRect r = it.todoElDia ? it.rect : it.rect.translated(0, kCabecera - m_scroll->value());
        // Timed items scrolled up under the header are hidden by it, so they are not hit there.
        if (!it.todoElDia && p.y() < kCabecera) continue;
        if (r.contains(p)) return &it;
    }
    return nullptr;
}

void VistaDia::paintEvent(QPaintEvent *)
{
    // Also rebuilds a layout that dispone or showEvent cleared (generation -1) on the first paint
    // after showing.
    if (m_store && m_store->generacion() != m_gen) dispone(); // the schedule changed under the layout
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int ancho = anchoDia();
    const int sc = m_scroll->value();
    const QLocale loc;
    const QDate hoy = QDate::currentDate();

    // Body: working hours white, the rest and weekends shaded, lines per row.
    p.save();
    p.setClipRect(QRect(0, kCabecera, width(), height() - kCabecera));
    // Clipped to the body and shifted by the scroll, so item rects and yDe values draw as they
    // are.
    p.translate(0, kCabecera - sc);
    for (int d = 0; d < m_dias; ++d) {
        const QDate dia = m_fecha.addDays(d);
        const int x = kHoras + d * ancho;
        const bool finde = dia.dayOfWeek() >= 6;
        // Weekend columns are filled entirely with kFuera; weekday columns get kFinde, with the
        // working hours painted white over it.
        p.fillRect(QRect(x, 0, ancho, filas() * kFila), finde ? kFuera : kFinde);
        if (!finde) p.fillRect(QRect(x, yDe(kAbre), ancho, yDe(kCierra) - yDe(kAbre)), Qt::white);
        // The keyboard slot is highlighted only while the view has focus.
        if (m_ranura.isValid() && m_ranura.date() == dia && hasFocus())
            p.fillRect(QRect(x + 1, yDe(m_ranura.time()), ancho - 1, kFila), QColor(0xdb, 0xea, 0xfe));
    }
    for (int f = 0; f <= filas(); ++f) {
        const int y = f * kFila;
        // Row f starts on the hour when f × m_gran is a multiple of 60, e.g. rows 0, 3, 6 at 20
        // minutes; those lines are darker and labelled.
        const bool enHora = (f * m_gran) % 60 == 0;
        p.setPen(enHora ? kLinea : kLineaSuave);
        p.drawLine(kHoras, y, kHoras + ancho * m_dias, y);
        if (enHora && f < filas()) {
            p.setPen(kTextoSuave);
            p.drawText(QRect(0, y - 1, kHoras - 8, kFila), Qt::AlignRight | Qt::AlignTop,
                       QTime(f * m_gran / 60, 0).toString(QStringLiteral("HH:mm")));
        }
    }
    p.setPen(kLinea);
    for (int d = 0; d <= m_dias; ++d)
        p.drawLine(kHoras + d * ancho, 0, kHoras + d * ancho, filas() * kFila);
    for (const Item &it : m_items) {
        if (it.todoElDia) continue;
        // While moving, the appointment's own spot is drawn as a ghost and the dragged copy is
        // drawn below at its new time.
        if (m_modo == Modo::Mover && m_movido && it.id == m_arrastre.id && !it.repetida) {
            pintaCita(p, it.rect, m_store->citas()[it.indice], it.inicio, it.fin, false, true);
            continue;
        }
        pintaCita(p, it.rect, m_store->citas()[it.indice], it.inicio, it.fin, it.id == m_sel, false);
    }
    // The interval being dragged, created or resized.
    if (m_modo != Modo::Nada && m_movido && m_iniArr.isValid() && m_finArr.isValid()) {
        const int d = int(m_fecha.daysTo(m_iniArr.date()));
        if (d >= 0 && d < m_dias) {
            const int y0 = yDe(m_iniArr.time());
            // An interval ending on a later date (e.g. at midnight) runs to the bottom of the
            // column.
            const int y1 = m_finArr.date() > m_iniArr.date() ? filas() * kFila : yDe(m_finArr.time());
            const QRect r(kHoras + d * ancho + 2, y0 + 1, ancho - 6, std::max(kFila - 2, y1 - y0 - 2));
            if (m_modo == Modo::Crear) {
                p.fillRect(r, QColor(0x93, 0xc5, 0xfd, 120));
                p.setPen(kAcento);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.drawText(r.adjusted(6, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop,
                           m_iniArr.toString(QStringLiteral("HH:mm")) + QStringLiteral("–") +
                               m_finArr.toString(QStringLiteral("HH:mm")));
            } else if (m_arrastre.indice >= 0 && m_arrastre.indice < m_store->citas().size()) {
                pintaCita(p, r, m_store->citas()[m_arrastre.indice], m_iniArr, m_finArr, true, false);
            }
        }
    }
    // The current time.
    const int dHoy = int(m_fecha.daysTo(hoy));
    if (dHoy >= 0 && dHoy < m_dias) {
        const QTime ahora = QTime::currentTime();
        // Same mapping as yDe; the translation above applies the scroll.
        const int y = (ahora.hour() * 60 + ahora.minute()) * kFila / m_gran;
        const int x = kHoras + dHoy * ancho;
        p.setPen(QPen(kAhora, 2));
        p.drawLine(x, y, x + ancho, y);
        p.setBrush(kAhora);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), 4, 4);
        p.setBrush(Qt::NoBrush);
    }
    p.restore();

    // Header: weekday, day number and month; today marked; all-day appointments below.
    p.fillRect(QRect(0, 0, width(), kCabecera), Qt::white);
    p.setPen(kLinea);
    p.drawLine(0, kCabecera - 1, width(), kCabecera - 1);
    QFont f = font();
    for (int d = 0; d < m_dias; ++d) {
        const QDate dia = m_fecha.addDays(d);
        const int x = kHoras + d * ancho;
        const bool esHoy = dia == hoy;
        const QString semana = loc.dayName(dia.dayOfWeek(), QLocale::ShortFormat).toUpper();
        // With one day the full weekday and month names are used, with several the short uppercase
        // weekday and short month.
        const QString mes =
            m_dias == 1 ? loc.monthName(dia.month()) : loc.monthName(dia.month(), QLocale::ShortFormat);
        f.setPointSizeF(font().pointSizeF() * 0.85);
        f.setBold(false);
        p.setFont(f);
        p.setPen(esHoy ? kAcento : kTextoSuave);
        const QString etiqueta =
            m_dias == 1 ? loc.dayName(dia.dayOfWeek()) + QStringLiteral(", ") + QString::number(dia.day()) +
                              QLatin1Char(' ') + mes
                        : semana + QLatin1Char(' ') + QString::number(dia.day()) + QLatin1Char(' ') + mes;
        QRect r(x, 4, ancho, 20);
        // Today's label sits on a pill as wide as its bold text plus 16 px, centred in the column;
        // the bold font stays set for the text.
        if (esHoy) {
            QFont fb = f;
            fb.setBold(true);
            p.setFont(fb);
            const int w = p.fontMetrics().horizontalAdvance(etiqueta) + 16;
            QPainterPath pill;
            pill.addRoundedRect(QRectF(x + (ancho - w) / 2.0, 4, w, 20), 10, 10);
            p.fillPath(pill, QColor(0xdb, 0xea, 0xfe));
        }
        p.drawText(r, Qt::AlignCenter, p.fontMetrics().elidedText(etiqueta, Qt::ElideRight, ancho - 4));
        p.setPen(kLineaSuave);
        p.drawLine(x, 0, x, kCabecera);
    }
    f = font();
    f.setPointSizeF(font().pointSizeF() * 0.85);
    p.setFont(f);
    // All-day items are drawn last, in the smaller header font, so they lie on top of the header.
    for (const Item &it : m_items)
        if (it.todoElDia)
            pintaCita(p, it.rect, m_store->citas()[it.indice], it.inicio, it.fin, it.id == m_sel, false);
}

void VistaDia::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    // Other buttons only take focus.
    if (e->button() != Qt::LeftButton) return;
    m_movido = false;
    m_origen = e->position().toPoint();
    const Item *it = itemEn(m_origen);
    if (it) {
        m_sel = it->id;
        // A copy, since dispone clears m_items while the drag is running.
        m_arrastre = *it;
        const QRect r = it->todoElDia ? it->rect : it->rect.translated(0, kCabecera - m_scroll->value());
        // Repetitions and all-day appointments are changed in the dialog, not by dragging.
        if (it->repetida || it->todoElDia)
            m_modo = Modo::Nada;
        else
            m_modo = m_origen.y() >= r.bottom() - 5 ? Modo::Redimensionar : Modo::Mover;
        m_iniArr = it->inicio;
        m_finArr = it->fin;
    } else {
        m_sel = 0;
        const QDateTime t = horaEn(m_origen);
        if (t.isValid()) {
            m_ranura = t;
            m_modo = Modo::Crear;
            m_iniArr = t;
            // A press on an empty slot starts Crear with one row; m_ranura stays as the anchor the
            // drag extends from.
            m_finArr = t.addSecs(m_gran * 60);
            // Clicking into another shown day reports that day.
            if (t.date() != m_fecha) emit diaElegido(t.date());
        }
    }
    update();
}

void VistaDia::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_modo == Modo::Nada) {
        const Item *it = itemEn(pos);
        // Without a gesture, only the cursor changes: the resize cursor over the bottom 5 px of a
        // draggable box.
        const bool borde = it && !it->repetida && !it->todoElDia &&
                           pos.y() >= it->rect.translated(0, kCabecera - m_scroll->value()).bottom() - 5;
        setCursor(borde ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // Movements under 4 px are not a drag, so a plain click keeps its selection without moving
    // anything.
    if (!m_movido && (pos - m_origen).manhattanLength() < 4) return;
    m_movido = true;
    const QDateTime t = horaEn(pos), t0 = horaEn(m_origen);
    switch (m_modo) {
    case Modo::Crear:
        // Creation stays within the day it started in.
        if (!t.isValid() || t.date() != m_iniArr.date()) break;
        // The interval covers both the anchor row and the pointer row, in either direction: anchor
        // 10:00 and pointer on 9:00 at 30 minutes gives 9:00–10:30.
        if (t >= m_ranura) {
            m_iniArr = m_ranura;
            m_finArr = t.addSecs(m_gran * 60);
        } else {
            m_iniArr = t;
            m_finArr = m_ranura.addSecs(m_gran * 60);
        }
        break;
    case Modo::Mover: {
        if (!t.isValid() || !t0.isValid()) {
            m_iniArr = QDateTime(); // outside the days shown: dropping here changes nothing
            break;
        }
        // The shift is the distance between the rows under the pointer now and at the press, so it
        // is always whole rows.
        const qint64 delta = t0.secsTo(t);
        const qint64 dur = m_arrastre.inicio.secsTo(m_arrastre.fin);
        QDateTime ini = m_arrastre.inicio.addSecs(delta);
        // The start lands on a row of the grid.
        const QDateTime dia(ini.date(), QTime(0, 0));
        const qint64 paso = qint64(m_gran) * 60;
        // Rounds to the nearest row: 9:40 at 30 minutes is 34800 s; (34800 + 900) / 1800 = 19, and
        // 19 × 1800 s is 9:30.
        ini = dia.addSecs((dia.secsTo(ini) + paso / 2) / paso * paso);
        QDateTime fin = ini.addSecs(dur);
        if (fin > QDateTime(ini.date().addDays(1), QTime(0, 0))) { // would cross midnight: keep it in the day
            fin = QDateTime(ini.date().addDays(1), QTime(0, 0));
            ini = fin.addSecs(-dur);
        }
        m_iniArr = ini;
        m_finArr = fin;
        break;
    }
    case Modo::Redimensionar: {
        if (!t.isValid()) break;
        const QDateTime finDia(m_arrastre.inicio.date().addDays(1), QTime(0, 0));
        // The new end is the end of the pointer's row on the start's date: start 9:00 with the
        // pointer on the 10:30 row gives 11:00.
        QDateTime fin = QDateTime(m_arrastre.inicio.date(), t.time()).addSecs(m_gran * 60);
        if (t.date() > m_arrastre.inicio.date()) fin = finDia;
        // The end is kept between one row after the start and the next midnight.
        fin = std::clamp(fin, m_arrastre.inicio.addSecs(m_gran * 60), finDia);
        m_iniArr = m_arrastre.inicio;
        m_finArr = fin;
        break;
    }
    case Modo::Nada:
        break;
    }
    update();
}

void VistaDia::fin(const QString &mensajeError, int id)
{
    // Clears the drag and relayouts unconditionally, since the store may have changed.
    m_modo = Modo::Nada;
    m_movido = false;
    dispone();
    // An empty text means nothing to report; cambiado is emitted either way.
    if (!mensajeError.isEmpty()) mensaje(mensajeError);
    emit cambiado(id);
}

void VistaDia::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    // The mode is read and reset first, so every exit below leaves the view idle.
    const Modo modo = m_modo;
    m_modo = Modo::Nada;
    if (!m_movido) {
        update();
        return;
    }
    switch (modo) {
    case Modo::Crear:
        // m_movido is cleared before pideNueva so the creation preview is gone while the request
        // is handled.
        m_movido = false;
        update();
        emit pideNueva(m_iniArr, m_finArr);
        break;
    case Modo::Mover:
    case Modo::Redimensionar:
        // An invalid start (dropped outside the days) or an unchanged interval leaves the store
        // untouched.
        if (!m_iniArr.isValid() || (m_iniArr == m_arrastre.inicio && m_finArr == m_arrastre.fin)) {
            m_movido = false;
            update();
            break;
        }
        // mueveCita's result goes to fin as the message to show, after the layout is rebuilt.
        fin(mueveCita(*m_store, m_arrastre.id, m_iniArr, m_finArr), m_arrastre.id);
        break;
    case Modo::Nada:
        break;
    }
}

void VistaDia::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_modo = Modo::Nada;
    const QPoint pos = e->position().toPoint();
    // Any item, including repetitions and all-day ones, opens for editing.
    if (const Item *it = itemEn(pos)) {
        emit pideEditar(it->id);
        return;
    }
    const QDateTime t = horaEn(pos);
    // A new appointment from an empty slot lasts 30 minutes, whatever the granularity.
    if (t.isValid()) emit pideNueva(t, t.addSecs(30 * 60));
}

void VistaDia::wheelEvent(QWheelEvent *e)
{
    // One row per notch; a turn towards the user goes forward in the day.
    const int notches = e->angleDelta().y() / 120;
    m_scroll->setValue(m_scroll->value() - notches * kFila);
    e->accept();
}

void VistaDia::keyPressEvent(QKeyEvent *e)
{
    // Keys need a slot; without one it starts at 9:00 on the first shown day.
    if (!m_ranura.isValid()) m_ranura = QDateTime(m_fecha, QTime(9, 0));
    QDateTime r = m_ranura;
    switch (e->key()) {
    case Qt::Key_Left:
        r = r.addDays(-1);
        break;
    case Qt::Key_Right:
        r = r.addDays(1);
        break;
    case Qt::Key_Up:
        // Up stops at 00:00 and Down at the last row of the day, so the slot never changes day
        // vertically.
        if (r.time() >= QTime(0, 0).addSecs(m_gran * 60)) r = r.addSecs(-m_gran * 60);
        break;
    case Qt::Key_Down:
        if (r.addSecs(m_gran * 60).date() == r.date()) r = r.addSecs(m_gran * 60);
        break;
    case Qt::Key_Delete:
        if (m_sel > 0) emit pideBorrar(m_sel);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_sel > 0)
            emit pideEditar(m_sel);
        else
            emit pideNueva(m_ranura, m_ranura.addSecs(30 * 60));
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // Any movement clears the selection before the slot is checked for an appointment below.
    m_sel = 0;
    m_ranura = r;
    // Leaving the shown days asks the owner to move the page.
    if (r.date() < m_fecha || r.date() >= m_fecha.addDays(m_dias)) emit diaElegido(r.date());
    // Keep the slot on screen.
    const int y = yDe(r.time());
    // Scrolls just enough to show the whole row, above or below.
    if (y < m_scroll->value()) m_scroll->setValue(y);
    if (y + kFila > m_scroll->value() + height() - kCabecera)
        m_scroll->setValue(y + kFila - (height() - kCabecera));
    // Select the appointment under the slot, so Delete and Enter act on it.
    for (const Item &it : m_items)
        if (!it.todoElDia && it.inicio <= r && it.fin > r) m_sel = it.id;
    update();
}

// ---------------------------------------------------------------- month

VistaMes::VistaMes(TVpZeosDataStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("VistaMes"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_fecha = QDate::currentDate();
}

void VistaMes::setFecha(const QDate &d)
{
    m_fecha = d;
    update();
}

QDate VistaMes::primerDia() const
{
    // The Monday on or before the 1st (dayOfWeek 1 is Monday): a month starting on a Wednesday
    // begins the grid two days earlier; 42 days from there cover any month.
    const QDate uno(m_fecha.year(), m_fecha.month(), 1);
    return uno.addDays(1 - uno.dayOfWeek());
}

QRect VistaMes::celda(int i) const
{
    const int cab = 26;
    // 7 × 6 cells below a 26-px row of weekday names; remainder pixels of the division stay
    // outside every cell.
    const int w = width() / 7, h = (height() - cab) / 6;
    return QRect((i % 7) * w, cab + (i / 7) * h, w, h);
}

int VistaMes::celdaEn(const QPoint &p) const
{
    for (int i = 0; i < 42; ++i)
        if (celda(i).contains(p)) return i;
    // -1 for the weekday row or the leftover margins.
    return -1;
}

void VistaMes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QLocale loc;
    const QDate d0 = primerDia(), hoy = QDate::currentDate();
    QFont f = font();
    p.setPen(kTextoSuave);
    for (int c = 0; c < 7; ++c)
        p.drawText(QRect(c * (width() / 7), 0, width() / 7, 26), Qt::AlignCenter,
                   loc.dayName(c + 1, QLocale::ShortFormat).toUpper());
    // The chip list is rebuilt on each paint, so double-click always hits what is on screen.
    m_chips.clear();
    QVector<Ocurrencia> todas;
    // The month may lie outside what the day and week views had the store read (a month moved
    // on this page, or the schedule reloaded): the grid's days are read first.
    if (m_store && isVisible()) m_store->aseguraRango(d0, d0.addDays(41));
    if (m_store)
        todas = m_store->ocurrencias(QDateTime(d0, QTime(0, 0)), QDateTime(d0.addDays(42), QTime(0, 0)));
    for (int i = 0; i < 42; ++i) {
        const QDate dia = d0.addDays(i);
        const QRect r = celda(i);
        // Days of neighbouring months get grey numbers.
        const bool otroMes = dia.month() != m_fecha.month();
        p.fillRect(r, dia.dayOfWeek() >= 6 ? kFinde : Qt::white);
        if (dia == m_fecha) p.fillRect(r, QColor(0xef, 0xf6, 0xff));
        p.setPen(kLinea);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        f.setBold(dia == hoy);
        p.setFont(f);
        if (dia == hoy) {
            p.setBrush(kAcento);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRect(r.left() + 4, r.top() + 3, 22, 20));
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::white);
        } else {
            p.setPen(otroMes ? QColor(0xb0, 0xb6, 0xbf) : kTexto);
        }
        p.drawText(QRect(r.left() + 4, r.top() + 3, 22, 20), Qt::AlignCenter, QString::number(dia.day()));
        f.setBold(false);
        p.setFont(f);
        // Appointments of the day as chips; what does not fit is counted.
        const int hChip = p.fontMetrics().height() + 2;
        // Chips start 26 px below the cell top, under the day number.
        int y = r.top() + 26, n = 0, resto = 0;
        for (const Ocurrencia &o : todas) {
            // Only an occurrence's start day shows it, so multi-day appointments appear once.
            if (o.inicio.date() != dia) continue;
            // A chip is drawn only if another chip height remains below it for the "+n" line; the
            // rest are counted.
            if (y + hChip > r.bottom() - hChip) {
                ++resto;
                continue;
            }
            const Cita &c = m_store->citas()[o.indice];
            const QRect chip(r.left() + 3, y, r.width() - 6, hChip - 1);
            const QColor base = colorCategoria(c.categoria);
            p.fillRect(chip, mezcla(base == Qt::white ? QColor(0x94, 0xa3, 0xb8) : base, Qt::white, 0.8));
            p.fillRect(QRect(chip.left(), chip.top(), 3, chip.height()), base);
            p.setPen(kTexto);
            const QString t = (c.todoElDia ? QString() : o.inicio.toString(QStringLiteral("HH:mm "))) +
                              (c.descripcion.isEmpty() ? c.nomFicha : c.descripcion);
            p.drawText(chip.adjusted(6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(t, Qt::ElideRight, chip.width() - 8));
            m_chips.append({chip, c.id});
            y += hChip;
            ++n;
        }
        if (resto > 0) {
            p.setPen(kTextoSuave);
            p.drawText(QRect(r.left() + 6, r.bottom() - hChip, r.width() - 8, hChip),
                       Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(resto));
        }
    }
}

void VistaMes::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    const int i = celdaEn(e->position().toPoint());
    if (i < 0) return;
    // Clicking any cell, also one of a neighbouring month, makes it the chosen day and reports it,
    // even when unchanged.
    m_fecha = primerDia().addDays(i);
    update();
    emit diaElegido(m_fecha);
}

void VistaMes::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A chip takes precedence over its cell; elsewhere in a cell the day is opened.
    for (const auto &chip : m_chips)
        if (chip.first.contains(e->position().toPoint())) {
            emit pideEditar(chip.second);
            return;
        }
    const int i = celdaEn(e->position().toPoint());
    if (i >= 0) emit abreDia(primerDia().addDays(i));
}

void VistaMes::keyPressEvent(QKeyEvent *e)
{
    int paso = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        paso = -1;
        break;
    case Qt::Key_Right:
        paso = 1;
        break;
    case Qt::Key_Up:
        paso = -7;
        break;
    case Qt::Key_Down:
        paso = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit abreDia(m_fecha);
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // Left/Right step a day, Up/Down a week; the grid follows because primerDia derives from
    // m_fecha, and each step is reported through diaElegido.
    const QDate d = m_fecha.addDays(paso);
    const bool otroMes = d.month() != m_fecha.month();
    if (otroMes)
        setFecha(d);
    else {
        m_fecha = d;
        update();
    }
    emit diaElegido(d);
}
