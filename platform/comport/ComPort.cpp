#include "ComPort.h"

#include "ComDevice.h"
#include "ComDiagnostics.h"
#include "EComPort.h"
#include "PortNames.h"
#include "SettingRules.h"
#include "SystemErrors.h"

TComPort::TComPort(QObject* owner) : QObject(owner) {}

TComPort::~TComPort() {
  try {
    close();
  } catch (const EComPort&) {
    // The device is released all the same; a destructor has nobody to tell.
  }
}

namespace {

// Stores value and tells whether it changed.
template <typename T>
bool store(T& member, const T& value) {
  if (member == value) return false;
  member = value;
  return true;
}

}  // namespace

template <typename Operation>
auto TComPort::reported(Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const EComPort& failure) {
    report(failure);
    throw;
  }
}

// The line names the device that failed: the one open, the one being opened, or the one lost;
// only a write with none of them names the port alone.
void TComPort::report(const EComPort& failure) const {
  if (!m_device && !m_lost && failure.code() == WriteFailedError)
    reportComFailure(closedPortDescription(m_port), {}, failure);
  else if (m_target.url)
    reportNetFailure(portDescription(m_target), *m_target.url, failure);
  else
    reportComFailure(portDescription(m_target), m_target.device, failure);
}

void TComPort::SetPort(const QString& port) {
  if (port == m_port) return;
  m_port = port;
  m_lost = false;  // only the port that was lost is opened again by a write
  if (m_device)
    reported([this] {
      closeDevice();
      openDevice();
    });
}

void TComPort::SetBaudRate(BaudRateSetting rate) {
  if (store(m_line.BaudRate, rate)) settingChanged();
}
void TComPort::setCustomBaudRate(int rate) {
  if (store(m_line.customBaudRate, rate)) settingChanged();
}
void TComPort::SetDataBits(DataBitsSetting bits) {
  if (store(m_line.DataBits, bits)) settingChanged();
}
void TComPort::SetStopBits(StopBitsSetting bits) {
  if (store(m_line.StopBits, bits)) settingChanged();
}
void TComPort::SetParity(const ParitySettings& parity) {
  if (store(m_line.Parity, parity)) settingChanged();
}
void TComPort::SetFlowControl(const FlowControlSettings& flow) {
  if (store(m_line.FlowControl, flow)) settingChanged();
}

void TComPort::SetTimeouts(const TimeoutSettings& timeouts) {
  if (store(m_timeouts, timeouts) && applyNow()) reported([this] { applyTimeouts(); });
}

void TComPort::SetEvents(ComEvents events) {
  if (store(m_events, events) && m_device) reported([this] { startWatching(); });
}

bool TComPort::Connected() const { return m_device != nullptr; }

void TComPort::open() {
  reported([this] { openDevice(); });
}

void TComPort::openDevice() {
  if (m_device) return;
  m_target = portTargetOf(m_port);
  // A name whose mapping is malformed is refused, never opened as the device it would name
  // without a mapping.
  if (m_target.device.isEmpty() && !m_target.url)
    throw EComPort(OpenFailedError, m_target.malformed ? InvalidValueError : NoSuchDeviceError);
  const bool wasLost = m_lost;
  m_device = openComDevice(m_target);
  try {
    ++m_openings;
    applyBuffer();
    applyLineSettings();
    applyTimeouts();
    startWatching();
  } catch (...) {
    m_device.reset();
    m_lost = wasLost;  // a failed open is no loss: only a lost device is opened again by a write
    throw;
  }
  m_lost = false;
}

void TComPort::close() {
  reported([this] { closeDevice(); });
}

void TComPort::closeDevice() {
  m_lost = false;
  if (!m_device) return;
  const int purgeError = m_device->purge();
  m_device.reset();
  if (purgeError != 0) throw EComPort(PurgeFailedError, purgeError);
}

int TComPort::writeStr(std::string_view data) {
  if (data.empty()) return 0;
  return reported([this, data] {
    if (!m_device && m_lost) {
      // A device that went away, such as a USB adapter pulled out, may be back under its name.
      try {
        openDevice();
      } catch (const EComPort& e) {
        throw EComPort(WriteFailedError, e.winCode(), e.detail());
      }
    }
    if (!m_device) throw EComPort(WriteFailedError, ClosedHandleError);
    try {
      return m_device->write(data, m_timeouts);
    } catch (const EComPort&) {
      loseIfGone();
      throw;
    }
  });
}

void TComPort::lose() {
  m_device.reset();
  m_lost = true;
}

void TComPort::loseIfGone() {
  if (m_device && m_device->gone()) lose();
}

void TComPort::beginUpdate() { ++m_updateCount; }

void TComPort::endUpdate() {
  if (m_updateCount == 0 || --m_updateCount > 0 || !m_device) return;
  reported([this] {
    applyBuffer();
    applyLineSettings();
    applyTimeouts();
  });
}

// The system sizes its queues itself; only sizes that are none are refused.
void TComPort::applyBuffer() {
  if (const int error = bufferSizesError(m_buffer)) throw EComPort(SetupComFailedError, error);
}

// A connection lost while the settings went to it is let go at once, as at a write.
void TComPort::applyLineSettings() {
  try {
    m_device->applyLineSettings(m_line);
  } catch (const EComPort&) {
    loseIfGone();
    throw;
  }
}

void TComPort::applyTimeouts() {
  if (const int error = timeoutsError(m_timeouts)) throw EComPort(TimeoutsFailedError, error);
  m_device->applyTimeouts(m_timeouts);
}

void TComPort::settingChanged() {
  if (applyNow()) reported([this] { applyLineSettings(); });
}

void TComPort::startWatching() {
  m_device->setEvents(m_events, [this, opening = m_openings](ComEvents events, bool hungUp) {
    if (events != 0) emit lineEvents(events);
    // Released from the event loop rather than inside the watcher's own hand-off, unless the
    // device is another by then.
    if (hungUp)
      QMetaObject::invokeMethod(
          this,
          [this, opening] {
            if (m_device && m_openings == opening) lose();
          },
          Qt::QueuedConnection);
  });
}
