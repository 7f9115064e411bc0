#pragma once
// The record rules of suppliers (ZProve), other contacts (ZOtros), products and services (ZArt)
// and expenses (ZGasto).
class TDatos;

/// Installs the rules of ZProve, ZOtros, ZArt and ZGasto: defaults, required data, identities
/// and codes, and what typing an account, a country, a price or an expense amount derives.
void instalaReglasCompras(TDatos &datos);
