#pragma once
/// Runs the program: single instance, configuration, log, data module, splash, main window.
int arranca(int argc, char **argv);
