/*
 * The agenda window. The left column holds a calendar, the report tree and the actions; the centre
 * holds resource buttons, date navigation and four pages (day, week, month and a day list); the
 * right column holds the current resource's tasks. Every view works on the program-wide data store
 * m_store, and the calendar's selected date drives all of them through fechaCambiada, which lays
 * out only the page showing. New, edited and deleted appointments go through TDlgEventEdit or
 * borraCita; recarga then redraws and avisa shows any overlaps. The window reloads on each show
 * and on later activations, and hands report printing and design to two static function hooks that
 * stay empty until assigned.
 */
#include "agenda/tfagenda.h"
#include "agenda/tfcfgagen.h"
#include "agenda/tfsms.h"
#include "purchasing/lib01_compras.h"
#include "sales/lib01_ventas.h"
#include "sales/tffacturar.h"
#include "shell/tfprincipal.h"

#include "agenda/lib01_agenda.h"
#include "agenda/tvpzeosdatastore.h"
#include "agenda/ui/recordatorios.h"
#include "agenda/ui/tdlgeventedit.h"
#include "agenda/ui/vistasagenda.h"
#include "data/dataset.h"
#include "data/mensajes.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "grids/tfaux.h"
#include "grids/ui/arbolinformes.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A short alias for buscaTraduccion, used for every text of the window.
QString t(int id)
{
    return buscaTraduccion(id);
}

// Every tool button of the window is built here, with an object name for lookups and styling, its
// text doubled as a tooltip, and a standard icon from w's style.
QToolButton *boton(const char *nombre, const QString &texto, QStyle::StandardPixmap icono, QWidget *w)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setToolTip(texto);
    b->setIcon(w->style()->standardIcon(icono));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// m_store binds the window to the shared data store, created on first use; all the views below are
// built on it.
TFAgenda::TFAgenda(QWidget *parent) : QWidget(parent), m_store(&VpDataStore())
{
    setObjectName(QStringLiteral("FAgenda"));
    setWindowTitle(t(182));
    // The rules scoped to #FAgenda reach only this window's buttons; #lbAviso and #lbTitulo style
    // the warning and title labels by object name.
    setStyleSheet(QStringLiteral(
        "#FAgenda QToolButton { padding: 4px 8px; border-radius: 6px; }"
        "#FAgenda QToolButton:hover { background: #eef2f7; }"
        "#FAgenda QToolButton:checked { background: #dbeafe; color: #1d4ed8; font-weight: bold; }"
        "#lbAviso { background: #fef3c7; color: #92400e; border: 1px solid #fcd34d; border-radius: 6px; "
        "padding: 4px 8px; }"
        "#lbTitulo { font-size: 15px; font-weight: bold; color: #1f2937; }"));

    // Left column: calendar and actions.
    Calendario = new QCalendarWidget;
    Calendario->setObjectName(QStringLiteral("Calendario"));
    Calendario->setFirstDayOfWeek(Qt::Monday);
    Calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendario->setGridVisible(false);
    Calendario->setMaximumWidth(280);
    QTextCharFormat domingo;
    domingo.setForeground(QColor(0xdc, 0x26, 0x26));
    Calendario->setWeekdayTextFormat(Qt::Sunday, domingo);
    btNuevo = boton("btNuevo", t(10), QStyle::SP_FileDialogNewFolder, this);
    btEditar = boton("btEditar", t(11), QStyle::SP_FileDialogDetailedView, this);
    btBorrar = boton("btBorrar", t(12), QStyle::SP_TrashIcon, this);
    btHoy = boton("btHoy", t(218), QStyle::SP_DialogResetButton, this);
    btHueco = boton("btHueco", t(6339), QStyle::SP_FileDialogContentsView, this);
    btCfg = boton("btCfg", t(136), QStyle::SP_FileDialogListView, this);
    // The agenda reports under the calendar.
    m_inf = new Dataset(&Datos()->db(), QStringLiteral("ZInfAgenda"), this);
    m_inf->setReadOnly(true);
    pgInformes = new QTabWidget;
    pgInformes->setObjectName(QStringLiteral("pgInformes"));
    pgInformes->setMaximumWidth(280);
    auto *pgInf = new QWidget;
    pgInf->setObjectName(QStringLiteral("pgInf"));
    ArbolInf = new QTreeWidget(pgInf);
    ArbolInf->setObjectName(QStringLiteral("ArbolInf"));
    ArbolInf->setHeaderHidden(true);
    ArbolInf->setRootIsDecorated(false);
    btPreview = boton("btPreview", t(109), QStyle::SP_FileDialogContentsView, this);
    btDesign = boton("btDesign", QString(), QStyle::SP_FileDialogDetailedView, this);
    btDesign->setToolTip(t(6045));
    auto *bi = new QHBoxLayout;
    bi->addWidget(btPreview);
    bi->addWidget(btDesign);
    bi->addStretch();
    auto *li = new QVBoxLayout(pgInf);
    li->setContentsMargins(2, 2, 2, 2);
    li->addLayout(bi);
    li->addWidget(ArbolInf, 1);
    pgInformes->addTab(pgInf, t(23));
    connect(ArbolInf, &QTreeWidget::currentItemChanged, this, &TFAgenda::arbolInfCambia);
    // Only leaves (items with a parent) are reports; a double click on a group row does nothing.
    connect(ArbolInf, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        if (!it || !it->parent()) return;
        ArbolInf->setCurrentItem(it);
        previewInforme(false);
    });
    // Groups cannot stay collapsed: collapsing one re-expands it at once, so every report stays in
    // view.
    connect(ArbolInf, &QTreeWidget::itemCollapsed, ArbolInf,
            [](QTreeWidgetItem *it) { it->setExpanded(true); });
    connect(btPreview, &QToolButton::clicked, this, [this] { previewInforme(false); });
    connect(btDesign, &QToolButton::clicked, this, [this] { disenaInforme(); });

    auto *izq = new QVBoxLayout;
    izq->addWidget(Calendario);
    izq->addWidget(pgInformes, 1);
    // The action buttons stretch across the column's width.
    for (QToolButton *b : {btNuevo, btEditar, btBorrar, btHoy, btHueco, btCfg}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        izq->addWidget(b);
    }

    // Top bar: resources, date navigation and title.
    auto *arriba = new QHBoxLayout;
    m_grupo = new QButtonGroup(this);
    m_grupo->setExclusive(true);
    // Up to five resource buttons, hidden until creaBotonesRecurso names them; a sixth resource
    // gets no button.
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("btRecurso%1").arg(i + 1));
        b->setCheckable(true);
        b->hide();
        m_grupo->addButton(b);
        botonesRecurso.append(b);
        arriba->addWidget(b);
    }
    // The resources and categories reference windows; what they change shows at once.
    btFPago = boton("btFPago", QString(), QStyle::SP_FileDialogContentsView, this);
    btFPago->setToolTip(t(173));
    btCategorias = boton("btCategorias", t(6367), QStyle::SP_DriveDVDIcon, this);
    arriba->addWidget(btFPago);
    arriba->addWidget(btCategorias);
    // After the resources window closes, the buttons are rebuilt and the first resource is chosen
    // again.
    connect(btFPago, &QToolButton::clicked, this, [this] {
        std::unique_ptr<TFAux> w(creaVentanaAux(QStringLiteral("TFRecursos"), this));
        if (!w) return;
        w->exec();
        creaBotonesRecurso();
    });
    // Categories give the appointments their colours, so they are reloaded and the current page is
    // laid out again.
    connect(btCategorias, &QToolButton::clicked, this, [this] {
        std::unique_ptr<TFAux> w(creaVentanaAux(QStringLiteral("TFCat"), this));
        if (!w) return;
        w->exec();
        w->hide();
        Datos()->cargaCategorias();
        fechaCambiada();
    });
    arriba->addSpacing(16);
    btAnterior = boton("btAnterior", QString(), QStyle::SP_ArrowLeft, this);
    btAnterior->setToolTip(t(6343));
    btSiguiente = boton("btSiguiente", QString(), QStyle::SP_ArrowRight, this);
    btSiguiente->setToolTip(t(6344));
    lbTitulo = new QLabel;
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    arriba->addWidget(btAnterior);
    arriba->addWidget(btSiguiente);
    arriba->addSpacing(8);
    arriba->addWidget(lbTitulo);
    arriba->addStretch();

    lbAviso = new QLabel;
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setWordWrap(true);
    lbAviso->hide();

    // Centre: the views.
    Paginas = new QTabWidget;
    Paginas->setObjectName(QStringLiteral("Paginas"));
    Paginas->setDocumentMode(true);
    // Day and week are both VistaDia on the same store; the week one differs only by the
    // Monday-to-Sunday range fechaCambiada gives it.
    vistaDia = new VistaDia(m_store);
    vistaSemana = new VistaDia(m_store);
    vistaSemana->setObjectName(QStringLiteral("VistaSemana"));
    vistaMes = new VistaMes(m_store);
    pgDia = vistaDia;
    pgSemana = vistaSemana;
    pgMes = vistaMes;
    pgBrowse = new QWidget;
    pgBrowse->setObjectName(QStringLiteral("pgBrowse"));
    // Seven columns: a colour swatch carrying the appointment id, then start, end, description,
    // patient, service and invoice, as cargaLista fills them.
    listaDia = new QTableWidget(0, 7);
    listaDia->setObjectName(QStringLiteral("listaDia"));
    listaDia->setHorizontalHeaderLabels({QString(), t(241), t(6), t(70), t(42), t(6313), t(43)});
    listaDia->setSelectionBehavior(QAbstractItemView::SelectRows);
    listaDia->setSelectionMode(QAbstractItemView::SingleSelection);
    listaDia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listaDia->verticalHeader()->hide();
    listaDia->horizontalHeader()->setStretchLastSection(true);
    listaDia->setColumnWidth(0, 20);
    btAddAgen = boton("btAddAgen", t(170), QStyle::SP_FileDialogNewFolder, this);
    btEditAgen = boton("btEditAgen", t(171), QStyle::SP_FileDialogDetailedView, this);
    btDelAgen = boton("btDelAgen", t(172), QStyle::SP_TrashIcon, this);
    btRefreshAgen = boton("btRefreshAgen", t(13), QStyle::SP_BrowserReload, this);
    btFactura = boton("btFactura", t(44), QStyle::SP_DialogSaveButton, this);
    ToolButton5 = boton("ToolButton5", t(2016), QStyle::SP_MessageBoxInformation, this);
    auto *barraLista = new QHBoxLayout;
    for (QToolButton *b : {btAddAgen, btEditAgen, btDelAgen, btRefreshAgen, btFactura, ToolButton5})
        barraLista->addWidget(b);
    barraLista->addStretch();
    auto *vl = new QVBoxLayout(pgBrowse);
    vl->addLayout(barraLista);
    vl->addWidget(listaDia, 1);
    Paginas->addTab(pgDia, t(244));
    Paginas->addTab(pgSemana, t(245));
    Paginas->addTab(pgMes, t(246));
    Paginas->addTab(pgBrowse, t(2023));

    auto *centro = new QVBoxLayout;
    centro->addLayout(arriba);
    centro->addWidget(lbAviso);
    centro->addWidget(Paginas, 1);
    // Right: the resource's tasks.
    Tareas = new QListWidget;
    Tareas->setObjectName(QStringLiteral("Tareas"));
    Tareas->setMaximumWidth(220);
    btAddTarea = boton("btAddTarea", QString(), QStyle::SP_FileDialogNewFolder, this);
    btAddTarea->setToolTip(t(170));
    btEditTarea = boton("btEditTarea", QString(), QStyle::SP_FileDialogDetailedView, this);
    btEditTarea->setToolTip(t(171));
    btDelTarea = boton("btDelTarea", QString(), QStyle::SP_TrashIcon, this);
    btDelTarea->setToolTip(t(172));
    btAll = boton("btAll", QString(), QStyle::SP_FileDialogListView, this);
    btAll->setToolTip(t(6366));
    btAll->setCheckable(true);
    cbCompletados = new QCheckBox(t(247));
    cbCompletados->setObjectName(QStringLiteral("cbCompletados"));
    auto *barraT = new QHBoxLayout;
    auto *lbT = new QLabel(t(6362));
    lbT->setStyleSheet(QStringLiteral("font-weight: bold"));
    barraT->addWidget(lbT);
    barraT->addStretch();
    for (QToolButton *b : {btAddTarea, btEditTarea, btDelTarea, btAll})
        barraT->addWidget(b);
    auto *der = new QVBoxLayout;
    der->addLayout(barraT);
    der->addWidget(Tareas, 1);
    der->addWidget(cbCompletados);
    // Id 0 opens the dialog for a new task.
    connect(btAddTarea, &QToolButton::clicked, this, [this] { editaTarea(0); });
    connect(btEditTarea, &QToolButton::clicked, this, [this] {
        if (QListWidgetItem *it = Tareas->currentItem()) editaTarea(it->data(Qt::UserRole).toInt());
    });
    connect(Tareas, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { editaTarea(it->data(Qt::UserRole).toInt()); });
    connect(btDelTarea, &QToolButton::clicked, this, [this] {
        QListWidgetItem *it = Tareas->currentItem();
        if (!it || !Confirm(t(31))) return;
        try {
            borraTarea(it->data(Qt::UserRole).toInt());
        } catch (const DbError &e) {
            MostrarError(t(32), e.message());
        }
        // The list is reloaded even after a failed delete, so it matches the database.
        cargaTareas();
    });
    connect(btAll, &QToolButton::toggled, this, &TFAgenda::cargaTareas);
    connect(cbCompletados, &QCheckBox::toggled, this, &TFAgenda::cargaTareas);
    // Ticking a task completes it at once.
    connect(Tareas, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        const int id = it->data(Qt::UserRole).toInt();
        // Completed tasks and all dates are asked for, so the task is found whatever filters are
        // set.
        for (Tarea tarea : tareasRecurso(m_store->resourceID(), true, true, fecha()))
            if (tarea.id == id && tarea.completado != (it->checkState() == Qt::Checked)) {
                tarea.completado = it->checkState() == Qt::Checked;
                try {
                    grabaTarea(tarea);
                } catch (const DbError &e) {
                    MostrarError(t(32), e.message());
                }
                QTimer::singleShot(0, this, &TFAgenda::cargaTareas);
            }
    });

    auto *todo = new QHBoxLayout(this);
    todo->addLayout(izq);
    todo->addLayout(centro, 1);
    todo->addLayout(der);

    // Wiring.
    connect(Calendario, &QCalendarWidget::selectionChanged, this, &TFAgenda::fechaCambiada);
    connect(Paginas, &QTabWidget::currentChanged, this, &TFAgenda::fechaCambiada);
    // idClicked is only the trigger; the resource id comes from the checked button's "recurso"
    // property.
    connect(m_grupo, &QButtonGroup::idClicked, this, [this](int) {
        if (QAbstractButton *b = m_grupo->checkedButton()) eligeRecurso(b->property("recurso").toInt());
    });
    connect(btAnterior, &QToolButton::clicked, this, [this] { mueve(-1); });
    connect(btSiguiente, &QToolButton::clicked, this, [this] { mueve(1); });
    connect(btHoy, &QToolButton::clicked, this, &TFAgenda::hoy);
    connect(btHueco, &QToolButton::clicked, this, &TFAgenda::siguienteHueco);
    connect(btNuevo, &QToolButton::clicked, this, [this] {
        VistaDia *v = vistaActual();
        // A new appointment takes the slot selected in the day or week view, otherwise 09:00 of
        // the chosen date, and lasts 30 minutes.
        const QDateTime r = v && v->ranura().isValid() ? v->ranura() : QDateTime(fecha(), QTime(9, 0));
        nueva(r, r.addSecs(30 * 60));
    });
    connect(btEditar, &QToolButton::clicked, this, [this] {
        if (VistaDia *v = vistaActual(); v && v->seleccionada() > 0) editar(v->seleccionada());
    });
    connect(btBorrar, &QToolButton::clicked, this, [this] {
        if (VistaDia *v = vistaActual(); v && v->seleccionada() > 0) borrar(v->seleccionada());
    });
    connect(btCfg, &QToolButton::clicked, this, &TFAgenda::ajustes);
    for (VistaDia *v : {vistaDia, vistaSemana}) {
        connect(v, &VistaDia::pideNueva, this, &TFAgenda::nueva);
        connect(v, &VistaDia::pideEditar, this, &TFAgenda::editar);
        connect(v, &VistaDia::pideBorrar, this, &TFAgenda::borrar);
        // The store already holds what was stored (or reloaded after a refusal): the other views
        // lay out again when shown, only the overlap warning is new.
        connect(v, &VistaDia::cambiado, this, &TFAgenda::avisa);
        connect(v, &VistaDia::diaElegido, this, &TFAgenda::setFecha);
    }
    connect(vistaMes, &VistaMes::diaElegido, this, &TFAgenda::setFecha);
    // Opening a day from the month view shows it on the day page.
    connect(vistaMes, &VistaMes::abreDia, this, [this](const QDate &d) {
        setFecha(d);
        Paginas->setCurrentWidget(pgDia);
    });
    connect(vistaMes, &VistaMes::pideEditar, this, &TFAgenda::editar);
    connect(btAddAgen, &QToolButton::clicked, this, [this] {
        const QDateTime ahora = QDateTime::currentDateTime();
        // The list page starts the new appointment at the current time of day, to the minute, on
        // the chosen date.
        const QDateTime ini(fecha(), QTime(ahora.time().hour(), ahora.time().minute()));
        nueva(ini, ini.addSecs(30 * 60));
    });
    connect(btEditAgen, &QToolButton::clicked, this, [this] {
        if (idLista() > 0) editar(idLista());
    });
    connect(btDelAgen, &QToolButton::clicked, this, [this] {
        if (idLista() > 0) borrar(idLista());
    });
    connect(btRefreshAgen, &QToolButton::clicked, this, &TFAgenda::cargaLista);
    connect(btFactura, &QToolButton::clicked, this, &TFAgenda::factura);
    connect(ToolButton5, &QToolButton::clicked, this, [this] {
        TFSms sms(fecha(), this);
        sms.exec();
        cargaLista();
    });
    connect(listaDia, &QTableWidget::cellDoubleClicked, this, [this] {
        if (idLista() > 0) editar(idLista());
    });

    // The program's reminder window; the program looks for due reminders every half minute,
    // and the agenda each time it is shown.
    recordatorios = TFRecordatorios::delPrograma(this);
    vigilaRecordatorios();

    // The settings come first, so the day view has its granularity and width in days before
    // fechaCambiada lays it out; creaBotonesRecurso picks the first resource, but reloads only
    // once the window is visible.
    aplicaAjustes();
    creaBotonesRecurso();
    Calendario->setSelectedDate(QDate::currentDate());
    fechaCambiada();
    vistaDia->muestraHora(QTime(7, 0));
    vistaSemana->muestraHora(QTime(7, 0));
}

QDate TFAgenda::fecha() const
{
    return Calendario->selectedDate();
}

void TFAgenda::setFecha(const QDate &d)
{
    // An equal date is skipped, so selectionChanged, and with it fechaCambiada, fires only on a
    // real change.
    if (d.isValid() && d != Calendario->selectedDate()) Calendario->setSelectedDate(d);
}

VistaDia *TFAgenda::vistaActual() const
{
    if (Paginas->currentWidget() == pgDia) return vistaDia;
    if (Paginas->currentWidget() == pgSemana) return vistaSemana;
    return nullptr;
}

void TFAgenda::aplicaAjustes()
{
    vistaDia->setGranularidad(granularidadAgenda());
    vistaSemana->setGranularidad(granularidadAgenda());
    // The day view's width in days comes from the settings; the week view always gets 7 days, in
    // fechaCambiada.
    vistaDia->setFechas(fecha().isValid() ? fecha() : QDate::currentDate(), diasDefAgenda());
}

void TFAgenda::ajustes()
{
    // Created on first use and kept, like the other settings windows.
    if (!m_cfg) m_cfg = new TFCfgAgen(this);
    Dataset *emp = Datos()->ZEmp;
    // The settings window works on the shared ZEmp row, which is put in edit first when it is
    // open.
    if (emp->isOpen() && !emp->isEditing()) emp->edit();
    m_cfg->exec();
    // On close the granularity and days are applied again and the page redrawn.
    aplicaAjustes();
    fechaCambiada();
}

void TFAgenda::creaBotonesRecurso()
{
    for (QToolButton *b : botonesRecurso)
        b->hide();
    const QVector<Recurso> rs = recursosAgenda();
    // Bounded by both lists: at most five resources get buttons, with names cut to 10 characters
    // on the button and whole in the tooltip.
    for (int i = 0; i < rs.size() && i < botonesRecurso.size(); ++i) {
        QToolButton *b = botonesRecurso[i];
        b->setText(rs[i].nombre.left(10));
        b->setToolTip(rs[i].nombre);
        b->setProperty("recurso", rs[i].id);
        b->show();
    }
    // With no resources no button is checked and the store keeps its resource.
    if (!rs.isEmpty()) {
        botonesRecurso[0]->setChecked(true);
        eligeRecurso(rs[0].id);
    }
}

void TFAgenda::eligeRecurso(int id)
{
    m_store->setResourceID(id);
    for (QToolButton *b : botonesRecurso)
        if (b->property("recurso").toInt() == id) b->setChecked(true);
    // While the window is hidden only the store changes; showEvent reloads later.
    if (isVisible()) recarga();
}

void TFAgenda::mueve(int paso)
{
    const QWidget *p = Paginas->currentWidget();
    // The week page moves 7 days and the month page one month; the day page moves as many days as
    // it shows, and the list moves one. With 3 days shown, next goes from the 10th to the 13th.
    if (p == pgSemana)
        setFecha(fecha().addDays(7 * paso));
    else if (p == pgMes)
        setFecha(fecha().addMonths(paso));
    else
        setFecha(fecha().addDays(paso * (p == pgDia ? vistaDia->dias() : 1)));
}

void TFAgenda::fechaCambiada()
{
    const QDate d = fecha();
    if (!d.isValid()) return;
    const QWidget *p = Paginas->currentWidget();
    if (p == pgDia) {
        // Several days side by side keep their first day while the chosen one is among them.
        QDate primero = vistaDia->primerDia();
        // With the 10th to 12th shown, choosing the 11th keeps the 10th first; choosing the 14th
        // makes it the first day.
        if (vistaDia->dias() == 1 || d < primero || d >= primero.addDays(vistaDia->dias())) primero = d;
        vistaDia->setFechas(primero, diasDefAgenda());
    } else if (p == pgSemana) {
        // Monday of d's week: dayOfWeek is 1 for Monday, so a Wednesday (3) goes back 2 days.
        vistaSemana->setFechas(d.addDays(1 - d.dayOfWeek()), 7);
    } else if (p == pgMes) {
        vistaMes->setFecha(d);
    } else if (p == pgBrowse) {
        cargaLista();
    }
    tituloFecha();
}

void TFAgenda::tituloFecha()
{
    const QLocale loc;
    const QDate d = fecha();
    const QWidget *p = Paginas->currentWidget();
    QString s;
    if (p == pgSemana) {
        const QDate l = d.addDays(1 - d.dayOfWeek()), dom = l.addDays(6);
        s = loc.toString(l, QStringLiteral("d MMM")) + QStringLiteral(" – ") +
            loc.toString(dom, QStringLiteral("d MMM yyyy"));
    } else if (p == pgMes) {
        s = loc.standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
        // Some locales give month names in lowercase, so the first letter is raised.
        s[0] = s[0].toUpper();
    } else {
        s = loc.toString(d, QLocale::LongFormat);
    }
    lbTitulo->setText(s);
}

void TFAgenda::recarga()
{
    m_store->invalida();
    // Only the page showing reads and lays out again; the others follow when they are chosen.
    fechaCambiada();
    cargaTareas();
}

void TFAgenda::cargaLista()
{
    const auto filas = listaDiaAgenda(m_store->resourceID(), fecha());
    listaDia->setRowCount(filas.size());
    for (int i = 0; i < filas.size(); ++i) {
        const FilaListaAgenda &f = filas[i];
        auto *color = new QTableWidgetItem;
        color->setBackground(colorCategoria(f.color));
        // The appointment id rides in column 0's UserRole, where idLista reads it back.
        color->setData(Qt::UserRole, f.id);
        listaDia->setItem(i, 0, color);
        const QStringList textos{f.inicio.toString(QStringLiteral("HH:mm")),
                                 f.fin.toString(QStringLiteral("HH:mm")),
                                 f.descripcion,
                                 f.paciente,
                                 f.servicio,
                                 f.factura};
        for (int k = 0; k < textos.size(); ++k)
            listaDia->setItem(i, k + 1, new QTableWidgetItem(textos[k]));
    }
    // Edit, delete and invoice are enabled only when the list has rows.
    btEditAgen->setEnabled(!filas.isEmpty());
    btDelAgen->setEnabled(!filas.isEmpty());
    btFactura->setEnabled(!filas.isEmpty());
    // m_filas keeps the rows in table order, and factura indexes it by the current row; the table
    // is not sorted here.
    m_filas = filas;
    if (!filas.isEmpty()) listaDia->selectRow(0);
}

int TFAgenda::idLista() const
{
    const int r = listaDia->currentRow();
    // With no current row or no id cell the result is 0, which callers treat as nothing chosen.
    if (r < 0 || !listaDia->item(r, 0)) return 0;
    return listaDia->item(r, 0)->data(Qt::UserRole).toInt();
}

void TFAgenda::factura()
{
    const int r = listaDia->currentRow();
    if (r < 0 || r >= m_filas.size()) return;
    const FilaListaAgenda f = m_filas[r];
    // An invoiced appointment opens its invoice, and the list is reloaded afterwards because it
    // may have changed.
    if (f.idFactura > 0) {
        const FabricaVentana crea = fabricaVentana(QStringLiteral("TFFacturaVenta"));
        if (!crea || !buscaFacturaV(f.idFactura)) return;
        std::unique_ptr<QWidget> w(crea(this));
        if (auto *d = qobject_cast<QDialog *>(w.get())) d->exec();
        cargaLista();
        return;
    }
    Facturar pet;
    // The candidates to invoice are the patient plus the insurer when there is one,
    // comma-separated, e.g. "125,7".
    pet.candidatos = QString::number(f.ficha) +
                     (f.idSeguro != 0 ? QStringLiteral(",") + QString::number(f.idSeguro) : QString());
    pet.paciente = f.ficha;
    pet.nombrePaciente = f.paciente;
    pet.servicio = f.idServicio;
    pet.nombreServicio = f.servicio;
    // The price is rounded to whole units and scaled by 10000: 35.6 becomes 36, then 360000.
    pet.importe = qint64(qRound(buscaProductoPrecio(f.idServicio))) * 10000;
    pet.citas = QString::number(f.id);
    TFPasaFactura dlg(pet, this);
    if (dlg.exec() == QDialog::Accepted) cargaLista();
}

void TFAgenda::cargaTareas()
{
    // Signals are blocked while filling, so adding checkable items never reaches the itemChanged
    // handler that stores tasks.
    QSignalBlocker b(Tareas);
    Tareas->clear();
    QVector<Tarea> ts;
    try {
        // A read error leaves the list empty without any message.
        ts = tareasRecurso(m_store->resourceID(), cbCompletados->isChecked(), btAll->isChecked(), fecha());
    } catch (const DbError &) {
    }
    const QDate hoy = QDate::currentDate();
    for (const Tarea &x : ts) {
        QString texto = x.descripcion;
        if (x.vencimiento.isValid())
            texto += QStringLiteral("  (") + x.vencimiento.toString(QStringLiteral("dd/MM/yyyy")) +
                     QLatin1Char(')');
        auto *it = new QListWidgetItem(texto, Tareas);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(x.completado ? Qt::Checked : Qt::Unchecked);
        it->setData(Qt::UserRole, x.id);
        it->setToolTip(x.detalles);
        // An overdue task that is not done is shown in red.
        if (!x.completado && x.vencimiento.isValid() && x.vencimiento.date() < hoy)
            it->setForeground(QColor(0xdc, 0x26, 0x26));
    }
}

bool TFAgenda::editaTarea(int id)
{
    Tarea tarea;
    tarea.recursoId = m_store->resourceID();
    // A new task defaults to being due at midnight on the chosen date.
    tarea.vencimiento = QDateTime(fecha(), QTime(0, 0));
    if (id > 0) {
        bool hallada = false;
        for (const Tarea &x : tareasRecurso(m_store->resourceID(), true, true, fecha()))
            if (x.id == id) {
                tarea = x;
                hallada = true;
            }
        // When the task is gone meanwhile, no dialog opens.
        if (!hallada) return false;
    }
    QDialog d(this);
    d.setObjectName(QStringLiteral("DlgTarea"));
    d.setWindowTitle(t(6362));
    auto *desc = new QLineEdit(tarea.descripcion);
    desc->setObjectName(QStringLiteral("desc"));
    desc->setMaxLength(255);
    auto *vence = new QCheckBox(t(6363));
    vence->setChecked(tarea.vencimiento.isValid());
    auto *fechaV = new QDateEdit(tarea.vencimiento.isValid() ? tarea.vencimiento.date() : fecha());
    fechaV->setCalendarPopup(true);
    fechaV->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    connect(vence, &QCheckBox::toggled, fechaV, &QWidget::setEnabled);
    fechaV->setEnabled(vence->isChecked());
    auto *hecha = new QCheckBox(t(6364));
    hecha->setChecked(tarea.completado);
    auto *det = new QPlainTextEdit(tarea.detalles);
    auto *f = new QFormLayout(&d);
    f->addRow(t(70), desc);
    auto *filaV = new QHBoxLayout;
    filaV->addWidget(vence);
    filaV->addWidget(fechaV);
    filaV->addStretch();
    filaV->addWidget(hecha);
    f->addRow(QString(), filaV);
    f->addRow(t(6365), det);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    bb->button(QDialogButtonBox::Ok)->setText(t(2));
    bb->button(QDialogButtonBox::Cancel)->setText(t(4));
    f->addRow(bb);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return false;
    tarea.descripcion = desc->text().trimmed();
    tarea.detalles = det->toPlainText();
    // With the due date unticked, an invalid (empty) date-time is stored.
    tarea.vencimiento = vence->isChecked() ? QDateTime(fechaV->date(), QTime(0, 0)) : QDateTime();
    tarea.completado = hecha->isChecked();
    try {
        grabaTarea(tarea);
    } catch (const DbError &e) {
        MostrarError(t(32), e.message());
        return false;
    }
    cargaTareas();
    return true;
}

void TFAgenda::avisa(int id)
{
    // An id of 0 or less hides the warning.
    const QString a = id > 0 ? avisoSolapes(*m_store, id) : QString();
    lbAviso->setText(a);
    lbAviso->setVisible(!a.isEmpty());
}

void TFAgenda::nueva(const QDateTime &inicio, const QDateTime &fin)
{
    // Without a chosen resource no appointment is created.
    if (m_store->resourceID() <= 0) return;
    int id = 0;
    try {
        // Any std::exception from nuevaCita abandons the new appointment without a message.
        id = m_store->nuevaCita(inicio, fin).id;
    } catch (const std::exception &) {
        return;
    }
    // The dialog decides whether the appointment is stored; the window reloads either way and
    // warns of overlaps only when the dialog reports success.
    const bool ok = TDlgEventEdit::Execute(*m_store, id, this);
    recarga();
    avisa(ok ? id : 0);
}

void TFAgenda::editar(int id)
{
    // The schedule may hold only the window's appointments; the dialog works on this one.
    if (!m_store->cita(id)) return;
    const bool ok = TDlgEventEdit::Execute(*m_store, id, this);
    recarga();
    avisa(ok ? id : 0);
}

void TFAgenda::borrar(int id)
{
    // The appointment is read before the question only for its description; the deletion itself
    // goes by id.
    Cita *c = m_store->cita(id);
    if (!c) return;
    if (!Confirm(t(30) + QLatin1Char(' ') + t(195) + QStringLiteral(" «") + c->descripcion +
                 QStringLiteral("»?")))
        return;
    const QString m = borraCita(*m_store, id);
    recarga();
    // A stale overlap warning is hidden after a deletion, and any failure message comes after the
    // reload.
    lbAviso->hide();
    if (!m.isEmpty()) mensaje(m);
}

void TFAgenda::hoy()
{
    setFecha(QDate::currentDate());
    // The view scrolls to an hour before the current time.
    if (VistaDia *v = vistaActual()) v->muestraHora(QTime::currentTime().addSecs(-3600));
    recarga();
}

void TFAgenda::siguienteHueco()
{
    bool ok = false;
    // The duration is asked from 5 to 720 minutes in steps of 5, with 30 as the default.
    const int minutos = QInputDialog::getInt(this, t(6339), t(6340), 30, 5, 12 * 60, 5, &ok);
    if (!ok) return;
    VistaDia *v = vistaActual();
    QDateTime desde = v && v->ranura().isValid() ? v->ranura() : QDateTime(fecha(), QTime(0, 0));
    // The search never starts in the past: an earlier slot or date is replaced by now.
    if (desde < QDateTime::currentDateTime()) desde = QDateTime::currentDateTime();
    QDateTime hueco;
    try {
        hueco = m_store->siguienteHueco(m_store->resourceID(), desde, minutos, granularidadAgenda());
    } catch (const std::exception &) {
    }
    // When no gap was found or the search threw, the user is told for how many minutes.
    if (!hueco.isValid()) {
        Aviso(t(6342).arg(minutos));
        return;
    }
    // The calendar jumps to the gap's day; the current day or week view then selects the gap and
    // scrolls to an hour before it.
    setFecha(hueco.date());
    if (VistaDia *w = vistaActual()) {
        w->setRanura(hueco);
        w->muestraHora(hueco.time().addSecs(-3600));
    }
    lbAviso->setText(
        t(6341).arg(minutos).arg(QLocale().toString(hueco, QStringLiteral("dddd d MMMM HH:mm"))));
    lbAviso->show();
}

void TFAgenda::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only shows requested by the program reload the report list.
    if (!e->spontaneous()) abreInformes();
    recarga();
    // Marks that the WindowActivate following this show needs no second reload.
    m_recienMostrada = true;
    // The reminder check is queued, so it runs after the window has finished showing.
    QTimer::singleShot(0, recordatorios, &TFRecordatorios::comprueba);
}

bool TFAgenda::event(QEvent *e)
{
    // Other windows may have changed appointments (invoicing, the patient's page).
    if (e->type() == QEvent::WindowActivate && isVisible()) {
        // The first activation after a show is skipped because showEvent has just reloaded; later
        // activations reload.
        if (m_recienMostrada)
            m_recienMostrada = false;
        else
            recarga();
    }
    return QWidget::event(e);
}

// ---------------------------------------------------------------- reports

std::function<void(const QString &, const QString &, bool, const QDate &, const QDate &)>
    TFAgenda::imprimeInformeAgenda;
std::function<void(const QString &, const QString &)> TFAgenda::disenaInformeAgenda;

void TFAgenda::abreInformes()
{
    try {
        m_inf->close();
        m_inf->setSql(
            QStringLiteral("SELECT * FROM INFORMES\nWHERE GRUPO = :GRUPO\nOR ID = 1\nORDER BY ORDEN"));
        // Group 700 is bound as :GRUPO, and the row with ID 1 is listed as well.
        m_inf->setParam(QStringLiteral("GRUPO"), 700);
        m_inf->open();
    } catch (const DbError &e) {
        ArbolInf->clear();
        arbolInfCambia();
        MostrarError(t(32), e.message());
        return;
    }
    llenaArbol(ArbolInf, *m_inf, 0, QStringLiteral("NOMBRE"), true, QStringLiteral("ICONO"));
    arbolInfCambia();
}

void TFAgenda::arbolInfCambia()
{
    QTreeWidgetItem *it = ArbolInf->currentItem();
    const bool hoja = it && it->parent();
    // Each button is enabled only on a leaf, and only when its hook has been assigned.
    btPreview->setEnabled(hoja && bool(imprimeInformeAgenda));
    btDesign->setEnabled(hoja && bool(disenaInformeAgenda));
}

bool TFAgenda::informeActual(QString &plantilla, QString &vista) const
{
    QTreeWidgetItem *it = ArbolInf->currentItem();
    if (!it || !it->parent() || !m_inf->isOpen()) return false;
    // The leaf's value at UserRole + 2 is read as a row of m_inf and checked against recordCount
    // before use.
    const int fila = it->data(0, Qt::UserRole + 2).toInt();
    if (fila < 0 || fila >= m_inf->recordCount()) return false;
    // A column missing from the dataset gives an empty string rather than a failure.
    const auto col = [this, fila](const char *c) {
        const int i = m_inf->fieldIndex(QString::fromLatin1(c));
        return i >= 0 ? m_inf->valueAt(fila, i).toString().trimmed() : QString();
    };
    plantilla = col("INFORME");
    vista = col("TABLA");
    // Without a template name there is nothing to print or design.
    return !plantilla.isEmpty();
}

void TFAgenda::rangoVista(QDate &desde, QDate &hasta) const
{
    const QWidget *p = Paginas->currentWidget();
    const QDate d = fecha().isValid() ? fecha() : QDate::currentDate();
    if (p == pgDia) {
        // The report gets the days shown, Monday to Sunday of the week, the whole month or the
        // list's single day; a February day of a leap year gives the 1st to the 29th.
        desde = vistaDia->primerDia().isValid() ? vistaDia->primerDia() : d;
        // max(1, …) keeps hasta from falling before desde if the view reports 0 days.
        hasta = desde.addDays(std::max(1, vistaDia->dias()) - 1);
    } else if (p == pgSemana) {
        desde = d.addDays(1 - d.dayOfWeek());
        hasta = desde.addDays(6);
    } else if (p == pgMes) {
        desde = QDate(d.year(), d.month(), 1);
        hasta = desde.addMonths(1).addDays(-1);
    } else {
        desde = hasta = d;
    }
}

bool TFAgenda::previewInforme(bool imprimir)
{
    QString plantilla, vista;
    if (!imprimeInformeAgenda || !informeActual(plantilla, vista)) return false;
    QDate desde, hasta;
    rangoVista(desde, hasta);
    imprimeInformeAgenda(plantilla, vista, imprimir, desde, hasta);
    return true;
}

bool TFAgenda::disenaInforme()
{
    QString plantilla, vista;
    if (!disenaInformeAgenda || !informeActual(plantilla, vista)) return false;
    disenaInformeAgenda(plantilla, vista);
    return true;
}
