#pragma once

/// Installs the mail windows the core routines hand over to: the compose window of enviaMail.
void registraVentanasCorreo();
