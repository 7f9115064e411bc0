#pragma once
// Spreadsheet export of a grid: a real .xlsx workbook (one header row of the visible titles,
// one row per record in list order, numbers as numbers, dates as dates, fitted columns),
// saved where the user chooses and opened with the desktop's default application.
//
// QUELMAR_NO_OPEN=1 in the environment writes the file without opening it (tests, scripts).
#include <QString>
#include <functional>

class DatasetModel;
class MetaGrid;
class QWidget;

/// Chooses the file an export goes to, given the proposed path (the user's documents folder
/// and the list's title); empty when the user cancelled. By default the save dialog; tests put
/// their own answer here. An empty function restores the dialog.
using EligeRutaXlsx = std::function<QString(QWidget *parent, const QString &propuesta)>;
void setEligeRutaXlsx(EligeRutaXlsx elige);
/// The path proposed for a list titled titulo: the documents folder and the title made safe
/// as a file name, with the ".xlsx" extension.
QString rutaPropuestaXlsx(const QString &titulo);

/// Writes the grid's visible bound columns and every row of its list to path. On failure no
/// file is left behind and error says why.
bool escribeXlsx(const DatasetModel &grid, const QString &path, const QString &hoja, QString *error);

/// Asks text 550; on yes asks where to save (setEligeRutaXlsx), writes the grid there and opens
/// it with the desktop's default program; when no program opens spreadsheets the user is told
/// where the file is. The file written, or empty when declined or failed (a failure is shown
/// to the user).
QString exportarXLS(MetaGrid *grid);
