/*
 * Resolves a host to socket addresses within a deadline. The caller's thread first tries the text
 * as a numeric address; failing that, it claims one of a few lookup slots and hands the name to a
 * detached thread. The two meet in a shared, mutex-guarded Pending, and an atomic counter holds
 * the slots.
 */
#include "HostLookup.h"

#include <netdb.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_running{0};  // lookups on threads of their own

// The errno that stands for a failure of getaddrinfo.
int errorOf(int failure, int systemError) {
  // EAI_SYSTEM leaves its reason in errno; a zero there becomes EIO, because 0 would read as
  // success.
  switch (failure) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return ENXIO;
    case EAI_AGAIN: return EAGAIN;
    case EAI_MEMORY: return ENOMEM;
    case EAI_SYSTEM: return systemError != 0 ? systemError : EIO;
    default: return EIO;
  }
}

HostLookup lookUp(const std::string& host, const std::string& service, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // The service is always a port in digits, so no service name is looked up.
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  HostLookup found;
  if (const int failure = getaddrinfo(host.c_str(), service.c_str(), &hints, &list)) {
    found.error = errorOf(failure, errno);
    return found;
  }
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    HostAddress address;
    std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    address.family = entry->ai_family;
    found.addresses.push_back(address);
  }
  freeaddrinfo(list);
  if (found.addresses.empty()) found.error = ENXIO;
  return found;
}

// What a lookup thread and the caller share; the thread holds it until it ends.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  HostLookup result;
};

}  // namespace

HostLookup HostLookup::of(const std::string& host, std::uint16_t port,
                          std::chrono::steady_clock::time_point deadline) {
  const std::string service = std::to_string(port);
  // An address needs no resolver, and no thread.
  if (HostLookup numeric = lookUp(host, service, AI_NUMERICHOST); numeric.error == 0)
    return numeric;
  // Claim first, then check: with 2 running, fetch_add returns 2, the claim is undone and the
  // lookup refused.
  if (g_running.fetch_add(1) >= MaxLookups) {
    g_running.fetch_sub(1);
    return {EAGAIN, {}};
  }
  const auto pending = std::make_shared<Pending>();
  try {
    // The copies captured here let the thread outlive this call.
    std::thread([pending, host, service] {
      HostLookup result = lookUp(host, service, 0);
      {
        const std::lock_guard lock(pending->mutex);
        pending->result = std::move(result);
        pending->finished = true;
      }
      pending->done.notify_one();
      g_running.fetch_sub(1);
    }).detach();
  } catch (const std::system_error& e) {
    // The thread never started, so its slot is given back here.
    g_running.fetch_sub(1);
    return {e.code().value(), {}};
  }
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; }))
    return {ETIMEDOUT, {}};
  // finished was seen under the lock, so the thread no longer writes result.
  return std::move(pending->result);
}
