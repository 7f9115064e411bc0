/*
 * Runs the follow-up annotation window over the current row of ZSeg. Controls bound to fields sit
 * alongside three unbound ones (start date, start time, category), which cargaDesdeRegistro fills
 * from the row on show and btOkClick writes back. The kind in GRUPO_ORIGEN decides which dataset
 * feeds the record list and which picker the button opens. A recordChanged handler, muted by
 * m_cargando while loading, follows field changes. OK validates, writes start and category only
 * when they differ, and stores through grabaSeguimiento; cancel discards the row's edits.
 */
#include "agenda/tfseguimiento.h"

#include "agenda/lib01_agenda.h"
#include "agenda/seguimiento.h"
#include "agenda/ui/vistasagenda.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "grids/tfbuscar.h"
#include "patients/ui/controlesficha.h"
#include "shell/dbcheckbox.h"
#include "shell/dbcombobox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblookupcombo.h"
#include "shell/dbmemo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using Ficha::etiqueta;
using Ficha::fila;

namespace {

// kSinFecha is also the date control's minimum, so it is the value the special text shows blank.
// fechaInicio and setFechaInicio map it to and from a null QDate.
const QDate kSinFecha(1900, 1, 1);

// A drop-down list is read again each time it opens; a failed read keeps what it showed.
void releeLista(Dataset *z)
{
    // An open dataset is refreshed in place and a closed one is opened. The DbError is caught
    // here, so opening the popup never raises it.
    try {
        if (z->isOpen())
            z->refresh();
        else
            z->open();
    } catch (const DbError &) {
    }
}

// The 20-pixel colour box drawn before a category's name.
QIcon cajaColor(const QColor &c)
{
    // The colour fills 18×12 pixels inside a transparent margin. The outline uses a 1-pixel pen of
    // c.darker(140); drawing a 17×11 rectangle with it covers those same 18×12 pixels.
    QPixmap px(20, 14);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.fillRect(QRect(1, 1, 18, 12), c);
    p.setPen(c.darker(140));
    p.drawRect(QRect(1, 1, 17, 11));
    return QIcon(px);
}

QToolButton *botonRef(QWidget *parent, const char *name, const char *hint)
{
    return Ficha::boton(parent, name, QLatin1String(hint), QIcon::fromTheme(QStringLiteral("document-open")),
                        QStringLiteral("…"));
}

bool tieneFila(Dataset *ds)
{
    // A row exists only on an open dataset whose current record number is zero or more.
    return ds->isOpen() && ds->recNo() >= 0;
}

} // namespace

TFSeguimiento::TFSeguimiento(QWidget *parent) : TMyForm(parent), m_seg(Datos()->ZSeg)
{
    setObjectName(QStringLiteral("FSeguimiento"));
    setWindowTitle(QStringLiteral("268"));
    setMostrarFin(false);
    setMostrarNuevo(false);
    creaControles();
    traduceVentana();
    setActiveSource(m_seg);
    setEligeOrigen(false);
    connect(m_seg, &Dataset::recordChanged, this, [this](int f) {
        // Field changes made while the form loads its unbound controls are ignored.
        // cargaDesdeRegistro rebuilds the origin list itself once loading ends.
        if (m_cargando) return;
        if (f >= 0 && f == m_seg->fieldIndex(QStringLiteral("GRUPO_ORIGEN"))) {
            // Another kind of record: the one chosen before is none of the new list's.
            if (m_seg->isEditing() && !m_seg->field(QStringLiteral("ORIGEN")).isNull())
                m_seg->field(QStringLiteral("ORIGEN")).clear();
            listaOrigen();
        }
        // A negative field index is handled as a change to every field, so the agenda date's
        // enablement is recomputed then too.
        if (f < 0 || f == m_seg->fieldIndex(QStringLiteral("PASAR_AGENDA")))
            JvDBFechaAgenda->setEnabled(m_seg->field(QStringLiteral("PASAR_AGENDA")).asInteger() == 1);
    });
}

TFSeguimiento::~TFSeguimiento() = default;

void TFSeguimiento::creaControles()
{
    TDatos *d = Datos();
    pgSeg = new QWidget;
    pgSeg->setObjectName(QStringLiteral("pgSeg"));
    PageControl1->addTab(pgSeg, QStringLiteral("269"));

    gbAnotacion = new QGroupBox(QStringLiteral("195"), pgSeg);
    gbAnotacion->setObjectName(QStringLiteral("gbAnotacion"));
    DBDescripcion = Ficha::campo(m_seg, gbAnotacion, "DBDescripcion", "DESCRIPCION");
    DBDescripcion->setMinimumWidth(380);

    // The record annotated: its kind, then the record among those of that kind.
    JvDBOrigen = new DBComboBox(m_seg, QStringLiteral("GRUPO_ORIGEN"), gbAnotacion);
    JvDBOrigen->setObjectName(QStringLiteral("JvDBOrigen"));
    JvDBOrigen->setItems({QStringLiteral("42"), QStringLiteral("297"), QStringLiteral("267")},
                         {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")});
    DBCliente = new DBLookupCombo(gbAnotacion);
    DBCliente->setObjectName(QStringLiteral("DBCliente"));
    DBCliente->setDataSource(m_seg, QStringLiteral("ORIGEN"));
    DBCliente->setMinimumWidth(240);
    btCliente = botonRef(gbAnotacion, "btCliente", "173");
    connect(btCliente, &QToolButton::clicked, this, &TFSeguimiento::eligeOrigenPicker);
    connect(DBCliente, &DBLookupCombo::aboutToShowPopup, this, &TFSeguimiento::listaOrigen);

    ToDate = new QDateEdit(gbAnotacion);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    ToDate->setCalendarPopup(true);
    ToDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The earliest date stands for "no date": the control shows it blank.
    ToDate->setMinimumDate(kSinFecha);
    ToDate->setSpecialValueText(QStringLiteral(" "));
    ToDate->setDate(kSinFecha);
    ToTime = new QComboBox(gbAnotacion);
    ToTime->setObjectName(QStringLiteral("ToTime"));
    ToTime->setEditable(true);
    ToTime->setInsertPolicy(QComboBox::NoInsert);
    // The combo is editable but never inserts typed values, so a time outside horasSeguimiento
    // stays only as edit text.
    ToTime->addItems(horasSeguimiento());
    ToTime->setMaxVisibleItems(16);
    ToTime->setMinimumContentsLength(5);
    // A typed time that is one of the entries becomes that entry, so the list opens on it.
    connect(ToTime->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString h = ToTime->currentText();
        const int i = ToTime->findText(h);
        if (i >= 0 && i != ToTime->currentIndex()) ToTime->setCurrentIndex(i);
    });

    Category = new QComboBox(gbAnotacion);
    Category->setObjectName(QStringLiteral("Category"));
    Category->setIconSize(QSize(20, 14));
    Category->setMinimumWidth(160);
    btCat = botonRef(gbAnotacion, "btCat", "196");
    connect(btCat, &QToolButton::clicked, this, [this] {
        // The category window is owned here and deleted when the lambda ends. A null window leaves
        // the categories untouched.
        std::unique_ptr<TFAux> w(creaVentanaAux(QStringLiteral("TFCat"), this));
        if (!w) return;
        w->exec();
        // Names are reloaded into TDatos first, then into the combo, and the previous choice is
        // found again by its category number. If that category no longer has a name, findData
        // gives -1 and the index left by the reload stays.
        Datos()->cargaCategorias();
        const QVariant actual = Category->currentData();
        cargaCategorias();
        const int i = Category->findData(actual);
        if (i >= 0) Category->setCurrentIndex(i);
    });

    JvDBTipo_Inc =
        Ficha::lista(m_seg, gbAnotacion, "JvDBTipo_Inc", "TIPO_INCIDENCIA", d->ZTipoIncidencia, 160);
    connect(JvDBTipo_Inc, &DBLookupCombo::aboutToShowPopup, this,
            [] { releeLista(Datos()->ZTipoIncidencia); });
    btTipo = botonRef(gbAnotacion, "btTipo", "334");
    connect(btTipo, &QToolButton::clicked, this, [this] {
        Ficha::eligeReferencia(QStringLiteral("TFTipoIncidencia"), m_seg, QStringLiteral("TIPO_INCIDENCIA"),
                               this);
    });

    PRODUCTO = new DBLookupCombo(gbAnotacion);
    PRODUCTO->setObjectName(QStringLiteral("PRODUCTO"));
    PRODUCTO->setDataSource(m_seg, QStringLiteral("PRODUCTO"));
    PRODUCTO->setMinimumWidth(200);
    connect(PRODUCTO, &DBLookupCombo::aboutToShowPopup, this, [] {
        Datos()->ZArticulos->setOrderBy(QStringLiteral("DESCRIPCION"));
        releeLista(Datos()->ZArticulos);
    });
    btProd = botonRef(gbAnotacion, "btProd", "288");
    connect(btProd, &QToolButton::clicked, this, &TFSeguimiento::eligeProducto);

    DBPasar = new DBCheckBox(m_seg, QStringLiteral("PASAR_AGENDA"), gbAnotacion);
    DBPasar->setObjectName(QStringLiteral("DBPasar"));
    DBPasar->setText(QStringLiteral("274"));
    // Uses clicked rather than toggled, so only the user's click fills the agenda date; loading a
    // row does not.
    connect(DBPasar, &QCheckBox::clicked, this, &TFSeguimiento::pasarCambiado);
    JvDBFechaAgenda = new DBDateEdit(m_seg, QStringLiteral("F_AGENDA"), gbAnotacion);
    JvDBFechaAgenda->setObjectName(QStringLiteral("JvDBFechaAgenda"));
    JvDBFechaAgenda->setMinimumWidth(150);

    auto *g = new QGridLayout(gbAnotacion);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta(QStringLiteral("113"), gbAnotacion), 0, 0);
    g->addWidget(fila(gbAnotacion, {DBDescripcion, Ficha::marca(QStringLiteral("DESCRIPCION"), gbAnotacion)}),
                 0, 1, 1, 3);
    g->addWidget(etiqueta(QStringLiteral("7000"), gbAnotacion), 1, 0);
    g->addWidget(fila(gbAnotacion, {JvDBOrigen, DBCliente, btCliente}, 1), 1, 1, 1, 3);
    g->addWidget(etiqueta(QStringLiteral("270"), gbAnotacion), 2, 0);
    g->addWidget(fila(gbAnotacion, {ToDate, ToTime}, -1), 2, 1);
    g->addWidget(etiqueta(QStringLiteral("196"), gbAnotacion), 2, 2);
    g->addWidget(fila(gbAnotacion, {Category, btCat}), 2, 3);
    g->addWidget(etiqueta(QStringLiteral("334"), gbAnotacion), 3, 0);
    g->addWidget(fila(gbAnotacion, {JvDBTipo_Inc, btTipo}), 3, 1);
    g->addWidget(etiqueta(QStringLiteral("288"), gbAnotacion), 3, 2);
    g->addWidget(fila(gbAnotacion, {PRODUCTO, btProd}), 3, 3);
    g->addWidget(fila(gbAnotacion, {DBPasar, JvDBFechaAgenda}, -1), 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    DBNotas = new DBMemo(m_seg, QStringLiteral("NOTAS"), pgSeg);
    DBNotas->setObjectName(QStringLiteral("DBNotas"));
    DBNotas->setMinimumHeight(90);

    gbCierre = new QGroupBox(QStringLiteral("337"), pgSeg);
    gbCierre->setObjectName(QStringLiteral("gbCierre"));
    DBResolucion = Ficha::campo(m_seg, gbCierre, "DBResolucion", "RESOLUCION");
    DBFechaFin = new DBDateEdit(m_seg, QStringLiteral("F_FIN"), gbCierre);
    DBFechaFin->setObjectName(QStringLiteral("DBFechaFin"));
    DBFechaFin->setMinimumWidth(150);
    auto *gc = new QGridLayout(gbCierre);
    gc->setHorizontalSpacing(8);
    gc->addWidget(etiqueta(QStringLiteral("204"), gbCierre), 0, 0);
    gc->addWidget(DBResolucion, 0, 1);
    gc->addWidget(etiqueta(QStringLiteral("338"), gbCierre), 0, 2);
    gc->addWidget(DBFechaFin, 0, 3);
    gc->setColumnStretch(1, 1);

    auto *v = new QVBoxLayout(pgSeg);
    v->addWidget(gbAnotacion);
    v->addWidget(new QLabel(QStringLiteral("165"), pgSeg));
    v->addWidget(DBNotas, 1);
    v->addWidget(gbCierre);
    resize(760, 560);
}

void TFSeguimiento::setEligeOrigen(bool on)
{
    m_eligeOrigen = on;
    JvDBOrigen->setEnabled(on);
    DBCliente->setEnabled(on);
    // The picker button also stays off for kind 300; listaOrigen repeats this rule whenever the
    // kind changes.
    btCliente->setEnabled(on && grupo() != 300);
}

QDate TFSeguimiento::fechaInicio() const
{
    // Example: the blank control holds kSinFecha and returns a null QDate; any other date is
    // returned unchanged.
    return ToDate->date() == kSinFecha ? QDate() : ToDate->date();
}

void TFSeguimiento::setFechaInicio(const QDate &d)
{
    ToDate->setDate(d.isValid() ? d : kSinFecha);
}

int TFSeguimiento::grupo() const
{
    // With no current row, or with GRUPO_ORIGEN null, the kind defaults to 100. That selects the
    // ZBscCli list and TFBuscarCliente.
    if (!tieneFila(m_seg)) return 100;
    const Field f = m_seg->field(QStringLiteral("GRUPO_ORIGEN"));
    return f.isNull() ? 100 : f.asInteger();
}

void TFSeguimiento::formShow()
{
    TMyForm::formShow();
    cargaDesdeRegistro();
    DBDescripcion->setFocus(Qt::OtherFocusReason);
}

void TFSeguimiento::cargaCategorias()
{
    Category->clear();
    TDatos *d = Datos();
    // Ten slots are scanned, blank names are skipped, and each item keeps its slot number as data.
    // With slots 0 and 2 blank, slot 3 sits at combo index 1, so lookups must go through findData.
    for (int i = 0; i < 10; ++i) {
        const QString nombre = d->categoriaNombre[size_t(i)].trimmed();
        if (nombre.isEmpty()) continue;
        Category->addItem(cajaColor(colorCategoria(i)), nombre, i);
    }
}

void TFSeguimiento::cargaDesdeRegistro()
{
    // m_cargando stays set for the whole load, so the recordChanged handler does nothing until it
    // is cleared.
    m_cargando = true;
    cargaCategorias();
    const bool hay = tieneFila(m_seg);
    const QDateTime inicio =
        hay ? m_seg->field(QStringLiteral("F_INICIO")).value().toDateTime() : QDateTime();
    // For a row being inserted, the stored start supplies only the date, falling back to today;
    // the time is always the current one.
    if (hay && m_seg->state() == DsState::Insert) {
        // A new annotation starts now, on the quarter hour that has begun.
        const QTime q = Quarter(QTime::currentTime());
        setFechaInicio(inicio.isValid() ? inicio.date() : QDate::currentDate());
        // If that text is not among the entries, findText gives -1 and no time entry is selected.
        ToTime->setCurrentIndex(ToTime->findText(q.toString(QStringLiteral("HH:mm"))));
    } else {
        setFechaInicio(inicio.date());
        const QString h = inicio.isValid() ? inicio.time().toString(QStringLiteral("HH:mm")) : QString();
        const int i = ToTime->findText(h);
        ToTime->setCurrentIndex(i);
        // A start off the quarter hours keeps its own time.
        if (i < 0) ToTime->setEditText(h);
    }
    const Field cat = hay ? m_seg->field(QStringLiteral("CATEGORIA")) : Field();
    // A null category, or one whose name is blank, gives index -1, and nothing is selected.
    Category->setCurrentIndex(hay && !cat.isNull() ? Category->findData(cat.asInteger()) : -1);
    const QDateTime creada =
        hay ? m_seg->field(QStringLiteral("F_CREACION")).value().toDateTime() : QDateTime();
    PageControl1->setTabText(PageControl1->indexOf(pgSeg),
                             buscaTraduccion(269) + QLatin1Char(' ') +
                                 creada.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    JvDBFechaAgenda->setEnabled(hay && m_seg->field(QStringLiteral("PASAR_AGENDA")).asInteger() == 1);
    m_cargando = false;
    listaOrigen();
    Dataset *art = Datos()->ZArticulos;
    // Articles are refreshed or opened on every load, and a DbError is swallowed, before PRODUCTO
    // lists them keyed by ARTICULO and showing DESCRIPCION.
    try {
        if (art->isOpen())
            art->refresh();
        else
            art->open();
    } catch (const DbError &) {
    }
    PRODUCTO->setListSource(art, QStringLiteral("ARTICULO"), QStringLiteral("DESCRIPCION"));
}

void TFSeguimiento::listaOrigen()
{
    TDatos *d = Datos();
    const int g = grupo();
    // Kind 200 lists ZBscProve, 300 lists ZBscOtros and 101 lists ZBscSeguro. Any other value,
    // including the default 100, lists ZBscCli.
    Dataset *lista = g == 200   ? d->ZBscProve
                     : g == 300 ? d->ZBscOtros
                     : g == 101 ? d->ZBscSeguro
                                : d->ZBscCli;
    try {
        if (lista->isOpen())
            lista->refresh();
        else
            lista->open();
    } catch (const DbError &) {
    }
    if (DBCliente->listSource() != lista)
        DBCliente->setListSource(lista, QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    btCliente->setEnabled(m_eligeOrigen && g != 300);
}

void TFSeguimiento::eligeOrigenPicker()
{
    const int g = grupo();
    // Kind 200 opens TFBuscarProveedor and any other kind opens TFBuscarCliente. With no picker or
    // no row, nothing happens.
    TFBuscar *p =
        picker(g == 200 ? QStringLiteral("TFBuscarProveedor") : QStringLiteral("TFBuscarCliente"), this);
    if (!p || !tieneFila(m_seg)) return;
    const Field o = m_seg->field(QStringLiteral("ORIGEN"));
    // The picker starts on the current ORIGEN, or on 0 when it is null. For kind 100 it lists only
    // rows with ACTIVO = 1.
    p->setClaveInicial(o.isNull() ? 0 : o.asInteger());
    if (g == 100) p->setCondicion(QStringLiteral("ACTIVO = 1"));
    if (p->exec() != QDialog::Accepted || !p->lista()) return;
    const QVariant id = p->lista()->field(QStringLiteral("ID")).value();
    if (!m_seg->isEditing() && !m_seg->edit()) return;
    m_seg->field(QStringLiteral("ORIGEN")).setValue(id);
}

void TFSeguimiento::eligeProducto()
{
    TFBuscar *p = picker(QStringLiteral("TFBuscarArticulo"), this);
    if (!p || !tieneFila(m_seg)) return;
    const QString actual = m_seg->field(QStringLiteral("PRODUCTO")).asString();
    p->setArticuloInicial(actual);
    if (p->exec() != QDialog::Accepted || !p->lista()) return;
    const QString elegido = p->lista()->field(QStringLiteral("ARTICULO")).asString();
    // Picking the article already set returns before edit, so an unchanged choice never puts the
    // row into edit.
    if (elegido == actual) return;
    if (!m_seg->isEditing() && !m_seg->edit()) return;
    m_seg->field(QStringLiteral("PRODUCTO")).setValue(elegido);
}

void TFSeguimiento::pasarCambiado()
{
    // Runs only on the user's click. It enables the agenda date to match the tick. While the row
    // is in edit, with F_AGENDA empty and a start date shown, it sets F_AGENDA to that day at
    // 00:00.
    if (!tieneFila(m_seg)) return;
    const bool pasar = m_seg->field(QStringLiteral("PASAR_AGENDA")).asInteger() == 1;
    JvDBFechaAgenda->setEnabled(pasar);
    // The agenda date starts as the annotation's own date.
    if (pasar && m_seg->isEditing() && m_seg->field(QStringLiteral("F_AGENDA")).isNull() &&
        fechaInicio().isValid())
        m_seg->field(QStringLiteral("F_AGENDA")).setValue(QDateTime(fechaInicio(), QTime(0, 0)));
}

void TFSeguimiento::btOkClick()
{
    // actualizaRegistro runs first; if it fails, or there is no row, the window stays open.
    if (!tieneFila(m_seg) || !actualizaRegistro()) return;
    ValoresSeguimiento v;
    v.asunto = m_seg->field(QStringLiteral("DESCRIPCION")).asString();
    v.fechaInicio = fechaInicio();
    v.horaInicio = ToTime->currentText();
    v.pasarAgenda = m_seg->field(QStringLiteral("PASAR_AGENDA")).asInteger() == 1;
    v.fechaAgenda = m_seg->field(QStringLiteral("F_AGENDA")).value().toDateTime().date();
    // validaSeguimiento sees the unbound start date and time text together with the bound subject
    // and agenda fields. A non-empty result is shown and the window stays open.
    const QString falta = validaSeguimiento(v);
    if (!falta.isEmpty()) {
        mensaje(falta);
        return;
    }
    const QDateTime inicio = inicioSeguimiento(v.fechaInicio, v.horaInicio);
    // With no category selected, the value is invalid and CATEGORIA keeps its stored value rather
    // than being cleared.
    const QVariant categoria = Category->currentIndex() >= 0 ? Category->currentData() : QVariant();
    const Field fIni = m_seg->field(QStringLiteral("F_INICIO"));
    const Field fCat = m_seg->field(QStringLiteral("CATEGORIA"));
    // Start and category are written only when they differ from the row. Example: the row holds
    // category 2 and the combo's data is 5, so 5 is written; equal values need no edit here.
    const bool cambiaInicio = fIni.value().toDateTime() != inicio;
    const bool cambiaCat = categoria.isValid() && (fCat.isNull() || fCat.asInteger() != categoria.toInt());
    if ((cambiaInicio || cambiaCat) && !m_seg->isEditing() && !m_seg->edit()) return;
    if (cambiaInicio) m_seg->field(QStringLiteral("F_INICIO")).setValue(inicio);
    if (cambiaCat) m_seg->field(QStringLiteral("CATEGORIA")).setValue(categoria);
    if (!grabaSeguimiento(m_seg)) return;
    done(QDialog::Accepted);
}

void TFSeguimiento::btNoClick()
{
    // The base handler runs first, then pending edits are cancelled, so the row is back to its
    // stored values when the window closes rejected.
    TMyForm::btNoClick();
    if (m_seg->isEditing()) m_seg->cancel();
    done(QDialog::Rejected);
}
