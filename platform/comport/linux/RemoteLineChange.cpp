/*
 * Turns line settings into one string of RFC 2217 commands and judges the server's answers to
 * them, leaving the sending and receiving to the caller. Settings must have passed error() first,
 * because the constructor converts them without checking again. Each command is recorded in
 * m_expected as it is appended to m_commands, so both keep the same order. take() ticks answers
 * off that list, and verdict() and fenceOwed() draw their results from what it has recorded.
 */
#include "RemoteLineChange.h"

#include "Rfc2217.h"
#include "SettingRules.h"
#include "TelnetCodec.h"

#include <algorithm>
#include <cerrno>

using namespace rfc2217;

namespace {

std::string byte(std::uint8_t value) { return std::string(1, static_cast<char>(value)); }

// Network order, whatever the host's own: 9600 is 0x2580 and gives the bytes 0, 0, 0x25, 0x80.
std::string rate(std::uint32_t bitsPerSecond) {
  return {static_cast<char>(bitsPerSecond >> 24), static_cast<char>(bitsPerSecond >> 16),
          static_cast<char>(bitsPerSecond >> 8), static_cast<char>(bitsPerSecond)};
}

std::string command(std::uint8_t code, std::string_view value) {
  using namespace telnet;
  std::string bytes{static_cast<char>(Iac), static_cast<char>(SubnegotiationBegin),
                    static_cast<char>(ComPortOption), static_cast<char>(code)};
  // Only the value is escaped; the Iac bytes of the frame must stay single to act as commands. A
  // rate of 65280 (0xFF00) holds a 255, which would otherwise be read as one.
  bytes += TelnetCodec::escaped(value);
  bytes += {static_cast<char>(Iac), static_cast<char>(SubnegotiationEnd)};
  return bytes;
}

// What a SET-CONTROL answer is about, by its value: 0 outbound flow control, 1 DTR, 2 RTS,
// 3 anything else (break, inbound flow control).
std::uint8_t controlGroup(std::uint8_t value) {
  // The group keeps a DTR answer from being matched to the RTS or flow command, as all three share
  // one command code. DtrOn (8) gives 1, RtsOff (12) gives 2, and 4 gives 3.
  if (value <= FlowHardware || (value >= 17 && value <= 19)) return 0;
  if (value >= DtrRequest && value <= DtrOff) return 1;
  if (value >= RtsRequest && value <= RtsOff) return 2;
  return 3;
}

bool hardwareFlow(const FlowControlSettings& flow) {
  return flow.OutCTSFlow || flow.ControlRTS == RtsControl::rtsHandshake;
}

std::uint8_t parityValue(ParityBitsSetting parity) {
  switch (parity) {
    case ParityBitsSetting::prNone: return ParityNone;
    case ParityBitsSetting::prOdd: return ParityOdd;
    case ParityBitsSetting::prEven: return ParityEven;
    case ParityBitsSetting::prMark: return ParityMark;
    case ParityBitsSetting::prSpace: return ParitySpace;
  }
  return ParityNone;
}

// The values do not rise with the length: one and a half stop bits is 3 and two is 2, so each is
// mapped by name.
std::uint8_t stopValue(StopBitsSetting stop) {
  switch (stop) {
    case StopBitsSetting::sbOneStopBit: return StopOne;
    case StopBitsSetting::sbOne5StopBits: return StopOneAndAHalf;
    case StopBitsSetting::sbTwoStopBits: return StopTwo;
  }
  return StopOne;
}

}  // namespace

int RemoteLineChange::error(const LineSettings& settings) {
  const FlowControlSettings& flow = settings.FlowControl;
  const FlowControlSettings defaults;
  if (bitsPerSecondOf(settings.BaudRate, settings.customBaudRate) <= 0) return EINVAL;
  // Flow control goes out as a single value, which leaves no room for separate directions, for
  // both methods at once or for the characters themselves.
  if (flow.XonXoffIn != flow.XonXoffOut || (flow.XonXoffOut && hardwareFlow(flow)) ||
      flow.xonChar != defaults.xonChar || flow.xoffChar != defaults.xoffChar)
    return EINVAL;
  if (flow.OutDSRFlow || flow.DSRSensitivity || flow.ControlDTR == DtrControl::dtrHandshake ||
      flow.ControlRTS == RtsControl::rtsToggle)
    return EINVAL;
  if (settings.Parity.Check || settings.Parity.Replace || settings.DiscardNull) return EINVAL;
  return 0;
}

void RemoteLineChange::expect(std::uint8_t code, std::string value, Kind kind) {
  // The value is used here and for the group before it is moved into the list. It must not be
  // empty for SetControl, whose group is read from its first byte.
  m_commands += command(code, value);
  const std::uint8_t group =
      code == SetControl ? controlGroup(static_cast<std::uint8_t>(value.front())) : 0;
  m_expected.push_back({code, group, std::move(value), kind});
}

RemoteLineChange::RemoteLineChange(const LineSettings& settings) {
  const FlowControlSettings& flow = settings.FlowControl;
  // Whatever is not dtrEnable is sent as DtrOff; error() has already turned the DTR handshake
  // away.
  expect(SetControl, byte(flow.ControlDTR == DtrControl::dtrEnable ? DtrOn : DtrOff),
         Kind::ModemLine);
  // Under the hardware handshake the server's driver drives RTS.
  if (!hardwareFlow(flow))
    expect(SetControl, byte(flow.ControlRTS == RtsControl::rtsEnable ? RtsOn : RtsOff),
           Kind::ModemLine);
  expect(
      SetBaudRate,
      rate(static_cast<std::uint32_t>(bitsPerSecondOf(settings.BaudRate, settings.customBaudRate))),
      Kind::Setting);
  // The enumerator counts up from five data bits, so a value of 3 is sent as 8.
  expect(SetDataSize, byte(static_cast<std::uint8_t>(5 + static_cast<int>(settings.DataBits))),
         Kind::Setting);
  expect(SetParity, byte(parityValue(settings.Parity.Bits)), Kind::Setting);
  expect(SetStopSize, byte(stopValue(settings.StopBits)), Kind::Setting);
  expect(SetControl,
         byte(hardwareFlow(flow) ? FlowHardware
              : flow.XonXoffOut  ? FlowXonXoff
                                 : FlowNone),
         Kind::Setting);
  // This shares its command code with the rate setting above, so it must come later in the list
  // for the first rate answer to go to the setting.
  expect(SetBaudRate, rate(0), Kind::Fence);
}

void RemoteLineChange::take(std::uint8_t answer, std::string_view value) {
  // Without the lower bound the subtraction would wrap round in the unsigned byte; 101 becomes
  // SetBaudRate (1). An empty value has no first byte to take a group from.
  if (answer <= ServerOffset || value.empty()) return;
  const std::uint8_t code = answer - ServerOffset;
  const std::uint8_t group =
      code == SetControl ? controlGroup(static_cast<std::uint8_t>(value.front())) : 0;
  // The first unanswered command of its kind: answers of one command come in the order asked.
  const auto expected = std::find_if(m_expected.begin(), m_expected.end(), [&](const Expected& e) {
    return !e.answered && e.command == code && e.group == group;
  });
  // An answer that nothing waits for, such as a repeated one or one of group 3, changes nothing.
  if (expected == m_expected.end()) return;
  expected->answered = true;
  // The fence asks with 0 and is answered with the rate in force, so its value is not compared. If
  // 115200 was passed over in silence and the fence brings 9600, that answer meets the rate entry
  // first and counts as a mismatch.
  if (expected->kind != Kind::Fence && value != expected->value) m_mismatch = true;
}

RemoteLineChange::Verdict RemoteLineChange::verdict() const {
  // A mismatch is final and decides at once, without waiting for the fence. It may come from a
  // modem line too: silence is forgiven there, a different value is not.
  if (m_mismatch) return Verdict::Refused;
  const auto answered = [this](Kind kind) {
    return std::all_of(m_expected.begin(), m_expected.end(),
                       [kind](const Expected& e) { return e.kind != kind || e.answered; });
  };
  const bool settings = answered(Kind::Setting);
  // Once the fence is in, unanswered modem lines no longer matter. Before that they still hold the
  // verdict at Waiting, even when every setting has been answered.
  if (answered(Kind::Fence)) return settings ? Verdict::Taken : Verdict::Refused;
  return settings && answered(Kind::ModemLine) ? Verdict::Taken : Verdict::Waiting;
}

// Looks at the fence alone, so it can stay true after the verdict is Taken or Refused.
bool RemoteLineChange::fenceOwed() const {
  return std::any_of(m_expected.begin(), m_expected.end(),
                     [](const Expected& e) { return e.kind == Kind::Fence && !e.answered; });
}
