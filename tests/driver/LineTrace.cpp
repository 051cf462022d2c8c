/*
 * Turns trace events into two histories of a serial device, its modem lines and its line settings.
 * Both functions go through the events once, in the order given, and carry state from one to the
 * next, because a single event may tell only part of it. write() takes the two hexadecimal numbers
 * out of an event's text for both of them.
 */
#include "LineTrace.h"

#include <QRegularExpression>

namespace {
// Indexed by the parity code, so lineFormat() needs a parity from 0 to 4.
constexpr char Parities[] = {'N', 'O', 'E', 'M', 'S'};

// "write addr 0x04 val 0x0b" of serial_write, "... got control 0x4001, value 0x303" of
// usb_serial_handle_control: the register or request, and the value.
bool write(const TraceEvent& event, int& what, int& value) {
  static const QRegularExpression uart(QStringLiteral(R"(addr 0x([0-9a-f]+) val 0x([0-9a-f]+))"));
  static const QRegularExpression ftdi(
      QStringLiteral(R"(got control 0x([0-9a-f]+), value 0x([0-9a-f]+))"));
  const QRegularExpressionMatch match =
      (event.name == QStringLiteral("serial_write") ? uart : ftdi).match(event.text);
  if (!match.hasMatch()) return false;
  what = match.captured(1).toInt(nullptr, 16);
  value = match.captured(2).toInt(nullptr, 16);
  return true;
}

QString lineFormat(int rate, int dataBits, int parity, const QString& stop) {
  return QStringLiteral("%1 %2%3%4")
      .arg(rate)
      .arg(dataBits)
      .arg(QLatin1Char(Parities[parity]))
      .arg(stop);
}
}  // namespace

std::vector<ModemLines> modemChanges(Adapter adapter, const std::vector<TraceEvent>& trace) {
  std::vector<ModemLines> changes;
  // Kept across events: a request that gives one line only leaves the other at its last known
  // value.
  ModemLines lines;
  for (const TraceEvent& event : trace) {
    int what = 0, value = 0;
    if (adapter == Adapter::Uart) {
      if (event.name != QStringLiteral("serial_write") || !write(event, what, value) || what != 4)
        continue;
      lines.dtr = value & 1;
      lines.rts = value & 2;
    } else {
      // Request 1 of the vendor, bit 8 and 9: DTR and RTS are given, bit 0 and 1: their values.
      if (event.name != QStringLiteral("usb_serial_handle_control") || !write(event, what, value) ||
          what != 0x4001)
        continue;
      // 0x303 raises both lines; 0x100 drops DTR and leaves RTS as it was.
      if (value & 0x100) lines.dtr = value & 1;
      if (value & 0x200) lines.rts = value & 2;
    }
    lines.when = event.when;
    changes.push_back(lines);
  }
  return changes;
}

std::vector<LineSetting> lineSettings(Adapter adapter, const std::vector<TraceEvent>& trace) {
  std::vector<LineSetting> settings;
  static const QRegularExpression uartRate(QStringLiteral(R"(baudrate=(\d+))"));
  static const QRegularExpression ftdiRate(QStringLiteral(R"(baud rate (\d+))"));
  int rate = 0;
  // -1 means none seen yet; 0 would not do, as it is a valid register value (5N1).
  int format = -1;  // the line control register, or the FTDI data request's value
  for (const TraceEvent& event : trace) {
    int what = 0, value = 0;
    if (adapter == Adapter::Uart) {
      if (event.name == QStringLiteral("serial_write") && write(event, what, value) && what == 3) {
        // With bit 7 set, the write leaves the last format in place. No write adds a setting by
        // itself; the parameter update after it does.
        if (!(value & 0x80)) format = value;  // not the divisor latch's access bit
        continue;
      }
      if (event.name != QStringLiteral("serial_update_parameters") || format < 0) continue;
      rate = uartRate.match(event.text).captured(1).toInt();
      // 0x1b gives 8 data bits, 1 stop bit and even parity (8E1); 0x2b gives 8M1, and 0x04 gives
      // 5N1.5.
      const int dataBits = 5 + (format & 3);
      const QString stop = !(format & 4)   ? QStringLiteral("1")
                           : dataBits == 5 ? QStringLiteral("1.5")
                                           : QStringLiteral("2");
      // Parity enable, even, stick: stick with even is space, stick with odd is mark.
      const int parity = !(format & 8)     ? 0
                         : (format & 0x20) ? ((format & 0x10) ? 4 : 3)
                                           : ((format & 0x10) ? 2 : 1);
      settings.push_back({event.when, lineFormat(rate, dataBits, parity, stop)});
    } else {
      if (event.name == QStringLiteral("usb_serial_set_baud")) {
        rate = ftdiRate.match(event.text).captured(1).toInt();
      } else if (event.name == QStringLiteral("usb_serial_handle_control") &&
                 write(event, what, value) && what == 0x4004) {
        format = value;  // bits 0-7 data bits, 8-10 parity, 11-13 stop bits (0: 1, 1: 1.5, 2: 2)
      } else {
        continue;
      }
      // Rate and format come in separate events, in either order; nothing is reported until both
      // are known.
      if (format < 0 || rate == 0) continue;
      static const QString stops[] = {QStringLiteral("1"), QStringLiteral("1.5"),
                                      QStringLiteral("2")};
      // 0x1207 at 19200 gives 7 data bits, parity 2 and stop code 2: "19200 7E2". The fields can
      // hold up to 7 and 3, so std::min keeps the indices inside the tables.
      settings.push_back(
          {event.when, lineFormat(rate, format & 0xff, std::min((format >> 8) & 7, 4),
                                  stops[std::min((format >> 11) & 3, 2)])});
    }
  }
  return settings;
}
