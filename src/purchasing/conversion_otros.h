#pragma once
// An other contact that becomes a patient or a supplier: the new record and the contact's link
// to it are stored together or not at all.

/// Turns the current row of ZOtros into a patient stored through ZCli (the patient rules give
/// it its ID, CODIGO and HISTORIA). The contact's single name column goes into the surname APE,
/// the column the patient rules require; the display name NOMBRE is then rebuilt from it. The
/// patient and the contact's ID_CLIENTE are written in one transaction: on false neither was
/// stored, ZCli holds no row and ZOtros keeps what it held before (an open edit stays open).
/// A contact still being inserted has no identifier yet and is not converted.
bool pasar_a_cliente();

/// As pasar_a_cliente, for a supplier stored through ZProve and linked through ID_PROVEEDOR.
bool pasar_a_proveedor();
