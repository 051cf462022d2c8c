#include "ComPort.h"

#include "ComDiagnostics.h"
#include "ComPortDevice.h"
#include "EComPort.h"
#include "PortNames.h"

#include <cerrno>

TComPort::TComPort(QObject* owner) : QObject(owner) {}

TComPort::~TComPort() {
  try {
    Close();
  } catch (const EComPort&) {
    // The device is released all the same; a destructor has nobody to tell.
  }
}

namespace {

// Stores value and tells whether it changed.
template <typename T>
bool Store(T& member, const T& value) {
  if (member == value) return false;
  member = value;
  return true;
}

// What a write or the watcher meets once the device itself is gone, not just stalled.
bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

template <typename Operation>
auto TComPort::Reported(Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const EComPort& failure) {
    Report(failure);
    throw;
  }
}

// The line names the device that failed: the one open, the one being opened, or the one lost;
// only a write with none of them names the port alone.
void TComPort::Report(const EComPort& failure) const {
  if (m_device || m_lost || failure.Code() != CError_WriteFailed)
    ReportComFailure(PortDescription(m_target), m_target.Device, failure);
  else
    ReportComFailure(ClosedPortDescription(m_port), {}, failure);
}

void TComPort::SetPort(const QString& port) {
  if (port == m_port) return;
  m_port = port;
  m_lost = false;  // only the port that was lost is opened again by a write
  if (m_device)
    Reported([this] {
      CloseDevice();
      OpenDevice();
    });
}

void TComPort::SetBaudRate(TBaudRate rate) {
  if (Store(m_line.BaudRate, rate)) SettingChanged();
}
void TComPort::SetCustomBaudRate(int rate) {
  if (Store(m_line.CustomBaudRate, rate)) SettingChanged();
}
void TComPort::SetDataBits(TDataBits bits) {
  if (Store(m_line.DataBits, bits)) SettingChanged();
}
void TComPort::SetStopBits(TStopBits bits) {
  if (Store(m_line.StopBits, bits)) SettingChanged();
}
void TComPort::SetParity(const TComParity& parity) {
  if (Store(m_line.Parity, parity)) SettingChanged();
}
void TComPort::SetFlowControl(const TComFlowControl& flow) {
  if (Store(m_line.FlowControl, flow)) SettingChanged();
}

void TComPort::SetTimeouts(const TComTimeouts& timeouts) {
  if (Store(m_timeouts, timeouts) && ApplyNow()) Reported([this] { ApplyTimeouts(); });
}

void TComPort::SetEvents(TComEvents events) {
  if (Store(m_events, events) && m_device) Reported([this] { StartWatching(); });
}

bool TComPort::Connected() const { return m_device != nullptr; }

void TComPort::Open() {
  Reported([this] { OpenDevice(); });
}

void TComPort::OpenDevice() {
  if (m_device) return;
  m_target = PortMapOfThisRun().Resolve(m_port);
  // A name whose mapping is malformed is refused, never opened as the device it would name
  // without a mapping.
  if (m_target.Device.isEmpty())
    throw EComPort(CError_OpenFailed, m_target.Malformed ? EINVAL : ENOENT);
  m_device = std::make_unique<TComPortDevice>(m_target.Device.toStdString());
  try {
    ++m_openings;
    ApplyBuffer();
    ApplyLineSettings();
    ApplyTimeouts();
    StartWatching();
  } catch (...) {
    m_device.reset();
    throw;
  }
  m_lost = false;
}

void TComPort::Close() {
  Reported([this] { CloseDevice(); });
}

void TComPort::CloseDevice() {
  m_lost = false;
  if (!m_device) return;
  const int purgeError = m_device->Purge();
  m_device.reset();
  if (purgeError != 0) throw EComPort(CError_PurgeFailed, purgeError);
}

int TComPort::WriteStr(std::string_view data) {
  if (data.empty()) return 0;
  return Reported([this, data] {
    if (!m_device && m_lost) {
      // A device that went away, such as a USB adapter pulled out, may be back under its name.
      try {
        OpenDevice();
      } catch (const EComPort& e) {
        throw EComPort(CError_WriteFailed, e.WinCode());
      }
    }
    if (!m_device)
      throw EComPort(CError_WriteFailed, EBADF);  // what the system says to a closed handle
    try {
      return m_device->Write(data, m_timeouts);
    } catch (const EComPort& e) {
      if (DeviceGone(e.WinCode())) Lose();
      throw;
    }
  });
}

void TComPort::Lose() {
  m_device.reset();
  m_lost = true;
}

void TComPort::BeginUpdate() { ++m_updateCount; }

void TComPort::EndUpdate() {
  if (m_updateCount == 0 || --m_updateCount > 0 || !m_device) return;
  Reported([this] {
    ApplyBuffer();
    ApplyLineSettings();
    ApplyTimeouts();
  });
}

void TComPort::ApplyBuffer() { m_device->ApplyBuffer(m_buffer); }
void TComPort::ApplyLineSettings() { m_device->ApplyLineSettings(m_line); }
void TComPort::ApplyTimeouts() { m_device->ApplyTimeouts(m_timeouts); }

void TComPort::SettingChanged() {
  if (ApplyNow()) Reported([this] { ApplyLineSettings(); });
}

void TComPort::StartWatching() {
  m_device->SetEvents(m_events, [this, opening = m_openings](TComEvents events, bool hungUp) {
    if (events != 0) emit LineEvents(events);
    // Released from the event loop rather than inside the watcher's own hand-off, unless the
    // device is another by then.
    if (hungUp)
      QMetaObject::invokeMethod(
          this,
          [this, opening] {
            if (m_device && m_openings == opening) Lose();
          },
          Qt::QueuedConnection);
  });
}
