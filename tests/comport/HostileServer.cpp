// Servers that a port served over the network must survive, on loopback only:
//   hostile-server MODE [--host 127.0.0.1|::1] [--life SECONDS]
// It listens on a port of the loopback address that the kernel picks, prints "port=N" once it
// listens, serves every connection in MODE and ends by itself after --life seconds (10 unless
// given), having sent at most 1 GiB to each. Modes:
//   silent      accepts and reads, never sends
//   close       accepts and closes at once
//   flood       sends data bytes as fast as they are taken
//   endless-sb  starts a Com Port subnegotiation and never ends it
//   garbage     sends random bytes
//   neg-flood   sends option requests without end
//   no-comport  refuses COM-PORT-OPTION
//   mute        agrees to COM-PORT-OPTION, never answers a command
//   wrong       agrees, and answers every command with another value
//   stall       agrees and answers as ser2net does before a pseudo-terminal, then stops reading at
//               the first data byte, with the smallest receive buffer
//   backlog     never accepts, with its queue of connections full: a connection is never made
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t MaxSent = 1ULL << 30;

class Socket {
public:
  explicit Socket(int fd = -1) : m_fd(fd) {}
  Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  Socket& operator=(Socket&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

private:
  int m_fd;
};

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) text.push_back(static_cast<char>(value));
  return text;
}

// What ser2net sends at a connection: WILL and DO SUPPRESS-GO-AHEAD, WILL ECHO, DONT ECHO, DO and
// WILL BINARY, DO COM-PORT-OPTION.
const std::string Greeting = bytes(
    {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44});

bool sendAll(int fd, const std::string& text, Clock::time_point end) {
  for (std::size_t done = 0; done < text.size();) {
    if (Clock::now() >= end) return false;
    const ssize_t sent = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (sent < 0) return false;
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads until the client goes or the end, handing what comes to take (false stops).
void readAll(int fd, Clock::time_point end, const std::function<bool(std::string&)>& take = {}) {
  std::string input;
  char buffer[4096];
  while (Clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    input.append(buffer, static_cast<std::size_t>(got));
    if (take && !take(input)) return;
    if (!take) input.clear();
  }
}

// Answers Com Port commands with the value asked (wrong: another one), as ser2net does before a
// pseudo-terminal: DTR and RTS go unanswered. stall: stops reading at the first data byte.
void answerCommands(int fd, Clock::time_point end, bool wrong, bool stall) {
  sendAll(fd, Greeting, end);
  readAll(fd, end, [&](std::string& input) {
    std::size_t at = 0;
    while (at < input.size()) {
      if (static_cast<std::uint8_t>(input[at]) != 255) {
        if (stall) {
          std::this_thread::sleep_until(end);
          return false;
        }
        ++at;
        continue;
      }
      if (at + 1 >= input.size()) break;
      const auto command = static_cast<std::uint8_t>(input[at + 1]);
      if (command == 250) {
        const std::size_t close = input.find(bytes({255, 240}), at);
        if (close == std::string::npos) break;
        std::string body = input.substr(at + 3, close - at - 3);
        at = close + 2;
        if (body.empty()) continue;
        const auto code = static_cast<std::uint8_t>(body[0]);
        const auto value = body.size() > 1 ? static_cast<std::uint8_t>(body[1]) : 0;
        if (code == 5 && value >= 8 && value <= 12 && !wrong) continue;
        body[0] = static_cast<char>(code + 100);
        if (wrong && body.size() > 1) body.back() = static_cast<char>(body.back() + 1);
        sendAll(fd, bytes({255, 250, 44}) + body + bytes({255, 240}), end);
      } else if (command == 255) {
        at += 2;
      } else {
        at += command >= 251 ? 3 : 2;
      }
    }
    input.erase(0, at);
    return true;
  });
}

void serve(const std::string& mode, int fd, Clock::time_point end) {
  std::mt19937 random(20);
  std::uint64_t sent = 0;
  const auto spray = [&](const std::function<std::string()>& make) {
    while (Clock::now() < end && sent < MaxSent) {
      const std::string chunk = make();
      const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::uint64_t>(n);
    }
  };
  if (mode == "close") return;
  if (mode == "silent") {
    readAll(fd, end);
  } else if (mode == "flood") {
    spray([] { return std::string(65536, 'A'); });
  } else if (mode == "endless-sb") {
    sendAll(fd, Greeting + bytes({255, 250, 44}), end);
    spray([] { return std::string(65536, 'x'); });
  } else if (mode == "garbage") {
    spray([&] {
      std::string chunk(4096, '\0');
      for (char& c : chunk) c = static_cast<char>(random() & 0xFF);
      return chunk;
    });
  } else if (mode == "neg-flood") {
    spray([&] {
      std::string chunk;
      for (int i = 0; i < 1024; ++i)
        chunk +=
            bytes({255, 251 + static_cast<int>(random() % 4), static_cast<int>(random() % 256)});
      return chunk;
    });
  } else if (mode == "no-comport") {
    sendAll(fd, bytes({255, 251, 3, 255, 253, 3, 255, 253, 0, 255, 251, 0, 255, 254, 44}), end);
    readAll(fd, end);
  } else if (mode == "mute") {
    sendAll(fd, Greeting, end);
    readAll(fd, end);
  } else if (mode == "wrong" || mode == "stall") {
    answerCommands(fd, end, mode == "wrong", mode == "stall");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  std::string host = "127.0.0.1";
  int life = 10;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--host") == 0) host = argv[i + 1];
    if (std::strcmp(argv[i], "--life") == 0) life = std::atoi(argv[i + 1]);
  }
  if (host != "127.0.0.1" && host != "::1") return 2;  // loopback only
  const bool v6 = host == "::1";
  const Socket listener(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_storage address{};
  socklen_t length = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *a;
  }
  if (mode == "stall") {  // the smallest receive buffer, which accepted connections inherit
    const int small = 1;
    setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener.get(), mode == "backlog" ? 0 : 4) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("hostile-server: listen");
    return 1;
  }
  const Clock::time_point end = Clock::now() + std::chrono::seconds(life);
  std::vector<Socket> fillers;
  if (mode == "backlog") {
    // Connections of its own fill the queue; the kernel then drops every further SYN.
    for (int i = 0; i < 8; ++i) {
      Socket filler(
          ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      ::connect(filler.get(), reinterpret_cast<sockaddr*>(&address), length);
      pollfd made{filler.get(), POLLOUT, 0};
      const bool connected = ::poll(&made, 1, 200) > 0;
      fillers.push_back(std::move(filler));
      if (!connected) break;
    }
  }
  const int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  std::printf("port=%d\n", port);
  std::fflush(stdout);
  if (mode == "backlog") {
    std::this_thread::sleep_until(end);
    return 0;
  }
  std::vector<std::thread> served;
  while (Clock::now() < end) {
    pollfd ready{listener.get(), POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    Socket client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    served.emplace_back(
        [mode, end, client = std::move(client)] { serve(mode, client.get(), end); });
  }
  for (std::thread& thread : served) thread.join();
}
