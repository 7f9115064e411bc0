#pragma once
// The subsystems as the data module meets them. The data module knows no subsystem: each
// subsystem installs the record rules of its own datasets, and this is the one place, above
// every subsystem, that lists them all.
class TDatos;

/// Installs every subsystem's record rules into a data module. The program, the admin tool,
/// the tests and the benchmarks make their data module with it:
///     TDatos datos(instalaReglasSubsistemas);
void instalaReglasSubsistemas(TDatos &datos);
