/*
 * Shows a dialog with two tabs of text-message reminders. The first tab lists the pending rows
 * that smsPendientes returns for one date, and the second lists the sent rows that smsEnviados
 * returns for another date, with totals underneath. In both tables the first cell of each row is a
 * checkbox that carries the row's id in Qt::UserRole. marcadas collects the checked ids, and
 * activa enables each tab's button only while one of its rows is checked. A send disables the
 * whole dialog, reports progress through avance, then reloads its own tab and reports how many
 * rows were processed.
 */
#include "agenda/tfsms.h"

#include "agenda/sms.h"
#include "data/mensajes.h"
#include "data/traduccion.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Translated text for a numeric id, shortened because the dialog uses it for every caption.
QString t(int id)
{
    return buscaTraduccion(id);
}

// Builds a read-only table with the given column titles and no rows. Clicking selects whole rows,
// row numbers are hidden, and the last column stretches to fill the width.
QTableWidget *tabla(const char *nombre, const QStringList &titulos)
{
    auto *w = new QTableWidget(0, titulos.size());
    w->setObjectName(QLatin1String(nombre));
    w->setHorizontalHeaderLabels(titulos);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->verticalHeader()->hide();
    w->horizontalHeader()->setStretchLastSection(true);
    return w;
}

// The first cell of a row is a checkbox that cannot be edited or selected. Its id sits in
// Qt::UserRole, and marcadas reads it back from there.
QTableWidgetItem *marca(int id)
{
    auto *it = new QTableWidgetItem;
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    it->setData(Qt::UserRole, id);
    return it;
}

// A date field with a calendar popup and a day/month/year display; the name lets the field be
// found with findChild.
QDateEdit *fecha(const char *nombre, const QDate &d)
{
    auto *e = new QDateEdit(d);
    e->setObjectName(QLatin1String(nombre));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}
} // namespace

// Only the pending tab is filled at construction. The sent tab is first filled when the
// currentChanged handler runs on a switch to it.
TFSms::TFSms(const QDate &dia, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSms"));
    setWindowTitle(t(2016));
    resize(820, 520);
    Paginas = new QTabWidget;

    pgPendientes = new QWidget;
    JvFecha = fecha("JvFecha", dia);
    btSms = new QPushButton(t(2016));
    btSms->setObjectName(QStringLiteral("btSms"));
    btSms->setToolTip(t(2016));
    // The first column title is empty because that column holds only the checkboxes made by marca.
    listaPend = tabla("listaPend", {QString(), t(241), t(42), t(6353)});
    auto *barraP = new QHBoxLayout;
    barraP->addWidget(JvFecha);
    barraP->addWidget(btSms);
    barraP->addStretch();
    auto *vp = new QVBoxLayout(pgPendientes);
    vp->addLayout(barraP);
    vp->addWidget(listaPend, 1);
    Paginas->addTab(pgPendientes, t(340));

    pgEnviados = new QWidget;
    JvFechaSMS = fecha("JvFechaSMS", dia);
    btRSms = new QPushButton(t(2016));
    btRSms->setObjectName(QStringLiteral("btRSms"));
    listaEnv = tabla("listaEnv", {QString(), t(42), t(6353), t(6354), t(6355), t(6356), t(6357)});
    lbPie = new QLabel;
    lbPie->setObjectName(QStringLiteral("lbPie"));
    auto *barraE = new QHBoxLayout;
    barraE->addWidget(JvFechaSMS);
    barraE->addWidget(btRSms);
    barraE->addStretch();
    auto *ve = new QVBoxLayout(pgEnviados);
    ve->addLayout(barraE);
    ve->addWidget(listaEnv, 1);
    ve->addWidget(lbPie);
    Paginas->addTab(pgEnviados, t(2034));

    barra = new QProgressBar;
    barra->setObjectName(QStringLiteral("barra"));
    barra->hide();
    lbAvance = new QLabel;
    auto *v = new QVBoxLayout(this);
    v->addWidget(Paginas, 1);
    auto *pie = new QHBoxLayout;
    pie->addWidget(lbAvance, 1);
    pie->addWidget(barra, 1);
    v->addLayout(pie);

    // Switching tabs reloads the tab being shown, so each tab displays fresh data whenever it is
    // opened.
    connect(Paginas, &QTabWidget::currentChanged, this,
            [this] { Paginas->currentWidget() == pgPendientes ? cargaPendientes() : cargaEnviados(); });
    connect(JvFecha, &QDateEdit::dateChanged, this, &TFSms::cargaPendientes);
    connect(JvFechaSMS, &QDateEdit::dateChanged, this, &TFSms::cargaEnviados);
    // itemChanged also fires when the user ticks a checkbox, so the buttons follow each tick. The
    // load methods block this signal while they fill a table.
    connect(listaPend, &QTableWidget::itemChanged, this, &TFSms::activa);
    connect(listaEnv, &QTableWidget::itemChanged, this, &TFSms::activa);
    connect(btSms, &QPushButton::clicked, this, &TFSms::btSmsClick);
    connect(btRSms, &QPushButton::clicked, this, &TFSms::btRSmsClick);
    cargaPendientes();
}

// Returns the ids of checked rows in row order. A row without a first-column item is skipped, so a
// table with zero rows gives an empty vector.
QVector<int> TFSms::marcadas(QTableWidget *tb) const
{
    QVector<int> ids;
    for (int r = 0; r < tb->rowCount(); ++r)
        if (tb->item(r, 0) && tb->item(r, 0)->checkState() == Qt::Checked)
            ids << tb->item(r, 0)->data(Qt::UserRole).toInt();
    return ids;
}

void TFSms::activa()
{
    btSms->setEnabled(!marcadas(listaPend).isEmpty());
    btRSms->setEnabled(!marcadas(listaEnv).isEmpty());
}

void TFSms::cargaPendientes()
{
    // Without the blocker, every setItem would emit itemChanged and call activa once per cell;
    // activa runs once at the end instead. Refilling also clears any earlier ticks.
    QSignalBlocker b(listaPend);
    const auto filas = smsPendientes(JvFecha->date());
    listaPend->setRowCount(filas.size());
    for (int i = 0; i < filas.size(); ++i) {
        listaPend->setItem(i, 0, marca(filas[i].cita));
        listaPend->setItem(i, 1, new QTableWidgetItem(filas[i].inicio.toString(QStringLiteral("HH:mm"))));
        listaPend->setItem(i, 2, new QTableWidgetItem(filas[i].nombre));
        listaPend->setItem(i, 3, new QTableWidgetItem(filas[i].movil));
    }
    listaPend->resizeColumnsToContents();
    activa();
}

void TFSms::cargaEnviados()
{
    QSignalBlocker b(listaEnv);
    const auto filas = smsEnviados(JvFechaSMS->date());
    listaEnv->setRowCount(filas.size());
    // The footer counts the rows and adds up their sent and failed values. For example, rows with
    // enviado 1, 1, 0 and erroneo 0, 0, 1 show 3 rows, 2 sent and 1 failed.
    int env = 0, err = 0;
    for (int i = 0; i < filas.size(); ++i) {
        const SmsEnviado &f = filas[i];
        listaEnv->setItem(i, 0, marca(f.id));
        const QStringList c{
            f.nombre, f.movil, f.texto, QString::number(f.enviado), QString::number(f.erroneo), f.respuesta};
        for (int k = 0; k < c.size(); ++k)
            listaEnv->setItem(i, k + 1, new QTableWidgetItem(c[k]));
        env += f.enviado;
        err += f.erroneo;
    }
    listaEnv->resizeColumnsToContents();
    lbPie->setText(QStringLiteral("%1: %2   %3: %4   %5: %6")
                       .arg(t(2034))
                       .arg(filas.size())
                       .arg(t(6355))
                       .arg(env)
                       .arg(t(6356))
                       .arg(err));
    activa();
}

// Updates the bar and the "done / total" label, then processes pending events without user input.
// The progress repaints while the dialog stays disabled. Always returns true.
bool TFSms::avance(int hechos, int total)
{
    barra->setMaximum(total);
    barra->setValue(hechos);
    lbAvance->setText(QStringLiteral("%1 / %2").arg(hechos).arg(total));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void TFSms::btSmsClick()
{
    // Nothing happens unless at least one row is checked and the user confirms.
    const QVector<int> ids = marcadas(listaPend);
    if (ids.isEmpty() || !Confirm(t(2035))) return;
    // The rows chosen, in list order.
    QVector<SmsPendiente> filas;
    // The pending list is read again for the same date and filtered to the checked cita ids, so
    // the rows sent keep the list's order.
    for (const SmsPendiente &p : smsPendientes(JvFecha->date()))
        if (ids.contains(p.cita)) filas << p;
    // The dialog is disabled for the whole send, so no second click or date change can start
    // another one.
    setEnabled(false);
    barra->show();
    const ResultadoEnvio r =
        enviaPendientes(filas, AjustesSms::leer(), [this](int h, int n) { return avance(h, n); });
    barra->hide();
    lbAvance->clear();
    setEnabled(true);
    // Reloads the pending list before any error or summary is shown, so the table already reflects
    // the send.
    cargaPendientes();
    if (!r.error.isEmpty()) MostrarError(t(32), r.error);
    mensaje(t(2036) + QStringLiteral(" : ") + QString::number(r.procesados));
}

void TFSms::btRSmsClick()
{
    // Resends by the ids stored in the sent table's checkboxes, after confirmation, using the same
    // progress and reload sequence as btSmsClick.
    const QVector<int> ids = marcadas(listaEnv);
    if (ids.isEmpty() || !Confirm(t(2039))) return;
    setEnabled(false);
    barra->show();
    const ResultadoEnvio r =
        reenviaSms(ids, AjustesSms::leer(), [this](int h, int n) { return avance(h, n); });
    barra->hide();
    lbAvance->clear();
    setEnabled(true);
    cargaEnviados();
    if (!r.error.isEmpty()) MostrarError(t(32), r.error);
    mensaje(t(2036) + QStringLiteral(" : ") + QString::number(r.procesados));
}
