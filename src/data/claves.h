#pragma once
// The keys the database enforces, told to the user in the words of the field they protect.
// Two workstations can both pass a rule's "is this number free?" check and then store the same
// value; the database refuses the second store, and this turns its refusal into the message the
// rule would have shown.
#include "database.h"

#include <QString>
#include <QStringList>

/// The name of the key (constraint or unique index) a duplicate-key message of the engine names;
/// empty when the message names none.
QString claveDeError(const QString &mensajeMotor);

/// The values of the refused key as the engine reports them ("Problematic key value is ..."),
/// one per key column, unquoted; empty when the message carries none.
QStringList valoresDeClave(const QString &mensajeMotor);

/// The message for a duplicate-key error: the field's own "already in use" text for the keys
/// the program knows (history number, product code, document number), the generic duplicate
/// key text otherwise. Only meaningful for DbErrorKind::KeyViolation.
QString mensajeClaveDuplicada(const DbError &e);
