#pragma once
// The busy indicator: a small always-on-top tool window with a running bar and a text, shown
// while the program works on something long. It lives on the GUI thread like every widget; the
// work that runs meanwhile keeps it moving by letting the event loop breathe (BusyStep in a
// loop, or a local event loop while a worker thread does the waiting).
#include <QString>

class QWidget;

/// Shows the indicator centred over owner (or the screen when null). Ignored while one runs.
void BusyBegin(const QString &text, QWidget *owner);
/// Ends the running indicator: with wait, pending input is processed first; the owner comes to
/// the front and the indicator fades out (14 steps, 16 ms apart) and is destroyed. True when an
/// indicator was running.
bool BusyEnd(bool wait);
/// For loops on the GUI thread: lets the indicator (and the other windows) paint, at most every
/// 30 ms, without taking user input, so clicks cannot re-enter the running work.
void BusyStep();
/// The window of the running indicator, null when none runs.
QWidget *busyWindow();
