#include "TelnetCodec.h"

#include "Rfc2217.h"

using namespace telnet;

namespace {

bool agreeable(std::uint8_t option) {
  return option == BinaryOption || option == SuppressGoAheadOption || option == ComPortOption;
}

}  // namespace

TelnetCodec::TelnetCodec(Reply reply, Subnegotiation subnegotiation, Data data)
    : m_reply(std::move(reply)),
      m_onSubnegotiation(std::move(subnegotiation)),
      m_data(std::move(data)) {}

void TelnetCodec::send(std::uint8_t command, std::uint8_t option) {
  const char bytes[] = {static_cast<char>(Iac), static_cast<char>(command),
                        static_cast<char>(option)};
  m_reply(std::string_view(bytes, sizeof bytes));
}

void TelnetCodec::start() {
  // COM-PORT-OPTION is the client's side of the option (RFC 2217: the client says WILL).
  for (const std::uint8_t option : {ComPortOption, BinaryOption, SuppressGoAheadOption}) {
    m_options[option].ours = Side::WantYes;
    send(Will, option);
  }
  for (const std::uint8_t option : {BinaryOption, SuppressGoAheadOption}) {
    m_options[option].theirs = Side::WantYes;
    send(Do, option);
  }
}

TelnetCodec::Agreement TelnetCodec::comPort() const {
  switch (m_options[ComPortOption].ours) {
    case Side::Yes: return Agreement::Agreed;
    case Side::No: return Agreement::Refused;
    default: return Agreement::Pending;
  }
}

void TelnetCodec::requestTimingMark() {
  ++m_timingMarksOwed;
  send(Do, TimingMarkOption);
}

void TelnetCodec::refuse(Option& option, std::uint8_t command, std::uint8_t code) {
  if (option.refusals >= MaxRefusals) return;
  ++option.refusals;
  send(command, code);
}

// RFC 1143, section 7, for a client that wants BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION and
// nothing else. A request for the state in force is not answered, which ends loops (ser2net asks
// DO SUPPRESS-GO-AHEAD twice).
void TelnetCodec::negotiate(std::uint8_t command, std::uint8_t code) {
  // The answer to a timing mark, WILL or WONT alike, enables nothing (RFC 860).
  if (code == TimingMarkOption && (command == Will || command == Wont) && m_timingMarksOwed > 0) {
    --m_timingMarksOwed;
    return;
  }
  Option& option = m_options[code];
  switch (command) {
    case Do:
      if (option.ours == Side::No) {
        if (agreeable(code)) {
          option.ours = Side::Yes;
          send(Will, code);
        } else {
          refuse(option, Wont, code);
        }
      } else if (option.ours == Side::WantYes) {
        option.ours = Side::Yes;
      } else if (option.ours == Side::WantNo) {
        option.ours = Side::No;
      }
      break;
    case Dont:
      if (option.ours == Side::Yes) {
        option.ours = Side::No;
        send(Wont, code);
      } else if (option.ours != Side::No) {
        option.ours = Side::No;
      }
      break;
    case Will:
      if (option.theirs == Side::No) {
        // The server's side of COM-PORT-OPTION is not the client's to agree to.
        if (agreeable(code) && code != ComPortOption) {
          option.theirs = Side::Yes;
          send(Do, code);
        } else {
          refuse(option, Dont, code);
        }
      } else if (option.theirs == Side::WantYes) {
        option.theirs = Side::Yes;
      } else if (option.theirs == Side::WantNo) {
        option.theirs = Side::No;
      }
      break;
    case Wont:
      if (option.theirs == Side::Yes) {
        option.theirs = Side::No;
        send(Dont, code);
      } else if (option.theirs != Side::No) {
        option.theirs = Side::No;
      }
      break;
    default: break;
  }
}

void TelnetCodec::keepSubnegotiationByte(char byte) {
  if (m_subnegotiationLength < m_subnegotiation.size())
    m_subnegotiation[m_subnegotiationLength++] = byte;
  else
    m_subnegotiationTooLong = true;  // read on to IAC SE, keeping nothing
}

void TelnetCodec::endSubnegotiation() {
  if (!m_subnegotiationTooLong && m_subnegotiationLength >= 1 &&
      static_cast<std::uint8_t>(m_subnegotiation[0]) == ComPortOption &&
      m_options[ComPortOption].ours == Side::Yes)
    m_onSubnegotiation(std::string_view(m_subnegotiation.data() + 1, m_subnegotiationLength - 1));
  m_subnegotiationLength = 0;
  m_subnegotiationTooLong = false;
}

void TelnetCodec::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    switch (m_state) {
      case State::Data:
        if (b == Iac)
          m_state = State::Command;
        else
          m_data(byte);
        break;
      case State::Command:
        if (b == Iac) {  // an escaped 0xFF
          m_data(byte);
          m_state = State::Data;
        } else if (b == Will || b == Wont || b == Do || b == Dont) {
          m_command = b;
          m_state = State::Option;
        } else if (b == SubnegotiationBegin) {
          m_subnegotiationLength = 0;
          m_subnegotiationTooLong = false;
          m_state = State::Subnegotiation;
        } else {
          m_state = State::Data;  // NOP, GA, DM and commands unknown here mean nothing to the port
        }
        break;
      case State::Option:
        negotiate(m_command, b);
        m_state = State::Data;
        break;
      case State::Subnegotiation:
        if (b == Iac)
          m_state = State::SubnegotiationCommand;
        else
          keepSubnegotiationByte(byte);
        break;
      case State::SubnegotiationCommand:
        if (b == SubnegotiationEnd) {
          endSubnegotiation();
          m_state = State::Data;
        } else if (b == Iac) {
          keepSubnegotiationByte(byte);
          m_state = State::Subnegotiation;
        } else {
          // A command inside a subnegotiation: the subnegotiation is dropped and the byte read as
          // a command, so that the stream gets back in step.
          m_subnegotiationLength = 0;
          m_subnegotiationTooLong = false;
          m_state = State::Command;
          feed(std::string_view(&byte, 1));
        }
        break;
    }
  }
}

std::string TelnetCodec::escaped(std::string_view data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (const char byte : data) {
    out.push_back(byte);
    if (static_cast<std::uint8_t>(byte) == Iac) out.push_back(byte);
  }
  return out;
}
