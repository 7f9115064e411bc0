#pragma once
// The keyboard of the program's windows: the order Tab follows, what Enter and Esc do in a
// record window, the record-navigation keys the main window lists, and the shortcuts written
// into the tool tips of the controls that have one.
#include <QList>

class QWidget;
class TMyForm;

/// The controls Tab visits in a window, in the order the eye reads them: region by region
/// (group boxes, framed panels, the pages of a tab widget in page order, scroll areas), and
/// inside a region by rows from top to bottom and, in a row, from left to right. Controls
/// explicitly hidden are left out; those on pages not shown now are placed as their page lays
/// them out.
QList<QWidget *> ordenVisual(QWidget *ventana);

/// Makes Tab follow ordenVisual. Run it when the window has its layout: once it is shown.
void ordenaTabulacion(QWidget *ventana);
/// ordenaTabulacion the first time a window is shown; later calls do nothing. The base windows
/// call it right after showing.
void ordenaTabulacionAlMostrar(QWidget *ventana);

/// Writes each shortcut into the tool tip of its control: actions with a key sequence or a
/// mnemonic, and buttons with a mnemonic ("Nuevo (Alt+N)"). Safe to run again.
void muestraAtajos(QWidget *ventana);

/// The keyboard of a record window: Enter in a field stores it and moves to the next field
/// (never presses a button); Esc does what the visible cancel button does (cancel the edit,
/// which closes a window opened on a new record) or closes the window when nothing is being
/// edited; Ctrl+I and Ctrl+A go to the first and prior record, of the grid that has the focus
/// when it can (a widget with primerRegistro() / registroAnterior()), otherwise of the
/// window's own dataset when it holds several records.
void instalaTecladoFicha(TMyForm *ventana);
