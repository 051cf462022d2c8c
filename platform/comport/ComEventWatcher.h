#pragma once

#include "ComPort.h"

#include <atomic>
#include <functional>
#include <thread>

// Watches an open device for line events in a thread of its own and hands what it sees on.
// It waits in epoll on the device and on an eventfd, so the destructor can always stop it; it
// never reads the input, and input that nobody reads does not keep it awake (edge-triggered).
// Modem-line changes (CTS, DSR, ring, carrier) are not watched: Linux reports them only to
// polling or to TIOCMIWAIT, which cannot be interrupted.
class TComEventWatcher {
public:
  using HandOff = std::function<void(TComEvents)>;

  // Throws EComPort code 1 when the system has no room for the thread or its descriptors.
  TComEventWatcher(int deviceFd, TComEvents events, HandOff handOff);
  ~TComEventWatcher();  // stops the thread and joins it
  TComEventWatcher(const TComEventWatcher&) = delete;
  TComEventWatcher& operator=(const TComEventWatcher&) = delete;

  void SetEvents(TComEvents events) { m_events.store(events, std::memory_order_relaxed); }

private:
  void Run();

  int m_deviceFd;
  int m_epollFd = -1;
  int m_wakeFd = -1;
  std::atomic<TComEvents> m_events;
  std::atomic<bool> m_stop{false};
  HandOff m_handOff;
  std::thread m_thread;
};
