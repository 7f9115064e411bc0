/*
 * Runs the main window and the process-wide hooks other subsystems use to reach it. A static hash
 * maps window class names to factories. Each ribbon action, built from the kAcciones table and
 * placed by kGrupos, opens its class through ejecuta in one of four ways: as an MDI child, as a
 * throwaway modal window, as the kept settings window, or as the about box. The status line holds
 * a path panel, a stacked panel switching between a blank label and the progress bar, two more
 * labels and an optional polled text. The first show translates and fills the window; closing asks
 * every child first. Keyboard actions route navigation and clipboard commands by method name.
 */
#include "tfprincipal.h"

#include "cinta.h"
#include "config.h"
#include "data/tdatos.h"
#include "data/traduccion.h"
#include "registro.h"
#include "tfacerca.h"
#include "traduce.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

// ---------------------------------------------------------------- window registry

namespace {
// Built on first use, so a registration made from another translation unit, even before main,
// finds the hash constructed.
QHash<QString, FabricaVentana> &registro()
{
    static QHash<QString, FabricaVentana> r;
    return r;
}
// Set by the constructor and cleared by the destructor only while it still points at that window.
// The free functions below do nothing while it is null.
TFPrincipal *g_principal = nullptr;
} // namespace

namespace {
std::function<QString()> g_textoEstado;
}

void registraTextoEstado(std::function<QString()> fn)
{
    g_textoEstado = std::move(fn);
}

void registraVentana(const QString &clase, FabricaVentana fabrica)
{
    // A second registration of the same class replaces the first. With a main window alive, the
    // actions are refreshed at once; otherwise the constructor's actualizaAcciones picks the
    // registration up.
    registro().insert(clase, std::move(fabrica));
    if (g_principal) g_principal->actualizaAcciones();
}

FabricaVentana fabricaVentana(const QString &clase)
{
    // value() returns an empty std::function for an unknown class, which callers test with bool().
    return registro().value(clase);
}

QStringList ventanasRegistradas()
{
    QStringList l = registro().keys();
    // Hash keys come out in no fixed order; sorting makes the list stable.
    l.sort();
    return l;
}

void barraProgreso(int pos, int max)
{
    if (g_principal) g_principal->progreso(pos, max);
}

// ---------------------------------------------------------------- actions

struct TFPrincipal::DefAccion
{
    const char *nombre;
    // A pointer to member lets one table both create and later read the named action fields,
    // through this->*miembro.
    QAction *TFPrincipal::*miembro;
    const char *titulo; ///< text identifier of the caption
    const char *pista;  ///< text identifier of the hint, or empty
    const char *clase;  ///< window class it opens
    Modo modo;
};

const TFPrincipal::DefAccion TFPrincipal::kAcciones[] = {
    {"alCfg", &TFPrincipal::alCfg, "136", "", "TFCfg", Modo::Ajustes},
    {"alClientes", &TFPrincipal::alClientes, "100", "", "TFBscClientes", Modo::Hija},
    {"alProductos", &TFPrincipal::alProductos, "289", "", "TFBscProductos", Modo::Hija},
    {"alAgenda", &TFPrincipal::alAgenda, "182", "", "TFAgenda", Modo::Hija},
    {"alSeguro", &TFPrincipal::alSeguro, "2002", "", "TFBscSeguro", Modo::Hija},
    {"alPresupuesto", &TFPrincipal::alPresupuesto, "41", "", "TFBscPresupuestoV", Modo::Hija},
    {"alFactura", &TFPrincipal::alFactura, "40", "", "TFBscFacturasV", Modo::Hija},
    {"alRemesa", &TFPrincipal::alRemesa, "437", "435", "TFBscRemesa", Modo::Modal},
    {"alProveedor", &TFPrincipal::alProveedor, "143", "", "TFBscProveedores", Modo::Hija},
    {"alGastos", &TFPrincipal::alGastos, "286", "", "TFBscGastos", Modo::Hija},
    {"alTesoreria", &TFPrincipal::alTesoreria, "552", "", "TFTesoreria", Modo::Modal},
    {"alOtros", &TFPrincipal::alOtros, "267", "", "TFBscOtros", Modo::Hija},
    {"alSeguimiento", &TFPrincipal::alSeguimiento, "268", "", "TFBscIncidencias", Modo::Hija},
    {"alAcercaDe", &TFPrincipal::alAcercaDe, "Acerca de", "", "TFAcerca", Modo::Acerca},
};

namespace {
struct DefGrupo
{
    const char *nombre;
    const char *titulo;
    std::initializer_list<const char *> acciones;
};
// The ribbon's groups in the order of their group index.
const DefGrupo kGrupos[] = {
    {"tbConfiguracion", "252", {"alCfg"}},
    {"tbPacientes", "2024", {"alClientes", "alProductos", "alAgenda", "alSeguro"}},
    {"tbVentas", "568", {"alPresupuesto", "alFactura", "alRemesa"}},
    {"tbCompras", "286", {"alProveedor", "alGastos"}},
    {"tbTesoreria", "553", {"alTesoreria"}},
    {"tbContactos", "248", {"alOtros", "alSeguimiento"}},
    {"tbAyuda", "309", {"alAcercaDe"}},
};
} // namespace

// ---------------------------------------------------------------- window

TFPrincipal::TFPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FPrincipal"));
    setWindowTitle(QStringLiteral("1"));
    setWindowIcon(QIcon(logoQuelmar(64)));
    g_principal = this;

    MDI = new QMdiArea(this);
    MDI->setObjectName(QStringLiteral("MDI"));
    MDI->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDI->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport's resizes reach eventFilter, which repaints the background and moves the link.
    MDI->viewport()->installEventFilter(this);
    setCentralWidget(MDI);

    lbWeb = new QLabel(MDI->viewport());
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    lbWeb->setText(QStringLiteral("<a style=\"color:#2c6f8f; text-decoration:none\" href=\"%1\">%1</a>")
                       .arg(QLatin1String(kWebFabricante)));
    lbWeb->setOpenExternalLinks(true);
    lbWeb->adjustSize();
    // The link is a child of the viewport, lowered beneath the child windows so they cover it.
    lbWeb->lower();

    creaCinta();
    creaEstado();
    creaTeclado();

    // Code width and price rounding come from the settings row of this database.
    if (Datos() && Datos()->conectado()) Datos()->leeAjustes();
    // Enables actions from the connection state and the factories registered so far.
    actualizaAcciones();
}

TFPrincipal::~TFPrincipal()
{
    if (g_principal == this) g_principal = nullptr;
}

TFPrincipal *TFPrincipal::instance()
{
    return g_principal;
}

void TFPrincipal::creaCinta()
{
    Cinta = new TCinta(QStringLiteral("310"), this);
    setMenuWidget(Cinta);
    // The application button closes the main window, which goes through closeEvent.
    connect(Cinta->botonAplicacion(), &QToolButton::clicked, this, &QWidget::close);

    for (const DefAccion &d : kAcciones) {
        auto *a = new QAction(QString::fromLatin1(d.titulo), this);
        a->setObjectName(QLatin1String(d.nombre));
        if (*d.pista) a->setToolTip(QString::fromLatin1(d.pista));
        a->setIcon(iconoQuelmar(a->objectName()));
        // Capturing d by reference is sound because kAcciones is a static array that outlives
        // every action.
        connect(a, &QAction::triggered, this, [this, &d] { ejecuta(d); });
        this->*(d.miembro) = a;
        m_acciones << a;
    }

    for (const DefGrupo &g : kGrupos) {
        QWidget *grupo = Cinta->grupo(QLatin1String(g.nombre), QLatin1String(g.titulo));
        for (const char *n : g.acciones) {
            // Names in kGrupos are looked up among the actions just created, so both tables must
            // use the same names.
            QAction *a = accion(QLatin1String(n));
            // The about button carries its own caption (text 14), not the action's.
            QToolButton *b = Cinta->boton(grupo, a, a == alAcercaDe ? QStringLiteral("14") : QString());
            if (a == alSeguimiento)
                b->setVisible(false); // reachable from the follow-up windows, not from here
        }
    }
}

void TFPrincipal::creaEstado()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("LineaEstado"));
    sb->setSizeGripEnabled(true);
    sb->setStyleSheet(QStringLiteral("QStatusBar { background: #e7eef5; border-top: 1px solid #b7c7d8; }"
                                     "QStatusBar::item { border: none; border-right: 1px solid #c3d0dd; }"
                                     "QStatusBar QLabel { padding: 1px 6px; color: #2b3d50; }"));
    panel1 = new QLabel(sb);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setFixedWidth(350);
    // Page 0 is a blank label and page 1 the progress bar; progreso switches between them.
    panel2 = new QStackedWidget(sb);
    panel2->setObjectName(QStringLiteral("panel2"));
    panel2->setFixedWidth(100);
    panel2->addWidget(new QLabel(panel2));
    Barra = new QProgressBar(panel2);
    Barra->setObjectName(QStringLiteral("Barra"));
    Barra->setTextVisible(false);
    Barra->setMaximumHeight(14);
    panel2->addWidget(Barra);
    panel3 = new QLabel(sb);
    panel3->setObjectName(QStringLiteral("panel3"));
    panel3->setFixedWidth(130);
    panel4 = new QLabel(sb);
    panel4->setObjectName(QStringLiteral("panel4"));
    sb->addWidget(panel1);
    sb->addWidget(panel2);
    sb->addWidget(panel3);
    sb->addWidget(panel4, 1);
    lbEstadoExtra = new QLabel(sb);
    lbEstadoExtra->setObjectName(QStringLiteral("lbEstadoExtra"));
    sb->addPermanentWidget(lbEstadoExtra);
    auto *reloj = new QTimer(this);
    auto lee = [this] {
        // Without a registered function, or with empty text, the extra label is hidden.
        const QString texto = g_textoEstado ? g_textoEstado() : QString();
        lbEstadoExtra->setText(texto);
        lbEstadoExtra->setVisible(!texto.isEmpty());
    };
    connect(reloj, &QTimer::timeout, this, lee);
    // Also runs once on mostrada, so the text appears without waiting for the first 30-second
    // tick.
    connect(this, &TFPrincipal::mostrada, this, lee);
    reloj->start(30000);
}

void TFPrincipal::creaTeclado()
{
    const auto crea = [this](const char *nombre, const QKeySequence &k) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(nombre));
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    DataSetFirst = crea("DataSetFirst", QKeySequence(Qt::CTRL | Qt::Key_I));
    DataSetPrior = crea("DataSetPrior", QKeySequence(Qt::CTRL | Qt::Key_A));
    EditCopy = crea("EditCopy", QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCut = crea("EditCut", QKeySequence(Qt::CTRL | Qt::Key_X));
    EditPaste = crea("EditPaste", QKeySequence(Qt::CTRL | Qt::Key_V));
    EditUndo = crea("EditUndo", QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // EditUndo is created disabled and gets no handler.
    EditUndo->setEnabled(false);
    connect(DataSetFirst, &QAction::triggered, this, [this] { invocaNavegacion("primerRegistro"); });
    connect(DataSetPrior, &QAction::triggered, this, [this] { invocaNavegacion("registroAnterior"); });
    connect(EditCopy, &QAction::triggered, this, [this] { invocaEdicion("copy"); });
    connect(EditCut, &QAction::triggered, this, [this] { invocaEdicion("cut"); });
    connect(EditPaste, &QAction::triggered, this, [this] { invocaEdicion("paste"); });
}

// Collects the focus widget and its ancestors, then the active child's widget. The first object
// whose meta-object has the exact no-argument method gets the call: focus in an editor inside a
// list window that declares primerRegistro() invokes the list window.
void TFPrincipal::invocaNavegacion(const char *metodo)
{
    QList<QObject *> candidatos;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        candidatos << w;
    if (QMdiSubWindow *s = MDI->activeSubWindow()) candidatos << s->widget();
    const QByteArray firma = QByteArray(metodo) + "()";
    for (QObject *o : qAsConst(candidatos)) {
        // indexOfMethod only finds methods in the meta-object (slots, signals, invokables),
        // matched by the normalised signature such as "primerRegistro()".
        if (o && o->metaObject()->indexOfMethod(firma.constData()) >= 0) {
            QMetaObject::invokeMethod(o, metodo);
            return;
        }
    }
}

void TFPrincipal::invocaEdicion(const char *metodo)
{
    // Editors handle their own shortcuts first; this serves the rest (lists copy a cell).
    QWidget *w = QApplication::focusWidget();
    if (!w) return;
    const QByteArray firma = QByteArray(metodo) + "()";
    if (w->metaObject()->indexOfMethod(firma.constData()) >= 0) {
        QMetaObject::invokeMethod(w, metodo);
        return;
    }
    // The fallback serves only copy in item views, putting the current cell's display text on the
    // clipboard. Cut and paste do nothing there.
    if (auto *v = qobject_cast<QAbstractItemView *>(w); v && qstrcmp(metodo, "copy") == 0) {
        const QModelIndex i = v->currentIndex();
        if (i.isValid()) QGuiApplication::clipboard()->setText(i.data(Qt::DisplayRole).toString());
    }
}

QAction *TFPrincipal::accion(const QString &nombre) const
{
    for (QAction *a : m_acciones)
        if (a->objectName() == nombre) return a;
    return nullptr;
}

void TFPrincipal::actualizaAcciones()
{
    const bool datos = Datos() && Datos()->conectado();
    for (const DefAccion &d : kAcciones) {
        QAction *a = this->*(d.miembro);
        // The about action is always enabled. Every other action needs both a connection and a
        // registered factory.
        if (d.modo == Modo::Acerca)
            a->setEnabled(true);
        else
            a->setEnabled(datos && bool(fabricaVentana(QLatin1String(d.clase))));
    }
}

void TFPrincipal::setMotivoSinDatos(const QString &motivo)
{
    m_motivo = motivo;
    panel1->setText(motivo);
    panel1->setToolTip(motivo);
    // A non-empty reason shows in red bold; an empty one clears the style and leaves the text
    // blank.
    panel1->setStyleSheet(motivo.isEmpty() ? QString()
                                           : QStringLiteral("color: #b3261e; font-weight: bold;"));
    actualizaAcciones();
}

void TFPrincipal::ejecuta(const DefAccion &d)
{
    const QString clase = QLatin1String(d.clase);
    switch (d.modo) {
    case Modo::Hija:
        abreHija(clase);
        break;
    case Modo::Modal: {
        // A fresh window each time, deleted as soon as abreModal returns.
        const FabricaVentana crea = fabricaVentana(clase);
        if (!crea) return;
        QWidget *w = crea(this);
        abreModal(w);
        delete w;
        break;
    }
    case Modo::Ajustes: {
        const FabricaVentana crea = fabricaVentana(clase);
        // The settings window is created once and kept in m_cfg. As a QPointer, it reads null if
        // that window is destroyed, and the next call creates another.
        if (!crea || !Datos() || !Datos()->conectado()) return;
        if (!m_cfg) m_cfg = crea(this);
        // The settings window edits the one settings row the whole program shares.
        Dataset *emp = Datos()->ZEmp;
        // Editing starts only on an open row not already in edit mode, so reopening the window
        // never calls edit() twice.
        if (emp->isOpen() && !emp->isEditing()) emp->edit();
        abreModal(m_cfg);
        break;
    }
    case Modo::Acerca:
        // The about box is created once and reused on every later click.
        if (!m_acerca) m_acerca = new TFAcerca(this);
        m_acerca->exec();
        break;
    }
}

void TFPrincipal::abreModal(QWidget *w)
{
    if (!w) return;
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->exec();
        return;
    }
    // A modal window that is not a dialog: the same wait, by hand.
    w->setWindowModality(Qt::ApplicationModal);
    // The widget must survive its own close, because the caller either deletes it (modal mode) or
    // keeps it (settings mode).
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QEventLoop espera;
    w->installEventFilter(this);
    // The loop is stored on the widget before show, so a Close or Hide that eventFilter sees on it
    // quits this loop and abreModal returns.
    w->setProperty("quelmarEspera", QVariant::fromValue(static_cast<QObject *>(&espera)));
    w->show();
    espera.exec();
    w->removeEventFilter(this);
}

QMdiSubWindow *TFPrincipal::subventana(const QString &clase) const
{
    // The first child whose widget carries the derived object name wins.
    const QString nombre = clase.mid(1);
    for (QMdiSubWindow *s : MDI->subWindowList())
        if (s->widget() && s->widget()->objectName() == nombre) return s;
    return nullptr;
}

QWidget *TFPrincipal::hija(const QString &clase) const
{
    QMdiSubWindow *s = subventana(clase);
    return s ? s->widget() : nullptr;
}

QList<QWidget *> TFPrincipal::hijas() const
{
    QList<QWidget *> out;
    for (QMdiSubWindow *s : MDI->subWindowList())
        if (s->widget()) out << s->widget();
    return out;
}

QWidget *TFPrincipal::abreHija(const QString &clase, const FabricaVentana &crea)
{
    // Repaints are held back while a child is restored or created, and released on every path
    // before returning.
    setUpdatesEnabled(false);
    QWidget *w = nullptr;
    if (QMdiSubWindow *s = subventana(clase)) {
        // Clears only the minimised bit, keeping maximised or other states, and marks the window
        // active.
        if (s->isMinimized()) s->setWindowState((s->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        s->show();
        s->raise();
        MDI->setActiveSubWindow(s);
        w = s->widget();
    } else if (const FabricaVentana f = crea ? crea : fabricaVentana(clase)) {
        w = f(nullptr);
        if (w) {
            // The name is set only when the factory left it empty, so subventana finds this child
            // on the next call.
            if (w->objectName().isEmpty()) w->setObjectName(clase.mid(1));
            QMdiSubWindow *s = MDI->addSubWindow(w);
            // Closing the child deletes it with its widget, so the next abreHija for that class
            // creates a new one.
            s->setAttribute(Qt::WA_DeleteOnClose);
            s->setWindowIcon(w->windowIcon().isNull() ? windowIcon() : w->windowIcon());
            s->showMaximized();
            MDI->setActiveSubWindow(s);
        }
    }
    setUpdatesEnabled(true);
    return w;
}

void TFPrincipal::progreso(int pos, int max)
{
    // A max of zero or less brings back the blank page and resets the bar.
    if (max <= 0) {
        panel2->setCurrentIndex(0);
        Barra->reset();
        return;
    }
    if (Barra->maximum() != max) Barra->setMaximum(max);
    // The position is clamped into range: pos 150 of max 100 shows full, and pos -5 shows empty.
    Barra->setValue(qBound(0, pos, max));
    panel2->setCurrentIndex(1);
    // Lets the bar repaint inside long loops without handling clicks or keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFPrincipal::traeAlFrente()
{
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible()) show();
    raise();
    activateWindow();
    emit traida();
}

QIcon TFPrincipal::imagen(const QString &nombre)
{
    return iconoQuelmar(nombre);
}

void TFPrincipal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Later shows, such as restoring from minimised, skip the one-time set-up below.
    if (m_mostrada) return;
    m_mostrada = true;
    traduce(this);
    // The report module's preview buttons are prepared here once reports exist.

    const Configuracion &cfg = configuracion();
    const bool datos = Datos() && Datos()->conectado();
    // A reason set through setMotivoSinDatos keeps panel1; otherwise it shows the database
    // location, or nothing without a connection.
    if (m_motivo.isEmpty()) {
        panel1->setText(datos ? Datos()->db().location().display() : QString());
        panel1->setToolTip(panel1->text());
    }
    QString carpeta = cfg.carpetaDatos;
    // Adds a missing slash: a folder "/srv/datos" gives "/srv/datos/Data/Reports/", and an empty
    // folder gives just "Data/Reports/".
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/'))) carpeta += QLatin1Char('/');
    panel4->setText(carpeta + QStringLiteral("Data/Reports/"));

    QString titulo = buscaTraduccion(1);
    // The name from the settings row is appended only when that row is open and not empty.
    if (datos && Datos()->ZEmp->isOpen() && !Datos()->ZEmp->isEmpty())
        titulo += QStringLiteral(" - ") + Datos()->ZEmp->field(QStringLiteral("NOMBRE")).asString();
    setWindowTitle(titulo);
    Cinta->setTitulo(titulo);

    grabaLOPD(0, buscaTraduccion(241), buscaTraduccion(1), buscaTraduccion(607));
    pintaFondo();
    colocaEnlace();
    // Queued, so mostrada is emitted from the event loop after this show event has returned.
    QTimer::singleShot(0, this, &TFPrincipal::mostrada);
}

void TFPrincipal::closeEvent(QCloseEvent *e)
{
    // Every child gets its say (a record with unsaved changes may refuse); while one stays
    // open the program does not end.
    MDI->closeAllSubWindows();
    // A child that refused to close leaves the event ignored, and the program keeps running.
    if (!MDI->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    // The closing entry is written only if the opening one in showEvent was.
    if (m_mostrada) grabaLOPD(0, buscaTraduccion(609), buscaTraduccion(1), buscaTraduccion(608));
    liberaLog();
    // The report module is released here once it exists.
    e->accept();
}

void TFPrincipal::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    colocaEnlace();
}

bool TFPrincipal::eventFilter(QObject *o, QEvent *e)
{
    if (o == MDI->viewport() && e->type() == QEvent::Resize) {
        pintaFondo();
        colocaEnlace();
    } else if (e->type() == QEvent::Close || e->type() == QEvent::Hide) {
        if (auto *espera = qobject_cast<QEventLoop *>(o->property("quelmarEspera").value<QObject *>()))
            espera->quit();
    }
    // Events are never consumed here; each one continues to its target.
    return QMainWindow::eventFilter(o, e);
}

void TFPrincipal::colocaEnlace()
{
    QWidget *vp = MDI->viewport();
    lbWeb->adjustSize();
    // The link sits 230 px left of the viewport's right edge, centred 30 px above the bottom. A
    // viewport of 800 by 600 with a 20 px label puts it at (570, 560). When the main window is 230
    // px wide or less, it goes to x 10.
    const int x = width() > 230 ? vp->width() - 230 : 10;
    lbWeb->move(qMax(0, x), qMax(0, vp->height() - 30 - lbWeb->height() / 2));
}

void TFPrincipal::pintaFondo()
{
    // The frame's background: a quiet gradient with the emblem and the clinic's name, seen
    // whenever no child window covers it.
    const QSize s = MDI->viewport()->size();
    // A zero-size viewport paints nothing and keeps the old background.
    if (s.isEmpty()) return;
    QPixmap pm(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0xf4, 0xf8, 0xfb));
    g.setColorAt(1, QColor(0xd9, 0xe6, 0xef));
    p.fillRect(pm.rect(), g);
    // The emblem side is the smaller of 160 and a third of the shorter viewport side. At 900 by
    // 600 that is 160; at 300 by 90 it is 30, so only the gradient is painted.
    const int lado = qMin(160, qMin(s.width(), s.height()) / 3);
    if (lado > 32) {
        p.setOpacity(0.16);
        // The emblem is centred a third of its side above the middle, and the name is drawn 12 px
        // below it.
        const QPoint c(s.width() / 2, s.height() / 2 - lado / 3);
        p.drawPixmap(c.x() - lado / 2, c.y() - lado / 2, logoQuelmar(lado));
        p.setOpacity(0.45);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x2c, 0x4a, 0x63));
        QString nombre;
        if (Datos() && Datos()->conectado() && Datos()->ZEmp->isOpen() && !Datos()->ZEmp->isEmpty())
            nombre = Datos()->ZEmp->field(QStringLiteral("NOMBRE")).asString();
        p.drawText(QRect(0, c.y() + lado / 2 + 12, s.width(), 40), Qt::AlignHCenter | Qt::AlignTop,
                   nombre.isEmpty() ? QStringLiteral("Quelmar") : nombre);
    }
    p.end();
    // The pixmap becomes the frame's background brush, so it is rebuilt on each viewport resize.
    MDI->setBackground(QBrush(pm));
}
