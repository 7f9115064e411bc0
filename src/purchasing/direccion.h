#pragma once
// The composed address text (DIRECCION) of a document header: the lines a printed document and
// the address box show, built from the separate address columns.
#include <QString>

class Dataset;

/// Domicile, second domicile, town and postal code, each on its own line when not empty; then
/// the province's name, after " - " on the postal code's line or on a line of its own. No
/// country line.
QString componeDireccion(const QString &domicilio, const QString &domicilio2, const QString &poblacion,
                         const QString &cdpostal, const QString &provincia);

/// Rebuilds DIRECCION of ds's current record from its DOMICILIO, DOMICILIO2, POBLACION, CDPOSTAL
/// and PROVINCIA (a province id, named through the provinces table). The record must be in edit.
void rehaceDireccion(Dataset *ds);
