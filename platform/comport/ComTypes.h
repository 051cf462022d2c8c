#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The serial layer's vocabulary: the settings of a port and its line events, as plain values that
// every floor of the layer shares.

enum class BaudRateSetting {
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
// Every rate with its bits per second, in the order of BaudRateSetting: the one list that the line
// settings and the settings dialog read. brCustom has 0 here; the port's custom rate stands for it.
struct BaudRateEntry {
  BaudRateSetting rate;
  int bitsPerSecond;
};
inline constexpr std::array BaudRates{
    BaudRateEntry{BaudRateSetting::brCustom, 0},
    BaudRateEntry{BaudRateSetting::br110, 110},
    BaudRateEntry{BaudRateSetting::br300, 300},
    BaudRateEntry{BaudRateSetting::br600, 600},
    BaudRateEntry{BaudRateSetting::br1200, 1200},
    BaudRateEntry{BaudRateSetting::br2400, 2400},
    BaudRateEntry{BaudRateSetting::br4800, 4800},
    BaudRateEntry{BaudRateSetting::br9600, 9600},
    BaudRateEntry{BaudRateSetting::br14400, 14400},
    BaudRateEntry{BaudRateSetting::br19200, 19200},
    BaudRateEntry{BaudRateSetting::br38400, 38400},
    BaudRateEntry{BaudRateSetting::br56000, 56000},
    BaudRateEntry{BaudRateSetting::br57600, 57600},
    BaudRateEntry{BaudRateSetting::br115200, 115200},
    BaudRateEntry{BaudRateSetting::br128000, 128000},
    BaudRateEntry{BaudRateSetting::br256000, 256000},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < BaudRates.size(); ++i)
        if (BaudRates[i].rate != static_cast<BaudRateSetting>(i)) return false;
      return BaudRates.back().rate == BaudRateSetting::br256000;
    }(),
    "BaudRates lists every BaudRateSetting once, in its order");

enum class DataBitsSetting { dbFive, dbSix, dbSeven, dbEight };
enum class StopBitsSetting { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class ParityBitsSetting { prNone, prOdd, prEven, prMark, prSpace };
enum class DtrControl { dtrDisable, dtrEnable, dtrHandshake };
enum class RtsControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

enum ComEvent : std::uint16_t {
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
using ComEvents = std::uint16_t;
inline constexpr ComEvents AllComEvents = 0x3FF;
// How an open device hands over the line events it saw, and whether it hung up: gone for good, as
// a USB adapter pulled out or a connection that the server closed.
using EventDelivery = std::function<void(ComEvents events, bool hungUp)>;

struct ParitySettings {
  ParityBitsSetting Bits = ParityBitsSetting::prNone;
  bool Check = false;
  bool Replace = false;
  char replaceChar = 0;
  bool operator==(const ParitySettings&) const = default;
};

struct FlowControlSettings {
  bool OutCTSFlow = false;
  bool OutDSRFlow = false;
  DtrControl ControlDTR = DtrControl::dtrDisable;
  RtsControl ControlRTS = RtsControl::rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  bool DSRSensitivity = false;
  bool TxContinueOnXoff = false;
  char xonChar = 17;
  char xoffChar = 19;
  bool operator==(const FlowControlSettings&) const = default;
};

struct BufferSizes {
  int InputSize = 1024;
  int OutputSize = 1024;
  bool operator==(const BufferSizes&) const = default;
};

// Milliseconds; ReadInterval -1 means a read returns at once with what has arrived.
struct TimeoutSettings {
  int ReadInterval = -1;
  int ReadTotalMultiplier = 0;
  int ReadTotalConstant = 0;
  int WriteTotalMultiplier = 100;
  int WriteTotalConstant = 1000;
  bool operator==(const TimeoutSettings&) const = default;
};

// The line settings of a port, as they are passed to the device together.
struct LineSettings {
  BaudRateSetting BaudRate = BaudRateSetting::br9600;
  int customBaudRate = 9600;
  DataBitsSetting DataBits = DataBitsSetting::dbEight;
  StopBitsSetting StopBits = StopBitsSetting::sbOneStopBit;
  ParitySettings Parity;
  FlowControlSettings FlowControl;
  bool DiscardNull = false;
  char EventChar = 0;
};

// The component's error codes, the numbers its messages carry.
inline constexpr int OpenFailedError = 1;
inline constexpr int WriteFailedError = 2;
inline constexpr int PurgeFailedError = 5;
inline constexpr int SetStateFailedError = 7;
inline constexpr int TimeoutsFailedError = 8;
inline constexpr int SetupComFailedError = 9;
inline constexpr int RegistryError = 15;  // the settings dialog cannot read the list of ports
