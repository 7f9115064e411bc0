#pragma once
// Shared routines that find and create remittances.

/// Opens ZRemesa on an empty selection and appends a remittance dated today with the business
/// code "000" (its ID comes on the first store).
void nuevaRemesa();
/// Reloads ZRemesa on the remittance with that id; true when found.
bool buscaRemesa(int id);
