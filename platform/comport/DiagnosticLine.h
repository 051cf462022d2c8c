#pragma once

#include <QByteArray>
#include <QString>

// The serial layer's lines on standard error (which a desktop session keeps in its journal).

// "<system's text> (errno <number>)".
QString errorText(int error);

// One line on standard error, after "<program>: ", in one write. Control characters are shown
// as \xNN, so that no device name or mapping can break the line or drive the terminal.
void writeDiagnostic(const QByteArray& text);
