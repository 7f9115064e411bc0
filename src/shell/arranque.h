#pragma once
// The program's start-up: single instance, configuration, log, data module, splash, main
// window. Environment variables for tests and measurements:
//   QUELMAR_NO_SPLASH=1      skip the splash window and its fade (about 2.5 s)
//   QUELMAR_TRACE=1          print start-up events on standard output, one per line:
//                              "fase <step> <ms since start>" after configuration, data module
//                              and main-window creation,
//                              "ventana_principal_visible <ms since start>",
//                              "cinta <object name>\t<caption>" for each ribbon caption shown,
//                              "peticion_activar" when a second start asks for the window,
//                              "ventana_traida" once the window has been brought forward
//   QUELMAR_SCREENSHOT=<png> once the main window is shown, save a picture of it to the file,
//                            then close the window and end (exit code 2 if it cannot be saved)

/// Runs the program: single instance, configuration, log, data module, splash, main window.
int arranca(int argc, char **argv);

#include <QString>

class TDatos;
struct Configuracion;

/// Start-up step 5: connects the data module. A failure is reported through the error window
/// (naming the database or server) and its reason returned; empty when connected. A text table
/// that cannot be read is reported once and the program goes on with the keys as texts.
QString conectaDatos(TDatos &datos, const Configuracion &cfg);

/// Registers the windows of the subsystems with the main window's ribbon (see
/// registraVentana in tfprincipal.h). Called once before the main window is created.
void registraVentanas();
/// Starts what watches in the background while the program runs (appointment reminders).
/// Called once the main window is shown.
void arrancaVigilancias();
