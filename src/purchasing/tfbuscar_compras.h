#pragma once
// The pickers of suppliers, and of products and services. Each is created once (instancia) and
// kept for the run; see tfbuscar.h for the caller protocol.
#include "grids/tfbuscar.h"

/// Suppliers; add and edit open TFProveedores.
class TFBuscarProveedor : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarProveedor(QWidget *parent = nullptr);
    static TFBuscarProveedor *instancia(QWidget *parent = nullptr);

protected:
    QString claseFicha() const override { return QStringLiteral("TFProveedores"); }
    void nuevaFicha() override;
    bool buscaFicha() override;
    Dataset *datasetFicha() const override;
    QString textoBorrar() const override { return QStringLiteral("297"); }
    QString nombreMetadatos() const override { return QStringLiteral("PROVEEDORES"); }
};

/// Products and services; add and edit open TFProducto. Positioned on the initial ARTICULO.
class TFBuscarArticulo : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarArticulo(QWidget *parent = nullptr);
    static TFBuscarArticulo *instancia(QWidget *parent = nullptr);

protected:
    TFBuscarArticulo(const QString &nombre, QWidget *parent);
    QString claseFicha() const override { return QStringLiteral("TFProducto"); }
    void nuevaFicha() override;
    bool buscaFicha() override;
    Dataset *datasetFicha() const override;
    QString campoPosicion() const override { return QStringLiteral("ARTICULO"); }
    QString textoBorrar() const override { return QStringLiteral("288"); }
    QString nombreMetadatos() const override { return QStringLiteral("VBUSCA_ARTICULOS"); }
};

/// The services an insurer is to cover: several rows ticked with check boxes; the ticks stay
/// while the filter bar narrows the list. The caller walks filasSeleccionadas().
class TFBuscarServicio : public TFBuscarArticulo
{
    Q_OBJECT
public:
    explicit TFBuscarServicio(QWidget *parent = nullptr);
    static TFBuscarServicio *instancia(QWidget *parent = nullptr);
};
