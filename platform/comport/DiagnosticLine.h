#pragma once

#include <QByteArray>
#include <QString>

// The program's lines on standard error (which a desktop session keeps in its journal).

// "<system's text> (errno <number>)" on Linux, "<system's text> (error <number>)" with the number
// of GetLastError() on Windows (SystemDiagnostics.cpp of each system).
QString errorText(int error);

// "<C library's text> (errno <number>)", for a failure the C library reports in errno: on Linux
// the same as errorText, on Windows the C runtime's own numbers.
QString errnoText(int error);

// text as a terminal may show it: C0 controls, DEL and raw bytes 0x80-0x9F that are no part of
// UTF-8 as \xNN, the C1 controls U+0080-U+009F and the bidirectional controls U+202A-U+202E and
// U+2066-U+2069 as \uNNNN, so that nothing written can break a line, drive the terminal or turn
// the line's text around. Everything else is kept, bytes that are no UTF-8 included.
QByteArray shownOnTerminal(const QByteArray& text);

// One line on standard error, "<program>: <text>", shown as shownOnTerminal does, in one write.
void writeDiagnostic(const QByteArray& text);
