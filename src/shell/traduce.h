#pragma once
// Windows are designed with text identifiers as their texts ("163", "2"); traduce replaces each
// of them by the text of the text table when the window is shown.

class QWidget;

/// Translates a window in place: its title and the texts of the widgets and actions it owns
/// (labels, buttons and their tool tips, group boxes, check boxes, tab pages, combo items with
/// the first item then selected, grid column titles, tool bars, menus, actions with their hints).
/// A text that is not a key of the text table stays as it is. A child window gets only its own
/// title translated; its contents are left to it.
void traduce(QWidget *w);
