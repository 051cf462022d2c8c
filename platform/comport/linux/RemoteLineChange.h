#pragma once

#include "ComTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One change of a remote port's line settings over RFC 2217, without any input or output of its
// own: the commands that carry it, and the check of the server's answers. The commands are the
// modem lines first (the server's open of the device raised them), then the rate (custom rates
// as their number), data size, parity, stop size and flow control, and last a query of the rate
// as a fence: a server answers each command in the order asked, so once the fence's answer is in,
// a setting still unanswered was refused (ser2net refuses a value by silence). DTR and RTS may go
// unanswered without that being a refusal: ser2net does not answer them for a device without
// modem lines (a pseudo-terminal), as the local port ignores ENOTTY there.
class RemoteLineChange {
public:
  // 0, or EINVAL for what RFC 2217 cannot carry: XON/XOFF one way only, or with other characters
  // than 17 and 19, XON/XOFF together with the hardware handshake, flow control on DSR or DTR,
  // RTS toggling, parity checking or replacing, dropping NUL characters, a rate that is none.
  static int error(const LineSettings& settings);

  explicit RemoteLineChange(const LineSettings& settings);

  // The bytes of every command and the fence, escaped, as the stream carries them.
  const std::string& commands() const { return m_commands; }

  // One answer of the server: its command (with ServerOffset) and value.
  void take(std::uint8_t command, std::string_view value);

  enum class Verdict {
    Waiting,  // answers are still to come
    Taken,    // every setting was answered with its value
    Refused,  // a setting was answered with another value, or not at all before the fence
  };
  Verdict verdict() const;
  // Whether the fence's answer is still to come: a Taken change whose modem lines were answered
  // too need not wait for it, but it is owed all the same.
  bool fenceOwed() const;

private:
  enum class Kind : std::uint8_t { Setting, ModemLine, Fence };
  struct Expected {
    std::uint8_t command;
    std::uint8_t group;  // SET-CONTROL answers belong to the flow, DTR or RTS by their value
    std::string value;
    Kind kind;
    bool answered = false;
  };
  void expect(std::uint8_t command, std::string value, Kind kind);

  std::vector<Expected> m_expected;
  std::string m_commands;
  bool m_mismatch = false;
};
