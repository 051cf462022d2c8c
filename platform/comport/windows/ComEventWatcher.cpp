#include "ComEventWatcher.h"

#include "EComPort.h"
#include "SystemErrors.h"

#include <array>
#include <system_error>
#include <utility>

namespace {

// After a hand-off, events of the next few milliseconds are gathered into one.
constexpr DWORD CoalesceMs = 10;

// Rides in the pending set beside the line events.
constexpr ComEvents HungUp = 1 << 15;
static_assert((HungUp & AllComEvents) == 0);

// The system's events for the port's, one to one.
constexpr std::array<std::pair<DWORD, ComEvents>, 10> EventPairs{{
    {EV_RXCHAR, evRxChar},
    {EV_TXEMPTY, evTxEmpty},
    {EV_RXFLAG, evRxFlag},
    {EV_RING, evRing},
    {EV_BREAK, evBreak},
    {EV_CTS, evCTS},
    {EV_DSR, evDSR},
    {EV_ERR, evError},
    {EV_RLSD, evRLSD},
    {EV_RX80FULL, evRx80Full},
}};

ComEvents eventsOf(DWORD mask) {
  ComEvents seen = 0;
  for (const auto& [system, event] : EventPairs)
    if (mask & system) seen |= event;
  return seen;
}

// Every event the system can report; those not watched are dropped as they come.
DWORD allSystemEvents() {
  DWORD mask = 0;
  for (const auto& pair : EventPairs) mask |= pair.first;
  return mask;
}

// An event object just made (manual-reset for the waits, auto-reset for the notice), or EComPort
// code 1 with the system's reason.
WinHandle madeEvent(BOOL manualReset) {
  WinHandle event(CreateEventW(nullptr, manualReset, FALSE, nullptr));
  if (!event) throw EComPort(OpenFailedError, int(GetLastError()));
  return event;
}

}  // namespace

ComEventWatcher::ComEventWatcher(HANDLE device, ComEvents events, EventDelivery deliver)
    : m_device(device),
      m_waitDone(madeEvent(TRUE)),
      m_stop(madeEvent(TRUE)),
      m_notify(madeEvent(FALSE)),
      m_events(events),
      m_deliver(std::move(deliver)) {
  m_notifier = std::make_unique<QWinEventNotifier>(m_notify.get());
  QObject::connect(m_notifier.get(), &QWinEventNotifier::activated, m_notifier.get(),
                   [this] { delivered(); });
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Its code is the C library's, not a Windows error number.
    throw EComPort(OpenFailedError, ERROR_NOT_ENOUGH_MEMORY);
  }
}

ComEventWatcher::~ComEventWatcher() {
  SetEvent(m_stop.get());
  m_thread.join();
}

bool ComEventWatcher::stopped(DWORD waitMs) const {
  return WaitForSingleObject(m_stop.get(), waitMs) == WAIT_OBJECT_0;
}

void ComEventWatcher::handOff(ComEvents events) {
  // Only the first of a run of events signals; the rest ride along with it.
  if (m_pending.fetch_or(events, std::memory_order_acq_rel) == 0) SetEvent(m_notify.get());
}

void ComEventWatcher::delivered() {
  if (const ComEvents pending = m_pending.exchange(0, std::memory_order_acq_rel))
    m_deliver(pending & AllComEvents, (pending & HungUp) != 0);
}

void ComEventWatcher::run() {
  if (!SetCommMask(m_device, allSystemEvents())) return;  // a device that reports no events
  OVERLAPPED wait{};
  wait.hEvent = m_waitDone.get();
  const std::array<HANDLE, 2> ends{m_waitDone.get(), m_stop.get()};
  while (!stopped()) {
    DWORD mask = 0;
    DWORD error = ERROR_SUCCESS;
    if (!WaitCommEvent(m_device, &mask, &wait)) error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      if (WaitForMultipleObjects(DWORD(ends.size()), ends.data(), FALSE, INFINITE) !=
          WAIT_OBJECT_0) {
        // Stopped: the wait is ended, and over, before its OVERLAPPED goes.
        CancelIoEx(m_device, &wait);
        DWORD ignored = 0;
        GetOverlappedResult(m_device, &wait, &ignored, TRUE);
        return;
      }
      DWORD ignored = 0;
      error =
          GetOverlappedResult(m_device, &wait, &ignored, FALSE) ? ERROR_SUCCESS : GetLastError();
    }
    if (error != ERROR_SUCCESS) {
      // A device pulled out ends the wait thus; any other refusal leaves nothing to watch (Wine
      // reports no events of a pseudo-terminal, which has no modem lines).
      if (deviceGone(int(error))) handOff(HungUp);
      return;
    }
    const ComEvents seen = eventsOf(mask) & m_events.load(std::memory_order_relaxed);
    if (seen == 0) continue;
    handOff(seen);
    if (stopped(CoalesceMs)) return;
  }
}
