#pragma once

/// Registers the windows of suppliers, expenses, products and services and other contacts:
/// their lists, record windows and pickers.
void registraVentanasCompras();
