/*
 * Implements the supplier, product and service pickers over TFBuscar. Each picker supplies its
 * window name and title, the routine that creates a record, the routine that positions the shared
 * dataset on the picked list row, and that dataset. The service picker reuses the product picker
 * through its protected named constructor and adds multiple selection. Each instancia keeps one
 * window in a static QPointer and lets instanciaDe create or reuse it.
 */
#include "purchasing/tfbuscar_compras.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "purchasing/lib01_compras.h"

// ---------------------------------------------------------------- suppliers

TFBuscarProveedor::TFBuscarProveedor(QWidget *parent) : TFBuscar(QStringLiteral("FBuscarProveedor"), parent)
{
    setWindowTitle(QStringLiteral("143"));
}

TFBuscarProveedor *TFBuscarProveedor::instancia(QWidget *parent)
{
    // A QPointer becomes null when its window is destroyed, so instanciaDe can tell a live window
    // from one that must be made again.
    static QPointer<TFBuscarProveedor> p;
    return instanciaDe(p, parent);
}

void TFBuscarProveedor::nuevaFicha()
{
    nuevoProve();
}

bool TFBuscarProveedor::buscaFicha()
{
    // The list row's ID moves ZProve onto that supplier. The result is false when the supplier is
    // no longer found.
    return buscaProve(lista()->field(QStringLiteral("ID")).asInteger());
}

Dataset *TFBuscarProveedor::datasetFicha() const
{
    return Datos()->ZProve;
}

// ---------------------------------------------------------------- products and services

TFBuscarArticulo::TFBuscarArticulo(QWidget *parent)
    : TFBuscarArticulo(QStringLiteral("FBuscarArticulo"), parent)
{
}

TFBuscarArticulo::TFBuscarArticulo(const QString &nombre, QWidget *parent) : TFBuscar(nombre, parent)
{
    setWindowTitle(QStringLiteral("289"));
}

TFBuscarArticulo *TFBuscarArticulo::instancia(QWidget *parent)
{
    static QPointer<TFBuscarArticulo> p;
    return instanciaDe(p, parent);
}

void TFBuscarArticulo::nuevaFicha()
{
    nuevoProducto();
}

bool TFBuscarArticulo::buscaFicha()
{
    // Products are found by their ARTICULO code, which also repositions ZArt.
    return buscaProducto(lista()->field(QStringLiteral("ARTICULO")).asString());
}

Dataset *TFBuscarArticulo::datasetFicha() const
{
    return Datos()->ZArt;
}

TFBuscarServicio::TFBuscarServicio(QWidget *parent)
    : TFBuscarArticulo(QStringLiteral("FBuscarServicio"), parent)
{
    setWindowTitle(QStringLiteral("656"));
    // Multiple selection is the only behaviour the service picker adds to the product picker.
    setSeleccionMultiple(true);
}

TFBuscarServicio *TFBuscarServicio::instancia(QWidget *parent)
{
    static QPointer<TFBuscarServicio> p;
    return instanciaDe(p, parent);
}
