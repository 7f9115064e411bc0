#include "teclado.h"

#include "data/dataset.h"
#include "data/tdatos.h"
#include "dblink.h"
#include "tmyform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// A key a control answers to without owning it as a shortcut (Esc of the cancel button).
const char *const kAtajo = "atajo";

// ---------------------------------------------------------------- visual order

bool esHoja(const QWidget *w)
{
    if (qobject_cast<const QTabBar *>(w)) return false;
    if (w->focusProxy()) return true;
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

/// A part of a window that the eye reads as a whole before going on: its controls stay
/// together in the order, wherever the rows of its neighbours fall.
bool esRegion(const QWidget *w)
{
    if (qobject_cast<const QToolBar *>(w) || qobject_cast<const QSplitter *>(w)) return true;
    if (const auto *f = qobject_cast<const QFrame *>(w))
        return f->frameShape() == QFrame::StyledPanel || f->frameShape() == QFrame::Panel ||
               f->frameShape() == QFrame::Box || f->frameShape() == QFrame::WinPanel;
    return false;
}

struct Elemento
{
    QRect r;
    QList<QWidget *> orden;
};

QList<QWidget *> ordenRegion(QWidget *region);

void recoge(QWidget *padre, QWidget *region, QList<Elemento> &out)
{
    const QObjectList hijos = padre->children();
    for (QObject *o : hijos) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        const QRect r(w->mapTo(region, QPoint(0, 0)), w->size());
        const bool contenedor = qobject_cast<QTabWidget *>(w) || qobject_cast<QStackedWidget *>(w) ||
                                qobject_cast<QScrollArea *>(w) || qobject_cast<QGroupBox *>(w);
        if (contenedor) {
            out << Elemento{r, ordenRegion(w)};
        } else if (esHoja(w)) {
            out << Elemento{r, {w}};
        } else if (esRegion(w)) {
            out << Elemento{r, ordenRegion(w)};
        } else {
            recoge(w, region, out);
        }
    }
}

/// Lays out a widget and, from the top down, everything inside it, now: a window that was never
/// shown, and the pages it does not show, have their layouts pending until they are shown.
void colocaTodo(QWidget *w)
{
    // A tab widget places its stack of pages on a resize, not through a layout.
    if (auto *tw = qobject_cast<QTabWidget *>(w)) {
        QResizeEvent e(tw->size(), tw->size());
        QCoreApplication::sendEvent(tw, &e);
    }
    if (QLayout *l = w->layout()) {
        l->invalidate();
        l->activate();
    }
    for (QObject *o : w->children())
        if (auto *h = qobject_cast<QWidget *>(o); h && !h->isWindow()) colocaTodo(h);
}

/// Gives a page that is not shown now the geometry its stack would give it, so its controls
/// have the places they will have on screen.
void colocaPagina(QWidget *pagina, QWidget *pila)
{
    if (pagina->size() != pila->size()) pagina->resize(pila->size());
    colocaTodo(pagina);
}

QList<QWidget *> ordenRegion(QWidget *region)
{
    if (auto *tw = qobject_cast<QTabWidget *>(region)) {
        QList<QWidget *> out;
        for (int i = 0; i < tw->count(); ++i) {
            QWidget *p = tw->widget(i);
            if (p->parentWidget()) colocaPagina(p, p->parentWidget());
            out += ordenRegion(p);
        }
        return out;
    }
    if (auto *st = qobject_cast<QStackedWidget *>(region)) {
        QList<QWidget *> out;
        for (int i = 0; i < st->count(); ++i) {
            colocaPagina(st->widget(i), st);
            out += ordenRegion(st->widget(i));
        }
        return out;
    }
    if (auto *sa = qobject_cast<QScrollArea *>(region))
        return sa->widget() ? ordenRegion(sa->widget()) : QList<QWidget *>();

    QList<Elemento> elementos;
    recoge(region, region, elementos);
    std::stable_sort(elementos.begin(), elementos.end(),
                     [](const Elemento &a, const Elemento &b) { return a.r.top() < b.r.top(); });
    // Rows: controls whose tops lie within half the smaller height of the row's first control
    // sit side by side (a combo box and an edit of one grid row differ by a pixel or two).
    QList<QList<Elemento>> filas;
    for (const Elemento &e : std::as_const(elementos)) {
        if (!filas.isEmpty()) {
            const Elemento &primero = filas.last().first();
            const int tolerancia = qMax(3, qMin(e.r.height(), primero.r.height()) / 2);
            if (e.r.top() - primero.r.top() <= tolerancia) {
                filas.last() << e;
                continue;
            }
        }
        filas << QList<Elemento>{e};
    }
    QList<QWidget *> out;
    for (QList<Elemento> &fila : filas) {
        std::stable_sort(fila.begin(), fila.end(),
                         [](const Elemento &a, const Elemento &b) { return a.r.left() < b.r.left(); });
        for (const Elemento &e : std::as_const(fila))
            out += e.orden;
    }
    return out;
}

// ---------------------------------------------------------------- record-window keys

class TecladoFicha : public QObject
{
public:
    explicit TecladoFicha(TMyForm *w) : QObject(w), m_w(w) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_w || e->type() != QEvent::KeyPress) return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & ~Qt::KeypadModifier) return false;
        if (k->key() == Qt::Key_Escape) {
            cancela();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return siguiente();
        return false;
    }

private:
    void cancela()
    {
        if (m_w->btNo->isVisible() && m_w->btNo->isEnabled())
            m_w->btNo->click();
        else
            m_w->reject();
    }

    bool siguiente()
    {
        QWidget *fw = QApplication::focusWidget();
        if (!fw || fw->window() != m_w) return false;
        // Buttons, lists and multi-line texts keep Enter for themselves.
        if (qobject_cast<QAbstractButton *>(fw) || qobject_cast<QAbstractItemView *>(fw) ||
            qobject_cast<QTextEdit *>(fw) || qobject_cast<QPlainTextEdit *>(fw))
            return false;
        // A text the field refused stays where it is, with the field, until it is mended.
        for (QWidget *w = fw; w && w != m_w; w = w->parentWidget()) {
            const DBLink *l = w->findChild<DBLink *>(QString(), Qt::FindDirectChildrenOnly);
            if (l && l->isModified()) return true;
        }
        // As Tab would: the window's tab order decides where the focus goes.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(fw, &tab);
        return true;
    }

    TMyForm *m_w;
};

void navega(TMyForm *w, const char *metodo, bool primero)
{
    const QByteArray firma = QByteArray(metodo) + "()";
    for (QWidget *x = QApplication::focusWidget(); x && x != w; x = x->parentWidget()) {
        if (x->metaObject()->indexOfMethod(firma.constData()) >= 0) {
            QMetaObject::invokeMethod(x, metodo);
            return;
        }
    }
    Dataset *ds = w->ActiveSource();
    if (!ds || !ds->isOpen() || ds->recordCount() < 2) return;
    if (!w->actualizaRegistro()) return;
    if (ds->isEditing() && !grabaDatos(*ds)) return;
    if (primero)
        ds->first();
    else
        ds->prior();
}

// ---------------------------------------------------------------- shortcuts in tool tips

QString sinAmpersand(QString s)
{
    s.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QChar(0x01), QLatin1Char('&'));
    return s;
}

QString conAtajo(const QString &texto, const QKeySequence &k)
{
    const QString atajo = k.toString(QKeySequence::NativeText);
    if (atajo.isEmpty() || texto.contains(QLatin1Char('(') + atajo + QLatin1Char(')'))) return texto;
    return texto + QStringLiteral(" (") + atajo + QLatin1Char(')');
}

} // namespace

QList<QWidget *> ordenVisual(QWidget *ventana)
{
    if (!ventana) return {};
    colocaTodo(ventana);
    return ordenRegion(ventana);
}

void ordenaTabulacion(QWidget *ventana)
{
    const QList<QWidget *> orden = ordenVisual(ventana);
    for (int i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden.at(i - 1), orden.at(i));
}

void ordenaTabulacionAlMostrar(QWidget *ventana)
{
    if (!ventana || !ventana->isVisible() || ventana->property("ordenTabulacion").toBool()) return;
    ventana->setProperty("ordenTabulacion", true);
    ordenaTabulacion(ventana);
}

void muestraAtajos(QWidget *ventana)
{
    if (!ventana) return;
    for (QAction *a : ventana->findChildren<QAction *>()) {
        if (a->isSeparator() || a->menu()) continue;
        QKeySequence k = a->shortcut();
        if (k.isEmpty()) k = QKeySequence::mnemonic(a->text());
        if (k.isEmpty()) continue;
        const QString base = a->toolTip().isEmpty() ? sinAmpersand(a->text()) : sinAmpersand(a->toolTip());
        if (base.isEmpty()) continue;
        a->setToolTip(conAtajo(base, k));
    }
    for (QAbstractButton *b : ventana->findChildren<QAbstractButton *>()) {
        // A tool button showing an action shows the action's tool tip.
        if (auto *t = qobject_cast<QToolButton *>(b); t && t->defaultAction()) continue;
        QKeySequence k = b->shortcut();
        if (k.isEmpty()) k = b->property(kAtajo).value<QKeySequence>();
        if (k.isEmpty()) k = QKeySequence::mnemonic(b->text());
        if (k.isEmpty()) continue;
        const QString base = b->toolTip().isEmpty() ? sinAmpersand(b->text()) : b->toolTip();
        if (base.isEmpty()) continue;
        b->setToolTip(conAtajo(base, k));
    }
}

void instalaTecladoFicha(TMyForm *ventana)
{
    ventana->installEventFilter(new TecladoFicha(ventana));
    const auto accion = [ventana](const char *nombre, const QKeySequence &k, const char *metodo,
                                  bool primero) {
        auto *a = new QAction(ventana);
        a->setObjectName(QLatin1String(nombre));
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        ventana->addAction(a);
        QObject::connect(a, &QAction::triggered, ventana,
                         [ventana, metodo, primero] { navega(ventana, metodo, primero); });
    };
    accion("DataSetFirst", QKeySequence(Qt::CTRL | Qt::Key_I), "primerRegistro", true);
    accion("DataSetPrior", QKeySequence(Qt::CTRL | Qt::Key_A), "registroAnterior", false);
    // Esc is handled above, not as a shortcut of the buttons; their tool tips still tell it.
    ventana->btNo->setProperty(kAtajo, QKeySequence(Qt::Key_Escape));
    ventana->btFin->setProperty(kAtajo, QKeySequence(Qt::Key_Escape));
}
