#pragma once
// Shared routines that find and create document rows of the document store.

/// Opens ZDoc on an empty selection and appends a document dated today in the root folder,
/// belonging to nothing yet (ORIGEN, ID_FICHA, REMESA and SEGUIMIENTO 0). The caller presets
/// what the document belongs to; its ID comes on the first store.
void nuevoDoc();
/// Reloads ZDoc on the document with that id; true when found.
bool buscaDoc(int id);
