#pragma once
// Gathers one remittance from the database and writes its direct-debit file.
#include "tnormasepa.h"

#include <QList>
#include <QString>
#include <QStringList>

/// The two layouts of the direct-debit file: the Spanish banks' flat file (the default) and the
/// ISO 20022 XML message.
enum class FormatoRemesa { Plano, Xml };

/// Filters the save dialog of the remittance offers, the flat file first as the default (texts
/// 6225 and 6226).
QStringList filtrosFicheroRemesa();

/// The format the user chose in the save dialog: the filter picked, or with no filter known the
/// name's extension (".xml" means XML); the flat file otherwise. `fichero` comes back with the
/// chosen format's extension when the user typed none.
FormatoRemesa formatoFicheroRemesa(const QString &filtroElegido, QString &fichero);

/// Writes the direct-debit file of remittance `idRemesa` to `fichero`, reading the settings, the
/// remittance with its account's IBAN and its invoices through the data module's connection.
///
/// The debits follow `ordenFacturas` (invoice `ID`s, the order of the remittance window's grid);
/// invoices of the remittance missing from the list follow in number order, and ids that are not
/// in the remittance are ignored. An empty list means number order throughout.
///
/// Everything the user must know is shown through the message interface: an unknown remittance
/// or a database failure (nothing written), text 439 for a remittance without invoices (nothing
/// written, `idTexto` "439"), the collected warnings (countries that fall back to "ES", debtor
/// accounts that are no valid IBAN) in one box before writing, and the writer's own messages.
/// `error` holds why nothing was written when the routine itself stopped. The file only appears
/// under its name when complete; telling the user where it went (text 613) is the caller's part.
///
/// An id of the list whose invoice belongs to another remittance stops the routine with a message
/// naming it (the grid is out of date). `FormatoRemesa::Xml` writes pain.008.001.08 instead of
/// the flat file (remesa_xml.h); it refuses, writing nothing, what the flat file would only mark.
SepaResultado generaFicheroRemesa(int idRemesa, const QList<int> &ordenFacturas, const QString &fichero,
                                  FormatoRemesa formato = FormatoRemesa::Plano);
