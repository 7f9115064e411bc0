#pragma once
// General routines that need the desktop.
#include <QDate>
#include <QString>

/// Opens a document, a folder, a web address or a mail address with the desktop's default
/// program. Nothing happens for an empty text; false when the desktop could not open it.
bool abrepagina(const QString &direccion);

/// Copies a file without asking anything and without showing anything. An existing destination
/// is replaced whole or not at all (the copy is written beside it and renamed over it), and a
/// destination the user may not write is never replaced. A destination folder receives the file
/// under its own name. True when the copy is complete.
bool CopyShell(const QString &origen, const QString &destino);

/// Relative date ranges: 1 today, 2 Monday to Sunday of this week, 3 this month, 4 the previous
/// month, 5 this year. Any other kind leaves both dates as they were.
void ponFechas(int tipo, QDate &desde, QDate &hasta, const QDate &hoy = QDate::currentDate());
