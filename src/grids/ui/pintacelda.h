#pragma once
// Cell painting the lists, pickers and the pending-appointments window share: the agenda's
// category colours and the main window's small pictures drawn in place of a cell's text.
#include <QColor>
#include <QString>
#include <QVariant>

class QPainter;
class QStyleOptionViewItem;

/// Agenda colour of category 0 to 9; fuera for an empty value or one outside that range.
QColor colorCategoria(const QVariant &valor, const QColor &fuera = Qt::white);
/// Fills the cell 2 pixels inside its border with the category colour (see colorCategoria).
void pintaCategoria(QPainter *p, const QStyleOptionViewItem &opt, const QVariant &valor,
                    const QColor &fuera = Qt::white);
/// Clears the cell (highlight, its own background or the base colour) and centres one of the
/// main window's pictures in it.
void pintaImagen(QPainter *p, const QStyleOptionViewItem &opt, const QString &imagen);
