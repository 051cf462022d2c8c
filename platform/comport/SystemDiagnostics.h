#pragma once

#include <QByteArray>

// Where the serial layer's lines on standard error go, on each system (with errorText of
// DiagnosticLine.h).

// The program's file name without folder and extension: "kamera".
QByteArray programName();
// The whole line in one write, so that lines of several threads or processes do not mix; nothing
// when there is no standard error.
void writeStandardError(const QByteArray& line);
