/*
 * Translates the port's line settings into termios flags, and into words for messages.
 * lineSettingsProblem names the first setting that cannot be carried; the setters report nothing,
 * so it has to be asked separately. lineTermios builds the wanted state on a copy of the current
 * one, raw mode first and the settings over it, and sameLineState compares two such states.
 * Nothing here touches a device or keeps state between calls: the setters change only the termios
 * they are given.
 */
#include "LineSettings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

std::optional<speed_t> standardSpeed(int bitsPerSecond) {
  static constexpr std::array<std::pair<int, speed_t>, 30> speeds{{
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  }};
  // Only an exact match counts: 9600 gives B9600, while 9601 gives nullopt and is left to the
  // caller.
  const auto* found = std::find_if(speeds.begin(), speeds.end(),
                                   [&](const auto& entry) { return entry.first == bitsPerSecond; });
  if (found == speeds.end()) return std::nullopt;
  return found->second;
}

// The leading 1 is the start bit. 8 data bits, no parity and 1 stop bit make 1 + 8 + 0 + 1 = 10. A
// stop of 1.5 bits counts as 2, so the estimate errs on the long side.
int bitsPerCharacter(const LineSettings& settings) {
  const int data = 5 + static_cast<int>(settings.DataBits);
  const int parity = settings.Parity.Bits == ParityBitsSetting::prNone ? 0 : 1;
  const int stop = settings.StopBits == StopBitsSetting::sbOneStopBit ? 1 : 2;
  return 1 + data + parity + stop;
}

namespace {

const char* stopBitsText(StopBitsSetting bits) {
  switch (bits) {
    case StopBitsSetting::sbOneStopBit: return "1 stop bit";
    case StopBitsSetting::sbOne5StopBits: return "1.5 stop bits";
    case StopBitsSetting::sbTwoStopBits: return "2 stop bits";
  }
  return "";
}

// The enumerators count up from five data bits, so adding 5 gives the number.
std::string dataBitsText(DataBitsSetting bits) {
  return std::to_string(5 + static_cast<int>(bits)) + " data bits";
}

const char* parityText(ParityBitsSetting bits) {
  switch (bits) {
    case ParityBitsSetting::prNone: return "no parity";
    case ParityBitsSetting::prOdd: return "odd parity";
    case ParityBitsSetting::prEven: return "even parity";
    case ParityBitsSetting::prMark: return "mark parity";
    case ParityBitsSetting::prSpace: return "space parity";
  }
  return "";
}

}  // namespace

// The checks run in order and the first that fails is the one reported, even when several settings
// are at fault.
std::string lineSettingsProblem(const LineSettings& settings) {
  const bool fiveBits = settings.DataBits == DataBitsSetting::dbFive;
  const std::string stopWithData =
      std::string(stopBitsText(settings.StopBits)) + " with " + dataBitsText(settings.DataBits);
  if (settings.StopBits == StopBitsSetting::sbOne5StopBits && !fiveBits)
    return stopWithData + " (1.5 stop bits go with 5 data bits only)";
  // Both longer stop settings end up as CSTOPB, which means 1.5 stop bits at 5 data bits, so 2
  // could not be told apart there.
  if (settings.StopBits == StopBitsSetting::sbTwoStopBits && fiveBits)
    return stopWithData + " (5 data bits take 1 or 1.5 stop bits)";
  if (const int rate = bitsPerSecondOf(settings.BaudRate, settings.customBaudRate); rate <= 0)
    return "a rate of " + std::to_string(rate) + " bit/s";
  const FlowControlSettings& flow = settings.FlowControl;
  if (flow.OutDSRFlow || flow.DSRSensitivity) return "flow control on DSR";
  if (flow.ControlDTR == DtrControl::dtrHandshake) return "DTR handshaking";
  if (flow.ControlRTS == RtsControl::rtsToggle) return "RTS toggling";
  if (settings.DiscardNull) return "discarding NUL characters";
  if (settings.Parity.Replace && settings.Parity.replaceChar != 0)
    return "replacing bad characters with anything but NUL";
  return {};
}

std::string lineDescription(const LineSettings& settings) {
  std::string text = std::to_string(bitsPerSecondOf(settings.BaudRate, settings.customBaudRate)) +
                     " bit/s, " + dataBitsText(settings.DataBits) + ", " +
                     parityText(settings.Parity.Bits) + ", " + stopBitsText(settings.StopBits);
  const FlowControlSettings& flow = settings.FlowControl;
  if (flow.OutCTSFlow || flow.ControlRTS == RtsControl::rtsHandshake)
    text += ", RTS/CTS flow control";
  if (flow.XonXoffOut || flow.XonXoffIn) text += ", XON/XOFF flow control";
  return text;
}

// cfmakeraw also forces 8 data bits and clears parity, so this has to run before the setters for
// those. It leaves IXOFF, IXANY and INPCK alone, which are cleared here so that nothing of the
// earlier state lingers.
void makeRaw(termios& t) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | IGNBRK);
  t.c_oflag = 0;
  // Without CLOCAL a missing carrier could block or hang up the port; without CREAD nothing is
  // received.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CRTSCTS | CMSPAR);
}

void setDataBits(termios& t, DataBitsSetting bits) {
  // CSIZE is a field of several bits, not a flag: OR-ing a new size onto an old one would mix the
  // two.
  t.c_cflag &= ~CSIZE;
  switch (bits) {
    case DataBitsSetting::dbFive: t.c_cflag |= CS5; break;
    case DataBitsSetting::dbSix: t.c_cflag |= CS6; break;
    case DataBitsSetting::dbSeven: t.c_cflag |= CS7; break;
    case DataBitsSetting::dbEight: t.c_cflag |= CS8; break;
  }
}

void setStopBits(termios& t, StopBitsSetting bits) {
  // With 5 data bits the UART turns CSTOPB into 1.5 stop bits.
  if (bits == StopBitsSetting::sbOneStopBit)
    t.c_cflag &= ~CSTOPB;
  else
    t.c_cflag |= CSTOPB;
}

void setParity(termios& t, const ParitySettings& parity) {
  // CMSPAR turns parity into a fixed bit, and PARODD then picks its value: set for mark, clear for
  // space. All three are cleared first so that a change from mark to even leaves no trace.
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  switch (parity.Bits) {
    case ParityBitsSetting::prNone: break;
    case ParityBitsSetting::prOdd: t.c_cflag |= PARENB | PARODD; break;
    case ParityBitsSetting::prEven: t.c_cflag |= PARENB; break;
    case ParityBitsSetting::prMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case ParityBitsSetting::prSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // Checking what arrives is separate from sending a parity bit, which PARENB alone controls.
  if (parity.Check)
    t.c_iflag |= INPCK;
  else
    t.c_iflag &= ~INPCK;
}

void setFlowControl(termios& t, const FlowControlSettings& flow) {
  // CRTSCTS is one flag for both directions, so asking for either half turns on both.
  if (flow.OutCTSFlow || flow.ControlRTS == RtsControl::rtsHandshake)
    t.c_cflag |= CRTSCTS;
  else
    t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  // IXON makes this side's output obey the peer's stop character; IXOFF makes this side send stop
  // and start for its own input.
  if (flow.XonXoffOut) t.c_iflag |= IXON;
  if (flow.XonXoffIn) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(flow.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(flow.xoffChar);
}

// current is not modified. Its fields that no setter touches carry over into the result.
termios lineTermios(const termios& current, const LineSettings& settings) {
  termios t = current;
  makeRaw(t);
  setDataBits(t, settings.DataBits);
  setStopBits(t, settings.StopBits);
  setParity(t, settings.Parity);
  setFlowControl(t, settings.FlowControl);
  if (const auto speed = standardSpeed(bitsPerSecondOf(settings.BaudRate, settings.customBaudRate)))
    cfsetspeed(&t, *speed);
  return t;
}

// Only the masked bits are compared, so a difference in any other flag does not count as a
// mismatch. Pass compareSpeed as false when the rate has no termios constant, since wanted then
// still holds the old speed.
bool sameLineState(const termios& wanted, const termios& got, bool compareSpeed) {
  constexpr tcflag_t cflags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CLOCAL | CREAD;
  constexpr tcflag_t iflags = IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR;
  constexpr tcflag_t lflags = ICANON | ECHO | ISIG | IEXTEN;
  if ((wanted.c_cflag & cflags) != (got.c_cflag & cflags)) return false;
  if ((wanted.c_iflag & iflags) != (got.c_iflag & iflags)) return false;
  if ((wanted.c_lflag & lflags) != (got.c_lflag & lflags)) return false;
  if ((wanted.c_oflag & OPOST) != (got.c_oflag & OPOST)) return false;
  if (wanted.c_cc[VSTART] != got.c_cc[VSTART] || wanted.c_cc[VSTOP] != got.c_cc[VSTOP])
    return false;
  return !compareSpeed ||
         (cfgetospeed(&wanted) == cfgetospeed(&got) && cfgetispeed(&wanted) == cfgetispeed(&got));
}

void setReadTimeouts(termios& t, const TimeoutSettings& timeouts) {
  // VTIME counts tenths of a second in one byte. Rounding up makes 250 ms into 3, and 30000 ms is
  // capped at 255, or 25.5 s. The floor of 1 keeps a short time-out from becoming 0, which would
  // mean no timer.
  const auto deciseconds = [](int ms) {
    return static_cast<cc_t>(std::clamp((ms + 99) / 100, 1, 255));
  };
  if (timeouts.ReadInterval == -1 ||
      (timeouts.ReadInterval == 0 && timeouts.ReadTotalConstant > 0)) {
    // Return at once with what has arrived, or wait a total time for the first character.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = timeouts.ReadInterval == -1 ? 0 : deciseconds(timeouts.ReadTotalConstant);
  } else {
    // Wait for a character, then end at a gap of ReadInterval (none: at the first character).
    t.c_cc[VMIN] = 1;
    // With VMIN at 1 the timer starts only after the first character, so the wait for that one has
    // no limit.
    t.c_cc[VTIME] = timeouts.ReadInterval > 0 ? deciseconds(timeouts.ReadInterval) : 0;
  }
}
