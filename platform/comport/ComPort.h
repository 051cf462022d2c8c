#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

// The serial port component: its settings, open, the string write and close, on POSIX termios.
// Settings changed while the port is open reach the device at once, or, inside
// BeginUpdate/EndUpdate, all together at EndUpdate.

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

class TComPortDevice;  // the open device and its event-watching thread

class TComPort : public QObject {
  Q_OBJECT

public:
  explicit TComPort(QObject* owner = nullptr);
  ~TComPort() override;  // closes the port

  QString Port() const { return m_port; }
  void SetPort(const QString& port);
  TBaudRate BaudRate() const { return m_line.BaudRate; }
  void SetBaudRate(TBaudRate rate);
  int CustomBaudRate() const { return m_line.CustomBaudRate; }
  void SetCustomBaudRate(int rate);
  TDataBits DataBits() const { return m_line.DataBits; }
  void SetDataBits(TDataBits bits);
  TStopBits StopBits() const { return m_line.StopBits; }
  void SetStopBits(TStopBits bits);
  TComParity Parity() const { return m_line.Parity; }
  void SetParity(const TComParity& parity);
  TComFlowControl FlowControl() const { return m_line.FlowControl; }
  void SetFlowControl(const TComFlowControl& flow);
  bool DiscardNull() const { return m_line.DiscardNull; }
  void SetDiscardNull(bool discard);
  char EventChar() const { return m_line.EventChar; }
  void SetEventChar(char c);
  TComBuffer Buffer() const { return m_buffer; }
  void SetBuffer(const TComBuffer& buffer);
  TComTimeouts Timeouts() const { return m_timeouts; }
  void SetTimeouts(const TComTimeouts& timeouts);
  TComEvents Events() const { return m_events; }
  void SetEvents(TComEvents events);

  bool Connected() const;
  // Opens the device named by Port for exclusive use and applies the queue sizes, the line
  // settings and the time-outs, in that order; does nothing when already open. Throws EComPort.
  void Open();
  // Aborts pending transfers, stops the event-watching thread and releases the device.
  void Close();
  // One write of all of data, waiting until it has been transmitted; returns the count written.
  // Throws EComPort code 2 when the system refuses the write or it is not done within the
  // write time-outs.
  int WriteStr(std::string_view data);

  void BeginUpdate();
  void EndUpdate();  // passes every setting to the open device

signals:
  // Line events seen by the watcher thread, handed over to the user-interface thread.
  void LineEvents(TComEvents events);

private:
  void ApplyBuffer();
  void ApplyLineSettings();
  void ApplyTimeouts();
  void SettingChanged();  // applies the line settings now unless updating or closed
  bool ApplyNow() const { return m_device && m_updateCount == 0; }
  void StartWatching();

  QString m_port = QStringLiteral("COM1");
  TLineSettings m_line;
  TComBuffer m_buffer;
  TComTimeouts m_timeouts;
  TComEvents m_events = AllComEvents;
  int m_updateCount = 0;
  std::unique_ptr<TComPortDevice> m_device;
};
