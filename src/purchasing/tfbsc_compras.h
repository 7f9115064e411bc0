#pragma once
// The list windows of suppliers, products and services, other contacts and expenses: each a
// search window with its record cursor, record window, delete questions, duplicate and related
// record, and the selectors and painting its list needs.
#include "grids/tfbusqueda.h"

class QToolButton;

class TFBscProveedores : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscProveedores(QWidget *parent = nullptr);
    void FormShow() override;
    void btDocumentClick() override;
};

class TFBscProductos : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscProductos(QWidget *parent = nullptr);
    void FormShow() override;
    /// Condition from the active and type selectors, then reload.
    void hazSQL();
    void cbActivosChange() override;

    QComboBox *cbTipo;

protected:
    QVariant duplica() override;
    bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) override;
};

class TFBscOtros : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscOtros(QWidget *parent = nullptr);
    void FormShow() override;
    void btDocumentClick() override;
    /// Imports vCard files into the other contacts (syncOutlook) and refreshes the list.
    void btOutLookClick();
    /// Condition from the two toggles, then reload.
    void hazSQL();

    QToolButton *btOportunidad;
    QToolButton *btContacto;
};

class TFBscGastos : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscGastos(QWidget *parent = nullptr);
    void FormShow() override;
    void btDocumentClick() override;
    void btFichaClick() override;
    void ActiveSourceDataChange() override;

protected:
    QVariant duplica() override;
    bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) override;
};
