#pragma once
// The list of follow-up incidents: open ones tinted red, closed ones green-grey, the category
// as its agenda colour; deleting removes the incidents and their agenda appointments together
// or not at all.
#include "grids/tfbusqueda.h"

class TFBscIncidencias : public TFBusqueda
{
    Q_OBJECT
public:
    explicit TFBscIncidencias(QWidget *parent = nullptr);
    void FormShow() override;
    /// Asks text 30 + 349 (one) or 350 (several); deletes in one transaction; text 32 and
    /// nothing deleted on any failure.
    void alDelExecute() override;
    /// New incident: created and starting now, of a patient the user picks in the window.
    void alNewExecute() override;

    /// Background of a row that is neither ticked nor current.
    static QColor colorFila(bool cerrada);

protected:
    /// The annotation window with the choice of its record enabled (edit goes through here).
    bool muestraFicha() override;
    bool pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) override;
};
