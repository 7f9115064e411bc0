/*
 * Builds the panel where a user composes a filter for a list, with one row of controls per field,
 * and a one-field quick-search dialog. TFFiltro keeps its TFiltroDinamico m_filtro as the only
 * record of operators, values and lines. User edits write into m_filtro.estado(i), and
 * sincronizaFila copies that state back into the widgets with signals blocked so the copy does not
 * echo. The summary widget, a checkable list of lines with a text memo, is created here but placed
 * by the host. Every change of condition leaves through condicionCambiada, and abreFiltro must run
 * first because it loads the fields the rows are built from.
 */
#include "tffiltro.h"

#include "data/mensajes.h"
#include "data/traduccion.h"
#include "shell/traduce.h"
#include "shell/validadores.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Property name under which every control of a row stores its field's idCampo.
const char *kTag = "tag";

// The hint serves as both tooltip and text, and the icon comes from the theme by name.
QToolButton *boton(const char *name, const QString &hint, const QString &icono, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(QIcon::fromTheme(icono));
    b->setAutoRaise(true);
    return b;
}

// Date edits show day/month/year and open a calendar popup.
QDateEdit *fecha(const QString &name, QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

// Replaces the items and leaves none selected; the combo's signals are blocked so the refill
// notifies no handler.
void ponItems(QComboBox *cb, const QStringList &items)
{
    const QSignalBlocker b(cb);
    cb->clear();
    cb->addItems(items);
    cb->setCurrentIndex(-1);
}

} // namespace

// ---------------------------------------------------------------- number edits

ValidadorNumero::ValidadorNumero(int decimales, QObject *parent) : QValidator(parent), m_decimales(decimales)
{
}

// Accepts digits with an optional leading minus, plus one point or comma and up to m_decimales
// digits when decimals are allowed. With 2 decimals, "-12,5" passes and "1.234" is Invalid. Empty
// text or a lone "-" is Intermediate, so the user can start typing.
QValidator::State ValidadorNumero::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    static const QRegularExpression entero(QStringLiteral("^-?\\d*$"));
    // Built on each call because the digit count belongs to the instance.
    const QRegularExpression decimal(QStringLiteral("^-?\\d*([.,]\\d{0,%1})?$").arg(m_decimales));
    const bool ok = (m_decimales > 0 ? decimal : entero).match(input).hasMatch();
    if (!ok) {
        // Kept so mensajeRechazo can quote the refused text after QLineEdit reports the rejection.
        m_rechazado = input;
        return Invalid;
    }
    if (input.isEmpty() || input == QLatin1String("-")) return Intermediate;
    return Acceptable;
}

// Picks the message by whether decimals are allowed and puts the refused input into its %1.
QString ValidadorNumero::mensajeRechazo() const
{
    return buscaTraduccion(m_decimales > 0 ? QStringLiteral("5605") : QStringLiteral("5604"))
        .arg(m_rechazado);
}

// kFiltroDecimal fields allow two decimals and every other type allows integers only. The
// validator is a child of the edit and is destroyed with it. Each rejected keystroke shows a
// warning that quotes the refused text.
QLineEdit *creaEditNumero(int tipo, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    auto *v = new ValidadorNumero(tipo == kFiltroDecimal ? 2 : 0, e);
    e->setValidator(v);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(e, &QLineEdit::inputRejected, e, [v] { Aviso(v->mensajeRechazo()); });
    return e;
}

// ---------------------------------------------------------------- the builder panel

TFFiltro::TFFiltro(QWidget *parent) : QWidget(parent)
{
    // The numeric captions and hints here are text identifiers that traduce rewrites at the end of
    // the constructor.
    setObjectName(QStringLiteral("jvFiltro"));
    setWindowTitle(QStringLiteral("188"));

    btAplicar = boton("btAplicar", QStringLiteral("494"), QStringLiteral("view-filter"), this);
    btGuardar = boton("btGuardar", QStringLiteral("426"), QStringLiteral("document-save"), this);
    btClear = boton("btClear", QStringLiteral("495"), QStringLiteral("view-restore"), this);
    btOcultar = boton("btOcultar", QStringLiteral("363"), QStringLiteral("window-close"), this);
    // The panel floats over the list without a frame of its own: its caption heads the bar.
    auto *titulo = new QLabel(QStringLiteral("188"), this);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    titulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    auto *barra = new QHBoxLayout;
    barra->addWidget(titulo);
    barra->addSpacing(8);
    barra->addWidget(btAplicar);
    barra->addWidget(btGuardar);
    barra->addStretch();
    barra->addWidget(btClear);
    barra->addWidget(btOcultar);

    scrlCampos = new QScrollArea(this);
    scrlCampos->setObjectName(QStringLiteral("scrlCampos"));
    pnlCampos = new QWidget;
    pnlCampos->setObjectName(QStringLiteral("pnlCampos"));
    scrlCampos->setWidget(pnlCampos);
    // Not resizable: pnlCampos keeps the size creaControles gives it, so the area scrolls when the
    // rows outgrow the view.
    scrlCampos->setWidgetResizable(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(barra);
    lay->addWidget(scrlCampos, 1);

    // The summary lives in the host's left column; it is built here so the two stay in step.
    m_resumen = new QWidget;
    // Created without a parent. The destructor deletes it only if the host never took it into its
    // own layout.
    m_resumen->setObjectName(QStringLiteral("pnlResumen"));
    cblFiltro = new QListWidget(m_resumen);
    cblFiltro->setObjectName(QStringLiteral("cblFiltro"));
    Memo1 = new QPlainTextEdit(m_resumen);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    btDelLine = boton("btDelLine", QStringLiteral("530"), QStringLiteral("edit-delete"), m_resumen);
    btClearAll = boton("btClearAll", QStringLiteral("363"), QStringLiteral("edit-clear"), m_resumen);
    auto *rb = new QHBoxLayout;
    rb->addWidget(btDelLine);
    rb->addWidget(btClearAll);
    rb->addStretch();
    auto *rl = new QVBoxLayout(m_resumen);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addLayout(rb);
    rl->addWidget(cblFiltro, 2);
    rl->addWidget(Memo1, 1);

    // Applying builds the condition and then asks the host to hide the panel.
    connect(btAplicar, &QToolButton::clicked, this, [this] {
        aplica();
        emit ocultar();
    });
    connect(btGuardar, &QToolButton::clicked, this, &TFFiltro::guarda);
    connect(btOcultar, &QToolButton::clicked, this, &TFFiltro::ocultar);
    connect(btClear, &QToolButton::clicked, this, &TFFiltro::restablecer);
    connect(btDelLine, &QToolButton::clicked, this, &TFFiltro::borraLinea);
    connect(btClearAll, &QToolButton::clicked, this, &TFFiltro::limpiaTodo);
    // muestraLineas sets check states while it rebuilds the list, and m_mostrando stops those from
    // being written back. The row index maps onto m_filtro.lineas() because the list is filled in
    // that order.
    connect(cblFiltro, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        if (m_mostrando) return;
        m_filtro.marcaLinea(cblFiltro->row(it), it->checkState() == Qt::Checked);
        anuncia();
    });

    traduce(this);
    // The summary is not a child of this panel, so it is translated separately.
    traduce(m_resumen);
}

TFFiltro::~TFFiltro()
{
    // A summary the host reparented is deleted along with its new parent and must not be deleted
    // twice here.
    if (m_resumen && !m_resumen->parent()) delete m_resumen;
}

// Order matters: the old rows go before m_filtro loads the new fields, because each row's index
// must match a field index. The string from the builder is returned unchanged.
QString TFFiltro::abreFiltro(int grid, const QString &xmlFolder)
{
    m_grid = grid;
    borraControles();
    const QString c = m_filtro.abreFiltro(grid, xmlFolder);
    creaControles();
    muestraLineas();
    return c;
}

void TFFiltro::borraControles()
{
    // Only widget children are deleted. m_filas is cleared because its pointers now point to
    // deleted controls.
    for (QObject *o : pnlCampos->children())
        if (o->isWidgetType()) delete o;
    m_filas.clear();
}

// The width the host needs to show the panel without horizontal scrolling. It adds the scroll bar
// width (16 if there is none), two frame widths and 12 pixels. A 650-pixel panel with a 16-pixel
// bar and a 1-pixel frame needs 680.
int TFFiltro::anchoNecesario() const
{
    const int barra =
        scrlCampos->verticalScrollBar() ? scrlCampos->verticalScrollBar()->sizeHint().width() : 16;
    return pnlCampos->width() + barra + 2 * scrlCampos->frameWidth() + 8 + 4;
}

// Rows sit at fixed positions 22 pixels apart. If the longest translated caption is 130 pixels
// wide, ancho becomes 136 and dx 26, so the operator starts at x 146 and the value at x 326.
void TFFiltro::creaControles()
{
    borraControles();
    const auto &campos = m_filtro.campos();
    // The captions' column is as wide as its longest caption ("Fecha de nacimiento" is never
    // cut); the controls move right by what it grew.
    int ancho = 110;
    const QFontMetrics fm(pnlCampos->font());
    for (const TFiltroDinamico::Campo &c : campos)
        ancho = qMax(ancho, fm.horizontalAdvance(buscaTraduccion(c.titulo)) + 6);
    const int dx = ancho - 110;
    for (int i = 0; i < campos.size(); ++i) {
        const TFiltroDinamico::Campo &c = campos[i];
        const int top = 22 * i;
        Fila f;
        f.etiqueta = new QLabel(buscaTraduccion(c.titulo), pnlCampos);
        f.etiqueta->setObjectName(QStringLiteral("LBL_%1").arg(i));
        f.etiqueta->setGeometry(8, top + 10, ancho, 18);

        f.operador = new QComboBox(pnlCampos);
        f.operador->setObjectName(QStringLiteral("CBO_") + c.campo);
        f.operador->setGeometry(dx + 120, top + 8, 150, 21);
        QStringList ops;
        for (const QString &id : TFiltroDinamico::operadores(c.tipo))
            ops << buscaTraduccion(id);
        ponItems(f.operador, ops);
        // activated fires only on a user choice, so the setCurrentIndex calls in sincronizaFila do
        // not re-enter here. The captured i stays valid while m_filas matches the fields.
        connect(f.operador, &QComboBox::activated, this, [this, i](int k) { operadorElegido(i, k); });

        if (esTipoNumero(c.tipo)) {
            f.edit = creaEditNumero(c.tipo, pnlCampos);
            f.edit->setObjectName(QStringLiteral("EDT_") + c.campo);
            f.edit->setGeometry(dx + 300, top + 8, 120, 21);
        } else if (esTipoTexto(c.tipo)) {
            f.edit = new QLineEdit(pnlCampos);
            f.edit->setObjectName(QStringLiteral("EDT_") + c.campo);
            f.edit->setMaxLength(kLargoFiltro);
            f.edit->setValidator(new SinControles(f.edit));
            f.edit->setGeometry(dx + 300, top + 8, 230, 21);
            // Each idCampo's value list is fetched once through m_listasDe and cached in m_listas.
            // With no provider, an empty list is cached. The combo covers the line edit at the
            // same geometry, and sincronizaFila decides whether it shows.
            if (!c.lista.isEmpty()) {
                if (!m_listas.contains(c.idCampo))
                    m_listas.insert(c.idCampo, m_listasDe ? m_listasDe(c.idCampo) : QStringList());
                f.lista = new QComboBox(pnlCampos);
                f.lista->setObjectName(QStringLiteral("LST_") + c.campo);
                f.lista->setGeometry(dx + 300, top + 8, 230, 21);
                connect(f.lista, &QComboBox::activated, this, [this, i](int k) {
                    // The chosen item becomes the row's text, and the resync shows it in the line
                    // edit as well.
                    m_filtro.estado(i).texto = m_filas[i].lista->itemText(k);
                    sincronizaFila(i);
                });
            }
        } else if (esTipoFecha(c.tipo)) {
            f.desde = fecha(QStringLiteral("DTDESDE_") + c.campo, pnlCampos);
            f.desde->setGeometry(dx + 300, top + 8, 100, 21);
            f.hasta = fecha(QStringLiteral("DTDHASTA_") + c.campo, pnlCampos);
            f.hasta->setGeometry(dx + 430, top + 8, 100, 21);
            connect(f.desde, &QDateEdit::dateChanged, this,
                    [this, i](QDate d) { m_filtro.estado(i).desde = d; });
            connect(f.hasta, &QDateEdit::dateChanged, this,
                    [this, i](QDate d) { m_filtro.estado(i).hasta = d; });
        }
        // textEdited fires only for typing, so setText in sincronizaFila does not write the value
        // back.
        if (f.edit)
            connect(f.edit, &QLineEdit::textEdited, this,
                    [this, i](const QString &t) { m_filtro.estado(i).texto = t; });
        // Widgets added to a panel that is already visible stay hidden until shown, so each
        // control of the row is shown here and tagged with its field id.
        for (QWidget *w : {static_cast<QWidget *>(f.etiqueta), static_cast<QWidget *>(f.operador),
                           static_cast<QWidget *>(f.edit), static_cast<QWidget *>(f.lista),
                           static_cast<QWidget *>(f.desde), static_cast<QWidget *>(f.hasta)})
            if (w) {
                w->setProperty(kTag, c.idCampo);
                w->show();
            }
        m_filas << f;
        sincronizaFila(i);
    }
    // The width reaches the rightmost control, which ends at dx+530 for dates and text, plus a
    // margin. The height allows 22 pixels per row plus 20.
    pnlCampos->resize(dx + 540, 22 * campos.size() + 20);
}

void TFFiltro::sincronizaFila(int i)
{
    const Fila &f = m_filas[i];
    const TFiltroDinamico::Estado &e = m_filtro.estado(i);
    const TFiltroDinamico::Campo &c = m_filtro.campos()[i];
    {
        const QSignalBlocker b(f.operador);
        // The operator items are refilled only when their count no longer matches the type's
        // operator list.
        if (f.operador->count() != TFiltroDinamico::operadores(c.tipo).size()) {
            QStringList ops;
            for (const QString &id : TFiltroDinamico::operadores(c.tipo))
                ops << buscaTraduccion(id);
            ponItems(f.operador, ops);
        }
        // A stored item outside the current list leaves the combo empty; for example, item 5 with
        // 3 operators gives -1.
        f.operador->setCurrentIndex(e.item < f.operador->count() ? e.item : -1);
    }
    // The builder decides from the row's state whether its value controls accept input.
    const bool editable = m_filtro.valorEditable(i);
    if (f.edit) {
        const QSignalBlocker b(f.edit);
        f.edit->setText(e.texto);
        f.edit->setEnabled(editable);
    }
    if (f.lista) {
        const QSignalBlocker b(f.lista);
        // The host's translation may have rewritten the items: they are data, put them back.
        ponItems(f.lista, m_listas.value(c.idCampo));
        // findText gives -1 for text that is not in the list, so nothing is selected.
        f.lista->setCurrentIndex(f.lista->findText(e.texto));
        f.lista->setVisible(m_filtro.listaVisible(i));
        // Raised so the visible list sits above the line edit that shares its place.
        if (f.lista->isVisible()) f.lista->raise();
    }
    if (f.desde) {
        const QSignalBlocker b1(f.desde), b2(f.hasta);
        f.desde->setDate(e.desde);
        f.hasta->setDate(e.hasta);
        f.desde->setEnabled(editable);
        f.hasta->setEnabled(editable);
    }
}

void TFFiltro::refresca()
{
    // Resyncs every row and then the summary, so the widgets match the builder after any change
    // made outside them.
    for (int i = 0; i < m_filas.size(); ++i)
        sincronizaFila(i);
    muestraLineas();
}

void TFFiltro::showEvent(QShowEvent *e)
{
    // The host translates itself after the rows exist, which resets every combo: bring the
    // controls back to what the builder holds.
    refresca();
    QWidget::showEvent(e);
}

void TFFiltro::operadorElegido(int i, int k)
{
    // The builder records the operator, which can change whether the value is editable or the list
    // is visible, so the row is resynced.
    m_filtro.cambiaOperador(i, k);
    sincronizaFila(i);
}

void TFFiltro::muestraLineas()
{
    // Raised while the items are rebuilt so the itemChanged handler ignores the check states being
    // set.
    m_mostrando = true;
    cblFiltro->clear();
    for (const TFiltroDinamico::Linea &l : m_filtro.lineas()) {
        auto *it = new QListWidgetItem(l.texto, cblFiltro);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(l.marcada ? Qt::Checked : Qt::Unchecked);
    }
    // The last line is selected, so btDelLine removes the newest line unless the user picks
    // another.
    if (cblFiltro->count() > 0) cblFiltro->setCurrentRow(cblFiltro->count() - 1);
    Memo1->setPlainText(m_filtro.textoMarcado());
    m_mostrando = false;
}

void TFFiltro::anuncia()
{
    // Only checked lines make up this condition, which goes to the host through condicionCambiada.
    const QString c = m_filtro.condicionMarcada();
    // The condition is SQL for the list; people read its lines.
    Memo1->setPlainText(m_filtro.textoMarcado());
    emit condicionCambiada(c);
}

QString TFFiltro::aplica()
{
    // The condition is built from the current row states. refresca follows because generating it
    // can change the lines and the row state.
    const QString c = m_filtro.generaCondicion();
    refresca();
    emit condicionCambiada(c);
    return c;
}

void TFFiltro::limpiaTodo()
{
    // Clears the builder, resyncs the widgets, and announces the now-empty condition.
    m_filtro.limpiaCondiciones();
    refresca();
    anuncia();
}

bool TFFiltro::guarda()
{
    // Without a grid there is no list to store a default filter for.
    if (m_grid <= 0) return false;
    // Returns false when the user declines; otherwise the result is whatever grabaFiltro reports.
    if (!Confirm(buscaTraduccion(QStringLiteral("543")))) return false;
    return m_filtro.grabaFiltro(m_grid);
}

void TFFiltro::borraLinea()
{
    const int r = cblFiltro->currentRow();
    // currentRow is -1 when no line is selected, and then nothing is deleted.
    if (r < 0) return;
    m_filtro.borraLinea(r);
    muestraLineas();
    anuncia();
}

bool TFFiltro::busquedaRapida(int idCampo, const QString &caption)
{
    // Returns false when the field is not part of this filter or when the dialog is cancelled.
    const int i = m_filtro.indiceCampo(idCampo);
    if (i < 0) return false;
    const TFiltroDinamico::Campo c = m_filtro.campos()[i];
    QStringList valores;
    // Uses the same cached value lists as the panel rows.
    if (esTipoTexto(c.tipo) && !c.lista.isEmpty()) {
        if (!m_listas.contains(c.idCampo))
            m_listas.insert(c.idCampo, m_listasDe ? m_listasDe(c.idCampo) : QStringList());
        valores = m_listas.value(c.idCampo);
    }
    TFNewFilter dlg(c, caption, valores, window());
    if (dlg.exec() != QDialog::Accepted) return false;
    // A date field passes both bounds; for other types the second value is empty.
    m_filtro.fijaCondicion(idCampo, dlg.valor1(), dlg.valor2());
    refresca();
    anuncia();
    return true;
}

// ---------------------------------------------------------------- quick search

TFNewFilter::TFNewFilter(const TFiltroDinamico::Campo &campo, const QString &caption,
                         const QStringList &valores, QWidget *parent)
    : TFDlg(parent), m_campo(campo)
{
    setObjectName(QStringLiteral("FNewFilter"));
    setWindowTitle(QStringLiteral("502"));

    lblCampo = new QLabel(JvPanel1);
    lblCampo->setObjectName(QStringLiteral("lblCampo"));
    // Built with the numeric rules for the field's type even when the field is not a number; it is
    // hidden then.
    nValor = creaEditNumero(campo.tipo, JvPanel1);
    nValor->setObjectName(QStringLiteral("nValor"));
    cbValor = new QComboBox(JvPanel1);
    cbValor->setObjectName(QStringLiteral("cbValor"));
    eValor = new QLineEdit(JvPanel1);
    eValor->setObjectName(QStringLiteral("eValor"));
    eValor->setMaxLength(kLargoFiltro);
    eValor->setValidator(new SinControles(eValor));
    pFechas = new QWidget(JvPanel1);
    pFechas->setObjectName(QStringLiteral("pFechas"));
    dDesde = fecha(QStringLiteral("dDesde"), pFechas);
    dHasta = fecha(QStringLiteral("dHasta"), pFechas);
    auto *fl = new QHBoxLayout(pFechas);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(dDesde);
    fl->addWidget(dHasta);

    auto *lay = new QVBoxLayout(JvPanel1);
    lay->addWidget(lblCampo);
    lay->addWidget(nValor);
    lay->addWidget(cbValor);
    lay->addWidget(eValor);
    lay->addWidget(pFechas);
    lay->addStretch();

    traduceVentana();
    // Data goes in after the translation, which would take a value that looks like a text
    // identifier for one.
    lblCampo->setText(QString(caption).remove(QLatin1Char('&')));
    ponItems(cbValor, valores);
    nValor->setText(QStringLiteral("0"));
    eValor->clear();
    dDesde->setDate(QDate::currentDate());
    dHasta->setDate(QDate::currentDate());

    // Each kind of field shows one value control; a type that is none of the three shows none.
    const bool lista = esTipoTexto(campo.tipo) && !campo.lista.isEmpty();
    nValor->setVisible(esTipoNumero(campo.tipo));
    cbValor->setVisible(lista);
    eValor->setVisible(esTipoTexto(campo.tipo) && !lista);
    pFechas->setVisible(esTipoFecha(campo.tipo));
    // The value box takes the focus: the user types the value straight away.
    QWidget *foco = esTipoNumero(campo.tipo)  ? static_cast<QWidget *>(nValor)
                    : lista                   ? static_cast<QWidget *>(cbValor)
                    : esTipoTexto(campo.tipo) ? static_cast<QWidget *>(eValor)
                                              : static_cast<QWidget *>(dDesde);
    // Focus is set only for a known kind, since otherwise foco would be a date edit on a hidden
    // panel.
    if (esTipoTexto(campo.tipo) || esTipoNumero(campo.tipo) || esTipoFecha(campo.tipo)) foco->setFocus();
    // The preset 0 is selected so that typing replaces it.
    if (foco == nValor) nValor->selectAll();
}

QString TFNewFilter::valor1() const
{
    // An empty number reads as "0"; a text field reads from the combo or the line edit depending
    // on whether it has a list.
    if (esTipoNumero(m_campo.tipo))
        return nValor->text().trimmed().isEmpty() ? QStringLiteral("0") : nValor->text();
    if (esTipoTexto(m_campo.tipo)) return m_campo.lista.isEmpty() ? eValor->text() : cbValor->currentText();
    // Written month first, unlike the day-first display: day 3 of month 2 becomes "02/03/"
    // followed by the year.
    if (esTipoFecha(m_campo.tipo)) return dDesde->date().toString(QStringLiteral("MM/dd/yyyy"));
    return QString();
}

QString TFNewFilter::valor2() const
{
    return esTipoFecha(m_campo.tipo) ? dHasta->date().toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

void TFNewFilter::accept()
{
    // A nonzero result is the identifier of a message: it is shown and the dialog stays open. Zero
    // accepts. Both dates are passed even when the field is not a date.
    const int rechazo =
        TFiltroDinamico::rechazoBusquedaRapida(m_campo, valor1(), dDesde->date(), dHasta->date());
    if (rechazo) {
        mensaje(buscaTraduccion(rechazo));
        return;
    }
    TFDlg::accept();
}
