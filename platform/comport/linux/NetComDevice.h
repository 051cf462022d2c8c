#pragma once

#include "ComDevice.h"
#include "FileDescriptor.h"
#include "HostLookup.h"
#include "NetUrl.h"
#include "TelnetCodec.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RemoteLineChange;

// A port served over the network, open: a TCP connection to the server (ser2net, a serial device
// server), speaking RFC 2217 for "rfc2217://" or passing the bytes alone for "tcp://". Every wait
// is bounded, name lookup included, and never runs the event loop. What the server sends is read
// as it comes, by a notifier on the thread that opened the port and by every wait, in bounded
// memory, and discarded but for the negotiation and the answers to the port's commands.
class NetComDevice : public ComDevice {
public:
  // The bound of every wait that the time-outs do not bound: the open (name lookup, connection,
  // negotiation and the line settings it ends with), a change of the line settings, and a write
  // with no write time-outs. It is a frame's write bound at the port's default time-outs.
  static constexpr std::chrono::milliseconds Bound{1800};
  // How long the open of a raw port waits for a server that closes at once (ser2net, when it
  // has a client already), so that such a server fails the open rather than the first frame.
  static constexpr std::chrono::milliseconds RawSettle{50};
  static constexpr std::size_t MaxReadAtOnce = 64 * 1024;
  static constexpr std::size_t MaxUnsentReplies = 8 * 1024;  // more than the codec ever owes
  static constexpr int MaxTimingMarksOwed = 8;

  // Looks the host up, connects and, for rfc2217, waits until the server agrees to
  // COM-PORT-OPTION (code 1): ENXIO for an unknown host, EAGAIN when the resolver cannot answer,
  // ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, ETIMEDOUT when nothing answers within the bound,
  // ECONNRESET when the server closes the connection, EPROTONOSUPPORT when it refuses the option.
  explicit NetComDevice(const NetUrl& url);
  // Closes the connection: nothing is sent but its end.
  ~NetComDevice() override;

  // rfc2217: every setting goes to the server, which must answer each with the value asked; a
  // value it answers otherwise or leaves unanswered is EINVAL, and the settings it took before
  // are sent again. No answer within the bound is ETIMEDOUT, and the connection is dropped, since
  // late answers would be taken for the next change's. The first settings belong to the open and
  // fail as it does (code 1) when the connection goes or no answer comes. tcp: the settings are
  // the server's own, and nothing is sent.
  void applyLineSettings(const LineSettings& settings) override;
  void applyTimeouts(const TimeoutSettings&) override {}  // nothing is read
  void setEvents(ComEvents events, EventDelivery deliver) override;
  // All of frame in one send (every 0xFF doubled on rfc2217), then waits until the server's
  // computer has acknowledged every byte (the socket's send queue is empty). At the time-out the
  // connection is reset, so that nothing of the frame follows later.
  int write(std::string_view frame, const TimeoutSettings& timeouts) override;
  int purge() override { return 0; }  // every frame reported sent has been acknowledged
  bool gone() const override { return m_lost != 0; }

private:
  using Clock = std::chrono::steady_clock;

  void connectTo(const std::vector<HostAddress>& addresses, Clock::time_point deadline);
  void setUpSocket();
  void negotiate(Clock::time_point deadline);
  void post(std::string_view bytes);  // negotiation and commands: small, never waits
  void answer(std::string_view subnegotiation);
  // Reads at most MaxReadAtOnce of what has arrived; false once the connection is gone.
  bool pump();
  void readable();  // the notifier's
  // Reads until done() holds or the deadline passes; done() at the end.
  template <typename Done>
  bool waitFor(Done done, Clock::time_point deadline);
  // Sends the change and waits for its verdict (or its fence).
  void exchange(RemoteLineChange& change, Clock::time_point deadline);
  void lose(int error);  // the connection is gone: remembered, the descriptor kept to the end
  void reset();          // an abortive close: what the socket still holds is never sent
  bool speaksRfc2217() const { return m_url.scheme == NetUrl::Scheme::Rfc2217; }

  NetUrl m_url;
  FileDescriptor m_socket;
  int m_lost = 0;  // the errno that ended the connection
  TelnetCodec m_codec;
  std::string m_unsent;                  // replies and commands the socket did not take at once
  RemoteLineChange* m_change = nullptr;  // the change whose answers are awaited
  int m_queriesOwed = 0;                // answers to the fences of changes that were not waited for
  std::optional<LineSettings> m_taken;  // what the server last took, put back after a refusal
  std::optional<Clock::time_point> m_openDeadline;  // until the open's line settings are applied
  bool m_dataSeen = false;
  ComEvents m_events = 0;
  EventDelivery m_deliver;
  std::unique_ptr<QSocketNotifier> m_notifier;  // after m_socket: destroyed first
  QTimer m_rest;  // a notifier that read its fill pauses, so that a flood cannot hold the thread
};
