#pragma once
// The pickers of patients, and of patients and insurers together. Each is created once
// (instancia) and kept for the run; see tfbuscar.h for the caller protocol.
#include "grids/tfbuscar.h"

#include <QStyledItemDelegate>

class QCheckBox;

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
    void reiniciaCriterios() override;
    void cargaInicial() override;
    void FormShow() override;

private:
    QStyledItemDelegate *m_marca = nullptr;
};
