#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

// From its making on, tries an exclusive TComPort open of the device, as another program
// would, until one succeeds or ten seconds pass.
class PortReopener {
public:
  using Clock = std::chrono::steady_clock;

  explicit PortReopener(const std::string& device);

  // Waits for the attempts to end; when the open succeeded.
  std::optional<Clock::time_point> openedAt();

private:
  void run(const std::string& device, const std::stop_token& stop);

  std::optional<Clock::time_point> m_openedAt;
  std::jthread m_thread;
};
