#pragma once
// Connects the report module to its windows: the preview, the print dialog, the date range of
// agenda reports and the report trees of the list windows.
class TInformes;

/// Installs the windows' hooks into the module and the list windows; call once at start-up,
/// before any list window is built.
void instalaVentanasInformes(TInformes *informes);
