#pragma once
// Spreadsheet export of a grid: a real .xlsx workbook (one header row of the visible titles,
// one row per record in list order, numbers as numbers, dates as dates, fitted columns),
// opened with the desktop's default application.
//
// QUELMAR_NO_OPEN=1 in the environment writes the file without opening it (tests, scripts).
#include <QString>

class DatasetModel;
class MetaGrid;

/// Writes the grid's visible bound columns and every row of its list to path. On failure no
/// file is left behind and error says why.
bool escribeXlsx(const DatasetModel &grid, const QString &path, const QString &hoja, QString *error);

/// Asks text 550; on yes writes the grid to a new file in the temporary folder and opens it with
/// the desktop's default program. The file written, or empty when declined or failed (a failure
/// is shown to the user).
QString exportarXLS(MetaGrid *grid);
