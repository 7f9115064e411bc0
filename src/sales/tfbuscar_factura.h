#pragma once
// The picker of invoices. It is created once (instancia) and kept for the run; see tfbuscar.h for
// the caller protocol.
#include "grids/tfbuscar.h"

#include <QDate>

class DBLookupCombo;
class QComboBox;
class QDateEdit;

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
    static QString condicionFactura(int fechas, const QDate &desde, const QDate &hasta, int origen,
                                    int serie);

    /// The date selector changed: relative ranges fill the dates; the dates are editable for
    /// every entry but the first ("all").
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
    void reiniciaCriterios() override;
    void cargaInicial() override;
};
