#pragma once
// The report engine: binds a template to its data sources, lays its bands out on pages and
// paints the pages on any paint device (preview image, printer, PDF). No widgets here.
//
// Layout runs once over all rows and keeps, per page, the bands placed with their evaluated
// texts; painting a page later needs no data. Page numbers are left as markers until painting,
// so "page N of M" knows M.
#include "plantilla.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QVariant>
#include <memory>

class Dataset;
class QPainter;
class QPagedPaintDevice;

namespace informe {

/// Rows of named columns, as a template reads them.
class Fuente
{
public:
    virtual ~Fuente() = default;
    virtual int filas() const = 0;
    /// Column index by name (exact, then ignoring case); -1 when there is none.
    virtual int campo(const QString &nombre) const = 0;
    virtual QVariant valor(int fila, int campo) const = 0;
    /// False when the source holds no selection at all (its fields cannot be checked).
    virtual bool abierta() const { return true; }
};

/// A dataset as a source; a closed dataset has no rows.
class FuenteDataset : public Fuente
{
public:
    explicit FuenteDataset(Dataset *ds) : m_ds(ds) {}
    int filas() const override;
    int campo(const QString &nombre) const override;
    QVariant valor(int fila, int campo) const override;
    bool abierta() const override;
    Dataset *dataset() const { return m_ds; }

private:
    Dataset *m_ds;
};

class Motor;

/// The program's side of a report: variables the template names and band events.
class Anfitrion
{
public:
    virtual ~Anfitrion() = default;
    /// Value of a variable; false when the host does not know it (the engine prints nothing).
    virtual bool variable(const QString &nombre, QString &valor)
    {
        Q_UNUSED(nombre);
        Q_UNUSED(valor);
        return false;
    }
    /// Called before each band is evaluated; the engine's current rows are those of the band.
    virtual void antesDeBanda(const Banda &banda, const Motor &motor)
    {
        Q_UNUSED(banda);
        Q_UNUSED(motor);
    }
};

/// A report laid out on pages, ready to paint.
class Documento
{
public:
    struct Colocado
    {
        int banda = 0;
        double y = 0, alto = 0; ///< points from the page's top
        QVector<QString> textos;
        QVector<float> altos;  ///< per object: height in points (grown by auto height); <0 hidden
        QVector<float> ys;     ///< per object: top in points within the band (moved by shrinking)
        QVector<char> recorta; ///< per object: its text overflows its box and is clipped
        bool cortada = false;  ///< the band was cut at the page's end
    };
    struct Pagina
    {
        QVector<Colocado> bandas;
        int numero = 1, de = 1;
    };

    int paginas() const { return int(m_paginas.size()); }
    /// Only the first pages of a longer report (a first look while the rest is prepared); the
    /// count of pages prints as "…".
    bool parcial() const { return m_parcial; }
    /// Page size in points.
    QSizeF tamPagina() const;
    bool apaisado() const { return m_plantilla.apaisado; }
    QSizeF papelMm() const { return m_plantilla.papel; }
    /// Paints page i on a painter whose device is one page; scales to the device's resolution.
    void pinta(QPainter &p, int pagina) const;
    /// Page i as an image of the given width in pixels (preview).
    QImage imagen(int pagina, int anchoPx) const;
    /// Plain texts of page i, for finding text in the preview.
    QStringList textos(int pagina) const;
    /// Writes every page to a PDF file (fonts embedded); false with a message on failure.
    bool exportaPdf(const QString &archivo, QString *error = nullptr) const;
    /// Paints every page on a paged device (printer or PDF writer) already set up for it; false
    /// when the device could not be painted on.
    bool imprime(QPagedPaintDevice &dev) const;

private:
    friend class Motor;
    friend class Maquetador;
    friend class EscritorPdf;
    Plantilla m_plantilla;
    QString m_dir;
    QVector<Pagina> m_paginas;
    bool m_parcial = false;
    QHash<QString, QImage> m_imagenes;
    mutable QHash<const Objeto *, QFont> m_fuentes; ///< fonts for the device resolution m_dpiFuentes
    mutable double m_dpiFuentes = 0;
    void pintaObjeto(QPainter &p, const Objeto &o, const QRectF &caja, const QString &texto, int pagina,
                     bool recorta) const;
};

/// Lays a template out over its sources.
class Motor
{
public:
    /// archivo names the template in messages and anchors relative image paths.
    Motor(const Plantilla &p, const QString &archivo);
    ~Motor();

    /// Binds a source name of the template; the source must outlive prepara().
    void ponFuente(const QString &nombre, Fuente *f);
    void ponAnfitrion(Anfitrion *a) { m_anfitrion = a; }
    /// Decimals of the "money" format.
    void ponDecimalesMoneda(int d) { m_decimales = d; }
    /// Lays out no more than this many pages (0: all); a longer report gives a partial document.
    void ponLimitePaginas(int paginas);

    /// Checks every expression: unknown sources, fields of open sources, aggregates and bands
    /// without their source. False with file, line and name of the first fault.
    bool valida(ErrorPlantilla &error);
    /// Validates and lays the report out; null with the error filled when it cannot.
    std::shared_ptr<Documento> prepara(ErrorPlantilla &error);

    /// Row of a source the band being laid out reads (0 for sources that are not iterated).
    int filaActual(const QString &fuente) const;
    Fuente *fuente(const QString &nombre) const;

private:
    friend class Maquetador;
    struct Impl;
    std::unique_ptr<Impl> d;
    Anfitrion *m_anfitrion = nullptr;
    int m_decimales = 2;
};

/// Formats a value as the engine prints it: fmt empty (locale default), "money" (grouped,
/// decimals given), a number mask (",0.00", ",0.## %") or a date mask ("dd/MM/yyyy"); a
/// leading '~' prints nothing for a zero or empty value.
QString formatea(const QVariant &v, const QString &fmt, int decimalesMoneda = 2);

} // namespace informe
