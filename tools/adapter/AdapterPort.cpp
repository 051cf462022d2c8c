/*
 * Two socket notifiers and a single-shot timer drive this code from the event loop. Bytes read
 * from the master go through the splitter, and the frames it completes are emitted at once. A part
 * frame left in it is ended by the timer after GroupGap without new bytes. An end of line or read
 * error stops the reading and is reported once through failed.
 */
#include "AdapterPort.h"

#include <QSocketNotifier>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

AdapterPort::AdapterPort(QObject* parent) : QObject(parent) {
  m_clock.start();
  m_gap.setSingleShot(true);
  m_gap.setTimerType(Qt::PreciseTimer);
  m_gap.setInterval(GroupGap);
  connect(&m_gap, &QTimer::timeout, this, [this] {
    if (const auto frame = m_splitter.pause()) emit frameReceived(*frame);
  });

  m_notifier = new QSocketNotifier(m_pty.master(), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &AdapterPort::readAvailable);
  auto* closes = new QSocketNotifier(m_pty.closeWatch(), QSocketNotifier::Read, this);
  connect(closes, &QSocketNotifier::activated, this, [this] { m_pty.clientClosed(); });
}

void AdapterPort::readAvailable() {
  std::uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(m_pty.master(), buf, sizeof buf);
    if (n > 0) {
      const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
      for (const Frame& frame : m_splitter.feed(std::span(buf, static_cast<std::size_t>(n)), now))
        emit frameReceived(frame);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The usual way out: the master has been read empty. This relies on a non-blocking master,
    // since otherwise read() would hold up the event loop here.
    if (n < 0 && errno == EAGAIN) break;
    // End of line or an error: the master would go on reporting it, so stop watching.
    const QString reason =
        n == 0 ? QStringLiteral("end of line") : QString::fromLocal8Bit(std::strerror(errno));
    m_notifier->setEnabled(false);
    emit failed(QStringLiteral("reading %1: %2").arg(slavePath(), reason));
    return;
  }
  // Every byte restarts the pause: only a part frame waits for it.
  if (m_splitter.pending())
    m_gap.start();
  else
    m_gap.stop();
}
