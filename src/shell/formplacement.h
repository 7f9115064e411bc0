#pragma once
// Size and position of a window per user, kept in the database (FORMS rows of the current user,
// section = the window's name), so a window opens where its user left it on any workstation.
#include <QObject>

class QWidget;

class FormPlacement : public QObject
{
    Q_OBJECT
public:
    explicit FormPlacement(QWidget *window);

    /// Places the window as stored; false when nothing usable is stored (the caller centres it).
    /// A stored place that no screen shows any more is moved back onto the nearest screen.
    bool restaura();
    /// Stores the window's current size and position. Database errors are not the user's
    /// business here: the placement is simply not kept.
    void guarda();
    /// The section name: the window's object name, its class name without the "T" otherwise.
    QString seccion() const;

private:
    QWidget *m_window;
};

/// Centres a window on the screen it is on (the primary screen before it is shown).
void centraEnPantalla(QWidget *window);
