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

void TComPort::SetPort(const QString& port) {
  if (port == m_port) return;
  m_port = port;
  m_lost = false;  // only the port that was lost is opened again by a write
  if (m_device) {
    Close();
    Open();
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

}  // namespace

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
void TComPort::SetDiscardNull(bool discard) {
  if (Store(m_line.DiscardNull, discard)) SettingChanged();
}
void TComPort::SetEventChar(char c) {
  if (Store(m_line.EventChar, c)) SettingChanged();
}

void TComPort::SetBuffer(const TComBuffer& buffer) {
  if (Store(m_buffer, buffer) && ApplyNow()) ApplyBuffer();
}

void TComPort::SetTimeouts(const TComTimeouts& timeouts) {
  if (Store(m_timeouts, timeouts) && ApplyNow()) ApplyTimeouts();
}

void TComPort::SetEvents(TComEvents events) {
  if (Store(m_events, events) && m_device) StartWatching();
}

bool TComPort::Connected() const { return m_device != nullptr; }

void TComPort::Open() {
  if (m_device) return;
  m_target = PortMapOfThisRun().Resolve(m_port);
  const TPortAtWork atWork(m_target);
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
  m_lost = false;
  if (!m_device) return;
  const TPortAtWork atWork = AtWork();
  const int purgeError = m_device->Purge();
  m_device.reset();
  if (purgeError != 0) throw EComPort(CError_PurgeFailed, purgeError);
}

namespace {

// What a write or the watcher meets once the device itself is gone, not just stalled.
bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

int TComPort::WriteStr(std::string_view data) {
  if (data.empty()) return 0;
  if (!m_device && m_lost) {
    // A device that went away, such as a USB adapter pulled out, may be back under its name.
    try {
      Open();
    } catch (const EComPort& e) {
      const TPortAtWork atWork(m_target);
      throw EComPort(CError_WriteFailed, e.WinCode());
    }
  }
  const TPortAtWork atWork = AtWork();
  if (!m_device)
    throw EComPort(CError_WriteFailed, EBADF);  // what the system says to a closed handle
  try {
    return m_device->Write(data, m_timeouts);
  } catch (const EComPort& e) {
    if (DeviceGone(e.WinCode())) Lose();
    throw;
  }
}

void TComPort::Lose() {
  m_device.reset();
  m_lost = true;
}

void TComPort::BeginUpdate() { ++m_updateCount; }

void TComPort::EndUpdate() {
  if (m_updateCount == 0 || --m_updateCount > 0 || !m_device) return;
  ApplyBuffer();
  ApplyLineSettings();
  ApplyTimeouts();
}

void TComPort::ApplyBuffer() {
  const TPortAtWork atWork = AtWork();
  m_device->ApplyBuffer(m_buffer);
}
void TComPort::ApplyLineSettings() {
  const TPortAtWork atWork = AtWork();
  m_device->ApplyLineSettings(m_line);
}
void TComPort::ApplyTimeouts() {
  const TPortAtWork atWork = AtWork();
  m_device->ApplyTimeouts(m_timeouts);
}

void TComPort::SettingChanged() {
  if (ApplyNow()) ApplyLineSettings();
}

void TComPort::StartWatching() {
  const TPortAtWork atWork = AtWork();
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

TPortAtWork TComPort::AtWork() const {
  return m_device ? TPortAtWork(m_target) : TPortAtWork(m_port);
}
