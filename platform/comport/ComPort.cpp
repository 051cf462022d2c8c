#include "ComPort.h"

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
  const TPortTarget target = PortMapOfThisRun().Resolve(m_port);
  // A name whose mapping is malformed is refused, never opened as the device it would name
  // without a mapping.
  if (target.Device.isEmpty())
    throw EComPort(CError_OpenFailed, target.Malformed ? EINVAL : ENOENT);
  m_device = std::make_unique<TComPortDevice>(target.Device.toStdString());
  try {
    ApplyBuffer();
    ApplyLineSettings();
    ApplyTimeouts();
    StartWatching();
  } catch (...) {
    m_device.reset();
    throw;
  }
}

void TComPort::Close() {
  if (!m_device) return;
  const int purgeError = m_device->Purge();
  m_device.reset();
  if (purgeError != 0) throw EComPort(CError_PurgeFailed, purgeError);
}

int TComPort::WriteStr(std::string_view data) {
  if (data.empty()) return 0;
  if (!m_device)
    throw EComPort(CError_WriteFailed, EBADF);  // what the system says to a closed handle
  return m_device->Write(data, m_timeouts);
}

void TComPort::BeginUpdate() { ++m_updateCount; }

void TComPort::EndUpdate() {
  if (m_updateCount == 0 || --m_updateCount > 0 || !m_device) return;
  ApplyBuffer();
  ApplyLineSettings();
  ApplyTimeouts();
}

void TComPort::ApplyBuffer() { m_device->ApplyBuffer(m_buffer); }
void TComPort::ApplyLineSettings() { m_device->ApplyLineSettings(m_line); }
void TComPort::ApplyTimeouts() { m_device->ApplyTimeouts(m_timeouts); }

void TComPort::SettingChanged() {
  if (ApplyNow()) ApplyLineSettings();
}

void TComPort::StartWatching() {
  m_device->SetEvents(m_events, [this](TComEvents events) { emit LineEvents(events); });
}
