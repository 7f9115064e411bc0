#pragma once

/// Registers the windows of patients and insurers: their lists, record windows and pickers.
void registraVentanasClientes();
