#pragma once
// Scanning through SANE: the devices, pages read from one device, and those pages written as
// one multi-page PDF. The calls block; the scanning window runs them on a worker thread.
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

struct DispositivoEscaner
{
    QString nombre;      ///< what sane_open takes ("test:0", "genesys:libusb:001:004")
    QString descripcion; ///< vendor and model as the backend gives them
};

/// The scanners SANE finds (local and, when configured, network ones). Empty with *error when
/// SANE cannot start.
QList<DispositivoEscaner> dispositivosEscaner(QString *error);

struct ResultadoEscaneo
{
    QList<QImage> paginas; ///< each with its dots per metre set from the scan resolution
    QString error;         ///< empty when the scan ended normally
    bool cancelado = false;
};

/// Scans up to maxPaginas pages from a device: one page per start on a flatbed, until the
/// feeder is empty on a document feeder. opciones sets backend options by name before the first
/// page ("mode" = "Color", "resolution" = "150", "source" = "Automatic Document Feeder"); an
/// unknown option or refused value is an error. Pages read before a failure (a device that goes
/// away mid-scan) are kept and the failure is named in error. cancelar is polled between blocks.
ResultadoEscaneo escaneaPaginas(const QString &dispositivo, int maxPaginas,
                                const QHash<QString, QString> &opciones,
                                const std::atomic_bool *cancelar = nullptr,
                                const std::function<void(int pagina, int porcentaje)> &progreso = {});

/// The pages as one PDF, each page the size of its image at its resolution. Empty with *error
/// when there are no pages or the PDF cannot be made.
QByteArray pdfDePaginas(const QList<QImage> &paginas, QString *error);
