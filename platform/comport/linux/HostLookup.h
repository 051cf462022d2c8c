#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The addresses of a host by a deadline. An address is read at once; a name is looked up by the
// system's resolver (getaddrinfo, so /etc/hosts, DNS and mDNS as the system is set up) on a
// thread of its own, which the caller leaves at the deadline, since a lookup cannot be
// interrupted: the thread then ends by itself when the resolver gives up, and frees what it
// used. At most MaxLookups such threads run at once, so that a resolver that hangs cannot make
// them pile up; beyond that a lookup fails at once with EAGAIN.
struct HostAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = 0;
};

struct HostLookup {
  static constexpr int MaxLookups = 2;

  // 0, or the errno reported for the failure: ENXIO for a host that is not known ("No such
  // device or address"), EAGAIN for a resolver that cannot answer now, ETIMEDOUT at the deadline,
  // ENOMEM, or the system's own error.
  int error = 0;
  std::vector<HostAddress> addresses;

  static HostLookup of(const std::string& host, std::uint16_t port,
                       std::chrono::steady_clock::time_point deadline);
};
