#pragma once
/// Registers the windows of the document store and the desktop mail with the window registry.
void registraVentanasDocs();
