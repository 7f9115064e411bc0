#pragma once
// The list windows of patients and insurers: each a search window over the patients' records
// with its record window, delete questions and duplicate.
#include "grids/tfbusqueda.h"

class TFBscClientes : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscClientes(QWidget *parent = nullptr);
    void FormShow() override;
    void btDocumentClick() override;

protected:
    QVariant duplica() override;
};

class TFBscSeguro : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscSeguro(QWidget *parent = nullptr);
    void FormShow() override;
    void btDocumentClick() override;

protected:
    QVariant duplica() override;
};
