#pragma once
// Shared routines that find, create and number patient and insurer rows.
#include <QDate>
#include <QString>

/// Reloads ZCli on the patient with that id; true when found (it is then the current row).
bool buscaCli(int id);
/// CODIGO of the patient (loaded as buscaCli does); empty when not found.
QString codigoCli(int id);
/// True when a stored patient has that clinical-history number. Does not touch ZCli.
bool buscaHistoria(const QString &historia);
/// EMAIL of the patient, empty when there is none.
QString buscaMailCli(int id);
/// Advances the clinical-history counter of the settings by one and returns the new value
/// (stored at once; the value is used up even when the patient is never stored).
int nextHist();
/// Opens ZCli on an empty selection and appends a new patient (SEGURO 0, FECHAALTA today).
void nuevoCli();
/// As nuevoCli, for a new insurer (SEGURO 1).
void nuevoSeg();
/// Age in whole years today; 0 for an empty or future date.
int calcEdad(const QDate &nacimiento, const QDate &hoy = QDate::currentDate());
/// Town of a Spanish postal code (the province name for a capital's code); empty when the
/// company is not in Spain or the code is unknown.
QString buscaCdPostal(const QString &cp);
