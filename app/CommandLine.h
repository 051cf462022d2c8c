#pragma once

// The panel takes no arguments of its own: "--help" and "--version" print and end the program
// with status 0 (1, with a line on standard error, when the text cannot be written), anything else
// is refused with one line on standard error and status 2. Answered before any port or window is
// opened, and without a connection to the display.
// Call only when there are arguments; returns the exit status.
int answerCommandLine(int argc, char** argv);
