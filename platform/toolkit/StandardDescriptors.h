#pragma once

// A launcher may start the program with standard input, output or error closed; on Linux the next
// file opened would then take its number (the display's connection, a pipe, the port), and every
// warning meant for standard error would go into it. Such a descriptor is given /dev/null first,
// as daemons and the core utilities do. False when that cannot be done. On Windows, where windows,
// ports and the display are handles and never take those numbers, there is nothing to do.
bool openClosedStandardDescriptors();
