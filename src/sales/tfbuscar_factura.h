#pragma once
// The pickers of patients, suppliers, products and services, patients-or-insurers and invoices.
// Each is created once (instancia) and kept for the run; see tfbuscar.h for the caller protocol.
#include "grids/tfbuscar.h"

#include <QDate>
#include <QStyledItemDelegate>

class DBLookupCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;

/// Patients; add and edit open TFClientes.
class TFBuscarCliente : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarCliente(QWidget *parent = nullptr);
    static TFBuscarCliente *instancia(QWidget *parent = nullptr);

protected:
    TFBuscarCliente(const QString &nombre, QWidget *parent);
    QString claseFicha() const override { return QStringLiteral("TFClientes"); }
    void nuevaFicha() override;
    bool buscaFicha() override;
    Dataset *datasetFicha() const override;
    QString textoBorrar() const override { return QStringLiteral("42"); }
    QString nombreMetadatos() const override { return QStringLiteral("CLIENTES"); }
};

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

/// Patients and insurers together (the customer of an invoice). Two check boxes choose which;
/// the first column marks insurers red and patients blue.
class TFBuscarClienteSeg : public TFBuscarCliente
{
    Q_OBJECT
public:
    explicit TFBuscarClienteSeg(QWidget *parent = nullptr);
    static TFBuscarClienteSeg *instancia(QWidget *parent = nullptr);

    /// The condition of the two boxes: none for both, " SEGURO = 0" patients, " SEGURO = 1"
    /// insurers, " SEGURO = -1" (no rows) for neither.
    static QString condicionCliSeg(bool clientes, bool seguros);
    /// A box was clicked: new condition and reload.
    void cbClick();
    /// Colour of the row marker: red for an insurer, blue otherwise.
    QColor colorMarca(int fila) const;

    QCheckBox *cbCli;
    QCheckBox *cbSeg;

protected:
    void cargaInicial() override;
    void FormShow() override;

private:
    QStyledItemDelegate *m_marca = nullptr;
};

/// Invoices, searched by a date range, the patient and the series (the original invoice of a
/// rectifying invoice). No record maintenance.
class TFBuscarFactura : public TFBuscar
{
    Q_OBJECT
public:
    explicit TFBuscarFactura(QWidget *parent = nullptr);
    static TFBuscarFactura *instancia(QWidget *parent = nullptr);

    /// The list condition of the criteria: fechas is the date selector's entry (0 all dates),
    /// origen the patient (0 any), serie the series selector's entry (0 A, 1 B, 2 A and B).
    static QString condicionFactura(int fechas, const QDate &desde, const QDate &hasta, int origen, int serie);

    /// The date selector changed: relative ranges fill the dates; the dates are editable for
    /// every entry but "Todas".
    void cbFechasChange();
    /// Search: builds the condition from the criteria and reloads.
    void btBuscaClick();
    /// The patient chosen in the look-up; 0 for none.
    int origenElegido() const;
    /// Chooses a patient in the look-up (0: none); false when it is not offered.
    bool eligeOrigen(int id);

    QComboBox *cbFechas;
    QDateEdit *FDesdeV;
    QDateEdit *FHastaV;
    DBLookupCombo *JvDBOrigen;
    QComboBox *cbTipo;
    QPushButton *btBusca;

protected:
    QString nombreMetadatos() const override { return QStringLiteral("VBUSCA_FACTURA"); }
    void cargaInicial() override;
};
