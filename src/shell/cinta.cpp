/*
 * Builds the main window's ribbon as a one-page tab widget. The page is a row of groups that ends
 * in a stretch; grupo() inserts each group, with a separator before all but the first, just ahead
 * of that stretch. boton() adds a large button to a group's top row. Whenever the page asks for a
 * new layout, or the ribbon is resized, ajustaAncho() compares the width with the width the page
 * needs with captions. It then switches every button between caption-under-icon and icon-only.
 */
#include "cinta.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {
// The selectors match the object names and the dynamic properties (grupoCinta, tituloGrupo,
// separadorCinta) that the methods below set on their widgets.
const char *kEstilo = R"(
TCinta::pane {
    border: none;
    border-top: 1px solid #b7c7d8;
    border-bottom: 1px solid #9fb3c8;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.55 #f3f7fb, stop:1 #e2eaf3);
}
TCinta QTabBar::tab {
    padding: 4px 18px 5px 18px;
    margin-left: 6px;
    color: #22384f;
    border: 1px solid transparent;
    border-bottom: none;
    border-top-left-radius: 4px;
    border-top-right-radius: 4px;
}
TCinta QTabBar::tab:selected {
    background: #ffffff;
    border-color: #b7c7d8;
    font-weight: bold;
}
QWidget#paginaCinta { background: transparent; }
QToolButton#AdvShapeButton1 { border: none; background: transparent; padding: 0px; }
QToolButton#AdvShapeButton1:hover { background: rgba(79, 195, 217, 60); border-radius: 15px; }
QLabel#tituloCinta { color: #22384f; padding-right: 10px; }
QWidget[grupoCinta="true"] QToolButton {
    border: 1px solid transparent;
    border-radius: 4px;
    padding: 3px 4px 2px 4px;
    color: #1d2b3a;
}
QWidget[grupoCinta="true"] QToolButton:hover { background: #dbeafa; border-color: #99c0e6; }
QWidget[grupoCinta="true"] QToolButton:pressed { background: #c1d9f3; border-color: #7aa9d8; }
QWidget[grupoCinta="true"] QToolButton:disabled { color: #98a4b0; }
QLabel[tituloGrupo="true"] { color: #5b6d80; font-size: 8pt; padding-top: 1px; }
QFrame[separadorCinta="true"] { color: #c9d5e2; }
)";
} // namespace

TCinta::TCinta(const QString &pagina, QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("Cinta"));
    setStyleSheet(QString::fromLatin1(kEstilo));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_pagina = new QWidget(this);
    m_pagina->setObjectName(QStringLiteral("paginaCinta"));
    auto *fila = new QHBoxLayout(m_pagina);
    fila->setContentsMargins(6, 3, 6, 2);
    fila->setSpacing(0);
    // The trailing stretch stays the last item: groups and separators go in at count() - 1, and a
    // count of 1 means no group has been added yet.
    fila->addStretch(1);
    addTab(m_pagina, pagina);
    // The filter passes the page's layout requests to ajustaAncho, since a change of caption
    // changes the width needed.
    m_pagina->installEventFilter(this);

    m_app = new QToolButton(this);
    m_app->setObjectName(QStringLiteral("AdvShapeButton1"));
    m_app->setIcon(QIcon(logoQuelmar(64)));
    m_app->setIconSize(QSize(26, 26));
    m_app->setFixedSize(30, 30);
    m_app->setAutoRaise(true);
    setCornerWidget(m_app, Qt::TopLeftCorner);

    m_titulo = new QLabel(this);
    m_titulo->setObjectName(QStringLiteral("tituloCinta"));
    setCornerWidget(m_titulo, Qt::TopRightCorner);
}

QWidget *TCinta::grupo(const QString &nombre, const QString &titulo)
{
    // The cast relies on the page having been given a QHBoxLayout in the constructor.
    auto *fila = static_cast<QHBoxLayout *>(m_pagina->layout());
    const bool primero = fila->count() == 1;
    if (!primero) {
        auto *sep = new QFrame(m_pagina);
        sep->setFrameShape(QFrame::VLine);
        sep->setProperty("separadorCinta", true);
        // The separator goes before the new group, so with groups A and B the row reads A,
        // separator, B, stretch.
        fila->insertWidget(fila->count() - 1, sep);
    }

    auto *g = new QWidget(m_pagina);
    g->setObjectName(nombre);
    g->setProperty("grupoCinta", true);
    auto *col = new QVBoxLayout(g);
    col->setContentsMargins(4, 0, 4, 0);
    col->setSpacing(0);
    // This row has to be the first item of the group's column: boton() reaches it as itemAt(0).
    auto *botones = new QHBoxLayout;
    botones->setSpacing(2);
    col->addLayout(botones, 1);
    auto *lb = new QLabel(titulo, g);
    lb->setObjectName(QStringLiteral("lb") + nombre);
    lb->setProperty("tituloGrupo", true);
    lb->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    col->addWidget(lb);
    fila->insertWidget(fila->count() - 1, g);
    return g;
}

QToolButton *TCinta::boton(QWidget *grupo, QAction *accion, const QString &titulo)
{
    auto *b = new QToolButton(grupo);
    b->setObjectName(QStringLiteral("bt") + accion->objectName());
    if (titulo.isEmpty()) {
        // With a default action the button takes its caption, icon, tool tip and enabled state
        // from the action.
        b->setDefaultAction(accion);
    } else {
        // A caption of its own: the button only borrows the action's picture and state.
        b->setText(titulo);
        b->setIcon(accion->icon());
        // The button is enabled now and again on every change of the action, because only the icon
        // is copied, not the whole action.
        const auto sigue = [b, accion] { b->setEnabled(accion->isEnabled()); };
        connect(accion, &QAction::changed, b, sigue);
        connect(b, &QToolButton::clicked, accion, &QAction::trigger);
        sigue();
        // Without the action's tool tip the caption would vanish with the compact ribbon.
        b->setToolTip(titulo);
    }
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setMinimumWidth(62);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding); // captions are never cut
    // Depends on the layout that grupo() built; a widget that grupo() did not create would not
    // have this layout.
    auto *botones = static_cast<QHBoxLayout *>(grupo->layout()->itemAt(0)->layout());
    botones->addWidget(b);
    return b;
}

void TCinta::setTitulo(const QString &t)
{
    m_titulo->setText(t);
}
QString TCinta::titulo() const
{
    return m_titulo->text();
}

void TCinta::resizeEvent(QResizeEvent *e)
{
    QTabWidget::resizeEvent(e);
    ajustaAncho();
}

bool TCinta::eventFilter(QObject *o, QEvent *e)
{
    // Captions change when the window is translated: the page asks for a new layout.
    if (o == m_pagina && e->type() == QEvent::LayoutRequest) ajustaAncho();
    return QTabWidget::eventFilter(o, e);
}

void TCinta::ajustaAncho()
{
    // Measured only while the buttons show captions; measuring in compact mode would give the
    // narrower icon-only width and switch captions back on at once.
    if (!m_compacta) m_anchoCompleto = m_pagina->layout()->sizeHint().width();
    // With a page needing 900 pixels and a ribbon 880 wide, 876 < 900 gives compact; the 4 pixels
    // leave room for the frame.
    const bool compacta = width() - 4 < m_anchoCompleto;
    // Buttons are restyled only when the mode flips, not on every resize.
    if (compacta == m_compacta) return;
    m_compacta = compacta;
    for (QToolButton *b : m_pagina->findChildren<QToolButton *>()) {
        b->setToolButtonStyle(compacta ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        // The 62-pixel minimum set in boton() is dropped in compact mode so icon-only buttons can
        // shrink to their picture.
        b->setMinimumWidth(compacta ? 0 : 62);
    }
}
