#pragma once
// Copies of single records from the list windows: any record keyed by ID, and a product, whose
// key is its code and therefore has to be chosen by the user.
#include <QString>
#include <QStringList>
#include <functional>

class Dataset;

/// Copies the current record of ds into a new record of the same dataset, every column but ID
/// and those named in sinCopiar, and stores it at once (pending changes of a cached dataset are
/// applied in one transaction). The dataset's own rules give the identity and defaults. Returns
/// the new ID, or 0 when the store was refused or failed (the copy is dropped; the message has
/// been shown).
int dupRecID(Dataset &ds, const QStringList &sinCopiar = QStringList());

/// Asks the user for a text: caption, prompt and the proposal in *texto. False when cancelled.
using PideTexto = std::function<bool(const QString &caption, const QString &prompt, QString *texto)>;

/// Copies the current product of ds under a new code proposed as the code followed by " (Bis)"
/// (caption and prompt text 288). Returns the new code, or empty text when the source has no
/// code, the prompt was cancelled or left empty, the code is taken (text 288 then text 296 is
/// shown) or the store failed. No new product is left behind in any of those cases.
QString dupRecArt(Dataset &ds, const PideTexto &pide);
