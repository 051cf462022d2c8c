#pragma once

#include "ComTypes.h"
#include "FileDescriptor.h"

#include <QSocketNotifier>

#include <atomic>
#include <memory>
#include <thread>

// Watches an open device for line events in a thread of its own and hands what it sees to the
// thread that made the watcher. It waits in epoll on the device and on an eventfd, so the
// destructor can always stop it; it never reads the input, and input that nobody reads does not
// keep it awake (edge-triggered). The hand-off is an atomic set of pending events and an eventfd
// that the making thread's event loop watches: at most one hand-off waits at a time, and nothing
// but the atomic is shared between the threads.
// Modem-line changes (CTS, DSR, ring, carrier) are not watched: Linux reports them only to
// polling or to TIOCMIWAIT, which cannot be interrupted.
class ComEventWatcher {
public:
  // deliver runs on the calling thread. Throws EComPort code 1 when the system has no room for
  // the thread or its descriptors.
  ComEventWatcher(int deviceFd, ComEvents events, EventDelivery deliver);
  ~ComEventWatcher();  // stops the thread and joins it
  ComEventWatcher(const ComEventWatcher&) = delete;
  ComEventWatcher& operator=(const ComEventWatcher&) = delete;

  void setEvents(ComEvents events) { m_events.store(events, std::memory_order_relaxed); }

private:
  void run();
  void handOff(ComEvents events);  // on the watcher thread
  void delivered();                // on the making thread

  int m_deviceFd;  // the device's, not ours
  FileDescriptor m_epollFd;
  FileDescriptor m_wakeFd;    // stops the thread
  FileDescriptor m_notifyFd;  // tells the making thread that events are pending
  std::atomic<ComEvents> m_events;
  std::atomic<ComEvents> m_pending{0};
  std::atomic<bool> m_stop{false};
  EventDelivery m_deliver;
  std::unique_ptr<QSocketNotifier> m_notifier;  // after m_notifyFd: destroyed first
  std::thread m_thread;
};
