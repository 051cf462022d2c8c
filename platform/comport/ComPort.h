#pragma once

#include "ComTypes.h"
#include "PortNames.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string_view>

// The serial port component: its settings, open, the string write and close, over a serial
// device of this computer or a port served over the network, whichever the port's name leads to
// (PortNames.h). Settings changed while the port is open reach the device at once, or, inside
// beginUpdate/endUpdate, all together at endUpdate. Each public operation that fails writes one
// line about it on standard error (ComDiagnostics.h) before its EComPort leaves it.

class EComPort;
class ComDevice;  // the open device, with whatever watches it

class TComPort : public QObject {
  Q_OBJECT

public:
  explicit TComPort(QObject* owner = nullptr);
  ~TComPort() override;  // closes the port

  QString Port() const { return m_port; }
  void SetPort(const QString& port);
  BaudRateSetting BaudRate() const { return m_line.BaudRate; }
  void SetBaudRate(BaudRateSetting rate);
  int customBaudRate() const { return m_line.customBaudRate; }
  void setCustomBaudRate(int rate);
  DataBitsSetting DataBits() const { return m_line.DataBits; }
  void SetDataBits(DataBitsSetting bits);
  StopBitsSetting StopBits() const { return m_line.StopBits; }
  void SetStopBits(StopBitsSetting bits);
  ParitySettings Parity() const { return m_line.Parity; }
  void SetParity(const ParitySettings& parity);
  FlowControlSettings FlowControl() const { return m_line.FlowControl; }
  void SetFlowControl(const FlowControlSettings& flow);
  TimeoutSettings Timeouts() const { return m_timeouts; }
  void SetTimeouts(const TimeoutSettings& timeouts);
  ComEvents Events() const { return m_events; }
  void SetEvents(ComEvents events);

  // False also once the device is found gone (a write or the watcher meets a device pulled out,
  // a connection that the server closed, or a hang-up): it is released at once, so that its
  // name is free for the device's return.
  bool Connected() const;
  // Opens the device named by Port for exclusive use and applies the queue sizes, the line
  // settings and the time-outs, in that order; does nothing when already open. Throws EComPort.
  void open();
  // Aborts pending transfers, stops the event-watching thread and releases the device.
  void close();
  // One write of all of data, waiting until it has been transmitted (on a network port: until the
  // server's computer has acknowledged it); returns the count written.
  // A port whose device was found gone is opened again first. Throws EComPort code 2 when that
  // open fails, the system refuses the write or it is not done within the write time-outs.
  int writeStr(std::string_view data);

  void beginUpdate();
  void endUpdate();  // passes every setting to the open device

signals:
  // Line events seen by the watcher thread, handed over to the user-interface thread. The panel
  // attaches nothing to them, as designed; the watcher runs all the same for the hang-up.
  void lineEvents(ComEvents events);

private:
  void openDevice();
  void closeDevice();
  // Runs the body of a public operation; a failure is reported once, here, then passed on.
  template <typename Operation>
  auto reported(Operation operation) -> decltype(operation());
  void report(const EComPort& failure) const;
  void applyBuffer();
  void applyLineSettings();
  void applyTimeouts();
  void settingChanged();  // applies the line settings now unless updating or closed
  bool applyNow() const { return m_device && m_updateCount == 0; }
  void startWatching();
  void lose();        // the device is gone: released without a purge, to be opened again at a write
  void loseIfGone();  // after a failure, if it showed the device gone

  QString m_port = QStringLiteral("COM1");
  PortTarget m_target;  // what the last open resolved the port's name to
  LineSettings m_line;
  BufferSizes m_buffer;  // the stored queue sizes, applied at every open
  TimeoutSettings m_timeouts;
  ComEvents m_events = AllComEvents;
  int m_updateCount = 0;
  bool m_lost = false;      // the device went away while open
  unsigned m_openings = 0;  // tells a late hang-up notice from the device now open
  std::unique_ptr<ComDevice> m_device;
};
