/*
 * Builds and runs the product card over the current ZArt row: a general page with the fields, a
 * notes group, and a long-description page that is added but hidden, plus the colour combo for the
 * agenda colour. ComboColor stores the entry index 0 to 9 and paints each entry as a coloured box
 * through pintaEntrada, both in the open list (through DelegadoColor) and in the closed combo. The
 * card follows ZArt's signals: a state change makes the code editable only while inserting, and
 * record or layout changes show the voucher panel only when BONO is 1. A new product's code is
 * checked against stored products when the field loses focus and again on OK, and the last refused
 * code is kept so that OK stays silent.
 */
#include "tfproducto.h"

#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/ui/pintacelda.h"
#include "lib01_compras.h"
#include "mail/tfeditmail.h"
#include "patients/ui/controlesficha.h"
#include "shell/cinta.h"
#include "shell/dbcheckbox.h"
#include "shell/dbedit.h"
#include "shell/dblink.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Paints the rows of ComboColor's open list. The style still draws the item panel, so selection
// and hover show, but the text and icon are dropped and the category box is drawn over the panel,
// with the row number as the category.
class DelegadoColor : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = opt;
        initStyleOption(&o, index);
        o.text.clear();
        o.icon = QIcon();
        QStyle *st = o.widget ? o.widget->style() : nullptr;
        // With no widget there is no style to draw the panel, so only the box is painted.
        if (st) st->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, o.widget);
        ComboColor::pintaEntrada(p, opt.rect, index.row());
    }
    // Every row asks for the same 60×20, because the entries have no text to measure.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {60, 20}; }
};

} // namespace

using Ficha::campo;
using Ficha::etiqueta;
using Ficha::fila;
using Ficha::marca;
using Ficha::nuevoRegistro;

// ---------------------------------------------------------------------------------------------

ComboColor::ComboColor(Dataset *ds, const QString &field, QWidget *parent) : DBComboBox(ds, field, parent)
{
    // The ten texts are empty and the values are "0" to "9", so entry i stores the string of i in
    // the field. That is what lets pintaEntrada and the delegate use the row index as the
    // category.
    QStringList textos, valores;
    for (int i = 0; i < 10; ++i) {
        textos << QString();
        valores << QString::number(i);
    }
    setItems(textos, valores);
    // The category names become tooltips only when the data module exists; without it the entries
    // are bare colour boxes.
    if (Datos())
        for (int i = 0; i < 10; ++i)
            setItemData(i, Datos()->categoriaNombre[size_t(i)], Qt::ToolTipRole);
    // The delegate's parent is the combo, so it is deleted with the combo.
    setItemDelegate(new DelegadoColor(this));
    setMinimumWidth(120);
}

QColor ComboColor::colorCategoria(int i)
{
    return ::colorCategoria(i);
}

void ComboColor::pintaEntrada(QPainter *p, const QRect &r, int i)
{
    // Anything outside 0 to 9, such as -1 when no entry matches, paints nothing and leaves the
    // field blank.
    if (i < 0 || i > 9) return;
    // For a 100×20 rect at the origin, the box runs from x 3 to 96 and from y 2 to 17.
    const QRect caja = r.adjusted(3, 2, -3, -2);
    // save and restore keep the black pen and the fill from carrying into whatever the caller
    // paints next.
    p->save();
    p->setPen(Qt::black);
    p->setBrush(colorCategoria(i));
    // The outline is drawn on the box's last row and column, so the box keeps its size.
    p->drawRect(caja.adjusted(0, 0, -1, -1));
    p->restore();
}

void ComboColor::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox o;
    initStyleOption(&o);
    // The frame and arrow are drawn without the entry's text or icon; the edit field is then
    // covered by the current category's box.
    o.currentText.clear();
    o.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
    pintaEntrada(&p, campo, currentIndex());
}

// ---------------------------------------------------------------------------------------------

TFProducto::TFProducto(QWidget *parent) : TMyForm(parent), m_art(Datos()->ZArt)
{
    setObjectName(QStringLiteral("FProducto"));
    setWindowTitle(QStringLiteral("289"));
    resize(640, 520);
    preparaTemaIconos();
    TDatos *d = Datos();

    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));

    gbPrincipal = new QGroupBox(QStringLiteral("133"), pgGen);
    // Each field made through this lambda is bound to a column of ZArt.
    auto edit = [this](QWidget *p, const char *name, const char *col) { return campo(m_art, p, name, col); };
    DBCod = edit(gbPrincipal, "DBCod", "ARTICULO");
    DBCod->setMaximumWidth(180);
    QFont negrita = DBCod->font();
    negrita.setBold(true);
    DBCod->setFont(negrita);
    // The form watches DBCod's events so it can check the code when the field loses focus; see
    // eventFilter.
    DBCod->installEventFilter(this);
    DBNombre = edit(gbPrincipal, "DBNombre", "DESCRIPCION");
    DBNombre->setFont(negrita);
    DBCheckBox1 = new DBCheckBox(m_art, QStringLiteral("ACTIVO"), gbPrincipal);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("102"));

    DBEdit2 = edit(gbPrincipal, "DBEdit2", "TOTAL");
    DBEdit2->setMaximumWidth(120);
    // The price without VAT and the rate follow from the rules; they are shown so the user sees
    // what the price typed above means.
    DBPvp = edit(gbPrincipal, "DBPvp", "PVP");
    DBIva = edit(gbPrincipal, "DBIva", "IVA");
    // PVP and IVA can't take focus, so tabbing skips them, and the grey style marks them as values
    // the user can't type.
    for (DBEdit *e : {DBPvp, DBIva}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(100);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #eeeeee; color: #404040; }"));
    }
    // This runs after the loop, so the VAT field ends up narrower than the price.
    DBIva->setMaximumWidth(60);

    JvDBLookupCombo1 = new DBLookupCombo(gbPrincipal);
    JvDBLookupCombo1->setObjectName(QStringLiteral("JvDBLookupCombo1"));
    JvDBLookupCombo1->setDataSource(m_art, QStringLiteral("FAMILIA"));
    JvDBLookupCombo1->setListSource(d->ZFamilia, QStringLiteral("ID"), QStringLiteral("DESCRIPCION"));
    JvDBLookupCombo1->setEmptyText(QStringLiteral("76"));
    JvDBLookupCombo1->setMinimumWidth(220);
    btSector = new QToolButton(gbPrincipal);
    btSector->setObjectName(QStringLiteral("btSector"));
    btSector->setToolTip(QStringLiteral("173"));
    btSector->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    btSector->setText(QStringLiteral("…"));
    connect(btSector, &QToolButton::clicked, this, &TFProducto::btSectorClick);

    JvDBColor = new ComboColor(m_art, QStringLiteral("COLOR"), gbPrincipal);
    JvDBColor->setObjectName(QStringLiteral("JvDBColor"));

    DBBono = new DBCheckBox(m_art, QStringLiteral("BONO"), gbPrincipal);
    DBBono->setObjectName(QStringLiteral("DBBono"));
    DBBono->setText(QStringLiteral("2011"));
    pBono = new QFrame(gbPrincipal);
    pBono->setObjectName(QStringLiteral("pBono"));
    // pBono is declared as a QWidget, so it is cast back to the QFrame it was created as to set
    // the frame.
    static_cast<QFrame *>(pBono)->setFrameShape(QFrame::StyledPanel);
    DBUniBono = edit(pBono, "DBUniBono", "UNI_BONO");
    DBUniBono->setMaximumWidth(80);
    JvDBArtBono = new DBLookupCombo(pBono);
    JvDBArtBono->setObjectName(QStringLiteral("JvDBArtBono"));
    JvDBArtBono->setDataSource(m_art, QStringLiteral("ART_BONO"));
    JvDBArtBono->setListSource(d->ZBscServicio, QStringLiteral("ARTICULO"), QStringLiteral("DESCRIPCION"));
    JvDBArtBono->setEmptyText(QStringLiteral("76"));
    JvDBArtBono->setMinimumWidth(220);
    auto *gb = new QGridLayout(pBono);
    gb->setContentsMargins(8, 4, 8, 4);
    gb->addWidget(etiqueta(QStringLiteral("374"), pBono), 0, 0);
    gb->addWidget(DBUniBono, 0, 1);
    gb->addWidget(etiqueta(QStringLiteral("5018"), pBono), 0, 2);
    gb->addWidget(JvDBArtBono, 0, 3);
    gb->setColumnStretch(3, 1);

    auto *g = new QGridLayout(gbPrincipal);
    g->setHorizontalSpacing(8);
    g->addWidget(etiqueta(QStringLiteral("101"), gbPrincipal), 0, 0);
    g->addWidget(fila(gbPrincipal, {DBCod, marca(QStringLiteral("ARTICULO"), gbPrincipal)}, -1), 0, 1);
    g->addWidget(DBCheckBox1, 0, 2, Qt::AlignRight);
    g->addWidget(etiqueta(QStringLiteral("70"), gbPrincipal), 1, 0);
    g->addWidget(fila(gbPrincipal, {DBNombre, marca(QStringLiteral("DESCRIPCION"), gbPrincipal)}), 1, 1, 1,
                 2);
    g->addWidget(etiqueta(QStringLiteral("74"), gbPrincipal), 2, 0);
    g->addWidget(fila(gbPrincipal,
                      {DBEdit2, etiqueta(QStringLiteral("45"), gbPrincipal), DBPvp,
                       etiqueta(QStringLiteral("116"), gbPrincipal), DBIva},
                      -1),
                 2, 1, 1, 2);
    g->addWidget(etiqueta(QStringLiteral("295"), gbPrincipal), 3, 0);
    g->addWidget(fila(gbPrincipal, {JvDBLookupCombo1, btSector}, -1), 3, 1, 1, 2);
    g->addWidget(etiqueta(QStringLiteral("581"), gbPrincipal), 4, 0);
    g->addWidget(fila(gbPrincipal, {JvDBColor}, -1), 4, 1, 1, 2);
    g->addWidget(DBBono, 5, 1, 1, 2);
    g->addWidget(pBono, 6, 1, 1, 2);
    g->setColumnStretch(1, 1);

    gbNotas = new QGroupBox(QStringLiteral("69"), pgGen);
    DBObservaciones = new DBRichEdit(m_art, QStringLiteral("OBSERVACIONES"), gbNotas);
    DBObservaciones->setObjectName(QStringLiteral("DBObservaciones"));
    // The notes can't be typed here. ToolButton1 opens the editor window on OBSERVACIONES of the
    // current row and passes the product's description.
    DBObservaciones->setReadOnly(true);
    ToolButton1 = new QToolButton(gbNotas);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setToolTip(QStringLiteral("171"));
    ToolButton1->setIcon(QIcon::fromTheme(QStringLiteral("document-edit"),
                                          QIcon::fromTheme(QStringLiteral("document-properties"))));
    ToolButton1->setText(QStringLiteral("171"));
    ToolButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(ToolButton1, &QToolButton::clicked, this, [this] {
        abreWP(m_art, QStringLiteral("OBSERVACIONES"), m_art->field(QStringLiteral("DESCRIPCION")).asString(),
               0);
    });
    auto *vn = new QVBoxLayout(gbNotas);
    vn->addWidget(DBObservaciones, 1);
    vn->addWidget(ToolButton1, 0, Qt::AlignLeft);

    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(gbPrincipal);
    v->addWidget(gbNotas, 1);

    // The long description: a page the card keeps but does not show.
    pgTexto = new QWidget;
    pgTexto->setObjectName(QStringLiteral("pgTexto"));
    PageControl1->addTab(pgTexto, QStringLiteral("165"));
    // The page stays in PageControl1 but is hidden, so it keeps its tab index.
    PageControl1->setTabVisible(PageControl1->indexOf(pgTexto), false);

    connect(m_art, &Dataset::stateChanged, this, &TFProducto::actualizaEstado);
    // A negative index stands for the whole record; any other field is ignored unless it is BONO.
    connect(m_art, &Dataset::recordChanged, this, [this](int f) {
        if (f < 0 || f == m_art->fieldIndex(QStringLiteral("BONO"))) actualizaBono();
    });
    connect(m_art, &Dataset::layoutChanged, this, &TFProducto::actualizaBono);

    // This runs after every widget exists, so all the numeric captions set above are present when
    // the window is translated.
    traduceVentana();
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_art);
    // Applies the code lock and the voucher panel to the row the card opens on.
    actualizaEstado();
}

TFProducto::~TFProducto() = default;

void TFProducto::actualizaEstado()
{
    // The code of a stored product can't be changed; only a row being inserted accepts one.
    DBCod->setReadOnly(m_art->state() != DsState::Insert);
    actualizaBono();
}

void TFProducto::actualizaBono()
{
    // The panel is hidden when the dataset is closed, has no current row or no BONO column, or
    // when BONO is null or 0.
    const bool bono = m_art->isOpen() && m_art->recNo() >= 0 && m_art->hasField(QStringLiteral("BONO")) &&
                      m_art->field(QStringLiteral("BONO")).asInteger() == 1;
    pBono->setVisible(bono);
}

void TFProducto::formShow()
{
    TMyForm::formShow();
    TDatos *d = Datos();
    // Each lookup source is refreshed, or opened if closed. An error is shown, and the loop still
    // goes on to the second source and the card still opens.
    for (Dataset *z : {d->ZBscServicio, d->ZFamilia}) {
        try {
            if (z->isOpen())
                z->refresh();
            else
                z->open();
        } catch (const DbError &e) {
            MostrarError(buscaTraduccion(96), e.message());
        }
    }
    // The lists are reloaded after the refresh so that families and services added elsewhere
    // appear.
    JvDBLookupCombo1->reloadList();
    JvDBArtBono->reloadList();
    PageControl1->setCurrentWidget(pgGen);
    actualizaEstado();
    if (m_art->state() == DsState::Insert)
        DBCod->setFocus(Qt::OtherFocusReason);
    else if (m_art->isEditing())
        DBNombre->setFocus(Qt::OtherFocusReason);
}

bool TFProducto::eventFilter(QObject *o, QEvent *e)
{
    // Only DBCod's focus loss is handled here. The event still goes on to the base filter, so the
    // field loses focus as usual.
    if (o == DBCod && e->type() == QEvent::FocusOut) {
        const auto r = static_cast<QFocusEvent *>(e)->reason();
        // A menu or another window taking over is not leaving the field; cancel never takes
        // the focus, so pressing it never checks.
        if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason &&
            m_art->state() == DsState::Insert)
            compruebaCodigo();
    }
    return TMyForm::eventFilter(o, e);
}

bool TFProducto::compruebaCodigo()
{
    const QString codigo = DBCod->text().trimmed();
    // The refusal is cleared first, so an empty or accepted code never matches a stale refused
    // code.
    m_codigoRechazado.clear();
    if (codigo.isEmpty()) return true;
    bool existe = false;
    try {
        existe = buscaArticulo(codigo);
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        // A failed lookup is reported and the code is let through, leaving the decision to the
        // store.
        return true;
    }
    if (!existe) return true;
    m_codigoRechazado = codigo;
    mensaje(buscaTraduccion(294) + buscaTraduccion(296));
    // The focus is given back on the next event-loop pass, after the focus change that triggered
    // the check has finished. The QPointer skips this if the field was destroyed meanwhile.
    QPointer<DBEdit> campo = DBCod;
    QTimer::singleShot(0, this, [campo] {
        if (campo && campo->isVisible()) {
            campo->setFocus(Qt::OtherFocusReason);
            campo->selectAll();
        }
    });
    return false;
}

void TFProducto::btSectorClick()
{
    Ficha::eligeReferencia(QStringLiteral("TFFamilia"), m_art, QStringLiteral("FAMILIA"), this);
}

void TFProducto::btOkClick()
{
    // Pressing OK with a taken code typed: leaving the field has just said so; the store would
    // only add the database's own refusal.
    if (m_art->state() == DsState::Insert) {
        const QString codigo = DBCod->text().trimmed();
        // Example: "A1" belongs to another product, so leaving the field refuses it and keeps
        // "A1"; OK then just returns. If the code was changed after the refusal, it is checked
        // again here.
        if ((!codigo.isEmpty() && codigo == m_codigoRechazado) || !compruebaCodigo()) return;
    }
    TMyForm::btOkClick();
}

void TFProducto::btNuevoClick()
{
    // Starts a new product through nuevoProducto, back on the general page, with the focus on the
    // code.
    nuevoRegistro(PageControl1, pgGen, &nuevoProducto, DBCod);
}
