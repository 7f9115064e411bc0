#pragma once
// Shared routines of follow-up annotations.

/// Reloads ZSeg on the annotation with that id; true when found. With -1 ZSeg is left open and
/// empty, ready for a new annotation.
bool buscaSeg(int id);

/// Removes the agenda appointment that mirrors the current annotation of ZSeg: when idAgenda
/// is greater than 0 the appointment is deleted and the annotation stored with IDAGENDA -1.
/// A database error on the delete propagates (DbError); false when the annotation's store was
/// refused or failed (its message has been shown). Callers that delete several annotations
/// run it inside one transaction of their own.
bool borrarAnotacion(int idAgenda);
