#include "NetUrl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace {

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSchemeCharacter(char c) {
  return isAsciiLetterOrDigit(c) || c == '+' || c == '-' || c == '.';
}

bool isHostCharacter(char c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; }

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Only A to Z change, whatever the locale, so "TCP" matches "tcp" and other bytes stay as they
  // are.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// The longest name the resolver takes. Labels are not held to their 63 characters here: the
// resolver refuses a longer one itself, without asking anyone.
constexpr std::size_t MaxHostName = 253;

}  // namespace

bool looksLikeUrl(std::string_view text) {
  const std::size_t separator = text.find("://");
  return separator != std::string_view::npos && separator > 0 &&
         std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(separator),
                     isSchemeCharacter);
}

std::optional<NetUrl> parseNetUrl(std::string_view text, std::string& why) {
  const auto malformed = [&why](const char* reason) {
    why = reason;
    return std::nullopt;
  };
  const std::size_t separator = text.find("://");
  if (!looksLikeUrl(text)) return malformed("not a URL");
  NetUrl url;
  const std::string scheme = lowerCase(text.substr(0, separator));
  if (scheme == "rfc2217")
    url.scheme = NetUrl::Scheme::Rfc2217;
  else if (scheme == "tcp")
    url.scheme = NetUrl::Scheme::RawTcp;
  else
    return malformed("unknown scheme (rfc2217:// or tcp://)");

  std::string_view rest = text.substr(separator + 3);
  std::string_view host;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return malformed("no ']' after the IPv6 address");
    host = rest.substr(1, close - 1);
    in6_addr address{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1)
      return malformed("not an IPv6 address in the brackets");
    // For "[::1]:4000" close is 4, the host is "::1", and ":4000" stays in rest.
    rest.remove_prefix(close + 1);
    if (!rest.starts_with(':')) return malformed("no port");
  } else {
    // The last colon splits off the port, so an unbracketed "::1:4000" leaves the host "::1",
    // which its colons then rule out.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return malformed("no port");
    host = rest.substr(0, colon);
    if (host.empty()) return malformed("no host");
    if (host.size() > MaxHostName || !std::all_of(host.begin(), host.end(), isHostCharacter))
      return malformed("not a host name or IPv4 address (an IPv6 address goes in brackets)");
    rest.remove_prefix(colon);
  }
  // Both branches leave rest beginning with the colon, so substr(1) cannot throw, though it may
  // give an empty text.
  const std::string_view digits = rest.substr(1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The end check refuses "4000/", where the conversion stops early. A number too large for
  // unsigned fails here too, while 70000 converts and fails at the range check.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return malformed("the port is not a number");
  if (port == 0 || port > 65535) return malformed("the port is not between 1 and 65535");
  url.host = std::string(host);
  url.port = static_cast<std::uint16_t>(port);
  return url;
}
