#pragma once

/// Registers the windows of remittances: the remittance list, the remittance record and the
/// picker of invoices waiting for a remittance.
void registraVentanasTesoreria();
