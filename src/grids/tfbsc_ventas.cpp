/*
 * Runs the sales document search windows for quotes and invoices on top of the shared TFBusqueda.
 * defVentas fills a DefBusqueda from a document's cursor, record window class, lookup and
 * new-record functions, so each subclass constructor only names its own pieces. TFBscVentas adds
 * what both kinds share: a button that opens the TFClientes window over ZCli for the row's ORIGEN,
 * deletion of a header together with all its lines in one cached save, and a centred icon painter.
 * Each subclass paints its own status columns in pintaCelda and returns false to leave a cell to
 * the default painting.
 */
#include "grids/tfbsc_ventas.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "grids/libengine_grids.h"
#include "grids/tfbscpendientes.h"
#include "grids/ui/metagrid.h"
#include "patients/lib01_clientes.h"
#include "sales/lib01_ventas.h"
#include "shell/tfprincipal.h"

#include <QAction>
#include <QDialog>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolButton>

namespace {

// The member pointer is read through Datos() each time the cursor lambda runs, so the search
// follows whichever data module is current. The busca wrapper converts the key to int and returns
// false without calling busca when the key is not numeric: "12" calls busca(12), while "abc"
// yields false.
DefBusqueda defVentas(const char *ventana, Dataset *TDatos::*cursor, const char *claseFicha, bool (*busca)(int),
                      void (*nuevo)(), const char *uno, const char *varios)
{
    DefBusqueda d;
    d.ventana = QLatin1String(ventana);
    d.cursor = [cursor] { return Datos()->*cursor; };
    d.claseFicha = QLatin1String(claseFicha);
    d.busca = [busca](const QVariant &k) {
        bool ok = false;
        const int id = k.toInt(&ok);
        return ok && busca(id);
    };
    d.nuevo = nuevo;
    d.fichaEnEdicion = false;
    d.textoBorraUno = QLatin1String(uno);
    d.textoBorraVarios = QLatin1String(varios);
    d.accionFactura = true;
    return d;
}

// Lines of a document are deleted with it, not one by one: their own per-row question would
// otherwise ask once for every line.
class SinPregunta
{
public:
    // The constructor saves and clears the dataset's beforeDelete hook, and the destructor puts it
    // back. The hook is therefore restored on every exit from the scope, including the early
    // return when a line fails to delete.
    explicit SinPregunta(Dataset *ds) : m_ds(ds), m_hook(ds->beforeDelete) { ds->beforeDelete = nullptr; }
    ~SinPregunta() { m_ds->beforeDelete = m_hook; }

private:
    Dataset *m_ds;
    // Copy of the hook that was in place before construction, written back by the destructor.
    std::function<void(Dataset &)> m_hook;
};

} // namespace

// ---------------------------------------------------------------- shared

TFBscVentas::TFBscVentas(const DefBusqueda &def, Dataset *lineas, const QString &tipoDoc, QWidget *parent)
    : TFBusqueda(def, parent), m_lineas(lineas), m_tipo(tipoDoc)
{
    muestraFiltro(true);
    muestraBoton(btEmail, true);
    muestraBoton(btToPdf, true);
    muestraBoton(btFicha, true);
    btFicha->setToolTip(QStringLiteral("42"));
    // Copying a document and its documents window arrive with the conversion and the
    // document store.
    muestraBoton(btDup, true);
    setNoDisponible(btDup);
    muestraBoton(btDocument, true);
    setNoDisponible(btDocument);
}

void TFBscVentas::FormShow()
{
    TFBusqueda::FormShow();
    // The tooltip is set again after the base show step. The document type is set before
    // recargaLista, so the reload runs with it.
    btFicha->setToolTip(QStringLiteral("42"));
    setTipoDocumento(m_tipo);
    recargaLista();
}

void TFBscVentas::ActiveSourceDataChange()
{
    TFBusqueda::ActiveSourceDataChange();
    // Runs after the base has set the button states. The client button stays disabled whenever no
    // TFClientes factory is registered.
    if (!fabricaVentana(QStringLiteral("TFClientes"))) btFicha->setEnabled(false);
}

QVariant TFBscVentas::valorFila(int fila, const char *campo) const
{
    // Returns a null QVariant for an unknown field or for a row outside 0..recordCount-1. Painters
    // handed any view row can then test isNull instead of checking bounds.
    const int f = m_lista->fieldIndex(QLatin1String(campo));
    return f < 0 || fila < 0 || fila >= m_lista->recordCount() ? QVariant() : m_lista->valueAt(fila, f);
}

void TFBscVentas::btFichaClick()
{
    if (!m_lista->isOpen() || m_lista->isEmpty()) return;
    const FabricaVentana fab = fabricaVentana(QStringLiteral("TFClientes"));
    if (!fab) return;
    bool ok = false;
    // The current row's ORIGEN is the key handed to buscaCli. A non-numeric value or a failed
    // lookup stops here, before ZCli is touched.
    const int origen = valorFila(m_lista->recNo(), "ORIGEN").toInt(&ok);
    if (!ok || !buscaCli(origen)) return;
    Dataset *z = Datos()->ZCli;
    // ZCli is put into edit state before the window is built, so the window opens on a record
    // already being edited.
    if (!z->isEditing()) z->edit();
    QWidget *w = fab(this);
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    delete w;
}

// Deletes the current header and every line of it, then commits both through grabaDatosCache. On
// any failure it returns false with the pending changes cancelled.
bool TFBscVentas::borraRegistro()
{
    Dataset *cab = m_def.cursor();
    if (!cab->isOpen() || cab->isEmpty()) return false;
    QList<Dataset *> sets{cab};
    {
        SinPregunta sin(m_lineas);
        if (m_lineas->isOpen()) {
            // Removing the first row each time walks the whole set without depending on where
            // remove leaves the cursor.
            while (!m_lineas->isEmpty()) {
                m_lineas->first();
                if (!m_lineas->remove()) {
                    // Only the lines have changed at this point, so only they are cancelled.
                    cancelaDatosCache({m_lineas});
                    return false;
                }
            }
            // The lines join the save only when their set was open.
            sets << m_lineas;
        }
    }
    // The header is removed only after all of its lines are gone.
    if (!cab->remove()) {
        cancelaDatosCache(sets);
        return false;
    }
    if (grabaDatosCache(sets)) return true;
    // Nothing of a refused document is left pending for the next one loaded.
    cancelaDatosCache(sets);
    return false;
}

void TFBscVentas::pintaImagen(QPainter *p, const QStyleOptionViewItem &opt, const QString &imagen)
{
    // The whole cell is filled because the default painting is skipped. A selected cell uses
    // highlight, otherwise the item's own brush when it has one, otherwise the palette base.
    p->fillRect(opt.rect, opt.state & QStyle::State_Selected       ? opt.palette.highlight()
                          : opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush
                                                                       : opt.palette.base());
    // The icon side is at most 16 px and 2 px less than the row height, so a 14 px row gives a 12
    // px icon.
    const int lado = qMin(16, opt.rect.height() - 2);
    const QPixmap pm = TFPrincipal::imagen(imagen).pixmap(lado, lado);
    p->drawPixmap(opt.rect.left() + (opt.rect.width() - lado) / 2, opt.rect.top() + (opt.rect.height() - lado) / 2,
                  pm);
}

// ---------------------------------------------------------------- quotes

TFBscPresupuestoV::TFBscPresupuestoV(QWidget *parent)
    : TFBscVentas(defVentas("FBscPresupuestoV", &TDatos::ZPres, "TFPresupuestoVenta", buscaPresupuestoV, nuevoPres,
                            "78", "41"),
                  Datos()->ZLinPres, QStringLiteral("PV"), parent)
{
}

bool TFBscPresupuestoV::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    // The leading column marks a quote not yet invoiced.
    if (idx.column() != 0) return false;
    const QVariant f = valorFila(idx.row(), "FACTURADO");
    // A FACTURADO that is null or nonzero leaves the cell to the default painting. Only a stored 0
    // draws the pending image.
    if (f.isNull() || f.toInt() != 0) return false;
    pintaImagen(p, opt, QStringLiteral("imgPendiente"));
    return true;
}

// ---------------------------------------------------------------- invoices

TFBscFacturasV::TFBscFacturasV(QWidget *parent)
    : TFBscVentas(defVentas("FBscFacturasV", &TDatos::ZCab, "TFFacturaVenta", buscaFacturaV, nuevaFac, "44", "40"),
                  Datos()->ZLin, QStringLiteral("FV"), parent)
{
}

// On every showing, after the base show step, the sort marks are cleared and the list is sorted
// ascending by NUMDOCU when that column exists. Any sort chosen earlier is replaced.
void TFBscFacturasV::FormShow()
{
    TFBscVentas::FormShow();
    DatasetModel *m = modelo();
    m->clearSortMarks();
    const int c = columnaDeCampo(*m, QStringLiteral("NUMDOCU"));
    if (c >= 0) {
        m->setSortMark(c, SortMark::Ascending);
        m->sortBy(QStringLiteral("NUMDOCU"), true);
    }
}

// Runs the pending-documents window modally, then refreshes the list whatever the window returned.
void TFBscFacturasV::alFactExecute()
{
    TFBscPendientes w(this);
    w.exec();
    refrescaLista();
}

bool TFBscFacturasV::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    // Pictures by the column's field, so a user's own column order keeps them.
    const QString campo = modelo()->column(idx.column()).campo;
    if (campo == QLatin1String("PDF")) {
        // A PDF value of zero, negative or null draws nothing. Any positive count draws the
        // document image.
        if (valorFila(idx.row(), "PDF").toInt() <= 0) return false;
        pintaImagen(p, opt, QStringLiteral("imgDoc"));
        return true;
    }
    if (campo == QLatin1String("COBRADO")) {
        const QVariant v = valorFila(idx.row(), "COBRADO");
        // Only a stored COBRADO of 0 marks the invoice as pending. A null value is left unpainted.
        if (v.isNull() || v.toInt() != 0) return false;
        pintaImagen(p, opt, QStringLiteral("imgPendiente"));
        return true;
    }
    return false;
}
