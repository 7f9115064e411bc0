#pragma once
// The ribbon of the main window: one page of groups, each a row of large buttons with the
// group's caption under them, a round application button at the top left and the window
// caption at the top right. Captions are text identifiers until the window is translated.
#include <QIcon>
#include <QTabWidget>

class QAction;
class QLabel;
class QToolButton;

class TCinta : public QTabWidget
{
    Q_OBJECT
public:
    /// pagina: the page caption (a text identifier).
    explicit TCinta(const QString &pagina, QWidget *parent = nullptr);

    /// Adds a group after the others; nombre is its object name, titulo its caption.
    QWidget *grupo(const QString &nombre, const QString &titulo);
    /// A large button for an action in a group; it follows the action's caption, hint and
    /// enabled state, or shows titulo instead of the caption when one is given.
    QToolButton *boton(QWidget *grupo, QAction *accion, const QString &titulo = QString());
    /// The round application button (its click is the caller's to connect).
    QToolButton *botonAplicacion() const { return m_app; }
    /// The caption at the top right (text 1 and the company name).
    void setTitulo(const QString &t);
    QString titulo() const;
    /// True when the window is too narrow for captions: the buttons show only their pictures
    /// (the caption stays in the tool tip).
    bool compacta() const { return m_compacta; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ajustaAncho();

    QWidget *m_pagina;
    QToolButton *m_app;
    QLabel *m_titulo;
    bool m_compacta = false;
    int m_anchoCompleto = 0; ///< what the page needs with captions, measured while it had them
};

/// Makes the desktop's icon theme reachable on desktops that announce none (bare X servers,
/// offscreen rendering): the first installed of a few well-known themes is used.
void preparaTemaIconos();
/// The icon of a ribbon action or shared picture: the desktop theme's icon when it has one,
/// otherwise one drawn here in the same spirit.
QIcon iconoQuelmar(const QString &clave);
/// The program's emblem (application button, splash, about window).
QPixmap logoQuelmar(int lado);
