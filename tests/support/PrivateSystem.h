#pragma once

#include <string>

// The machine's folders that the serial layer reads and writes, made a test's own for one process
// and whatever it starts: a private mount namespace (inside a user namespace of its own where the
// test does not run as root) in which
//   /var/lock is <folder>/lock,
//   /etc is the machine's /etc with <folder>/etc laid over it, read-only, where that folder exists,
//   /dev, where a serial stand-in is given, holds only null, zero, full, random, urandom, tty,
//   ptmx, pts, shm and ttyS0, which is the stand-in (a pseudo-terminal of the test's own).
// Nothing of the machine is written, and its real serial devices cannot be reached from inside.
class PrivateSystem {
public:
  explicit PrivateSystem(std::string folder, std::string serialStandIn = {});

  // Enters it in the calling process, which must have a single thread (a child just forked);
  // returns what failed, or an empty string.
  std::string enter() const;

  // Why none can be made here (neither root nor user namespaces open to users), in words for a
  // skipped test; empty when one can. Tried once, in a child process.
  static std::string unavailable();

private:
  std::string m_folder;
  std::string m_serialStandIn;
};
