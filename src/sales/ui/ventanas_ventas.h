#pragma once

/// Registers the windows of quotes and invoices: their lists, the appointments still to
/// invoice and the invoice picker.
void registraVentanasVentas();
