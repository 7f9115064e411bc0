/*
 * Declares the twelve reference windows. Ten of them only set their dataset and caption in the
 * constructor. TFFormaPago and TFCat report designed columns, so the grid metadata never replaces
 * their layout. TFCat also converts Windows colour values, reloads the categories after closing,
 * and never enables its select button.
 */
#pragma once
// The twelve reference windows: each only chooses its dataset; the payment methods and the
// categories keep designed columns, and the categories add colour editing.
#include "grids/tfaux.h"

#include <QColor>

class TFFamilia : public TFAux
{
    Q_OBJECT
public:
    explicit TFFamilia(QWidget *parent = nullptr);
};

class TFSector : public TFAux
{
    Q_OBJECT
public:
    explicit TFSector(QWidget *parent = nullptr);
};

class TFProvincias : public TFAux
{
    Q_OBJECT
public:
    explicit TFProvincias(QWidget *parent = nullptr);
};

class TFGrupo : public TFAux
{
    Q_OBJECT
public:
    explicit TFGrupo(QWidget *parent = nullptr);
};

class TFCuentas : public TFAux
{
    Q_OBJECT
public:
    explicit TFCuentas(QWidget *parent = nullptr);
};

class TFTipoGasto : public TFAux
{
    Q_OBJECT
public:
    explicit TFTipoGasto(QWidget *parent = nullptr);
};

class TFTipoIncidencia : public TFAux
{
    Q_OBJECT
public:
    explicit TFTipoIncidencia(QWidget *parent = nullptr);
};

class TFRecursos : public TFAux
{
    Q_OBJECT
public:
    explicit TFRecursos(QWidget *parent = nullptr);
};

class TFAgente : public TFAux
{
    Q_OBJECT
public:
    explicit TFAgente(QWidget *parent = nullptr);
};

class TFEnviado : public TFAux
{
    Q_OBJECT
public:
    explicit TFEnviado(QWidget *parent = nullptr);
};

class TFFormaPago : public TFAux
{
    Q_OBJECT
public:
    explicit TFFormaPago(QWidget *parent = nullptr);

protected:
    // Always true, so formShow keeps these columns even when grid metadata exists.
    bool columnasDisenadas() const override { return true; }
    void disenaColumnas() override;
};

class TFCat : public TFAux
{
    Q_OBJECT
public:
    explicit TFCat(QWidget *parent = nullptr);

    /// A Windows colour value (0x00BBGGRR) as a colour, and back.
    static QColor bgrAColor(int bgr);
    // Inverse of bgrAColor.
    static int colorABgr(const QColor &c);

    // Runs the base close, then reloads the categories once the window is hidden.
    void done(int r) override;

protected:
    bool columnasDisenadas() const override { return true; }
    void disenaColumnas() override;
    // The select button stays disabled, and btSelectClick returns without closing.
    bool puedeSeleccionar() const override { return false; }
};
