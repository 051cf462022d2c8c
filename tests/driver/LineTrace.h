#pragma once

#include "Guest.h"

#include <QString>

#include <vector>

// What QEMU's trace says the guest's driver did to a serial device: the modem control lines it
// set and the line settings it programmed, each with the time QEMU carried it out.
enum class Adapter { Uart, Ftdi };

struct ModemLines {
  WallClock::time_point when;
  bool dtr = false;
  bool rts = false;
  bool operator==(const ModemLines& other) const { return dtr == other.dtr && rts == other.rts; }
};

struct LineSetting {
  WallClock::time_point when;
  QString text;  // "9600 8N1": the rate, data bits, parity (N O E M S) and stop bits (1, 1.5, 2)
};

// Every write of the modem control lines: the UART's modem control register (offset 4: bit 0 DTR,
// bit 1 RTS), the FTDI chip's "set modem control" request.
std::vector<ModemLines> modemChanges(Adapter adapter, const std::vector<TraceEvent>& trace);
// Every programming of the line: the UART's divisor or line control register, the FTDI chip's
// rate or data format request.
std::vector<LineSetting> lineSettings(Adapter adapter, const std::vector<TraceEvent>& trace);
