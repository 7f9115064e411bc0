#pragma once
// Data loaded into a new database: the demo clinic and the benchmark volumes.
#include "data/database.h"

#include <QStringList>

class TDatos;

/// A realistic, deterministic demo clinic.
void loadDemo(Database &db);
/// N patients with proportional appointments, invoices and lines.
void loadScale(Database &db, int patients);
/// Opens a clinic database for a command (server password from QUELMAR_DB_PASSWORD, the
/// installation's text table); false after saying on stderr why it could not.
bool abreDatosAdmin(TDatos &datos, const QString &baseDatos);
/// quelmar-admin sepa <db> --remesa <id> --out <file>; returns the exit code.
int sepaCommand(const QStringList &args);
/// quelmar-admin report: a report template rendered to PDF.
int reportCommand(const QStringList &args);
/// quelmar-admin records: export the invoice records as envelopes and verify their chain.
int recordsCommand(const QStringList &args);
