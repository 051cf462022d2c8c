#pragma once

#include <cstdint>

// The numbers of Telnet (RFC 854, with the options of RFC 856, 858 and 860) and of its Com Port
// Control Option (RFC 2217), as the network port speaks them.

namespace telnet {
inline constexpr std::uint8_t SubnegotiationEnd = 240;    // end of a subnegotiation
inline constexpr std::uint8_t SubnegotiationBegin = 250;  // start of a subnegotiation
inline constexpr std::uint8_t Will = 251;
inline constexpr std::uint8_t Wont = 252;
inline constexpr std::uint8_t Do = 253;
inline constexpr std::uint8_t Dont = 254;
inline constexpr std::uint8_t Iac = 255;  // "interpret as command"; doubled as a data byte

inline constexpr std::uint8_t BinaryOption = 0;
inline constexpr std::uint8_t SuppressGoAheadOption = 3;
inline constexpr std::uint8_t TimingMarkOption = 6;  // RFC 860
inline constexpr std::uint8_t ComPortOption = 44;
}  // namespace telnet

namespace rfc2217 {
// Commands of the client; the server answers each with the command + ServerOffset and the value
// now in force. A value of 0 asks for the value in force.
inline constexpr std::uint8_t SetBaudRate = 1;  // 4 bytes, network order
inline constexpr std::uint8_t SetDataSize = 2;  // 5 to 8
inline constexpr std::uint8_t SetParity = 3;
inline constexpr std::uint8_t SetStopSize = 4;
inline constexpr std::uint8_t SetControl = 5;
inline constexpr std::uint8_t ServerOffset = 100;

inline constexpr std::uint8_t ParityNone = 1;
inline constexpr std::uint8_t ParityOdd = 2;
inline constexpr std::uint8_t ParityEven = 3;
inline constexpr std::uint8_t ParityMark = 4;
inline constexpr std::uint8_t ParitySpace = 5;

inline constexpr std::uint8_t StopOne = 1;
inline constexpr std::uint8_t StopTwo = 2;
inline constexpr std::uint8_t StopOneAndAHalf = 3;

// SET-CONTROL values: outbound flow control, then the modem lines.
inline constexpr std::uint8_t FlowNone = 1;
inline constexpr std::uint8_t FlowXonXoff = 2;
inline constexpr std::uint8_t FlowHardware = 3;
inline constexpr std::uint8_t DtrRequest = 7;
inline constexpr std::uint8_t DtrOn = 8;
inline constexpr std::uint8_t DtrOff = 9;
inline constexpr std::uint8_t RtsRequest = 10;
inline constexpr std::uint8_t RtsOn = 11;
inline constexpr std::uint8_t RtsOff = 12;
}  // namespace rfc2217
