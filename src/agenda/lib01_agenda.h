#pragma once
// Shared routines of follow-up annotations.
#include <QVector>

/// Reloads ZSeg on the annotation with that id; true when found. With -1 ZSeg is left open and
/// empty, ready for a new annotation.
bool buscaSeg(int id);

/// Removes the agenda appointment that mirrors the current annotation of ZSeg: when idAgenda
/// is greater than 0 the appointment is deleted and the annotation stored with IDAGENDA -1.
/// A database error on the delete propagates (DbError); false when the annotation's store was
/// refused or failed (its message has been shown). Callers that delete several annotations
/// run it inside one transaction of their own.
bool borrarAnotacion(int idAgenda);

/// Deletes follow-up incidents together with the agenda appointments that mirror them, all or
/// nothing, in one transaction. Ids no longer in the database are skipped; returns how many
/// incidents were deleted. Throws DbError when the database refuses; nothing is deleted then.
/// Shows nothing: the caller asks before and reports after. ZSeg is closed when it held one of
/// the incidents, so nothing deleted stays loaded.
int borraIncidencias(const QVector<int> &ids);
