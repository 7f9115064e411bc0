/*
 * Builds the startup splash: a fixed 317×243 frameless window, centred on the primary screen, with
 * a logo, the program name and a status line over a painted white-to-pale-blue gradient. The
 * window starts fully transparent. Showing it puts the text found by buscaTraduccion(633) in the
 * status line and starts a 50 ms timer. Each tick raises the alpha and the window opacity until
 * 255, then stops the timer and emits terminado.
 */
#include "tfsplash.h"

#include "cinta.h"
#include "data/traduccion.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TFSplash::TFSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FSplash"));
    setFixedSize(317, 243);
    // The window starts invisible so the fade in tick begins at zero, matching m_alpha's initial
    // 0.
    ponOpacidad(0.0);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 26, 20, 18);
    auto *imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("Image1"));
    imagen->setPixmap(logoQuelmar(96));
    imagen->setAlignment(Qt::AlignCenter);
    col->addWidget(imagen, 1);
    auto *nombre = new QLabel(QStringLiteral("Quelmar"), this);
    nombre->setObjectName(QStringLiteral("lbNombre"));
    QFont f = nombre->font();
    f.setPointSizeF(f.pointSizeF() * 1.9);
    f.setBold(true);
    nombre->setFont(f);
    nombre->setAlignment(Qt::AlignCenter);
    nombre->setStyleSheet(QStringLiteral("color: #0d5f78;"));
    col->addWidget(nombre);
    Label1 = new QLabel(QStringLiteral("Conectando ...."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: #4a5d70;"));
    col->addWidget(Label1);

    // Moves the window's own centre onto the primary screen's centre. With no primary screen the
    // window keeps its default position.
    if (const QScreen *s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());

    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &TFSplash::tick);
}

void TFSplash::ponOpacidad(qreal o)
{
    // Platforms without window opacity (offscreen rendering) would complain at every step;
    // the fade then only measures out the wait.
    static const bool admite = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
    if (admite) setWindowOpacity(o);
}

void TFSplash::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Label1->setText(buscaTraduccion(633));
    // Once the fade has finished, m_alpha stays at 255, so showing the window again does not
    // restart the timer.
    if (m_alpha < 255) m_timer.start();
}

void TFSplash::tick()
{
    // Going from 0 to 255 in steps of 5 takes 51 ticks, about 2.55 s at 50 ms each. qMin keeps the
    // last step from passing 255.
    if (m_alpha < 255) m_alpha = qMin(255, m_alpha + 5);
    ponOpacidad(m_alpha / 255.0);
    if (m_alpha >= 255) {
        m_timer.stop();
        emit terminado();
    }
}

void TFSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0xdc, 0xec, 0xf3));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x8f, 0xb3, 0xc4));
    // adjusted(0, 0, -1, -1) keeps the right and bottom edges of the one-pixel border inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
