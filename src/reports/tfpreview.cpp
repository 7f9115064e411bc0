/*
 * Shows a report document one page at a time as an image in a scroll area, with a toolbar for page
 * navigation, zoom, text search, printing and PDF export. Page navigation, zoom changes and
 * resizes all end in pinta, which renders the current page at a width set by the zoom mode and the
 * viewport. A partial document can later be swapped for the whole one. completaCon stores a
 * producer, completa runs it once after the first paint or a one-second timer, and ponDocumento
 * installs the result. Until then actualizaPaginas keeps the output actions disabled.
 */
#include "tfpreview.h"

#include "data/mensajes.h"
#include "data/traduccion.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TFPreview::TFPreview(std::shared_ptr<informe::Documento> doc, const QString &titulo, QWidget *parent)
    : QWidget(parent, Qt::Window), m_doc(std::move(doc)), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("vistaPrevia"));
    // The window is created with new and owns itself: closing it deletes it, which is what lets
    // the print-only path close it straight after printing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(buscaTraduccion(6030) + QStringLiteral(" - ") + titulo);
    resize(900, 1000);
    // The printer starts on the template's paper and orientation.
    m_printer.setPageLayout(QPageLayout(QPageSize(m_doc->papelMm(), QPageSize::Millimeter),
                                        m_doc->apaisado() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    // With full-page mode and the zero margins above, painter coordinates start at the paper's
    // edge rather than inside the printable area.
    m_printer.setFullPage(true);
    m_printer.setDocName(titulo);

    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("barra"));
    QStyle *st = style();
    // Builds a toolbar action with a standard icon, translated text and an object name, connects
    // it to f, and returns it so the output actions can be collected.
    const auto accion = [&](const char *nombre, int texto, QStyle::StandardPixmap icono, auto f) {
        QAction *a = m_barra->addAction(st->standardIcon(icono), buscaTraduccion(texto));
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    // The three actions gathered in m_salidas are the ones actualizaPaginas disables while the
    // document is partial.
    m_salidas << accion("aImprimir", 6038, QStyle::SP_DialogSaveButton, [this] { imprime(); });
    m_salidas << accion("aPdf", 6039, QStyle::SP_DriveFDIcon, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, buscaTraduccion(6039), QString(), buscaTraduccion(6043));
        if (!f.isEmpty()) exportaPdf(f);
    });
    m_salidas << accion("aPagina", 6040, QStyle::SP_FileDialogDetailedView, [this] {
        // The dialog edits m_printer itself, so the chosen paper stays for every later print from
        // this window.
        QPageSetupDialog d(&m_printer, this);
        d.exec();
    });
    m_barra->addSeparator();
    accion("aPrimera", 6031, QStyle::SP_MediaSkipBackward, [this] { irAPagina(0); });
    accion("aAnterior", 6032, QStyle::SP_MediaSeekBackward, [this] { irAPagina(m_pagina - 1); });
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("spPagina"));
    m_barra->addWidget(m_spin);
    m_de = new QLabel(this);
    m_barra->addWidget(m_de);
    // Runs before the valueChanged connection, and with signals blocked inside, so setting the
    // range never navigates.
    actualizaPaginas();
    // The spin box counts from 1 and pages from 0: value 3 shows page index 2.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) { irAPagina(v - 1); });
    accion("aSiguiente", 6033, QStyle::SP_MediaSeekForward, [this] { irAPagina(m_pagina + 1); });
    accion("aUltima", 6034, QStyle::SP_MediaSkipForward, [this] { irAPagina(m_doc->paginas() - 1); });
    m_barra->addSeparator();
    m_cbZoom = new QComboBox(this);
    m_cbZoom->setObjectName(QStringLiteral("cbZoom"));
    // Item data holds the zoom mode: 0.0 fits the width, -1.0 the whole page, any positive value
    // is a factor (125 % stores 1.25).
    m_cbZoom->addItem(buscaTraduccion(6035), 0.0);
    m_cbZoom->addItem(buscaTraduccion(6036), -1.0);
    for (int z : {50, 75, 100, 125, 150, 200})
        m_cbZoom->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    m_barra->addWidget(m_cbZoom);
    // activated fires only on the user's choice, not when the index is set from code.
    connect(m_cbZoom, &QComboBox::activated, this,
            [this](int i) { ponZoom(m_cbZoom->itemData(i).toDouble()); });
    m_barra->addSeparator();
    m_buscar = new QLineEdit(this);
    m_buscar->setObjectName(QStringLiteral("edBuscar"));
    m_buscar->setPlaceholderText(buscaTraduccion(6037));
    m_buscar->setClearButtonEnabled(true);
    m_buscar->setMaximumWidth(220);
    m_barra->addWidget(m_buscar);
    connect(m_buscar, &QLineEdit::returnPressed, this, [this] {
        if (!m_buscar->text().isEmpty() && !busca(m_buscar->text()))
            mensaje(buscaTraduccion(6041).arg(m_buscar->text()));
    });

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("area"));
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_area->setBackgroundRole(QPalette::Dark);
    // The label gets no parent here; setWidget makes the scroll area own it.
    m_imagen = new QLabel;
    m_imagen->setObjectName(QStringLiteral("pagina"));
    m_area->setWidget(m_imagen);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_barra);
    lay->addWidget(m_area, 1);
    pinta();
}

TFPreview::~TFPreview() = default;

void TFPreview::actualizaPaginas()
{
    const bool parcial = m_doc->parcial();
    m_spin->blockSignals(true);
    // The range is at least 1 so a document without pages still has a valid spin box.
    m_spin->setRange(1, std::max(1, m_doc->paginas()));
    m_spin->blockSignals(false);
    m_de->setText(parcial ? QStringLiteral(" / … ") : QStringLiteral(" / %1 ").arg(m_doc->paginas()));
    for (QAction *a : m_salidas)
        a->setEnabled(!parcial);
}

void TFPreview::completaCon(std::function<std::shared_ptr<informe::Documento>()> completa)
{
    m_completa = std::move(completa);
    // The rest is prepared once the first page is on the screen; a window that is never
    // painted (hidden, off screen) gets it shortly anyway.
    m_imagen->installEventFilter(this);
    // Both this timer and the paint filter call completa; whichever comes first runs the producer,
    // and the other finds m_completa empty and returns.
    QTimer::singleShot(1000, this, [this] { this->completa(); });
}

bool TFPreview::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_imagen && e->type() == QEvent::Paint && m_completa) {
        m_imagen->removeEventFilter(this);
        // Deferred so the current paint finishes and the first page is visible before the blocking
        // work starts; the filter is removed so it is scheduled only once.
        QTimer::singleShot(0, this, [this] { completa(); });
    }
    return QWidget::eventFilter(o, e);
}

void TFPreview::completa()
{
    if (!m_completa) return;
    // Taken out and cleared before the call, so a timer or paint during f returns at the first
    // check and esperando() already reports false.
    const auto f = std::move(m_completa);
    m_completa = nullptr;
    m_imagen->removeEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::shared_ptr<informe::Documento> doc;
    // The wait cursor is restored before rethrowing, so an exception never leaves it stuck.
    try {
        doc = f();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (doc) ponDocumento(std::move(doc));
}

void TFPreview::ponDocumento(std::shared_ptr<informe::Documento> doc)
{
    if (!doc) return;
    m_doc = std::move(doc);
    // Keeps the shown page where it still exists: index 5 on a new 3-page document becomes index
    // 2.
    m_pagina = qBound(0, m_pagina, std::max(0, m_doc->paginas() - 1));
    actualizaPaginas();
    m_spin->blockSignals(true);
    m_spin->setValue(m_pagina + 1);
    m_spin->blockSignals(false);
    pinta();
}

void TFPreview::irAPagina(int i)
{
    i = qBound(0, i, std::max(0, m_doc->paginas() - 1));
    // The null-pixmap check lets the first call paint even when the page does not change.
    if (i == m_pagina && !m_imagen->pixmap().isNull()) return;
    m_pagina = i;
    m_spin->blockSignals(true);
    m_spin->setValue(i + 1);
    m_spin->blockSignals(false);
    pinta();
}

void TFPreview::ponZoom(double z)
{
    m_zoom = z;
    pinta();
}

void TFPreview::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Only the fit modes depend on the viewport's size; a fixed zoom keeps its width.
    if (m_zoom <= 0) pinta();
}

void TFPreview::pinta()
{
    if (m_doc->paginas() == 0) return;
    const QSizeF t = m_doc->tamPagina(); // points
    const double dpr = devicePixelRatioF();
    const double disponible = m_area->viewport()->width() - 24;
    int ancho;
    if (m_zoom > 0)
        ancho = int(t.width() / 72.0 * logicalDpiX() * m_zoom);
    else if (m_zoom < 0)
        ancho = int(std::min(disponible, (m_area->viewport()->height() - 24) * t.width() / t.height()));
    else
        ancho = int(disponible);
    ancho = std::max(200, ancho);
    // Rendered in device pixels for sharpness on high-DPI screens, then tagged with the ratio so
    // the label shows and sizes it in logical pixels.
    QImage img = m_doc->imagen(m_pagina, int(ancho * dpr));
    img.setDevicePixelRatio(dpr);
    m_imagen->setPixmap(QPixmap::fromImage(img));
    m_imagen->resize(img.size() / dpr);
}

bool TFPreview::busca(const QString &texto)
{
    const int n = m_doc->paginas();
    for (int k = 1; k <= n; ++k) {
        // Starts at the page after the current one and wraps, checking the current page last: with
        // 4 pages from index 2 it tries 3, 0, 1, 2.
        const int p = (m_pagina + k) % n;
        if (m_doc->textos(p).join(QLatin1Char('\n')).contains(texto, Qt::CaseInsensitive)) {
            irAPagina(p);
            return true;
        }
    }
    return false;
}

bool TFPreview::imprime()
{
    QPrintDialog d(&m_printer, this);
    d.setMinMax(1, std::max(1, m_doc->paginas()));
    if (d.exec() != QDialog::Accepted) return false;
    imprimeEn(m_printer);
    return true;
}

void TFPreview::imprimeEn(QPrinter &printer)
{
    const int n = m_doc->paginas();
    int desde = 0, hasta = n - 1;
    // A fromPage of 0 means no range was chosen. Pages convert from 1-based and the end is
    // clipped: 2 to 10 on a 5-page document prints indices 1 to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        desde = printer.fromPage() - 1;
        hasta = std::min(n - 1, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        desde = hasta = m_pagina;
    }
    QPainter p(&printer);
    for (int i = desde; i <= hasta; ++i) {
        // The painter starts on the first page, so a new page is needed only between pages.
        if (i > desde) printer.newPage();
        m_doc->pinta(p, i);
    }
}

bool TFPreview::exportaPdf(const QString &archivo)
{
    QString error;
    if (m_doc->exportaPdf(archivo, &error)) return true;
    mensaje(buscaTraduccion(6042).arg(error));
    return false;
}
