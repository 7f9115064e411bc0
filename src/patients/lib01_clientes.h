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

/// Another stored patient who may be the same person as the one being entered.
struct PosibleDuplicado
{
    int id = 0; ///< 0: none found
    QString codigo;
    QString nombre;
    QDate fechaNac;
    QString cif;
    bool porCif = false; ///< found by the tax id (otherwise by name and birth date)
};

/// A patient other than the one with id `propio` (0 for a new one) who has the same tax id
/// (blanks, dots, hyphens and case ignored), or the same first name and surnames (case and
/// accents ignored) and the same birth date. A tax id match comes first. Insurers are not
/// patients and are never returned. Reads only; throws DbError.
PosibleDuplicado buscaDuplicadoPaciente(const QString &nom, const QString &ape, const QDate &fechaNac,
                                        const QString &cif, int propio = 0);
