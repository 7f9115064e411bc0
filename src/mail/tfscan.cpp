/*
 * Scans pages from a scanner into the window and stores them as one PDF for document m_idDoc. The
 * device lookup and the scan each run on a worker QThread held in m_hilo; only one runs at a time,
 * and actualiza enables the buttons from whether it exists. Workers report back by queuing lambdas
 * on the application object, guarded by a QPointer to the window, and each receiver first joins
 * and deletes the thread through liberaHilo. Pages add up in m_paginas across scans; OK turns them
 * into a PDF, stores it and opens the stored file. Closing and destruction go through termina,
 * which cancels and waits up to five seconds.
 */
#include "tfscan.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "mail/almacen_docs.h"
#include "mail/escaner.h"
#include "mail/lib01_docs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

TFScan::TFScan(int idDoc, QWidget *parent) : TFDlg(parent), m_idDoc(idDoc)
{
    setObjectName(QStringLiteral("FScan"));
    setWindowTitle(QStringLiteral("593"));
    resize(760, 560);
    ListSources = new QComboBox(JvPanel1);
    ListSources->setObjectName(QStringLiteral("ListSources"));
    ListSources->setMinimumWidth(260);
    btBuscar = new QPushButton(QStringLiteral("6615"), JvPanel1);
    btBuscar->setObjectName(QStringLiteral("btBuscar"));
    // Not made the default button on focus, so Enter does not press it.
    btBuscar->setAutoDefault(false);
    sbPaginas = new QSpinBox(JvPanel1);
    sbPaginas->setObjectName(QStringLiteral("sbPaginas"));
    // One to 500 pages per scan run.
    sbPaginas->setRange(1, 500);
    sbPaginas->setValue(1);
    btScan = new QPushButton(QStringLiteral("590"), JvPanel1);
    btScan->setObjectName(QStringLiteral("btScan"));
    btScan->setIcon(QIcon::fromTheme(QStringLiteral("scanner")));
    btScan->setAutoDefault(false);
    btCancelar = new QPushButton(QStringLiteral("4"), JvPanel1);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setAutoDefault(false);
    pb = new QProgressBar(JvPanel1);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    lbEstado = new QLabel(JvPanel1);
    lbEstado->setObjectName(QStringLiteral("lbEstado"));
    lbEstado->setWordWrap(true);
    lvPaginas = new QListWidget(JvPanel1);
    lvPaginas->setObjectName(QStringLiteral("lvPaginas"));
    lvPaginas->setViewMode(QListView::IconMode);
    lvPaginas->setFlow(QListView::TopToBottom);
    lvPaginas->setIconSize(QSize(125, 170));
    lvPaginas->setFixedWidth(170);
    lvPaginas->setMovement(QListView::Static);
    imGrande = new QLabel(JvPanel1);
    imGrande->setObjectName(QStringLiteral("imGrande"));
    imGrande->setAlignment(Qt::AlignCenter);
    imGrande->setMinimumSize(320, 320);
    imGrande->setFrameShape(QFrame::StyledPanel);

    auto *arriba = new QGridLayout;
    auto *lbFuente = new QLabel(QStringLiteral("6616"), JvPanel1);
    lbFuente->setObjectName(QStringLiteral("lbFuente"));
    auto *lbPaginas = new QLabel(QStringLiteral("6617"), JvPanel1);
    lbPaginas->setObjectName(QStringLiteral("lbPaginas"));
    arriba->addWidget(lbFuente, 0, 0);
    arriba->addWidget(ListSources, 0, 1);
    arriba->addWidget(btBuscar, 0, 2);
    arriba->addWidget(lbPaginas, 1, 0);
    arriba->addWidget(sbPaginas, 1, 1, Qt::AlignLeft);
    auto *hb = new QHBoxLayout;
    hb->addWidget(btScan);
    hb->addWidget(btCancelar);
    hb->addWidget(pb, 1);
    arriba->addLayout(hb, 2, 0, 1, 3);
    arriba->setColumnStretch(1, 1);
    auto *centro = new QHBoxLayout;
    centro->addWidget(lvPaginas);
    centro->addWidget(imGrande, 1);
    auto *v = new QVBoxLayout(JvPanel1);
    v->addLayout(arriba);
    v->addWidget(lbEstado);
    v->addLayout(centro, 1);

    btOk->setText(QStringLiteral("183"));
    btOk->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    btNo->setText(QStringLiteral("6"));
    // Drops the base dialog's OK handlers so the window accepts only after the PDF was stored.
    disconnect(btOk, nullptr, this, nullptr);
    connect(btOk, &QPushButton::clicked, this, [this] {
        if (btPdfClick()) accept();
    });
    connect(btBuscar, &QPushButton::clicked, this, &TFScan::buscaDispositivos);
    connect(btScan, &QPushButton::clicked, this, &TFScan::btScanClick);
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        // Sets the flag handed to the running scan; with no scan started yet there is no flag.
        if (m_cancelar) m_cancelar->store(true);
    });
    connect(lvPaginas, &QListWidget::currentRowChanged, this, &TFScan::muestraPagina);
    traduceVentana();
    // At start there are no devices and no pages, so only the search button is enabled.
    actualiza();
}

TFScan::~TFScan()
{
    termina();
}

void TFScan::termina()
{
    if (!m_hilo) return;
    if (m_cancelar) m_cancelar->store(true);
    // Waits at most 5000 ms for the worker after asking it to cancel.
    if (!m_hilo->wait(5000)) {
        // A backend that never comes back from its device must not hold the program: the
        // thread is left to end on its own, and what it reports goes nowhere.
        QThread *h = m_hilo;
        // The QThread deletes itself once it ends; with m_hilo cleared, liberaHilo in a late
        // delivery does nothing.
        connect(h, &QThread::finished, h, &QObject::deleteLater);
        m_hilo = nullptr;
        return;
    }
    delete m_hilo;
    m_hilo = nullptr;
}

void TFScan::actualiza()
{
    const bool libre = m_hilo == nullptr;
    // Scanning also needs a device in the list.
    btScan->setEnabled(libre && ListSources->count() > 0);
    btBuscar->setEnabled(libre);
    btCancelar->setEnabled(!libre);
    // OK needs at least one page and no worker running.
    btOk->setEnabled(libre && !m_paginas.isEmpty());
    pb->setVisible(!libre);
}

void TFScan::buscaDispositivos()
{
    if (m_hilo) return;
    lbEstado->setText(buscaTraduccion(6618));
    // The QPointer turns null if the window is destroyed, which every queued delivery checks.
    const QPointer<TFScan> yo(this);
    m_hilo = QThread::create([yo] {
        QString error;
        const QList<DispositivoEscaner> lista = dispositivosEscaner(&error);
        // Delivered through the application: the window may be gone by then.
        QMetaObject::invokeMethod(qApp, [yo, lista, error] {
            if (yo) yo->recibeDispositivos(lista, error);
        });
    });
    // Buttons are updated after m_hilo is set, so search and scan are disabled before the worker
    // starts.
    actualiza();
    m_hilo->start();
}

void TFScan::liberaHilo()
{
    if (!m_hilo) return; // closing already waited for it, or left it
    // The delivery was queued from the end of the worker's function, so this wait is short; a
    // QThread is deleted only after it has finished.
    m_hilo->wait();
    delete m_hilo;
    m_hilo = nullptr;
}

void TFScan::recibeDispositivos(const QList<DispositivoEscaner> &lista, const QString &error)
{
    liberaHilo();
    ListSources->clear();
    for (const DispositivoEscaner &d : lista)
        ListSources->addItem(d.descripcion.trimmed().isEmpty()
                                 ? d.nombre
                                 : d.descripcion + QStringLiteral(" (") + d.nombre + QLatin1Char(')'),
                             d.nombre);
    // An error text wins; otherwise an empty list shows a message and a found list clears the
    // status.
    lbEstado->setText(!error.isEmpty() ? error : lista.isEmpty() ? buscaTraduccion(6619) : QString());
    actualiza();
    emit buscado();
}

void TFScan::btScanClick()
{
    // Ignored while a worker runs or when no device is chosen.
    if (m_hilo || ListSources->currentIndex() < 0) return;
    const QString dispositivo = ListSources->currentData().toString();
    const int n = sbPaginas->value();
    // The worker gets its own copies of the device, count and options, never reading the window's
    // members.
    const QHash<QString, QString> opciones = m_opciones;
    // A fresh flag per scan, shared with the worker so it outlives a window that closes early.
    m_cancelar = std::make_shared<std::atomic_bool>(false);
    auto cancelar = m_cancelar;
    lbEstado->clear();
    pb->setValue(0);
    const QPointer<TFScan> yo(this);
    m_hilo = QThread::create([yo, dispositivo, n, opciones, cancelar] {
        const auto progreso = [yo, n](int pagina, int pct) {
            QMetaObject::invokeMethod(qApp, [yo, n, pagina, pct] {
                // Overall percentage over n pages: with n = 4, page 2 at 50% gives (100 + 50) / 4
                // = 37; max guards a zero count.
                if (yo) yo->pb->setValue(((pagina - 1) * 100 + pct) / std::max(1, n));
            });
        };
        const ResultadoEscaneo r = escaneaPaginas(dispositivo, n, opciones, cancelar.get(), progreso);
        QMetaObject::invokeMethod(qApp, [yo, r] {
            if (yo) yo->recibePaginas(r);
        });
    });
    actualiza();
    m_hilo->start();
}

void TFScan::recibePaginas(const ResultadoEscaneo &r)
{
    liberaHilo();
    // New pages go after those already held and keep numbering: with 3 held and 2 new, the labels
    // are (4) and (5).
    for (const QImage &img : r.paginas) {
        m_paginas.append(img);
        auto *it = new QListWidgetItem(
            QIcon(QPixmap::fromImage(img.scaled(125, 170, Qt::KeepAspectRatio, Qt::SmoothTransformation))),
            QStringLiteral("(%1)").arg(m_paginas.size()), lvPaginas);
        it->setTextAlignment(Qt::AlignHCenter);
    }
    // Pages read before a failure stay; the failure is said in the window.
    lbEstado->setText(r.error);
    // Selects the first new page: with 5 held and 2 new, row 3, labelled (4).
    if (!r.paginas.isEmpty()) lvPaginas->setCurrentRow(m_paginas.size() - r.paginas.size());
    actualiza();
    emit escaneado();
}

void TFScan::muestraPagina(int i)
{
    // -1 comes when the list is empty or nothing is selected.
    if (i < 0 || i >= m_paginas.size()) {
        imGrande->clear();
        return;
    }
    // Fitted to the label less 8 pixels each way; it is redrawn only when the current row changes.
    imGrande->setPixmap(QPixmap::fromImage(
        m_paginas[i].scaled(imGrande->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TFScan::btPdfClick()
{
    // False keeps the window open: nothing is stored while a worker runs or with no pages.
    if (m_hilo || m_paginas.isEmpty()) return false;
    QString error;
    const QByteArray pdf = pdfDePaginas(m_paginas, &error);
    // An empty PDF counts as a failure, with the error pdfDePaginas reported.
    bool hecho = !pdf.isEmpty();
    if (hecho) {
        try {
            hecho = ponDatosDoc(Datos()->db(), carpetaPrograma(), m_idDoc, pdf, QStringLiteral("scan.pdf"),
                                &error);
        } catch (const DbError &e) {
            // A database error while storing is shown like any other failure.
            hecho = false;
            error = e.message();
        }
    }
    if (!hecho) {
        mensaje(error);
        return false;
    }
    // The stored file is opened by its folder name and file name.
    const QFileInfo archivo(buscaNombreDoc(m_idDoc));
    abreDoc(archivo.dir().dirName(), archivo.fileName());
    return true;
}

void TFScan::done(int r)
{
    // The worker is stopped before the base class closes the window, on both accept and reject.
    termina();
    TFDlg::done(r);
}
