#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A port served over the network, as a mapping names it: "rfc2217://HOST:PORT" (Telnet Com Port
// Control: the line settings and modem lines are set on the remote port) or "tcp://HOST:PORT"
// (raw TCP: the bytes only, the line settings are the server's). HOST is a name (letters, digits,
// '-', '.', '_'), an IPv4 address, or an IPv6 address in brackets ("[::1]"); PORT is 1 to 65535.
// Nothing else: no user, path, query, spaces or trailing characters. The scheme's letter case
// does not matter.
struct NetUrl {
  enum class Scheme { Rfc2217, RawTcp };
  Scheme scheme = Scheme::Rfc2217;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;

  // As a URL again, with the brackets put back: for reports.
  std::string text() const {
    const bool bracketed = host.find(':') != std::string::npos;
    return std::string(scheme == Scheme::Rfc2217 ? "rfc2217://" : "tcp://") +
           (bracketed ? "[" + host + "]" : host) + ':' + std::to_string(port);
  }
  bool operator==(const NetUrl&) const = default;
};

// Ports served over the network are Linux's: there the mappings name them, and only there are
// these two defined (linux/NetUrl.cpp).

// Whether text is written as a URL ("SCHEME://..."), so that a mapping is parsed as one and an
// unknown scheme is a malformed mapping rather than a device.
bool looksLikeUrl(std::string_view text);

// The URL, or nothing with why set to what is wrong with it.
std::optional<NetUrl> parseNetUrl(std::string_view text, std::string& why);
