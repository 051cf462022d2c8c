/*
 * Measures when a device becomes free by retrying an exclusive open on a thread of its own. The
 * thread writes m_openedAt without a lock, and openedAt() reads it only after the join.
 */
#include "PortReopener.h"

#include "ComPort.h"
#include "EComPort.h"

#include <QString>

PortReopener::PortReopener(const std::string& device)
    : m_thread([this, device](std::stop_token stop) { run(device, stop); }) {}

// Call it once: a second join would throw.
std::optional<PortReopener::Clock::time_point> PortReopener::openedAt() {
  m_thread.join();
  return m_openedAt;
}

void PortReopener::run(const std::string& device, const std::stop_token& stop) {
  TComPort port;
  port.SetPort(QString::fromStdString(device));  // a path under /dev names itself
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!stop.stop_requested() && Clock::now() < deadline) {
    try {
      port.open();
      // Stamped before the close, whose duration must not count.
      m_openedAt = Clock::now();
      port.close();
      return;
    } catch (const EComPort&) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}
