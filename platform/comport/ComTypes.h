#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The serial layer's vocabulary: the settings of a port and its line events, as plain values that
// every floor of the layer shares.

enum class TBaudRate {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
// Every rate with its bits per second, in the order of TBaudRate: the one list that the line
// settings and the settings dialog read. brCustom has 0 here; the port's custom rate stands for it.
struct TBaudRateValue {
  TBaudRate Rate;
  int BitsPerSecond;
};
inline constexpr std::array BaudRates{
    TBaudRateValue{TBaudRate::brCustom, 0},      TBaudRateValue{TBaudRate::br110, 110},
    TBaudRateValue{TBaudRate::br300, 300},       TBaudRateValue{TBaudRate::br600, 600},
    TBaudRateValue{TBaudRate::br1200, 1200},     TBaudRateValue{TBaudRate::br2400, 2400},
    TBaudRateValue{TBaudRate::br4800, 4800},     TBaudRateValue{TBaudRate::br9600, 9600},
    TBaudRateValue{TBaudRate::br14400, 14400},   TBaudRateValue{TBaudRate::br19200, 19200},
    TBaudRateValue{TBaudRate::br38400, 38400},   TBaudRateValue{TBaudRate::br56000, 56000},
    TBaudRateValue{TBaudRate::br57600, 57600},   TBaudRateValue{TBaudRate::br115200, 115200},
    TBaudRateValue{TBaudRate::br128000, 128000}, TBaudRateValue{TBaudRate::br256000, 256000},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < BaudRates.size(); ++i)
        if (BaudRates[i].Rate != static_cast<TBaudRate>(i)) return false;
      return BaudRates.back().Rate == TBaudRate::br256000;
    }(),
    "BaudRates lists every TBaudRate once, in its order");

enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum class TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

enum TComEvent : std::uint16_t {
  evRxChar = 1 << 0,
  evTxEmpty = 1 << 1,
  evRxFlag = 1 << 2,
  evRing = 1 << 3,
  evBreak = 1 << 4,
  evCTS = 1 << 5,
  evDSR = 1 << 6,
  evError = 1 << 7,
  evRLSD = 1 << 8,
  evRx80Full = 1 << 9
};
using TComEvents = std::uint16_t;
inline constexpr TComEvents AllComEvents = 0x3FF;

struct TComParity {
  TParityBits Bits = TParityBits::prNone;
  bool Check = false;
  bool Replace = false;
  char ReplaceChar = 0;
  bool operator==(const TComParity&) const = default;
};

struct TComFlowControl {
  bool OutCTSFlow = false;
  bool OutDSRFlow = false;
  TDTRFlowControl ControlDTR = TDTRFlowControl::dtrDisable;
  TRTSFlowControl ControlRTS = TRTSFlowControl::rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  bool DSRSensitivity = false;
  bool TxContinueOnXoff = false;
  char XonChar = 17;
  char XoffChar = 19;
  bool operator==(const TComFlowControl&) const = default;
};

struct TComBuffer {
  int InputSize = 1024;
  int OutputSize = 1024;
  bool operator==(const TComBuffer&) const = default;
};

// Milliseconds; ReadInterval -1 means a read returns at once with what has arrived.
struct TComTimeouts {
  int ReadInterval = -1;
  int ReadTotalMultiplier = 0;
  int ReadTotalConstant = 0;
  int WriteTotalMultiplier = 100;
  int WriteTotalConstant = 1000;
  bool operator==(const TComTimeouts&) const = default;
};

// The line settings of a port, as they are passed to the device together.
struct TLineSettings {
  TBaudRate BaudRate = TBaudRate::br9600;
  int CustomBaudRate = 9600;
  TDataBits DataBits = TDataBits::dbEight;
  TStopBits StopBits = TStopBits::sbOneStopBit;
  TComParity Parity;
  TComFlowControl FlowControl;
  bool DiscardNull = false;
  char EventChar = 0;
};

// The component's error codes, the numbers its messages carry.
inline constexpr int CError_OpenFailed = 1;
inline constexpr int CError_WriteFailed = 2;
inline constexpr int CError_PurgeFailed = 5;
inline constexpr int CError_SetStateFailed = 7;
inline constexpr int CError_TimeoutsFailed = 8;
inline constexpr int CError_SetupComFailed = 9;
inline constexpr int CError_RegError = 15;  // the settings dialog cannot read the list of ports
