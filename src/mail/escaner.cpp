/*
 * Wraps the SANE library for three jobs: listing the scanners, reading pages from one device into
 * images, and writing a list of images as one PDF. Every SANE call takes the file's mutex and
 * opens its own SANE session for as long as it runs, so listings and scans happen one after
 * another. A scan opens the device and sets the named options through poneOpcion. Then, for each
 * page, it starts the device, checks the frame layout, reads blocks until end of file, converts
 * them with imagenDeTrama and stamps the resolution read by resolucion. pdfDePaginas needs no SANE
 * and sizes each PDF page from its image's dots per metre.
 */
#include "escaner.h"

#include "data/traduccion.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <mutex>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace {

// SANE keeps global state between sane_init and sane_exit: one session at a time.
std::mutex g_sane;

// SANE's own text for a status, decoded in the local 8-bit encoding.
QString textoEstado(SANE_Status s)
{
    return QString::fromLocal8Bit(sane_strstatus(s));
}

// Opens a SANE session when built and ends it when destroyed, calling sane_exit only if sane_init
// succeeded; callers must check estado before any other SANE call.
struct Sesion
{
    SANE_Status estado;
    Sesion()
    {
        SANE_Int version = 0;
        estado = sane_init(&version, nullptr);
    }
    ~Sesion()
    {
        if (estado == SANE_STATUS_GOOD) sane_exit();
    }
};

// Sets the backend option called `nombre` from the text `valor`, converted to the option's
// declared type. Returns empty text on success, "name = value: reason" when the value is refused
// or not numeric, and "name: message" when no option has that name. Types other than string, int,
// fixed and bool leave s at SANE_STATUS_INVAL and so report an error.
QString poneOpcion(SANE_Handle h, const QString &nombre, const QString &valor)
{
    SANE_Int n = 0;
    // Option 0 holds the number of options. If it cannot be read, n stays 0, the loop finds
    // nothing and the name is reported as unknown.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD) n = 0;
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || QString::fromLatin1(d->name) != nombre) continue;
        SANE_Status s = SANE_STATUS_INVAL;
        bool ok = true;
        switch (d->type) {
        case SANE_TYPE_STRING: {
            QByteArray b = valor.toLocal8Bit();
            // The buffer is at least the option's declared size and one byte longer than the text:
            // "Color" with size 32 gives 32 bytes, and with size 4 gives 6.
            b.resize(std::max<int>(d->size, b.size() + 1));
            s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, b.data(), nullptr);
            break;
        }
        case SANE_TYPE_INT: {
            SANE_Word w = valor.toInt(&ok);
            if (ok) s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
        case SANE_TYPE_FIXED: {
            // SANE_FIX turns the parsed double into SANE's fixed-point word, so "150.5" is stored
            // as 150.5 in fixed point.
            SANE_Word w = SANE_FIX(valor.toDouble(&ok));
            if (ok) s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
        case SANE_TYPE_BOOL: {
            // Only the exact texts "1" and "true" switch the option on; "TRUE", "yes" or anything
            // else switches it off.
            SANE_Word w =
                (valor == QLatin1String("1") || valor == QLatin1String("true")) ? SANE_TRUE : SANE_FALSE;
            s = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
        default:
            break;
        }
        // When ok is false the number did not parse, so the reason comes from the translation
        // table rather than from SANE.
        if (!ok || s != SANE_STATUS_GOOD)
            return nombre + QStringLiteral(" = ") + valor + QStringLiteral(": ") +
                   (ok ? textoEstado(s) : buscaTraduccion(6609));
        return QString();
    }
    // The loop ended without finding an option of that name.
    return nombre + QStringLiteral(": ") + buscaTraduccion(6609);
}

// One frame's bytes as an image; null for layouts this program does not take (three-pass).
QImage imagenDeTrama(const QByteArray &datos, const SANE_Parameters &p, int lineas)
{
    // bytes_per_line can be larger than the pixels need because of padding, so each row starts at
    // y * bpl rather than being read packed.
    const int w = p.pixels_per_line, bpl = p.bytes_per_line;
    if (w <= 0 || lineas <= 0 || bpl <= 0) return QImage();
    const bool color = p.format == SANE_FRAME_RGB;
    if (!color && p.format != SANE_FRAME_GRAY) return QImage();
    QImage img(w, lineas, color ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < lineas; ++y) {
        const uchar *src = reinterpret_cast<const uchar *>(datos.constData()) + qsizetype(y) * bpl;
        uchar *dst = img.scanLine(y);
        // An RGB row has three samples per pixel, copied in order into RGB888.
        const int muestras = color ? w * 3 : w;
        for (int x = 0; x < muestras; ++x) {
            switch (p.depth) {
            case 1: // line art: a set bit is black
                // Bit 7 of each byte is the leftmost pixel: for x = 10 the code reads byte 1 with
                // mask 0x20.
                dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
                break;
            case 16: {
                quint16 v;
                // A 16-bit sample keeps only its high byte, so 0xABCD becomes 0xAB.
                memcpy(&v, src + 2 * x, 2); // native byte order
                dst[x] = uchar(v >> 8);
                break;
            }
            default:
                // 8-bit samples are copied as they are; any other depth also lands here.
                dst[x] = src[x];
            }
        }
    }
    return img;
}

// The device's current scan resolution in dpi. Returns 0 when the option is missing or cannot be
// read, which leaves the image without a density.
int resolucion(SANE_Handle h)
{
    SANE_Int n = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD) return 0;
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || qstrcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0) continue;
        SANE_Word w = 0;
        if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return 0;
        // A fixed-point value is truncated, so 299.9 becomes 299.
        return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w)) : int(w);
    }
    return 0;
}

} // namespace

QList<DispositivoEscaner> dispositivosEscaner(QString *error)
{
    // The mutex is held for the whole session, so the device list SANE owns is copied into
    // QStrings before the destructor of Sesion calls sane_exit.
    std::lock_guard<std::mutex> l(g_sane);
    QList<DispositivoEscaner> out;
    Sesion s;
    if (s.estado != SANE_STATUS_GOOD) {
        if (error) *error = buscaTraduccion(6610) + textoEstado(s.estado);
        return out;
    }
    const SANE_Device **lista = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    const SANE_Status st = sane_get_devices(&lista, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) {
        if (error) *error = buscaTraduccion(6610) + textoEstado(st);
        return out;
    }
    // SANE ends the device list with a null entry.
    for (int i = 0; lista && lista[i]; ++i)
        out.append({QString::fromLocal8Bit(lista[i]->name), QString::fromLocal8Bit(lista[i]->vendor) +
                                                                QLatin1Char(' ') +
                                                                QString::fromLocal8Bit(lista[i]->model)});
    return out;
}

ResultadoEscaneo escaneaPaginas(const QString &dispositivo, int maxPaginas,
                                const QHash<QString, QString> &opciones, const std::atomic_bool *cancelar,
                                const std::function<void(int, int)> &progreso)
{
    // The mutex is held for the whole scan, so a second scan or a device listing waits until this
    // one returns.
    std::lock_guard<std::mutex> l(g_sane);
    ResultadoEscaneo r;
    Sesion s;
    if (s.estado != SANE_STATUS_GOOD) {
        r.error = buscaTraduccion(6610) + textoEstado(s.estado);
        return r;
    }
    SANE_Handle h = nullptr;
    const SANE_Status abierto = sane_open(dispositivo.toLocal8Bit().constData(), &h);
    if (abierto != SANE_STATUS_GOOD) {
        r.error = buscaTraduccion(6611) + dispositivo + QStringLiteral(": ") + textoEstado(abierto);
        return r;
    }
    // Options are applied in QHash order, which is not the order they were added. The first
    // refused option closes the device and no page is scanned.
    for (auto it = opciones.cbegin(); it != opciones.cend(); ++it) {
        const QString e = poneOpcion(h, it.key(), it.value());
        if (!e.isEmpty()) {
            sane_close(h);
            r.error = buscaTraduccion(6611) + dispositivo + QStringLiteral(": ") + e;
            return r;
        }
    }
    // A null flag never cancels.
    const auto cancelado = [cancelar] { return cancelar && cancelar->load(); };
    for (int pagina = 1; pagina <= maxPaginas && r.error.isEmpty(); ++pagina) {
        if (cancelado()) {
            r.cancelado = true;
            break;
        }
        SANE_Status st = sane_start(h);
        // SANE_STATUS_NO_DOCS on the first page is reported as an error; on a later page it means
        // the feeder is empty and the pages read so far are the result.
        if (st == SANE_STATUS_NO_DOCS && !r.paginas.isEmpty()) break; // the feeder is empty
        if (st != SANE_STATUS_GOOD) {
            r.error =
                buscaTraduccion(6612) + QString::number(pagina) + QStringLiteral(": ") + textoEstado(st);
            break;
        }
        SANE_Parameters p;
        st = sane_get_parameters(h, &p);
        // Only single-frame gray or RGB pages are taken. A frame that is not the page's last, as
        // in three-pass colour, is rejected before anything is read.
        if (st != SANE_STATUS_GOOD || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) ||
            !p.last_frame) {
            r.error = buscaTraduccion(6612) + QString::number(pagina) + QStringLiteral(": ") +
                      (st != SANE_STATUS_GOOD ? textoEstado(st) : buscaTraduccion(6613));
            break;
        }
        QByteArray datos;
        if (p.lines > 0) datos.reserve(qsizetype(p.lines) * p.bytes_per_line);
        // When p.lines is -1 (page length unknown), nothing is reserved and no percentage is
        // reported until the final 100.
        const qsizetype esperado = p.lines > 0 ? qsizetype(p.lines) * p.bytes_per_line : 0;
        char buf[65536];
        for (;;) {
            if (cancelado()) {
                r.cancelado = true;
                break;
            }
            SANE_Int n = 0;
            st = sane_read(h, reinterpret_cast<SANE_Byte *>(buf), sizeof buf, &n);
            if (st == SANE_STATUS_EOF) break;
            if (st != SANE_STATUS_GOOD) {
                r.error =
                    buscaTraduccion(6612) + QString::number(pagina) + QStringLiteral(": ") + textoEstado(st);
                break;
            }
            datos.append(buf, n);
            // The percentage is bytes received over bytes expected: 2,500,000 of 10,000,000 gives
            // 25.
            if (progreso && esperado > 0) progreso(pagina, int(100 * datos.size() / esperado));
        }
        if (r.cancelado || !r.error.isEmpty()) break; // a half-read page is no page
        // The height comes from the bytes actually received, so a page of unknown length gets its
        // real height; a trailing partial line is dropped by the integer division.
        const int lineas = p.bytes_per_line > 0 ? int(datos.size() / p.bytes_per_line) : 0;
        QImage img = imagenDeTrama(datos, p, lineas);
        if (img.isNull()) {
            r.error = buscaTraduccion(6612) + QString::number(pagina) + QStringLiteral(": ") +
                      buscaTraduccion(6613);
            break;
        }
        const int dpi = resolucion(h);
        if (dpi > 0) {
            // dpi is converted to dots per metre: 300 dpi gives 300 / 0.0254 ≈ 11811.
            img.setDotsPerMeterX(qRound(dpi / 0.0254));
            img.setDotsPerMeterY(qRound(dpi / 0.0254));
        }
        r.paginas.append(img);
        if (progreso) progreso(pagina, 100);
    }
    // Every path that opened the device ends here, and sane_cancel stops any acquisition still
    // running before the handle is closed.
    sane_cancel(h);
    sane_close(h);
    return r;
}

// Writes the PDF into an in-memory buffer and returns its bytes.
QByteArray pdfDePaginas(const QList<QImage> &paginas, QString *error)
{
    if (paginas.isEmpty()) {
        if (error) *error = buscaTraduccion(6614);
        return QByteArray();
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buf);
    pdf.setCreator(QStringLiteral("Quelmar"));
    // At 300 dpi with zero margins, the paint rectangle covers the whole page.
    pdf.setResolution(300);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Page size in mm is pixels divided by dots per metre: 2480 px at 11811 dpm is about 210 mm.
    // An image without a density is taken as 300 dpi.
    const auto tamano = [](const QImage &img) {
        const double dpmx = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 300 / 0.0254;
        const double dpmy = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 300 / 0.0254;
        return QPageSize(QSizeF(img.width() / dpmx * 1000.0, img.height() / dpmy * 1000.0),
                         QPageSize::Millimeter);
    };
    // The first page size must be set before the painter begins, because begin() opens the first
    // page; later sizes are set just before newPage().
    pdf.setPageSize(tamano(paginas.first()));
    QPainter p;
    if (!p.begin(&pdf)) {
        if (error) *error = buscaTraduccion(6614);
        return QByteArray();
    }
    for (int i = 0; i < paginas.size(); ++i) {
        if (i > 0) {
            pdf.setPageSize(tamano(paginas[i]));
            pdf.newPage();
        }
        // Each image is stretched over the full paint rectangle in device pixels, so an image at a
        // lower density is scaled up to fill its page.
        const QRect pagina(QPoint(0, 0), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
        p.drawImage(pagina, paginas[i]);
    }
    p.end();
    return out;
}
