#pragma once

#include <QByteArray>
#include <QString>

// What the serial layer tells standard error, which a desktop session keeps in its journal.

// "<system's text> (errno <number>)".
QString ErrorText(int error);

// One line on standard error, after "<program>: ", written at once. Control characters are
// shown as \xNN, so that no device name or mapping can break the line or drive the terminal.
void WriteDiagnostic(const QByteArray& text);
