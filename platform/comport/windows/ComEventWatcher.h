#pragma once

#include "ComTypes.h"
#include "WinHandle.h"

#include <QWinEventNotifier>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

// Watches an open device for line events in a thread of its own and hands what it sees to the
// thread that made the watcher. It waits in an overlapped WaitCommEvent and on a stop event, so
// the destructor can always stop it; it never reads the input. The hand-off is an atomic set of
// pending events and an event object that the making thread's event loop watches: at most one
// hand-off waits at a time, and nothing but the atomic is shared between the threads.
class ComEventWatcher {
public:
  // device: opened for overlapped use. deliver runs on the calling thread. Throws EComPort code 1
  // when the system has no room for the thread or its events.
  ComEventWatcher(HANDLE device, ComEvents events, EventDelivery deliver);
  ~ComEventWatcher();  // stops the thread and joins it
  ComEventWatcher(const ComEventWatcher&) = delete;
  ComEventWatcher& operator=(const ComEventWatcher&) = delete;

  void setEvents(ComEvents events) { m_events.store(events, std::memory_order_relaxed); }

private:
  void run();
  bool stopped(DWORD waitMs = 0) const;
  void handOff(ComEvents events);  // on the watcher thread
  void delivered();                // on the making thread

  HANDLE m_device;       // the device's, not ours
  WinHandle m_waitDone;  // the overlapped WaitCommEvent's
  WinHandle m_stop;      // set: the thread ends
  WinHandle m_notify;    // tells the making thread that events are pending
  std::atomic<ComEvents> m_events;
  std::atomic<ComEvents> m_pending{0};
  EventDelivery m_deliver;
  std::unique_ptr<QWinEventNotifier> m_notifier;  // after m_notify: destroyed first
  std::thread m_thread;
};
