#pragma once
// The record rules of patients and insurers (ZCli).
class TDatos;

/// Installs the rules of ZCli: defaults of a new record, required data, the full name, the
/// code and clinical-history numbers of a new patient, and what typing a history number,
/// postal code, tax id, account or country derives.
void instalaReglasClientes(TDatos &datos);
