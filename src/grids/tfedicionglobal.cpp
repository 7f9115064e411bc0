/*
 * A database maintenance dialog with four pages. The table page lists the database's tables, opens
 * one in a grid that stores each edited cell at once (read only when the table has no primary
 * key), shows the column definitions, and can load a condition file into a row of FILTRO. The
 * query page runs typed SQL, showing rows for SELECT and WITH and an affected count otherwise, and
 * keeps a back and forward history of what was run. The script page loads, saves and runs
 * multi-statement scripts, and the monitor page logs the statements run on the program's own
 * connection. One find bar searches whichever dataset the current page shows, and database errors
 * land in red boxes under each page instead of message boxes.
 */
#include "grids/tfedicionglobal.h"

#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/monitor.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/filtro.h"
#include "grids/libengine_grids.h"
#include "grids/ui/metagrid.h"
#include "shell/traduce.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The SQL lexer, with the database's tables as a keyword set of their own.
class LexerSqlTablas : public QsciLexerSQL
{
public:
    using QsciLexerSQL::QsciLexerSQL;
    // Names are joined with spaces and lower-cased into bytes kept in m_tablas, so the pointer
    // keywords hands out stays valid until the next call.
    void setTablas(const QStringList &t) { m_tablas = t.join(QLatin1Char(' ')).toLower().toUtf8(); }
    const char *keywords(int set) const override
    {
        // Set 5 is the one whose words take the KeywordSet5 style, coloured purple in the
        // constructor; every other set is the plain SQL lexer's.
        if (set == 5) return m_tablas.constData();
        return QsciLexerSQL::keywords(set);
    }

private:
    QByteArray m_tablas;
};

namespace {

// The hint is a text id, like the other captions of the window that traduce(this) goes over at the
// end of the constructor.
QToolButton *boton(QWidget *parent, const char *nombre, const char *hint, QStyle::StandardPixmap icono)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(QLatin1String(hint));
    b->setIcon(parent->style()->standardIcon(icono));
    b->setAutoRaise(true);
    return b;
}

// Both editors share one lexer, so the table names set once after the table list is read colour
// both; the margin is sized for four-digit line numbers.
QsciScintilla *editorSql(QWidget *parent, const char *nombre, LexerSqlTablas *lexer)
{
    auto *e = new QsciScintilla(parent);
    e->setObjectName(QLatin1String(nombre));
    e->setUtf8(true);
    e->setLexer(lexer);
    e->setMarginType(0, QsciScintilla::NumberMargin);
    e->setMarginWidth(0, QStringLiteral("0000"));
    e->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    e->setAutoIndent(true);
    return e;
}

// A read-only, fixed-width output box; the callers append to it and show or hide it themselves.
QPlainTextEdit *memo(QWidget *parent, const char *nombre)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(nombre));
    m->setReadOnly(true);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
}

// The first word of a statement, comments left aside: what decides whether it gives rows.
QString primeraPalabra(const QString &sql)
{
    // When divideScript yields statements, only the first is looked at; when it yields none, the
    // whole trimmed text is.
    const QStringList s = divideScript(sql);
    const QString t = s.isEmpty() ? sql.trimmed() : s.first();
    // Leading spaces and opening parentheses are skipped, so "(SELECT 1) UNION SELECT 2" gives
    // SELECT and " with x as" gives WITH; text starting with a non-letter gives an empty word,
    // which counts as giving no rows.
    static const QRegularExpression palabra(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    return palabra.match(t).captured(1).toUpper();
}

} // namespace

// Two datasets on the program's connection: ZTable behind the table page's editable grid and
// ZQuery behind the query page's grid, which is made read only below.
TFEdicionGlobal::TFEdicionGlobal(QWidget *parent)
    : QDialog(parent), m_tabla(new Dataset(&Datos()->db(), QStringLiteral("ZTable"), this)),
      m_query(new Dataset(&Datos()->db(), QStringLiteral("ZQuery"), this))
{
    setObjectName(QStringLiteral("FEdicionGlobal"));
    setWindowTitle(QStringLiteral("6850"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1100, 720);
    m_query->setReadOnly(true);
    // The translated text 6864 is the save dialog's starting file name until a script is opened or
    // saved.
    m_nombreScript = buscaTraduccion(QStringLiteral("6864"));
    m_lexer = new LexerSqlTablas(this);
    m_lexer->setColor(QColor(0x80, 0x00, 0x80), QsciLexerSQL::KeywordSet5);

    lbTablas = new QListWidget(this);
    lbTablas->setObjectName(QStringLiteral("lbTablas"));
    lbTablas->setMaximumWidth(220);

    Paginas = new QTabWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));

    // --- tables ---
    pgTablas = new QWidget;
    pgTablas->setObjectName(QStringLiteral("pgTablas"));
    lTabla = new QLabel(pgTablas);
    lTabla->setObjectName(QStringLiteral("lTabla"));
    QFont negrita = lTabla->font();
    negrita.setBold(true);
    lTabla->setFont(negrita);
    btFields = boton(pgTablas, "btFields", "6861", QStyle::SP_FileDialogDetailedView);
    // Its toggle shows or hides the column-definition grid; it stays disabled until a table opens.
    btFields->setCheckable(true);
    btFields->setEnabled(false);
    // Enabled only while the open table is FILTRO (see abreTabla).
    btLoad = boton(pgTablas, "btLoad", "6869", QStyle::SP_DialogOpenButton);
    btLoad->setEnabled(false);
    btInsert = boton(pgTablas, "btInsert", "6870", QStyle::SP_FileDialogNewFolder);
    btDelete = boton(pgTablas, "btDelete", "6871", QStyle::SP_TrashIcon);
    btRefresh = boton(pgTablas, "btRefresh", "433", QStyle::SP_BrowserReload);
    smDBGridUI = new MetaGrid(pgTablas);
    smDBGridUI->setObjectName(QStringLiteral("smDBGridUI"));
    smDBGridUI->setCheckBoxes(false);
    smDBGridUI->setFilterBarVisible(false);
    smDBGridUI->setFooterVisible(false);
    smDBGridUI->setDataset(m_tabla);
    // Eight headed columns, filled by btFieldsClick from the table's column definitions and hidden
    // until btFields is checked.
    SMDBGrid2 = new QTableWidget(0, 8, pgTablas);
    SMDBGrid2->setObjectName(QStringLiteral("SMDBGrid2"));
    SMDBGrid2->setHorizontalHeaderLabels({QStringLiteral("COLUMN_NAME"), QStringLiteral("TYPE_NAME"),
                                          QStringLiteral("COLUMN_SIZE"), QStringLiteral("DECIMAL_DIGITS"),
                                          QStringLiteral("NULLABLE"), QStringLiteral("COLUMN_DEF"),
                                          QStringLiteral("ORDINAL_POSITION"), QStringLiteral("IS_NULLABLE")});
    SMDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SMDBGrid2->verticalHeader()->hide();
    SMDBGrid2->hide();
    auto *barraT = new QHBoxLayout;
    barraT->addWidget(lTabla);
    barraT->addStretch(1);
    for (QToolButton *b : {btInsert, btDelete, btRefresh, btFields, btLoad})
        barraT->addWidget(b);
    auto *partesT = new QSplitter(Qt::Vertical, pgTablas);
    partesT->addWidget(smDBGridUI);
    partesT->addWidget(SMDBGrid2);
    // What the database said of the last store, open or delete on this page.
    MemoErrorTabla = memo(pgTablas, "MemoErrorTabla");
    MemoErrorTabla->setMaximumHeight(70);
    MemoErrorTabla->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #b3261e; }"));
    MemoErrorTabla->hide();
    auto *lt = new QVBoxLayout(pgTablas);
    lt->addLayout(barraT);
    lt->addWidget(partesT, 1);
    lt->addWidget(MemoErrorTabla);
    Paginas->addTab(pgTablas, QStringLiteral("6851"));

    // --- queries ---
    pgConsultas = new QWidget;
    pgConsultas->setObjectName(QStringLiteral("pgConsultas"));
    SQL = editorSql(pgConsultas, "SQL", m_lexer);
    btPreview = boton(pgConsultas, "btPreview", "6862", QStyle::SP_MediaPlay);
    btClear = boton(pgConsultas, "btClear", "6872", QStyle::SP_DialogResetButton);
    btAnt = boton(pgConsultas, "btAnt", "6873", QStyle::SP_ArrowBack);
    btNext = boton(pgConsultas, "btNext", "6874", QStyle::SP_ArrowForward);
    btAnt->setEnabled(false);
    btNext->setEnabled(false);
    SMDBGrid1 = new MetaGrid(pgConsultas);
    SMDBGrid1->setObjectName(QStringLiteral("SMDBGrid1"));
    SMDBGrid1->setCheckBoxes(false);
    SMDBGrid1->setFilterBarVisible(false);
    SMDBGrid1->setFooterVisible(false);
    SMDBGrid1->setDataset(m_query);
    MemoError = memo(pgConsultas, "MemoError");
    MemoError->setMaximumHeight(90);
    MemoError->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #b3261e; }"));
    MemoError->hide();
    auto *barraQ = new QHBoxLayout;
    for (QToolButton *b : {btPreview, btClear, btAnt, btNext})
        barraQ->addWidget(b);
    barraQ->addStretch(1);
    auto *partesQ = new QSplitter(Qt::Vertical, pgConsultas);
    partesQ->addWidget(SQL);
    partesQ->addWidget(SMDBGrid1);
    auto *lq = new QVBoxLayout(pgConsultas);
    lq->addLayout(barraQ);
    lq->addWidget(partesQ, 1);
    lq->addWidget(MemoError);
    Paginas->addTab(pgConsultas, QStringLiteral("6852"));

    // --- scripts ---
    pgScripts = new QWidget;
    pgScripts->setObjectName(QStringLiteral("pgScripts"));
    Script = editorSql(pgScripts, "Script", m_lexer);
    Memo2 = memo(pgScripts, "Memo2");
    ToolButton2 = boton(pgScripts, "ToolButton2", "6875", QStyle::SP_DialogOpenButton);
    btSave = boton(pgScripts, "btSave", "6876", QStyle::SP_DialogSaveButton);
    btSave->setEnabled(false);
    btRun = boton(pgScripts, "btRun", "6862", QStyle::SP_MediaPlay);
    btRun->setEnabled(false);
    // Its state is read at every run and passed on to ejecutaScript.
    cbSigue = new QCheckBox(QStringLiteral("6865"), pgScripts);
    cbSigue->setObjectName(QStringLiteral("cbSigue"));
    auto *barraS = new QHBoxLayout;
    for (QToolButton *b : {ToolButton2, btSave, btRun})
        barraS->addWidget(b);
    barraS->addWidget(cbSigue);
    barraS->addStretch(1);
    auto *partesS = new QSplitter(Qt::Vertical, pgScripts);
    partesS->addWidget(Script);
    partesS->addWidget(Memo2);
    auto *ls = new QVBoxLayout(pgScripts);
    ls->addLayout(barraS);
    ls->addWidget(partesS, 1);
    Paginas->addTab(pgScripts, QStringLiteral("6853"));

    // --- monitor ---
    pgMonitor = new QWidget;
    pgMonitor->setObjectName(QStringLiteral("pgMonitor"));
    // Checking it installs the SQL monitor callback, unchecking removes it (btMonitorClick).
    btMonitor = boton(pgMonitor, "btMonitor", "6863", QStyle::SP_MediaSeekForward);
    btMonitor->setCheckable(true);
    MemoLog = memo(pgMonitor, "MemoLog");
    auto *lm = new QVBoxLayout(pgMonitor);
    lm->addWidget(btMonitor, 0, Qt::AlignLeft);
    lm->addWidget(MemoLog, 1);
    Paginas->addTab(pgMonitor, QStringLiteral("6854"));

    // --- search ---
    auto *busqueda = new QWidget(this);
    busqueda->setObjectName(QStringLiteral("pnBusqueda"));
    auto *tituloB = new QLabel(QStringLiteral("6855"), busqueda);
    tituloB->setFont(negrita);
    Search = new QLineEdit(busqueda);
    Search->setObjectName(QStringLiteral("Search"));
    btBuscar = new QPushButton(QStringLiteral("173"), busqueda);
    btBuscar->setObjectName(QStringLiteral("btBuscar"));
    btBuscar->setAutoDefault(false);
    cbInicio = new QCheckBox(QStringLiteral("6856"), busqueda);
    cbInicio->setObjectName(QStringLiteral("cbInicio"));
    // A find starts from the first row unless this is unticked.
    cbInicio->setChecked(true);
    cbMode = new QComboBox(busqueda);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    // Three modes; busca clamps the index to 0..2 before turning it into a ModoBusqueda.
    cbMode->addItems({QStringLiteral("6857"), QStringLiteral("6858"), QStringLiteral("6859")});
    Siguiente = new QPushButton(QStringLiteral("6860"), busqueda);
    Siguiente->setObjectName(QStringLiteral("Siguiente"));
    Siguiente->setFlat(true);
    Siguiente->setAutoDefault(false);
    // Shown only after a find matched, to go on to the next match.
    Siguiente->hide();
    auto *lb = new QHBoxLayout(busqueda);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->addWidget(tituloB);
    lb->addWidget(Search, 1);
    lb->addWidget(btBuscar);
    lb->addWidget(cbInicio);
    lb->addWidget(cbMode);
    lb->addWidget(Siguiente);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(Paginas, 1);
    derecha->addWidget(busqueda);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(lbTablas);
    lay->addLayout(derecha, 1);

    connect(lbTablas, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { abreTabla(it->text()); });
    // The toggled signal carries the checked state straight into btFieldsClick.
    connect(btFields, &QToolButton::toggled, this, &TFEdicionGlobal::btFieldsClick);
    connect(btLoad, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, buscaTraduccion(QStringLiteral("304")));
        if (!f.isEmpty()) cargaFiltro(f);
    });
    connect(btInsert, &QToolButton::clicked, this, &TFEdicionGlobal::btInsertClick);
    connect(btDelete, &QToolButton::clicked, this, &TFEdicionGlobal::btDeleteClick);
    connect(btRefresh, &QToolButton::clicked, this, [this] {
        try {
            // Re-reading drops an edit the database refused.
            if (m_tabla->isEditing()) m_tabla->cancel();
            if (m_tabla->isOpen()) m_tabla->refresh();
        } catch (const DbError &e) {
            errorTabla(e.message());
        }
    });
    // Cells are edited in place: a double click, Enter, F2 or typing opens the cell's editor;
    // Enter or leaving the cell stores the row, Esc drops what was typed. Long texts (blobs) keep
    // a box of their own, opened by the double click or Enter.
    smDBGridUI->model()->editaCelda = [this](int fila, int fi, const QString &texto) {
        // A cell left as it was stores nothing, unless a refused edit of the row is pending.
        const QVariant v = m_tabla->valueAt(fila, fi);
        // The current text is compared as dbText renders it, with null taken as the empty string,
        // so a null cell left blank also stores nothing.
        if (!m_tabla->isEditing() && texto == (v.isNull() ? QString() : dbText(v))) return true;
        // The grid hands over a field index; the store goes by field name.
        return escribeCelda(fila, m_tabla->fieldDef(fi).name, texto);
    };
    // Only keys open the editor from the view itself (F2 or typing); Enter and double click come
    // through the activated signal below.
    smDBGridUI->view()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Editable cells get the in-place editor; cells the model marks non-editable get a multi-line
    // text box whose result is stored the same way.
    connect(smDBGridUI, &MetaGrid::activated, this, [this](int fila) {
        QTableView *vista = smDBGridUI->view();
        const QModelIndex i = vista->currentIndex();
        // A table without a primary key is read only, so neither editor opens.
        if (!i.isValid() || m_tabla->isReadOnly()) return;
        if (i.flags() & Qt::ItemIsEditable) {
            // The Enter that closes an open editor reaches the grid too: it opens nothing.
            if (!vista->indexWidget(i)) vista->edit(i);
            return;
        }
        // A view column bound to no dataset field maps to -1 and is left alone.
        const int fi = smDBGridUI->model()->fieldIndexOf(i.column());
        if (fi < 0) return;
        const QString campo = m_tabla->fieldDef(fi).name;
        const QVariant v = m_tabla->valueAt(fila, fi);
        bool ok = false;
        // The box is titled with the table name, and text 6878 takes the field name; Cancel leaves
        // the cell untouched.
        const QString t = QInputDialog::getMultiLineText(this, m_nombreTabla,
                                                         buscaTraduccion(QStringLiteral("6878")).arg(campo),
                                                         v.isNull() ? QString() : dbText(v), &ok);
        if (ok) escribeCelda(fila, campo, t);
    });
    connect(btPreview, &QToolButton::clicked, this, &TFEdicionGlobal::btPreviewClick);
    connect(btClear, &QToolButton::clicked, this, &TFEdicionGlobal::btClearClick);
    connect(btAnt, &QToolButton::clicked, this, &TFEdicionGlobal::btAntClick);
    connect(btNext, &QToolButton::clicked, this, &TFEdicionGlobal::btNextClick);
    connect(SQL, &QsciScintilla::textChanged, this, [this] {
        // History navigation sets m_cambiandoSql around its own setText, so a recalled statement
        // does not move the history to its end.
        if (m_cambiandoSql) return;
        MemoError->clear();
        MemoError->hide();
        // Typing makes the history position the newest entry again, and the back and forward
        // buttons follow.
        m_hist.alFinal();
        actualizaHistorial();
    });
    connect(ToolButton2, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, buscaTraduccion(QStringLiteral("304")),
                                                       QString(), QStringLiteral("SQL (*.sql);;* (*)"));
        if (!f.isEmpty()) abreScript(f);
    });
    connect(btSave, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, buscaTraduccion(QStringLiteral("6876")),
                                                       m_nombreScript, QStringLiteral("SQL (*.sql)"));
        if (!f.isEmpty()) guardaScript(f);
    });
    connect(Script, &QsciScintilla::textChanged, this, [this] {
        // Any change allows a save; a run needs text that is not blank.
        btSave->setEnabled(true);
        btRun->setEnabled(!Script->text().trimmed().isEmpty());
    });
    connect(btRun, &QToolButton::clicked, this, &TFEdicionGlobal::btRunClick);
    connect(btMonitor, &QToolButton::toggled, this, &TFEdicionGlobal::btMonitorClick);
    connect(btBuscar, &QPushButton::clicked, this, &TFEdicionGlobal::SearchButtonClick);
    connect(Search, &QLineEdit::returnPressed, this, &TFEdicionGlobal::SearchButtonClick);
    connect(Siguiente, &QPushButton::clicked, this, &TFEdicionGlobal::SiguienteClick);
    // Once the find text changes, the old match no longer leads to a next one.
    connect(Search, &QLineEdit::textEdited, Siguiente, &QWidget::hide);

    traduce(this);
    // The tables of the database, also the highlighter's own keywords.
    QStringList tablas;
    // A failed table list is only reported: the dialog still opens, with an empty list and no
    // table keywords.
    try {
        tablas = tablasBase(Datos()->db());
    } catch (const DbError &e) {
        mensaje(e.message());
    }
    lbTablas->addItems(tablas);
    m_lexer->setTablas(tablas);
    Paginas->setCurrentWidget(pgTablas);
}

// The monitor callback captures this, so it is removed before the dialog's widgets go.
TFEdicionGlobal::~TFEdicionGlobal()
{
    setMonitorSql({});
    for (MetaGrid *g : {smDBGridUI, SMDBGrid1})
        quitaFiltro(*g->model());
}

// Appends without clearing; callers clear MemoError first when a new action starts.
void TFEdicionGlobal::error(const QString &texto)
{
    MemoError->appendPlainText(texto);
    MemoError->show();
}

void TFEdicionGlobal::errorTabla(const QString &texto)
{
    MemoErrorTabla->appendPlainText(texto);
    MemoErrorTabla->show();
}

// One column per dataset field, titled with the field name; the width is the title's width plus
// 24, at least 60 and at most 30 average characters plus 12. With a 7-pixel average character the
// cap is 222, a 40-pixel title gets 64 and a 20-pixel title gets 60.
void TFEdicionGlobal::anchos(MetaGrid *g, Dataset *ds)
{
    QVector<GridColumn> cols;
    const int ancho30 = g->view()->fontMetrics().averageCharWidth() * 30 + 12;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        GridColumn c;
        c.campo = ds->fieldDef(i).name;
        c.titulo = c.campo;
        c.tipo = 9;
        // No column wider than thirty characters: a long text must not push the others away.
        c.ancho = qMin(ancho30, qMax(60, g->view()->fontMetrics().horizontalAdvance(c.titulo) + 24));
        cols << c;
    }
    g->setColumns(cols);
    g->applyLayout();
}

void TFEdicionGlobal::abreTabla(const QString &tabla)
{
    // Choosing the table already open does nothing, so its position and any pending edit stay.
    if (tabla.isEmpty() || (tabla == m_nombreTabla && m_tabla->isOpen())) return;
    MemoErrorTabla->clear();
    MemoErrorTabla->hide();
    // Selection and sort marks refer to the old table's rows and columns, so they are dropped
    // before it closes.
    smDBGridUI->model()->clearSelection();
    smDBGridUI->model()->clearSortMarks();
    m_tabla->close();
    // The name comes from the database's own list: it is quoted as an identifier all the same.
    QString nombre = tabla;
    // Doubling the quotes keeps the name one identifier: my"t becomes "my""t".
    nombre.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QStringList clave;
    try {
        clave = clavePrimaria(Datos()->db(), tabla);
        m_tabla->setKeyFields(clave);
        m_tabla->setUpdateTable(tabla);
        // Without a primary key a changed row cannot be located for writing, so such a table opens
        // read only and insert and delete stay disabled.
        m_tabla->setReadOnly(clave.isEmpty());
        m_tabla->reopen(QStringLiteral("SELECT * FROM \"") + nombre + QLatin1Char('"'));
    } catch (const DbError &e) {
        errorTabla(e.message());
        m_nombreTabla.clear();
        lTabla->clear();
        btFields->setEnabled(false);
        return;
    }
    m_nombreTabla = tabla;
    lTabla->setText(tabla);
    if (clave.isEmpty()) lTabla->setToolTip(buscaTraduccion(QStringLiteral("6877")).arg(tabla));
    anchos(smDBGridUI, m_tabla);
    m_tabla->first();
    btFields->setEnabled(true);
    // Compared case-insensitively, as cargaFiltro does.
    btLoad->setEnabled(tabla.compare(QLatin1String("FILTRO"), Qt::CaseInsensitive) == 0);
    btInsert->setEnabled(!clave.isEmpty());
    btDelete->setEnabled(!clave.isEmpty());
    // An open column grid is refilled for the new table.
    if (btFields->isChecked()) btFieldsClick(true);
}

void TFEdicionGlobal::btFieldsClick(bool on)
{
    // The grid shows only while checked and a table is open.
    SMDBGrid2->setVisible(on && m_tabla->isOpen());
    if (!on || !m_tabla->isOpen()) return;
    QList<DefColumna> cols;
    try {
        cols = columnasDe(Datos()->db(), m_nombreTabla);
    } catch (const DbError &e) {
        errorTabla(e.message());
        return;
    }
    // Rows are listed by ordinal position whatever order columnasDe returns them in.
    std::sort(cols.begin(), cols.end(),
              [](const DefColumna &a, const DefColumna &b) { return a.posicion < b.posicion; });
    SMDBGrid2->setRowCount(cols.size());
    for (int r = 0; r < cols.size(); ++r) {
        const DefColumna &c = cols[r];
        // NULLABLE (1 or 0) and IS_NULLABLE (YES or NO) both come from the same nulo flag.
        const QStringList v = {c.nombre,
                               c.tipo,
                               QString::number(c.tamano),
                               QString::number(c.decimales),
                               c.nulo ? QStringLiteral("1") : QStringLiteral("0"),
                               c.defecto,
                               QString::number(c.posicion),
                               c.nulo ? QStringLiteral("YES") : QStringLiteral("NO")};
        for (int k = 0; k < v.size(); ++k)
            SMDBGrid2->setItem(r, k, new QTableWidgetItem(v[k].left(50)));
    }
    SMDBGrid2->setCurrentCell(0, 0);
}

bool TFEdicionGlobal::cargaFiltro(const QString &fichero)
{
    // Needs FILTRO open with a current row: the file goes into that row's TABLA field.
    if (m_nombreTabla.compare(QLatin1String("FILTRO"), Qt::CaseInsensitive) != 0 || !m_tabla->isOpen() ||
        m_tabla->isEmpty())
        return false;
    QVector<TFiltroDinamico::Fila> t;
    QString problema;
    // The file must be a condition table; anything else leaves the row as it was.
    if (!TFiltroDinamico::leeXml(fichero, &t, &problema)) {
        QFile f(fichero);
        if (!f.open(QIODevice::ReadOnly) || !TFiltroDinamico::deserializa(f.readAll(), &t, &problema)) {
            errorTabla(problema.isEmpty() ? f.errorString() : problema);
            return false;
        }
    }
    // An edit already pending on the row is reused; otherwise one is started, and a refusal to
    // start ends here.
    if (!m_tabla->isEditing() && !m_tabla->edit()) return false;
    // Whatever format was read, TABLA receives the serialized form.
    m_tabla->field(QStringLiteral("TABLA")).setValue(TFiltroDinamico::serializa(t));
    // Unlike escribeCelda, a refused store here is dropped at once, so the row keeps its old
    // value.
    if (!m_tabla->post()) {
        errorTabla(m_tabla->lastError());
        m_tabla->cancel();
        return false;
    }
    return true;
}

bool TFEdicionGlobal::escribeCelda(int fila, const QString &campo, const QString &texto)
{
    if (!m_tabla->isOpen() || m_tabla->isReadOnly()) return false;
    MemoErrorTabla->clear();
    MemoErrorTabla->hide();
    // Another row can only be reached once a refused edit of this one was stored or dropped.
    if (fila != m_tabla->recNo() && !m_tabla->setRecNo(fila)) {
        if (!m_tabla->lastError().isEmpty()) errorTabla(m_tabla->lastError());
        return false;
    }
    // A cancel after a failed assignment only drops an edit begun here, never a pending one with
    // earlier typed values.
    const bool yaEditando = m_tabla->isEditing();
    if (!yaEditando && !m_tabla->edit()) return false;
    try {
        m_tabla->field(campo).setText(texto);
    } catch (const Abort &) {
        if (!yaEditando) m_tabla->cancel();
        return false;
    } catch (const std::exception &e) {
        errorTabla(QString::fromUtf8(e.what()));
        if (!yaEditando) m_tabla->cancel();
        return false;
    }
    // The store checks the row against what the database holds now and writes it in a
    // transaction of its own. A refusal (the database's rule, or another workstation changed the
    // row meanwhile) keeps what was typed in the row, in edit, with the reason shown: the user
    // tries again or drops it with a refresh.
    if (!m_tabla->post()) {
        errorTabla(m_tabla->lastError());
        return false;
    }
    // What the database made of the row (defaults, triggers, other columns) is read back.
    try {
        // The store has already succeeded, so a failed re-read is only reported and the call still
        // returns true.
        m_tabla->reloadCurrent();
    } catch (const DbError &e) {
        errorTabla(e.message());
    }
    return true;
}

void TFEdicionGlobal::btInsertClick()
{
    if (!m_tabla->isOpen() || m_tabla->isReadOnly()) return;
    // Only adds a row to the dataset; nothing is written until a cell of it is stored through
    // escribeCelda.
    m_tabla->append();
}

void TFEdicionGlobal::btDeleteClick()
{
    if (!m_tabla->isOpen() || m_tabla->isReadOnly() || m_tabla->isEmpty()) return;
    // Text 31 is the confirmation asked before the current row is removed; a refusal by the
    // database is shown on the page.
    if (!Confirm(buscaTraduccion(QStringLiteral("31")))) return;
    if (!m_tabla->remove()) errorTabla(m_tabla->lastError());
}

void TFEdicionGlobal::actualizaHistorial()
{
    btAnt->setEnabled(m_hist.puedeAtras());
    btNext->setEnabled(m_hist.puedeAdelante());
}

// The selected text runs when there is a selection, the whole editor otherwise; the history always
// records the whole text.
void TFEdicionGlobal::btPreviewClick()
{
    const QString todo = SQL->text();
    if (todo.trimmed().isEmpty()) return;
    m_query->close();
    SMDBGrid1->model()->clearSortMarks();
    const QString sentencia = SQL->hasSelectedText() ? SQL->selectedText() : todo;
    m_hist.agrega(todo);
    actualizaHistorial();
    MemoError->clear();
    MemoError->hide();
    // A statement gives rows when the engine's grammar says so (SELECT, WITH), whatever words
    // its text holds further on.
    const QString palabra = primeraPalabra(sentencia);
    try {
        // Only a first word of SELECT or WITH opens the grid; anything else is executed directly
        // and the grid stays closed.
        if (palabra == QLatin1String("SELECT") || palabra == QLatin1String("WITH")) {
            m_query->reopen(sentencia);
            anchos(SMDBGrid1, m_query);
            m_query->first();
        } else {
            const Database::Result r = Datos()->db().exec(sentencia);
            // A negative affected count shows nothing; otherwise text 6867 reports it in the error
            // box.
            if (r.affected >= 0) {
                MemoError->appendPlainText(buscaTraduccion(QStringLiteral("6867")).arg(r.affected));
                MemoError->show();
            }
        }
    } catch (const DbError &e) {
        // What the user typed was refused: the database's message, and the connection stays.
        m_query->close();
        error(e.message());
    }
}

void TFEdicionGlobal::btClearClick()
{
    const QString t = SQL->text();
    // Non-blank text is kept in the history before clearing, so Back can bring it back.
    if (!t.trimmed().isEmpty()) m_hist.agrega(t);
    actualizaHistorial();
    SQL->clear();
}

void TFEdicionGlobal::btAntClick()
{
    if (!m_hist.puedeAtras()) return;
    const QString t = m_hist.atras();
    // The flag stops the textChanged handler from moving the history to its end while the recalled
    // statement is set.
    m_cambiandoSql = true;
    SQL->setText(t);
    m_cambiandoSql = false;
    actualizaHistorial();
    // The grid's rows belonged to the statement that was replaced, so the query is closed.
    m_query->close();
}

void TFEdicionGlobal::btNextClick()
{
    if (!m_hist.puedeAdelante()) return;
    const QString t = m_hist.adelante();
    m_cambiandoSql = true;
    SQL->setText(t);
    m_cambiandoSql = false;
    actualizaHistorial();
    m_query->close();
}

bool TFEdicionGlobal::abreScript(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) {
        Memo2->appendPlainText(f.errorString());
        return false;
    }
    // Loading fires textChanged, which enables save; the two lines below set the buttons after it,
    // so a freshly opened file counts as unchanged.
    Script->setText(QString::fromUtf8(f.readAll()));
    // The opened path becomes the save dialog's starting name.
    m_nombreScript = fichero;
    btRun->setEnabled(true);
    btSave->setEnabled(false);
    return true;
}

bool TFEdicionGlobal::guardaScript(const QString &fichero)
{
    QFile f(fichero);
    // The file is truncated before writing; a failed open or write leaves the save button enabled.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Script->text().toUtf8()) < 0) {
        Memo2->appendPlainText(f.errorString());
        return false;
    }
    m_nombreScript = fichero;
    btSave->setEnabled(false);
    return true;
}

void TFEdicionGlobal::btRunClick()
{
    const QString texto = Script->text();
    if (texto.trimmed().isEmpty()) return;
    Memo2->clear();
    // Script errors are listed one per line, then text 6868 when the script was undone, then text
    // 6866 in every case.
    const ResultadoScript r = ejecutaScript(Datos()->db(), texto, cbSigue->isChecked());
    for (const QString &e : r.errores)
        Memo2->appendPlainText(e);
    if (r.deshecho) Memo2->appendPlainText(buscaTraduccion(QStringLiteral("6868")));
    Memo2->appendPlainText(buscaTraduccion(QStringLiteral("6866")));
    // What the script changed shows in the table that is open.
    try {
        // A table the script dropped or changed so it can no longer be read is closed instead.
        if (m_tabla->isOpen()) m_tabla->refresh();
    } catch (const DbError &) {
        m_tabla->close();
    }
}

void TFEdicionGlobal::btMonitorClick(bool on)
{
    if (!on) {
        setMonitorSql({});
        return;
    }
    Database *propia = &Datos()->db();
    // Statements on other connections are skipped by comparing the connection's address; each
    // logged statement is followed by an empty line.
    setMonitorSql([this, propia](const Database &db, const QString &sql) {
        if (&db != propia) return;
        MemoLog->appendPlainText(sql + QStringLiteral("\n"));
    });
}

Dataset *TFEdicionGlobal::datosPagina() const
{
    // The query page searches the query's rows; every other page, scripts and monitor included,
    // searches the open table.
    return Paginas->currentWidget() == pgConsultas ? m_query : m_tabla;
}

bool TFEdicionGlobal::busca(bool desdeInicio)
{
    Dataset *ds = datosPagina();
    // An out-of-range mode index is clamped to 0..2, so a combo with no current entry searches as
    // mode 0.
    const bool ok =
        buscaGlobal(*ds, Search->text(), ModoBusqueda(qBound(0, cbMode->currentIndex(), 2)), desdeInicio);
    Siguiente->setVisible(ok);
    return ok;
}

bool TFEdicionGlobal::SearchButtonClick()
{
    return busca(cbInicio->isChecked());
}

bool TFEdicionGlobal::SiguienteClick()
{
    // Find next always continues from the row after the current one, whatever cbInicio says.
    return busca(false);
}
