#pragma once
// Shared routines of follow-up annotations.

/// Reloads ZSeg on the annotation with that id; true when found. With -1 ZSeg is left open and
/// empty, ready for a new annotation.
bool buscaSeg(int id);
