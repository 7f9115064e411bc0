/*
 * Search windows of sales quotes and invoices built on TFBusqueda. TFBscVentas holds what both
 * share (buttons, the customer form, duplication, deletion, origin documents and PDF generation)
 * and keeps the document kind in m_tipo, "PV" or "FV", which chooses the document type listed and
 * the origin documents opened. Each subclass passes its DefBusqueda through defVentas and paints
 * its own status pictures in list cells. The invoice window adds an action that opens the records
 * window, and it invoices pending services.
 */
#include "sales/tfbsc_ventas.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "mail/lib01_docs.h"
#include "mail/tfbuscar_docs.h"
#include "patients/lib01_clientes.h"
#include "sales/facturacion.h"
#include "sales/lib01_ventas.h"
#include "sales/registros.h"
#include "sales/tfbscpendientes.h"
#include "sales/tffacturar.h"
#include "shell/tfprincipal.h"

#include <QAction>
#include <QDialog>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QToolButton>

namespace {

// A search definition keyed by ID, with fichaEnEdicion off and accionFactura on for both sales
// windows.
DefBusqueda defVentas(const char *ventana, Dataset *TDatos::*cursor, const char *claseFicha,
                      bool (*busca)(int), void (*nuevo)(), const char *uno, const char *varios)
{
    DefBusqueda d = defPorId(ventana, cursor, claseFicha, busca, nuevo, uno, varios);
    d.fichaEnEdicion = false;
    d.accionFactura = true;
    return d;
}

} // namespace

// ---------------------------------------------------------------- shared

TFBscVentas::TFBscVentas(const DefBusqueda &def, const QString &tipoDoc, QWidget *parent)
    : TFBusqueda(def, parent), m_tipo(tipoDoc)
{
    muestraFiltro(true);
    muestraBoton(btEmail, true);
    muestraBoton(btToPdf, true);
    setDisponible(btToPdf);
    muestraBoton(btFicha, true);
    btFicha->setToolTip(QStringLiteral("42"));
    muestraBoton(btDup, true);
    muestraBoton(btDocument, true);
}

void TFBscVentas::FormShow()
{
    TFBusqueda::FormShow();
    btFicha->setToolTip(QStringLiteral("42"));
    // The document type is set before the list is reloaded.
    setTipoDocumento(m_tipo);
    recargaLista();
}

void TFBscVentas::ActiveSourceDataChange()
{
    TFBusqueda::ActiveSourceDataChange();
    // The customer button stays off when no TFClientes window can be built.
    if (!fabricaVentana(QStringLiteral("TFClientes"))) btFicha->setEnabled(false);
}

void TFBscVentas::btFichaClick()
{
    abreRelacionado(QStringLiteral("TFClientes"), buscaCli, Datos()->ZCli);
}

QVariant TFBscVentas::duplica()
{
    // The cursor is first moved to the selected row's document; if that fails, or dupRecVen
    // returns 0 or less, no ID is returned.
    if (!m_def.busca(claveFila(m_lista->recNo()))) return QVariant();
    const int id = dupRecVen(*m_def.cursor());
    return id > 0 ? QVariant(id) : QVariant();
}

bool TFBscVentas::borraRegistro()
{
    Dataset *cab = m_def.cursor();
    // Nothing to delete without an open, non-empty cursor.
    if (!cab->isOpen() || cab->isEmpty()) return false;
    const int id = cab->field(QStringLiteral("ID")).asInteger();
    // An issued invoice stays: the user is told what to do instead.
    const QString emitida = avisoBorrarFactura(Datos()->db(), id);
    if (!emitida.isEmpty()) {
        mensaje(emitida);
        return false;
    }
    try {
        borraDocumento(id);
    } catch (const DbError &e) {
        mensaje(buscaTraduccion(QStringLiteral("32")) + QLatin1Char('\n') + e.message());
        return false;
    }
    // The cursor no longer shows a document that is gone.
    m_def.busca(id);
    return true;
}

// ---------------------------------------------------------------- quotes

TFBscPresupuestoV::TFBscPresupuestoV(QWidget *parent)
    : TFBscVentas(defVentas("FBscPresupuestoV", &TDatos::ZPres, "TFPresupuestoVenta", buscaPresupuestoV,
                            nuevoPres, "78", "41"),
                  QStringLiteral("PV"), parent)
{
}

bool TFBscPresupuestoV::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    // The leading column marks a quote not yet invoiced.
    if (idx.column() != 0) return false;
    const QVariant f = valorFila(idx.row(), "FACTURADO");
    // A null FACTURADO paints nothing; only an explicit 0 marks the quote.
    if (f.isNull() || f.toInt() != 0) return false;
    pintaImagen(p, opt, QStringLiteral("imgPendiente"));
    return true;
}

// ---------------------------------------------------------------- invoices

TFBscFacturasV::TFBscFacturasV(QWidget *parent)
    : TFBscVentas(
          defVentas("FBscFacturasV", &TDatos::ZCab, "TFFacturaVenta", buscaFacturaV, nuevaFac, "44", "40"),
          QStringLiteral("FV"), parent)
{
    // The chained records of the issued invoices and their sending.
    QAction *registros =
        barraAcciones->addAction(QIcon::fromTheme(QStringLiteral("document-send")), buscaTraduccion(6734));
    registros->setObjectName(QStringLiteral("alRegistros"));
    // The records window comes from a factory, and nothing happens when none is registered. A
    // dialog is run modally, and the widget is deleted afterwards whether or not it was a dialog.
    connect(registros, &QAction::triggered, this, [this] {
        const FabricaVentana f = fabricaVentana(QStringLiteral("TFRegistros"));
        if (!f) return;
        QWidget *w = f(this);
        if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
        delete w;
    });
}

void TFBscFacturasV::FormShow()
{
    TFBscVentas::FormShow();
    ordenaComoTitulo(QStringLiteral("NUMDOCU"));
}

void TFBscFacturasV::alFactExecute()
{
    TFBscPendientes w(this);
    w.facturaServicios = [&w](int pagador, const QString &citas) {
        TFFacturar dlg(&w);
        // The user picks a series and date; a cancelled dialog invoices nothing, and a database
        // error is reported while the pending list stays open.
        if (dlg.exec() != QDialog::Accepted) return;
        try {
            facturaServicios(Datos()->db(), pagador, citas, dlg.serie(), dlg.fecha());
        } catch (const DbError &e) {
            mensaje(buscaTraduccion(QStringLiteral("32")) + QLatin1Char('\n') + e.message());
        } catch (const std::invalid_argument &) {
            // Keys the list gave are numbers; nothing else reaches the statement.
        }
    };
    w.exec();
    // The list is refreshed once the pending window closes, whether or not anything was invoiced.
    refrescaLista();
}

bool TFBscFacturasV::pintaCelda(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx)
{
    // Pictures by the column's field, so a user's own column order keeps them.
    const QString campo = modelo()->column(idx.column()).campo;
    if (campo == QLatin1String("PDF")) {
        // A PDF value of 0 or less, including a null one, which reads as 0, paints nothing.
        if (valorFila(idx.row(), "PDF").toInt() <= 0) return false;
        pintaImagen(p, opt, QStringLiteral("imgDoc"));
        return true;
    }
    if (campo == QLatin1String("COBRADO")) {
        const QVariant v = valorFila(idx.row(), "COBRADO");
        // The pending picture appears only when COBRADO is explicitly 0; null and nonzero values
        // paint nothing.
        if (v.isNull() || v.toInt() != 0) return false;
        pintaImagen(p, opt, QStringLiteral("imgPendiente"));
        return true;
    }
    return false;
}

void TFBscVentas::btDocumentClick()
{
    Dataset *l = ZBusca();
    if (!l || !l->isOpen() || l->isEmpty()) return;
    // The first argument depends only on m_tipo: "PV" gives 1 and any other kind gives 4, with the
    // document's ID and its ORIGEN.
    abreDocumentosOrigen(this, m_tipo == QLatin1String("PV") ? 1 : 4,
                         l->field(QStringLiteral("ID")).asInteger(),
                         l->field(QStringLiteral("ORIGEN")).asInteger());
}

void TFBscVentas::btToPdfClick()
{
    // At least one marked row and fewer than 1000 are needed: 999 proceeds, 1000 is refused. The
    // user then confirms before generaDoc runs on the marked rows and the list is refreshed.
    const int marcadas = modelo()->selectedCount();
    if (marcadas == 0) {
        mensaje(buscaTraduccion(545));
        return;
    }
    if (marcadas >= 1000) {
        mensaje(buscaTraduccion(302));
        return;
    }
    if (!Confirm(buscaTraduccion(546))) return;
    generaDoc(listaMarcados(), m_tipo);
    refrescaLista();
}
