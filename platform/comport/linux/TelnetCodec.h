#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The telnet side of a Com Port Control client (RFC 854, with RFC 1143's option negotiation),
// without any input or output of its own: what the server sends goes in through feed(), the
// replies owed to it come out through the reply callback, and the Com Port subnegotiations
// through the subnegotiation callback. Data bytes are passed to the data callback and kept
// nowhere. Only BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION (on the client's side) are agreed;
// every other request is refused. A timing mark (RFC 860: DO TIMING-MARK, which the server
// answers once it has dealt with everything sent before it) is the client's to ask for. Its memory
// is fixed, whatever the server sends: a subnegotiation longer than MaxSubnegotiation is dropped
// whole, and each option is refused at most MaxRefusals times a connection, so that a server that
// asks again and again gets a bounded number of answers.
class TelnetCodec {
public:
  static constexpr std::size_t MaxSubnegotiation = 32;  // a Com Port answer has at most 6 bytes
  static constexpr int MaxRefusals = 4;

  using Reply = std::function<void(std::string_view bytes)>;
  // A COM-PORT-OPTION subnegotiation after the option byte: the command and its value, unescaped.
  using Subnegotiation = std::function<void(std::string_view body)>;
  using Data = std::function<void(char byte)>;

  TelnetCodec(Reply reply, Subnegotiation subnegotiation, Data data);

  // What the client says first: WILL COM-PORT-OPTION, and BINARY and SUPPRESS-GO-AHEAD both ways.
  void start();
  void feed(std::string_view bytes);

  // Whether the server agreed to COM-PORT-OPTION (answered the client's WILL with DO), refused
  // it (DONT), or neither yet.
  enum class Agreement { Pending, Agreed, Refused };
  Agreement comPort() const;

  // Asks for a timing mark; the marks asked for and not answered yet.
  void requestTimingMark();
  int timingMarksOwed() const { return m_timingMarksOwed; }

  // Data as the stream carries it: every 0xFF doubled.
  static std::string escaped(std::string_view data);

private:
  // RFC 1143's states of one side of an option (its queue bit is not needed: the client never
  // changes its mind).
  enum class Side : std::uint8_t { No, Yes, WantNo, WantYes };
  struct Option {
    Side ours = Side::No;    // WILL and WONT
    Side theirs = Side::No;  // DO and DONT
    std::uint8_t refusals = 0;
  };
  enum class State : std::uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

  void send(std::uint8_t command, std::uint8_t option);
  void refuse(Option& option, std::uint8_t command, std::uint8_t code);
  void negotiate(std::uint8_t command, std::uint8_t code);
  void endSubnegotiation();
  void keepSubnegotiationByte(char byte);

  State m_state = State::Data;
  std::uint8_t m_command = 0;
  std::array<Option, 256> m_options{};
  std::array<char, MaxSubnegotiation> m_subnegotiation{};
  std::size_t m_subnegotiationLength = 0;
  bool m_subnegotiationTooLong = false;
  int m_timingMarksOwed = 0;
  Reply m_reply;
  Subnegotiation m_onSubnegotiation;
  Data m_data;
};
