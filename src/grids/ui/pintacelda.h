#pragma once
// Cell painting the lists, pickers and the pending-appointments window share: the agenda's
// category colours and the main window's small pictures drawn in place of a cell's text.
#include <QColor>
#include <QString>
#include <QVariant>

class QIcon;
class QPainter;
class QStyleOptionViewItem;

/// Agenda colour of category 0 to 9; fuera for an empty value or one outside that range.
QColor colorCategoria(const QVariant &valor, const QColor &fuera = Qt::white);
/// Fills the cell 2 pixels inside its border with the category colour (see colorCategoria).
void pintaCategoria(QPainter *p, const QStyleOptionViewItem &opt, const QVariant &valor,
                    const QColor &fuera = Qt::white);
/// Draws the cell as usual with a small icon before its text (the kind of a stored file, how a
/// text was delivered). True: the cell is painted.
bool pintaConIcono(QPainter *p, const QStyleOptionViewItem &opt, const QIcon &icono);
/// Clears the cell (highlight, its own background or the base colour) and centres one of the
/// main window's pictures in it.
void pintaImagen(QPainter *p, const QStyleOptionViewItem &opt, const QString &imagen);
