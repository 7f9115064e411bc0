/*
 * Shows the follow-up rows of the shared ZSeguimiento dataset in a read-only grid, under a bar
 * with new, edit and delete buttons. setOrigen sets the record and reloads the list. habilita runs
 * after setOrigen and after every layout, state, row or scroll change of the dataset, so the
 * buttons follow the current row. New and edit go through the TFSeguimiento window on the ZSeg
 * dataset. Afterwards only the affected ID is read back with refreshRows, and the whole list is
 * reopened with abreSeguimiento when that read fails.
 */
#include "agenda/ui/listaseguimiento.h"

#include "agenda/lib01_agenda.h"
#include "agenda/seguimiento.h"
#include "agenda/tfseguimiento.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a flat tool button whose label is translated text texto, reused as its tooltip. The icon
// comes from the parent's style, so parent must not be null.
QToolButton *boton(QWidget *parent, const char *name, int texto, QStyle::StandardPixmap icono)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(buscaTraduccion(texto));
    b->setToolTip(b->text());
    b->setIcon(parent->style()->standardIcon(icono));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// A read-only grid column over field campo, headed by translated text titulo, with grid type tipo
// and width ancho.
GridColumn columna(const char *campo, int titulo, int ancho, int tipo)
{
    return GridColumn::soloLecturaDe(QLatin1String(campo), buscaTraduccion(titulo), tipo, ancho);
}

} // namespace

ListaSeguimiento::ListaSeguimiento(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListaSeguimiento"));
    btNuevoSeg = boton(this, "btNuevoSeg", 10, QStyle::SP_FileDialogNewFolder);
    btEditSeg = boton(this, "btEditSeg", 11, QStyle::SP_FileDialogDetailedView);
    btBorraSeg = boton(this, "btBorraSeg", 12, QStyle::SP_TrashIcon);
    connect(btNuevoSeg, &QToolButton::clicked, this, &ListaSeguimiento::nuevo);
    connect(btEditSeg, &QToolButton::clicked, this, &ListaSeguimiento::edita);
    connect(btBorraSeg, &QToolButton::clicked, this, &ListaSeguimiento::borra);

    // z is shared across the program; the grid shows whatever rows abreSeguimiento last left in
    // it.
    Dataset *z = Datos()->ZSeguimiento;
    smDBGridSeg = new MetaGrid(this);
    smDBGridSeg->setObjectName(QStringLiteral("smDBGridSeg"));
    smDBGridSeg->setDataset(z);
    smDBGridSeg->setColumns({columna("CATEGORIA", 196, 30, 4), columna("F_INICIO", 270, 125, 14),
                             columna("DESCRIPCION", 113, 200, 9), columna("NOM_TIPO_INCIDENCIA", 334, 130, 9),
                             columna("NOMBRE_PRODUCTO", 288, 120, 9), columna("PASAR_AGENDA", 274, 60, 3),
                             columna("F_FIN", 338, 95, 12)});
    smDBGridSeg->setFilterBarVisible(false);
    smDBGridSeg->setCheckBoxes(false);
    // The category as its agenda colour; none is white, as in the agenda's own lists.
    smDBGridSeg->pintaCelda = [this](QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) {
        // The column is matched by field name, so the painting follows CATEGORIA wherever it sits
        // in the column list; every other column returns false.
        const GridColumn &col = smDBGridSeg->model()->column(idx.column());
        if (col.campo != QLatin1String("CATEGORIA")) return false;
        Dataset *ds = smDBGridSeg->dataset();
        const int f = ds->fieldIndex(QStringLiteral("CATEGORIA"));
        // The copy has its text cleared, so the style paints only the background and selection;
        // pintaCategoria then draws the colour on top.
        QStyleOptionViewItem o = opt;
        o.text.clear();
        if (QStyle *st = o.widget ? o.widget->style() : nullptr)
            st->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // A dataset without a CATEGORIA field passes an empty QVariant.
        pintaCategoria(p, opt, f >= 0 ? ds->valueAt(idx.row(), f) : QVariant());
        return true;
    };
    // Activating any row opens it for editing, as the edit button does.
    connect(smDBGridSeg, &MetaGrid::activated, this, [this](int) { edita(); });
    connect(z, &Dataset::layoutChanged, this, &ListaSeguimiento::habilita);
    connect(z, &Dataset::stateChanged, this, &ListaSeguimiento::habilita);
    connect(z, &Dataset::rowRemoved, this, &ListaSeguimiento::habilita);
    connect(z, &Dataset::rowInserted, this, &ListaSeguimiento::habilita);
    connect(z, &Dataset::scrolled, this, &ListaSeguimiento::habilita);

    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {btNuevoSeg, btEditSeg, btBorraSeg})
        barra->addWidget(b);
    barra->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(barra);
    v->addWidget(smDBGridSeg, 1);
    // Sets the starting state: with m_origen still 0, the new button starts disabled.
    habilita();
}

void ListaSeguimiento::setOrigen(int origen, int grupo)
{
    m_origen = origen;
    m_grupo = grupo;
    // Any origin of 0 or less is passed on as -1.
    abreSeguimiento(origen > 0 ? origen : -1);
    habilita();
}

int ListaSeguimiento::idActual() const
{
    Dataset *z = Datos()->ZSeguimiento;
    // A closed dataset or no current row counts as no annotation, id 0.
    if (!z->isOpen() || z->recNo() < 0) return 0;
    return z->field(QStringLiteral("ID")).asInteger();
}

void ListaSeguimiento::habilita()
{
    // Edit and delete need a current row with a positive ID; new needs only a positive origin.
    const bool hay = idActual() > 0;
    btNuevoSeg->setEnabled(m_origen > 0);
    btEditSeg->setEnabled(hay);
    btBorraSeg->setEnabled(hay);
}

void ListaSeguimiento::nuevo()
{
    // nuevoSeg prepares the new annotation for origen and grupo; when it returns false the window
    // is not opened.
    if (m_origen <= 0 || !nuevoSeg(m_origen, m_grupo)) return;
    TFSeguimiento f(this);
    const bool grabada = f.exec() == QDialog::Accepted;
    // The stored id is read from ZSeg, the window's own dataset, because the new row is not yet in
    // ZSeguimiento.
    Dataset *seg = Datos()->ZSeg;
    if (!grabada || !seg->isOpen() || seg->recNo() < 0) return;
    const int id = seg->field(QStringLiteral("ID")).asInteger();
    try {
        // Only the stored row is read back; if that read throws, the whole list is reloaded
        // instead.
        Datos()->ZSeguimiento->refreshRows(QStringLiteral("ID"), {id}, id);
    } catch (const DbError &) {
        abreSeguimiento(m_origen);
    }
    habilita();
}

void ListaSeguimiento::edita()
{
    const int id = idActual();
    if (id <= 0) return;
    try {
        // buscaSeg loads the annotation into ZSeg; false means the annotation no longer exists.
        if (!buscaSeg(id)) {
            // Deleted on another workstation meanwhile: the row goes.
            Datos()->ZSeguimiento->refreshRows(QStringLiteral("ID"), {id});
            habilita();
            return;
        }
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(32), e.message());
        return;
    }
    Dataset *seg = Datos()->ZSeg;
    // If ZSeg cannot go into edit mode, the window is not opened.
    if (!seg->edit()) return;
    TFSeguimiento f(this);
    f.exec();
    try {
        // The row is read back whatever the window returned, so a cancelled edit still costs one
        // read.
        Datos()->ZSeguimiento->refreshRows(QStringLiteral("ID"), {id}, id);
    } catch (const DbError &) {
        abreSeguimiento(m_origen);
    }
    habilita();
}

void ListaSeguimiento::borra()
{
    const int id = idActual();
    if (id <= 0) return;
    if (!Confirm(buscaTraduccion(30) + QLatin1Char(' ') + buscaTraduccion(349) + QLatin1Char('?'))) return;
    try {
        // A failed delete only shows text 32; the list is still refreshed below, so it matches the
        // database either way.
        borraIncidencias({id});
    } catch (const DbError &) {
        mensaje(buscaTraduccion(32));
    }
    try {
        Datos()->ZSeguimiento->refreshRows(QStringLiteral("ID"), {id});
    } catch (const DbError &) {
        abreSeguimiento(m_origen);
    }
    habilita();
}
