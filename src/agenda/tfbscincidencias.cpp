/*
 * Lists follow-up incidents from the shared ZSeg cursor through the generic TFBusqueda window, set
 * up by defIncidencias. Editing and creating go through muestraFicha, which puts the current row
 * into edit and runs TFSeguimiento with the choice of origin enabled. Deleting gathers integer
 * keys from the ticked rows, or from the current row, and hands them to borraIncidencias in one
 * call. pintaCelda tints each row by whether F_FIN is set and draws the category column as its
 * colour.
 */
#include "agenda/tfbscincidencias.h"

#include "agenda/lib01_agenda.h"
#include "agenda/seguimiento.h"
#include "agenda/tfseguimiento.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/clavesgrabadas.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"

#include <QDateTime>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QWidget>

namespace {

// Search definition for the generic list. Keys are integer IDs, so a key that does not convert
// makes busca fail without calling buscaSeg.
DefBusqueda defIncidencias()
{
    DefBusqueda d;
    d.ventana = QStringLiteral("FBscIncidencias");
    d.cursor = [] { return Datos()->ZSeg; };
    d.claseFicha = QStringLiteral("TFSeguimiento");
    d.busca = [](const QVariant &k) {
        bool ok = false;
        const int id = k.toInt(&ok);
        return ok && buscaSeg(id);
    };
    d.nuevo = [] { nuevoSeg(0, 100); };
    d.fichaEnEdicion = true;
    d.textoBorraUno = QStringLiteral("349");
    d.textoBorraVarios = QStringLiteral("350");
    return d;
}

} // namespace

TFBscIncidencias::TFBscIncidencias(QWidget *parent) : TFBusqueda(defIncidencias(), parent)
{
    muestraFiltro(true);
    muestraBoton(btEnvEmail, true);
    muestraBoton(btDocument, true);
    // The documents of an incident arrive with the document store.
    setNoDisponible(btDocument);
}

void TFBscIncidencias::FormShow()
{
    TFBusqueda::FormShow();
    recargaLista();
}

void TFBscIncidencias::alDelExecute()
{
    // With no open, non-empty list there is nothing to delete and no question is asked.
    if (!m_lista->isOpen() || m_lista->isEmpty()) return;
    DatasetModel *m = modelo();
    // Two or more ticked rows switch to the several-rows text and key gathering. With one or none
    // ticked, only the current row is deleted.
    const bool varios = m->selectedCount() >= 2;
    if (!Confirm(buscaTraduccion(30) + QLatin1Char(' ') + buscaTraduccion(varios ? 350 : 349) +
                 QLatin1Char('?')))
        return;
    QVector<int> ids;
    auto anota = [&ids](const QVariant &k) {
        bool ok = false;
        const int id = k.toInt(&ok);
        if (ok) ids << id;
    };
    // At most kMaxClaves ticked rows are taken, and keys that are not integers are dropped.
    if (varios) {
        for (int fila : m->selectedRows(kMaxClaves))
            anota(claveFila(fila));
    } else {
        anota(claveFila(m_lista->recNo()));
    }
    try {
        borraIncidencias(ids);
    } catch (const DbError &) {
        mensaje(buscaTraduccion(32));
    }
    // Ticks are cleared whether or not the delete succeeded.
    m->clearSelection();
    // The rows asked about are read again: all of them go, or (rolled back) all stay.
    refrescaFilas(QVariantList(ids.cbegin(), ids.cend()));
}

bool TFBscIncidencias::muestraFicha()
{
    Dataset *z = Datos()->ZSeg;
    // Only an existing row that is not already in edit is put into edit; a closed or empty cursor
    // is left as it is.
    if (z->isOpen() && !z->isEmpty() && !z->isEditing()) z->edit();
    // From this list the incident's record is chosen in the window itself.
    TFSeguimiento f(this);
    f.setEligeOrigen(true);
    f.exec();
    return true;
}

void TFBscIncidencias::alNewExecute()
{
    // If nuevoSeg refuses, no window opens and the list is not touched.
    if (!nuevoSeg(0, 100)) return;
    // The new incident's key exists only once it is stored: the cursor tells it.
    ClavesGrabadas grabadas(Datos()->ZSeg, QStringLiteral("ID"));
    muestraFicha();
    refrescaFilas(grabadas.claves(), grabadas.claveActual());
}

QColor TFBscIncidencias::colorFila(bool cerrada)
{
    return cerrada ? QColor(203, 218, 215) : QColor(255, 225, 225);
}

bool TFBscIncidencias::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    const int row = idx.row();
    const int fFin = m_lista->fieldIndex(QStringLiteral("F_FIN"));
    // A row counts as closed when the list has an F_FIN field and the row's value there is not
    // null. Without that field, every row is painted as open.
    const bool cerrada = fFin >= 0 && !m_lista->valueAt(row, fFin).isNull();
    const bool marcada =
        (opt.state & QStyle::State_Selected) || idx.data(DatasetModel::RowSelectedRole).toBool();
    const GridColumn &col = modelo()->column(idx.column());
    QStyleOptionViewItem o = opt;
    QStyle *st = o.widget ? o.widget->style() : nullptr;
    if (!st) return false;
    if (col.campo.compare(QLatin1String("CATEGORIA"), Qt::CaseInsensitive) == 0) {
        o.text.clear();
        // Marked rows keep the selection background, so only the category colour is drawn over it.
        if (!marcada) o.backgroundBrush = colorFila(cerrada);
        st->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // An unknown category is black here, unlike the white of products and appointments.
        pintaCategoria(p, opt, valorFila(row, "CATEGORIA"), Qt::black);
        return true;
    }
    // Ticks of yes/no columns are the grid's own drawing.
    if (marcada || col.tipo == 3) return false;
    o.backgroundBrush = colorFila(cerrada);
    st->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    return true;
}
