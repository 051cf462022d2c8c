#include "EndSignals.h"

#include <QCoreApplication>

// Windows sends a program of its own windows no signal to end it: closing the main window, or
// the end of the session, which Qt hands to the event loop, ends the program as "Koniec" does.
// The object stands for the same place in the program on both systems and watches nothing.
EndSignals::EndSignals() = default;
EndSignals::~EndSignals() = default;
void EndSignals::watch(QCoreApplication&, std::function<void()>) {}
