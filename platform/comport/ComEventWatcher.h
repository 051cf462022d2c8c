#pragma once

#include "ComTypes.h"
#include "FileDescriptor.h"

#include <QSocketNotifier>

#include <atomic>
#include <functional>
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
class TComEventWatcher {
public:
  // The events seen, and whether the device hung up: gone for good, as when the far end of a
  // pseudo-terminal closes or a USB adapter is pulled out.
  using Deliver = std::function<void(TComEvents events, bool hungUp)>;

  // deliver runs on the calling thread. Throws EComPort code 1 when the system has no room for
  // the thread or its descriptors.
  TComEventWatcher(int deviceFd, TComEvents events, Deliver deliver);
  ~TComEventWatcher();  // stops the thread and joins it
  TComEventWatcher(const TComEventWatcher&) = delete;
  TComEventWatcher& operator=(const TComEventWatcher&) = delete;

  void SetEvents(TComEvents events) { m_events.store(events, std::memory_order_relaxed); }

private:
  void Run();
  void HandOff(TComEvents events);  // on the watcher thread
  void Delivered();                 // on the making thread

  int m_deviceFd;  // the device's, not ours
  TFileDescriptor m_epollFd;
  TFileDescriptor m_wakeFd;    // stops the thread
  TFileDescriptor m_notifyFd;  // tells the making thread that events are pending
  std::atomic<TComEvents> m_events;
  std::atomic<TComEvents> m_pending{0};
  std::atomic<bool> m_stop{false};
  Deliver m_deliver;
  std::unique_ptr<QSocketNotifier> m_notifier;  // after m_notifyFd: destroyed first
  std::thread m_thread;
};
