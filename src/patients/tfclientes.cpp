/*
 * Builds and runs the record window of one patient over the shared dataset ZCli. The window has a
 * header with names and history number, a general page with address and payment tabs, a notes page
 * whose rich-text editor switches between eight memo columns, grids of the patient's appointments
 * and sales documents, and a communications page. Signals of ZCli keep the window in step: state
 * changes set the history field, the documents button and which pages show; a change of the whole
 * record refreshes the pages and the age; a change of FECHANAC refreshes the age. The appointment
 * and sales grids are reloaded on the patient's ID each time their page is chosen. A new row is
 * stored only after actualizaRegistro and the duplicate question, both from the OK button and when
 * the window closes.
 */
#include "tfclientes.h"
#include "agenda/lib01_agenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "agenda/ui/tdlgeventedit.h"
#include "shell/validadores.h"

#include "data/formato.h"
#include "data/mensajes.h"
#include "data/reglas.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/datasetmodel.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "grids/ui/pintacelda.h"
#include "lib01_clientes.h"
#include "mail/tfbuscar_docs.h"
#include "mail/ui/comunicaciones.h"
#include "sales/lib01_ventas.h"
#include "shell/cinta.h"
#include "shell/dbcheckbox.h"
#include "shell/dbdateedit.h"
#include "shell/dbedit.h"
#include "shell/dblink.h"
#include "shell/dblookupcombo.h"
#include "shell/dbrichedit.h"
#include "shell/frontera.h"
#include "shell/tfprincipal.h"
#include "ui/barraformato.h"
#include "ui/controlesficha.h"
#include "ui/delegadopendiente.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <tuple>

namespace {

} // namespace

using namespace Ficha;

// ---------------------------------------------------------------------------------------------
namespace {

// The columns a sub-grid shows when the database describes no such grid.
QVector<GridColumn>
columnasDisenadas(std::initializer_list<std::tuple<const char *, const char *, int, int>> cols)
{
    // Each tuple is field, translation key of the title, width and column type, in that order; the
    // title is translated when the grid is built.
    QVector<GridColumn> out;
    for (const auto &[campo, titulo, ancho, tipo] : cols) {
        GridColumn c;
        c.campo = QLatin1String(campo);
        c.titulo = buscaTraduccion(QLatin1String(titulo));
        c.ancho = ancho;
        c.tipo = tipo;
        out << c;
    }
    return out;
}

// A cell painted by the window over what the grid draws (or instead of it when pinta says so);
// every other cell of the column is left to the grid's own delegate.
class DelegadoCelda : public QStyledItemDelegate
{
public:
    using Pinta = std::function<bool(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)>;
    // base is held in a QPointer, so m_base becomes null if that delegate is deleted.
    DelegadoCelda(QAbstractItemDelegate *base, Pinta pinta, QObject *parent)
        : QStyledItemDelegate(parent), m_base(base), m_pinta(std::move(pinta))
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // pinta returns true when it has drawn the whole cell; false hands the cell to the base
        // delegate.
        if (!m_pinta(p, opt, index)) m_base->paint(p, opt, index);
    }

private:
    QPointer<QAbstractItemDelegate> m_base;
    Pinta m_pinta;
};

QVariant valorCelda(const QModelIndex &index)
{
    // Reads the value the DatasetModel holds, not the displayed text; with any other model the
    // value is empty.
    const auto *m = qobject_cast<const DatasetModel *>(index.model());
    return m ? m->cellValue(index.row(), index.column()) : QVariant();
}

// The category colour of an appointment, inset 2 pixels, in the colour column.
bool pintaColor(QAbstractItemDelegate *base, QPainter *p, const QStyleOptionViewItem &opt,
                const QModelIndex &index)
{
    // The ordinary cell goes under the colour box, and returning true keeps DelegadoCelda from
    // painting it a second time.
    base->paint(p, opt, index);
    pintaCategoria(p, opt, valorCelda(index));
    return true;
}

MetaGrid *creaGrid(QWidget *parent, const char *name, Dataset *ds, const QVector<GridColumn> &defecto)
{
    auto *g = new MetaGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setFilterBarVisible(false);
    g->setCheckBoxes(false);
    g->setDataset(ds);
    // The columns come from the saved FClientes layout for this grid when there is one; otherwise
    // the defaults given are used.
    if (!g->cargaColumnas(QStringLiteral("FClientes"), false)) g->setColumns(defecto);
    g->applyLayout();
    anchoTitulos(g);
    return g;
}

// The display masks of a sub-grid's metadata (the list's own fields carry none of their own).
QHash<QString, QString> mascarasGrid(const MetaGrid *g, const QHash<QString, QString> &defecto)
{
    // A grid with no table id in the metadata uses the defaults given, and so does a failed read,
    // so the window still opens.
    if (g->idTabla() <= 0) return defecto;
    try {
        return mascarasCampos(g->idTabla());
    } catch (const DbError &) {
        return defecto;
    }
}

void ponMascaras(Dataset *ds, const QHash<QString, QString> &mascaras)
{
    for (auto it = mascaras.cbegin(); it != mascaras.cend(); ++it) {
        const int i = ds->fieldIndex(it.key());
        // Only fields the dataset has, and masks that are not empty, are applied; other entries
        // are ignored.
        if (i >= 0 && !it.value().isEmpty()) ds->fieldDef(i).displayFormat = it.value();
    }
}

void pintaColumna(MetaGrid *g, const QString &campo, DelegadoCelda::Pinta pinta)
{
    // A field the grid does not show gets no painter.
    const int c = columnaDeCampo(*g->model(), campo);
    if (c < 0) return;
    QTableView *v = g->view();
    // The view-wide delegate becomes the base, and setting a column delegate leaves it in place
    // for the other columns; the new delegate is owned by the view.
    v->setItemDelegateForColumn(c, new DelegadoCelda(v->itemDelegate(), std::move(pinta), v));
}

// Sorts as a click on the column's title does the first time: ascending, with its mark.
void ordenaPor(MetaGrid *g, const QString &campo)
{
    // Marks are cleared first so only this column shows an arrow; the sort runs even when the
    // column is not shown.
    DatasetModel *m = g->model();
    m->clearSortMarks();
    const int c = columnaDeCampo(*m, campo);
    if (c >= 0) m->setSortMark(c, SortMark::Ascending);
    m->sortBy(campo, true);
}

} // namespace

bool abreAgenda(int id)
{
    Dataset *z = Datos()->ZAgenCli;
    // Reopens the shared ZAgenCli on the rows whose FICHA is the patient; true when there is at
    // least one.
    z->reopen(QStringLiteral("SELECT * FROM VAGENDA WHERE FICHA = ") + QString::number(id));
    return !z->isEmpty();
}

bool abreVentas(int id, bool presupuestos)
{
    Dataset *z = Datos()->ZVentas;
    // presupuestos true selects TIPO 'PV', false selects 'FV'; ORIGEN is the patient's id.
    z->reopen(QStringLiteral("SELECT * FROM VVENTAS WHERE ORIGEN = ") + QString::number(id) +
              QStringLiteral(" AND TIPO = ") +
              sqlQuote(presupuestos ? QStringLiteral("PV") : QStringLiteral("FV")));
    return !z->isEmpty();
}

// ---------------------------------------------------------------------------------------------

const QStringList &TFClientes::columnasNotas()
{
    // Index i is the column edited by note button i, and also that button's id in grNotas, so the
    // order here and in creaNotas must stay the same.
    static const QStringList c = {QStringLiteral("OBSERVACIONES"), QStringLiteral("ANTECEDENTES"),
                                  QStringLiteral("ENF_ACTUALES"),  QStringLiteral("EXPLORACION"),
                                  QStringLiteral("PRU_COMP"),      QStringLiteral("JUICIO"),
                                  QStringLiteral("TRATAMIENTO"),   QStringLiteral("EVOLUCION")};
    return c;
}

// m_cli is ZCli itself, so whichever row the shared dataset is on is the row this window shows and
// edits.
TFClientes::TFClientes(QWidget *parent) : TMyForm(parent), m_cli(Datos()->ZCli)
{
    setObjectName(QStringLiteral("FClientes"));
    setWindowTitle(QStringLiteral("100"));
    resize(900, 600);
    preparaTemaIconos();

    // The pages are added to PageControl1 in this order, which gives the order of the tabs.
    creaCabecera();
    creaGeneral();
    creaNotas();
    creaAgenda();
    creaVentas();
    pgEnvios = new PaginaComunicaciones(m_cli);
    PageControl1->addTab(pgEnvios, QStringLiteral("168"));

    btDoc = new QPushButton(QStringLiteral("544"), Panel1);
    btDoc->setObjectName(QStringLiteral("btDoc"));
    btDoc->setToolTip(QStringLiteral("544"));
    btDoc->setIcon(TFPrincipal::imagen(QStringLiteral("imgDoc")));
    btDoc->setAutoDefault(false);
    // Hidden until actualizaEstado finds a stored row.
    btDoc->setVisible(false);
    connect(btDoc, &QPushButton::clicked, this, [this] {
        if (m_cli->isOpen() && !m_cli->isEmpty())
            abreDocumentosFicha(this, m_cli->field(QStringLiteral("ID")).asInteger(),
                                m_cli->field(QStringLiteral("NOMBRE")).asString());
    });
    // The button is placed first in Panel1's bar only when that layout is a QHBoxLayout.
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout())) bar->insertWidget(0, btDoc);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TFClientes::paginaCambiada);
    connect(m_cli, &Dataset::stateChanged, this, &TFClientes::actualizaEstado);
    connect(m_cli, &Dataset::layoutChanged, this, &TFClientes::actualizaPaginas);
    // A negative index is handled as a change of the whole record, so the pages and the age are
    // refreshed; a single field changes the age only when it is FECHANAC.
    connect(m_cli, &Dataset::recordChanged, this, [this](int f) {
        if (f < 0) {
            actualizaPaginas();
            refrescaEdad();
        } else if (f == m_cli->fieldIndex(QStringLiteral("FECHANAC"))) {
            refrescaEdad();
        }
    });

    traduceVentana();
    // Translation selects the first item of every combo; the list starts on invoices anyway.
    cbTipo->setCurrentIndex(0);
    PageControl1->setCurrentWidget(pgGen);
    setActiveSource(m_cli);
    // Called last, so the history field's read-only state and the visible pages match the row ZCli
    // holds now.
    actualizaEstado();
}

TFClientes::~TFClientes() = default;

void TFClientes::creaCabecera()
{
    pnCabecera = new QFrame(this);
    pnCabecera->setObjectName(QStringLiteral("pnCabecera"));
    static_cast<QFrame *>(pnCabecera)->setFrameShape(QFrame::StyledPanel);

    DBNombre = new DBEdit(m_cli, QStringLiteral("NOM"), pnCabecera);
    DBNombre->setObjectName(QStringLiteral("DBNombre"));
    DBApellidos = new DBEdit(m_cli, QStringLiteral("APE"), pnCabecera);
    DBApellidos->setObjectName(QStringLiteral("DBApellidos"));
    DBCod = new DBEdit(m_cli, QStringLiteral("HISTORIA"), pnCabecera);
    DBCod->setObjectName(QStringLiteral("DBCod"));
    DBCod->setMaximumWidth(110);
    DBCod->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    // All three header fields get the same validator and a bold font.
    for (DBEdit *e : {DBNombre, DBApellidos, DBCod}) {
        e->setValidator(new Mayusculas(e));
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    btCfg = boton(pnCabecera, "btCfg", QStringLiteral("2028"),
                  QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("…"));
    btCfg->setAutoRaise(false);
    connect(btCfg, &QToolButton::clicked, this, &TFClientes::btCfgClick);

    auto *g = new QGridLayout(pnCabecera);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    g->addWidget(new QLabel(QStringLiteral("51"), pnCabecera), 0, 0);
    g->addWidget(marca(QStringLiteral("NOM"), pnCabecera), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("255"), pnCabecera), 0, 2);
    g->addWidget(marca(QStringLiteral("APE"), pnCabecera), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("2000"), pnCabecera), 0, 4);
    g->addWidget(DBNombre, 1, 0, 1, 2);
    g->addWidget(DBApellidos, 1, 2, 1, 2);
    g->addWidget(fila(pnCabecera, {DBCod, btCfg}), 1, 4);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(2, 3);

    // The header is put at the top only when the window's layout is a QVBoxLayout.
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout())) lay->insertWidget(0, pnCabecera);
}

void TFClientes::creaGeneral()
{
    TDatos *d = Datos();
    pgGen = new QWidget;
    pgGen->setObjectName(QStringLiteral("pgGen"));
    PageControl1->addTab(pgGen, QStringLiteral("163"));

    auto *grupo = new QGroupBox(QStringLiteral("133"), pgGen);
    DBCheckBox1 = new DBCheckBox(m_cli, QStringLiteral("ACTIVO"), grupo);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("2003"));
    DBDni = new DBEdit(m_cli, QStringLiteral("CIF"), grupo);
    DBDni->setObjectName(QStringLiteral("DBDni"));
    DBDni->setValidator(new Mayusculas(DBDni));

    auto lookup = [&](const char *name, const char *campo, Dataset *lista, const char *clave,
                      const char *texto) {
        auto *c = new DBLookupCombo(grupo);
        c->setObjectName(QLatin1String(name));
        c->setDataSource(m_cli, QLatin1String(campo));
        c->setListSource(lista, QLatin1String(clave), QLatin1String(texto));
        c->setEmptyText(QStringLiteral("76"));
        c->setMinimumWidth(160);
        return c;
    };
    JvDBProfesion = lookup("JvDBProfesion", "SECTOR", d->ZSector, "ID", "DESCRIPCION");
    JvDBLookupCombo4 = lookup("JvDBLookupCombo4", "CIASEG", d->ZBscSeguro, "ID", "NOMBRE");
    JvDBEnviado = lookup("JvDBEnviado", "ENVIADO_POR", d->ZEnviado, "ID", "DESCRIPCION");
    for (DBLookupCombo *c : {JvDBProfesion, JvDBLookupCombo4, JvDBEnviado})
        connect(c, &DBLookupCombo::aboutToShowPopup, this, [] {
            try {
                if (Datos()->ZSector->isOpen()) Datos()->ZSector->refresh();
            } catch (const DbError &) {
            }
        });

    const QIcon ref = QIcon::fromTheme(QStringLiteral("document-open"));
    btSector = boton(grupo, "btSector", QStringLiteral("62"), ref, QStringLiteral("…"));
    btEnviado = boton(grupo, "btEnviado", QStringLiteral("2027"), ref, QStringLiteral("…"));
    connect(btSector, &QToolButton::clicked, this,
            [this] { eligeReferencia(QStringLiteral("TFSector"), m_cli, QStringLiteral("SECTOR"), this); });
    connect(btEnviado, &QToolButton::clicked, this, [this] {
        eligeReferencia(QStringLiteral("TFEnviado"), m_cli, QStringLiteral("ENVIADO_POR"), this);
    });

    dtFecNac = new DBDateEdit(m_cli, QStringLiteral("FECHANAC"), grupo);
    dtFecNac->setObjectName(QStringLiteral("dtFecNac"));
    dtFecNac->setMaximumWidth(130);
    dtFecAlta = new DBDateEdit(m_cli, QStringLiteral("FECHAALTA"), grupo);
    dtFecAlta->setObjectName(QStringLiteral("dtFecAlta"));
    dtFecAlta->setMaximumWidth(130);
    LEdad = new QLabel(grupo);
    LEdad->setObjectName(QStringLiteral("LEdad"));
    LEdad->setMinimumWidth(70);
    QFont fe = LEdad->font();
    fe.setBold(true);
    LEdad->setFont(fe);
    // Leaving the birth-date editor updates the age while the row is being edited, before the date
    // reaches the record.
    connect(dtFecNac, &QLineEdit::editingFinished, this, [this] {
        if (m_cli->isEditing()) refrescaEdad();
    });

    auto *g = new QGridLayout(grupo);
    g->setHorizontalSpacing(8);
    g->addWidget(DBCheckBox1, 0, 1);
    g->addWidget(etiqueta(QStringLiteral("50"), grupo), 1, 0);
    g->addWidget(DBDni, 1, 1);
    g->addWidget(etiqueta(QStringLiteral("5066"), grupo), 1, 2);
    g->addWidget(fila(grupo, {dtFecNac, LEdad}, 1), 1, 3);
    g->addWidget(etiqueta(QStringLiteral("62"), grupo), 2, 0);
    g->addWidget(fila(grupo, {JvDBProfesion, btSector}), 2, 1);
    g->addWidget(etiqueta(QStringLiteral("68"), grupo), 2, 2);
    g->addWidget(dtFecAlta, 2, 3, Qt::AlignLeft);
    g->addWidget(etiqueta(QStringLiteral("2002"), grupo), 3, 0);
    g->addWidget(JvDBLookupCombo4, 3, 1);
    g->addWidget(etiqueta(QStringLiteral("2027"), grupo), 3, 2);
    g->addWidget(fila(grupo, {JvDBEnviado, btEnviado}), 3, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // Address.
    Pag2 = new QTabWidget(pgGen);
    Pag2->setObjectName(QStringLiteral("Pag2"));
    pgDomicilio = new QWidget;
    pgDomicilio->setObjectName(QStringLiteral("pgDomicilio"));
    Pag2->addTab(pgDomicilio, QStringLiteral("82"));
    // paginaDomicilio is given the addresses of the members it sets to the controls of the address
    // page.
    paginaDomicilio(m_cli, pgDomicilio,
                    {&DBDomicilio, &DBCdPostal, &DBPoblacion, &JvDBProvincia, &JvDBPais, &DBTelefonos,
                     &DBMovil, &DBFax, &DBEmail, &SpeedButton1});

    // Payment data.
    pgMasDatos = new QWidget;
    pgMasDatos->setObjectName(QStringLiteral("pgMasDatos"));
    Pag2->addTab(pgMasDatos, QStringLiteral("132"));
    // paginaPago returns the grid of the payment page, and the agent list is added to that grid at
    // row 2.
    QGridLayout *gm = paginaPago(m_cli, pgMasDatos, {&JvDBFPago, &btFPago, &DBBanco, &DBDescuento, &DBIban});
    connect(btFPago, &QToolButton::clicked, this, [this] {
        eligeReferencia(QStringLiteral("TFFormaPago"), m_cli, QStringLiteral("FORMAPAGO"), this);
    });
    JvDBAgente = lista(m_cli, pgMasDatos, "JvDBAgente", "AGENTE", d->ZAgentes);
    btAgente = boton(pgMasDatos, "btAgente", QStringLiteral("5013"), ref, QStringLiteral("…"));
    connect(btAgente, &QToolButton::clicked, this,
            [this] { eligeReferencia(QStringLiteral("TFAgente"), m_cli, QStringLiteral("AGENTE"), this); });
    gm->addWidget(etiqueta(QStringLiteral("5013"), pgMasDatos), 2, 0);
    gm->addWidget(fila(pgMasDatos, {JvDBAgente, btAgente}), 2, 1);

    auto *v = new QVBoxLayout(pgGen);
    v->addWidget(grupo);
    v->addWidget(Pag2, 1);
}

void TFClientes::creaNotas()
{
    pgDoc = new QWidget;
    pgDoc->setObjectName(QStringLiteral("pgDoc"));
    PageControl1->addTab(pgDoc, QStringLiteral("165"));

    // One button per note; they never take the focus, so the editor keeps what it holds until
    // the pending-change question has been answered.
    grNotas = new QButtonGroup(this);
    grNotas->setExclusive(true);
    auto *barraNotas = new QWidget(pgDoc);
    auto *hn = new QHBoxLayout(barraNotas);
    hn->setContentsMargins(0, 0, 0, 0);
    hn->setSpacing(2);
    // The three arrays are read together: entry i of each gives one button, in the order of
    // columnasNotas.
    const char *nombres[8] = {"btObs", "btAnte", "btEnf", "btExp", "btPru", "btJuicio", "btTrat", "btEvo"};
    const char *textos[8] = {"69", "5017", "5053", "5058", "5126", "5103", "5159", "5057"};
    QToolButton **botones[8] = {&btObs, &btAnte, &btEnf, &btExp, &btPru, &btJuicio, &btTrat, &btEvo};
    for (int i = 0; i < 8; ++i) {
        auto *b = new QToolButton(barraNotas);
        b->setObjectName(QLatin1String(nombres[i]));
        b->setText(QLatin1String(textos[i]));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grNotas->addButton(b, i);
        hn->addWidget(b);
        *botones[i] = b;
    }
    // The first button matches m_nota, which starts on the first note column.
    btObs->setChecked(true);
    // When the switch is refused because the pending change could not be stored, the button of the
    // note still shown is checked again, so the buttons agree with the editor.
    connect(grNotas, &QButtonGroup::idClicked, this, [this](int id) {
        if (!cambiaNota(columnasNotas().at(id))) {
            const int actual = int(columnasNotas().indexOf(m_nota));
            if (QAbstractButton *b = grNotas->button(actual)) b->setChecked(true);
        }
    });

    Editor = new DBRichEdit(pgDoc);
    Editor->setObjectName(QStringLiteral("Editor"));
    // m_nota is set before the editor is bound, since cambiaNota compares the chosen column with
    // it.
    m_nota = columnasNotas().first();
    Editor->setDataSource(m_cli, m_nota);
    barraFormato = new BarraFormato(Editor, pgDoc);

    auto *v = new QVBoxLayout(pgDoc);
    v->addWidget(barraNotas);
    v->addWidget(barraFormato);
    v->addWidget(Editor, 1);
}

void TFClientes::creaAgenda()
{
    pgAgenda = new QWidget;
    pgAgenda->setObjectName(QStringLiteral("pgAgenda"));
    PageControl1->addTab(pgAgenda, QStringLiteral("182"));

    // These widths and type numbers are used only when no saved layout exists.
    smDBGridAgenda = creaGrid(pgAgenda, "smDBGridAgenda", Datos()->ZAgenCli,
                              columnasDisenadas({{"COLOR", "581", 30, 4},
                                                 {"FECHA", "108", 85, 12},
                                                 {"INICIO", "241", 50, 14},
                                                 {"DESCRIPCION", "70", 220, 9},
                                                 {"TOTAL", "298", 90, 8}}));
    smDBGridAgenda->setFooterVisible(false);
    // The masks are kept here and put on the fields after every reload in cargaAgenda.
    m_mascarasAgenda = mascarasGrid(smDBGridAgenda, {{QStringLiteral("FECHA"), QStringLiteral("dd/mm/yyyy")},
                                                     {QStringLiteral("INICIO"), QStringLiteral("hh:nn")},
                                                     {QStringLiteral("FIN"), QStringLiteral("hh:nn")},
                                                     {QStringLiteral("TOTAL"), QStringLiteral(",0.00")}});
    {
        // The view-wide delegate paints the cell under the colour box.
        QAbstractItemDelegate *base = smDBGridAgenda->view()->itemDelegate();
        pintaColumna(smDBGridAgenda, QStringLiteral("COLOR"),
                     [base](QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) {
                         return pintaColor(base, p, o, i);
                     });
    }
    btAddAgen = boton(pgAgenda, "btAddAgen", QStringLiteral("10"),
                      QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("10"));
    btEditAgen = boton(pgAgenda, "btEditAgen", QStringLiteral("11"),
                       QIcon::fromTheme(QStringLiteral("document-edit"),
                                        QIcon::fromTheme(QStringLiteral("document-properties"))),
                       QStringLiteral("11"));
    btDelAgen = boton(pgAgenda, "btDelAgen", QStringLiteral("12"),
                      QIcon::fromTheme(QStringLiteral("list-remove")), QStringLiteral("12"));
    btRefreshAgen = boton(pgAgenda, "btRefreshAgen", QStringLiteral("13"),
                          QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("13"));
    for (QToolButton *b : {btAddAgen, btEditAgen, btDelAgen, btRefreshAgen})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btRefreshAgen, &QToolButton::clicked, this, &TFClientes::cargaAgenda);
    // Appointments of this patient, booked, changed and deleted in the appointment dialog.
    connect(btAddAgen, &QToolButton::clicked, this, [this] {
        const int id = idPaciente();
        // A patient not stored yet cannot be booked: the appointment would name nobody.
        if (id <= 0 || m_cli->state() == DsState::Insert) return;
        // The id that newEventCli returns is opened in the dialog; the list is reloaded afterwards
        // whatever the dialog did.
        const int cita = newEventCli(id).id;
        TDlgEventEdit::Execute(VpDataStore(), cita, this);
        cargaAgenda();
    });
    // Gives 0 when the list is closed or empty, so the edit and delete buttons do nothing without
    // a row.
    auto citaFila = [] {
        Dataset *z = Datos()->ZAgenCli;
        return z->isOpen() && !z->isEmpty() ? z->field(QStringLiteral("ID")).asInteger() : 0;
    };
    connect(btEditAgen, &QToolButton::clicked, this, [this, citaFila] {
        const int cita = citaFila();
        // The dialog opens only when LoadEvent succeeds for that id; the list is reloaded in
        // either case.
        if (cita > 0 && LoadEvent(cita)) TDlgEventEdit::Execute(VpDataStore(), cita, this);
        cargaAgenda();
    });
    connect(btDelAgen, &QToolButton::clicked, this, [this, citaFila] {
        const int cita = citaFila();
        if (cita <= 0 || !LoadEvent(cita)) return;
        if (!Confirm(buscaTraduccion(30) + QLatin1Char(' ') + buscaTraduccion(195) + QStringLiteral("?")))
            return;
        // borraCita returns a message to show, empty when there is none; the list is reloaded
        // either way.
        const QString m = borraCita(VpDataStore(), cita);
        if (!m.isEmpty()) mensaje(m);
        cargaAgenda();
    });

    auto *barra = new QHBoxLayout;
    barra->addWidget(btAddAgen);
    barra->addWidget(btEditAgen);
    barra->addWidget(btDelAgen);
    barra->addStretch();
    barra->addWidget(btRefreshAgen);
    auto *v = new QVBoxLayout(pgAgenda);
    v->addLayout(barra);
    v->addWidget(smDBGridAgenda, 1);
}

void TFClientes::creaVentas()
{
    pgVentas = new QWidget;
    pgVentas->setObjectName(QStringLiteral("pgVentas"));
    PageControl1->addTab(pgVentas, QStringLiteral("40"));

    cbTipo = new QComboBox(pgVentas);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItem(QStringLiteral("40"));
    cbTipo->addItem(QStringLiteral("41"));
    cbTipo->setMinimumWidth(160);
    // A change of type reloads only while the sales page is shown; otherwise paginaCambiada loads
    // the chosen type when the page is next opened.
    connect(cbTipo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (PageControl1->currentWidget() == pgVentas) cargaVentas();
    });

    smDBGridVentas = creaGrid(pgVentas, "smDBGridVentas", Datos()->ZVentas,
                              columnasDisenadas({{"COBRADO", "5006", 60, 3},
                                                 {"NUMDOCU", "43", 100, 9},
                                                 {"FECHA", "108", 85, 12},
                                                 {"TOTAL", "298", 90, 8}}));
    m_mascarasVentas = mascarasGrid(smDBGridVentas, {{QStringLiteral("FECHA"), QStringLiteral("dd/mm/yyyy")},
                                                     {QStringLiteral("TOTAL"), QStringLiteral(",0.00")}});
    const int cCobrado = columnaDeCampo(*smDBGridVentas->model(), QStringLiteral("COBRADO"));
    // COBRADO is painted by a DelegadoPendiente over ZVentas only when the layout shows that
    // column.
    if (cCobrado >= 0)
        smDBGridVentas->view()->setItemDelegateForColumn(
            cCobrado,
            new DelegadoPendiente(Datos()->ZVentas, QStringLiteral("COBRADO"), smDBGridVentas->view()));

    btOpenVenta = boton(pgVentas, "btOpenVenta", QStringLiteral("333"),
                        QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("333"));
    btOpenVenta->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btOpenVenta->setEnabled(false);
    connect(btOpenVenta, &QToolButton::clicked, this, [this] { protegido([this] { btOpenVentaClick(); }); });
    connect(smDBGridVentas, &MetaGrid::activated, this,
            [this](int) { protegido([this] { btOpenVentaClick(); }); });
    // Each time the layout of ZVentas changes, the open button is enabled only when there are rows
    // and a window exists for the chosen type.
    connect(Datos()->ZVentas, &Dataset::layoutChanged, this, [this] {
        Dataset *z = Datos()->ZVentas;
        btOpenVenta->setEnabled(z->isOpen() && !z->isEmpty() &&
                                fabricaVentana(cbTipo->currentIndex() == 1
                                                   ? QStringLiteral("TFPresupuestoVenta")
                                                   : QStringLiteral("TFFacturaVenta")));
    });

    auto *barra = new QHBoxLayout;
    barra->addWidget(cbTipo);
    barra->addWidget(btOpenVenta);
    barra->addStretch();
    auto *v = new QVBoxLayout(pgVentas);
    v->addLayout(barra);
    v->addWidget(smDBGridVentas, 1);
}

int TFClientes::idPaciente() const
{
    // Gives -1 when there is no row or the ID is null. A new row gets its ID only when the store
    // rule first stores it, so no lists load for it.
    if (!m_cli->isOpen() || m_cli->isEmpty()) return -1;
    const Field f = m_cli->field(QStringLiteral("ID"));
    return f.isNull() ? -1 : f.asInteger();
}

void TFClientes::actualizaEstado()
{
    const bool insertando = m_cli->state() == DsState::Insert;
    // HISTORIA can be typed only while inserting; a stored patient's number cannot be edited here.
    DBCod->setReadOnly(!insertando);
    // The documents button needs a stored row.
    btDoc->setVisible(!insertando && m_cli->isOpen());
    actualizaPaginas();
}

void TFClientes::actualizaPaginas()
{
    const bool insertando = m_cli->state() == DsState::Insert;
    // The pages that need a stored patient are hidden while inserting and shown again otherwise.
    for (QWidget *p : {pgDoc, pgAgenda, pgVentas, static_cast<QWidget *>(pgEnvios)}) {
        const int i = PageControl1->indexOf(p);
        if (i >= 0) PageControl1->setTabVisible(i, !insertando);
    }
}

void TFClientes::refrescaEdad()
{
    if (!m_cli->isOpen() || m_cli->isEmpty()) {
        LEdad->clear();
        return;
    }
    const QDate nac = m_cli->field(QStringLiteral("FECHANAC")).asDate();
    if (!nac.isValid()) {
        LEdad->clear();
        return;
    }
    // The label shows the whole years from calcEdad, a space and text 290. Example: with a
    // birthday later in the year than today, 30 calendar years back, it shows 29.
    LEdad->setText(QString::number(calcEdad(nac)) + QLatin1Char(' ') + buscaTraduccion(290));
}

void TFClientes::formShow()
{
    TMyForm::formShow();
    TDatos *d = Datos();
    // The insurer list behind the CIASEG combo is opened or refreshed on every show; a failure is
    // shown, but the window still opens.
    try {
        if (d->ZBscSeguro->isOpen())
            d->ZBscSeguro->refresh();
        else
            d->ZBscSeguro->open();
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    refrescaEdad();
    // Every show starts on the general page and its address tab.
    PageControl1->setCurrentWidget(pgGen);
    Pag2->setCurrentWidget(pgDomicilio);
    provinciasDelPais(m_cli);
    m_grupoOrigen = 100;
    actualizaEstado();
    // The first name takes the focus only when the row is being edited.
    if (m_cli->isEditing()) DBNombre->setFocus(Qt::OtherFocusReason);
}

void TFClientes::btOkClick()
{
    if (!m_cli->isEditing()) return;
    // The duplicate question is asked only after actualizaRegistro succeeds; if either one fails
    // or is declined, the row stays in edit and nothing is stored.
    if (actualizaRegistro() && confirmaDuplicado()) m_cli->post();
    refrescaEdad();
}

bool TFClientes::confirmaDuplicado()
{
    // Only a new row is checked; an edited patient is stored without the question.
    if (m_cli->state() != DsState::Insert) return true;
    PosibleDuplicado d;
    try {
        // propio is left at 0: a row not yet stored has no ID of its own to leave out.
        d = buscaDuplicadoPaciente(m_cli->field(QStringLiteral("NOM")).asString(),
                                   m_cli->field(QStringLiteral("APE")).asString(),
                                   m_cli->field(QStringLiteral("FECHANAC")).asDate(),
                                   m_cli->field(QStringLiteral("CIF")).asString());
    } catch (const DbError &) {
        // The check is a help to the user: a read that failed does not stop the store.
        return true;
    }
    // id 0 means that neither search found a candidate.
    if (d.id == 0) return true;
    // A tax-id match shows the stored tax id, name and code; a name match shows name, code and the
    // birth date as day/month/year.
    const QString pregunta =
        d.porCif
            ? buscaTraduccion(5643).arg(d.cif, d.nombre, d.codigo)
            : buscaTraduccion(5644).arg(d.nombre, d.codigo,
                                        programLocale().toString(d.fechaNac, QStringLiteral("dd/MM/yyyy")));
    // Declining stops the store and leaves the row being edited.
    return Confirm(pregunta);
}

void TFClientes::btNuevoClick()
{
    // New rows here are made by nuevoCli, so they are always patients with SEGURO 0.
    nuevoRegistro(PageControl1, pgGen, &nuevoCli, DBDni);
}

bool TFClientes::formCloseQuery()
{
    // A new patient stored on the way out gets the same duplicate question as the store button.
    if (isVisible() && m_cli->state() == DsState::Insert) {
        // A failed actualizaRegistro keeps the window open.
        if (!actualizaRegistro()) return false;
        if (m_cli->isModified()) {
            // Declining discards the new row and lets the window close. Agreeing stores it through
            // the same duplicate check, and a refused check or a failed store keeps the window
            // open.
            if (!Confirm(buscaTraduccion(146)))
                m_cli->cancel();
            else if (!confirmaDuplicado() || !m_cli->post())
                return false;
        }
    }
    if (!TMyForm::formCloseQuery()) return false;
    // The lists of this window are not left behind for the next patient.
    for (MetaGrid *g : {smDBGridAgenda, smDBGridVentas})
        quitaFiltro(*g->model());
    Datos()->ZEnv->close();
    return true;
}

void TFClientes::btCfgClick()
{
    // Edits the HISTORIA field of the company settings row in ZEmp; without that row there is
    // nothing to edit.
    Dataset *emp = Datos()->ZEmp;
    if (!emp->isOpen() || emp->isEmpty()) return;
    try {
        // Another workstation may have handed out numbers since the settings were read.
        if (!emp->isEditing()) emp->refresh();
    } catch (const DbError &) {
    }
    // A failed refresh is ignored, and the value read earlier is offered.
    Field contador = emp->field(QStringLiteral("HISTORIA"));
    bool ok = false;
    const QString texto = QInputDialog::getText(this, buscaTraduccion(2028), buscaTraduccion(2000),
                                                QLineEdit::Normal, contador.asString(), &ok)
                              .trimmed();
    // Cancelling the dialog leaves the counter as it is.
    if (!ok) return;
    QVariant valor;
    try {
        // The text is converted by the field's own definition; a conversion error is shown and
        // nothing changes.
        valor = textToValue(contador.def(), texto);
    } catch (const ConversionError &e) {
        mensaje(QString::fromUtf8(e.what()));
        return;
    }
    // An empty entry (null) or a negative number changes nothing. Example: "120" sets the counter
    // to 120, and the next nextHist then returns 121.
    if (valor.isNull() || valor.toLongLong() < 0) return;
    // When the settings row is already being edited, the value is only set and left for that edit
    // to store; otherwise the row is opened for edit, set and stored here.
    const bool editando = emp->isEditing();
    if (!editando && !emp->edit()) return;
    contador.setValue(valor.toInt());
    if (!editando) emp->post();
}

bool TFClientes::grabaDatosMemo()
{
    // There is nothing to ask unless the row is being edited and the editor or its data link holds
    // unsaved text.
    if (!m_cli->isEditing()) return true;
    if (!Editor->isModified() && !Editor->dataLink()->isModified()) return true;
    // Yes stores the whole row, and a failure returns false so the note is not switched.
    if (Confirm(buscaTraduccion(146))) {
        if (!actualizaRegistro()) return false;
        return m_cli->post();
    }
    // No cancels every pending change of the row, not only the note's, and lets the switch go on.
    m_cli->cancel();
    return true;
}

bool TFClientes::cambiaNota(const QString &columna)
{
    // Choosing the note already shown does nothing, so no question is asked.
    if (columna == m_nota) return true;
    if (!grabaDatosMemo()) return false;
    m_nota = columna;
    // The editor is bound to the new column of the same row.
    Editor->setDataSource(m_cli, columna);
    const int i = int(columnasNotas().indexOf(columna));
    // The button is checked here as well, so a call that did not come from a click also leaves the
    // buttons right.
    if (QAbstractButton *b = grNotas->button(i)) b->setChecked(true);
    Editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFClientes::paginaCambiada(int index)
{
    QWidget *p = PageControl1->widget(index);
    // The agenda, sales and communications pages reload on every visit; the notes page only gives
    // the editor the focus.
    if (p == pgDoc) {
        Editor->setFocus(Qt::OtherFocusReason);
    } else if (p == pgAgenda) {
        cargaAgenda();
    } else if (p == pgVentas) {
        cargaVentas();
    } else if (p == pgEnvios) {
        pgEnvios->carga();
    }
}

void TFClientes::cargaAgenda()
{
    // A row with no ID reopens nothing, so the list keeps what it held.
    const int id = idPaciente();
    try {
        if (id >= 0) {
            abreAgenda(id);
            // The masks are put on the fields again after each reopen.
            ponMascaras(Datos()->ZAgenCli, m_mascarasAgenda);
            // INICIO holds the whole start, so the order is by day and then by hour.
            ordenaPor(smDBGridAgenda, QStringLiteral("INICIO"));
        }
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
}

void TFClientes::btOpenVentaClick()
{
    Dataset *z = Datos()->ZVentas;
    // recNo() below 0 means there is no current row.
    if (!z->isOpen() || z->recNo() < 0) return;
    const bool presupuesto = cbTipo->currentIndex() == 1;
    const FabricaVentana fabrica =
        fabricaVentana(presupuesto ? QStringLiteral("TFPresupuestoVenta") : QStringLiteral("TFFacturaVenta"));
    // With no window for this type, nothing opens.
    if (!fabrica) return;
    const int id = z->field(QStringLiteral("ID")).asInteger();
    try {
        // The document must be found before its window is made; when it is not found, or the read
        // fails, nothing opens.
        if (!(presupuesto ? buscaPresupuestoV(id) : buscaFacturaV(id))) return;
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
        return;
    }
    // A window that is a QDialog runs modally, and the window is deleted when that call returns.
    QWidget *w = fabrica(this);
    if (auto *d = qobject_cast<QDialog *>(w)) d->exec();
    delete w;
    // Only the document opened can have changed.
    try {
        // Only the row with this ID is read again and kept as the current row; any failure reloads
        // the whole list instead.
        z->refreshRows(QStringLiteral("ID"), {id}, id);
    } catch (const std::exception &) {
        cargaVentas();
    }
}

void TFClientes::cargaVentas()
{
    const int id = idPaciente();
    try {
        if (id >= 0) {
            // cbTipo index 1 opens the list with presupuestos true; any other index opens it with
            // false.
            abreVentas(id, cbTipo->currentIndex() == 1);
            ponMascaras(Datos()->ZVentas, m_mascarasVentas);
            // Sorted by ID, ascending.
            ordenaPor(smDBGridVentas, QStringLiteral("ID"));
        }
    } catch (const DbError &e) {
        MostrarError(buscaTraduccion(96), e.message());
    }
    // The totals are recomputed even after a failed load, over whatever the grid then holds.
    calculaTotales(*smDBGridVentas->model());
}
