#pragma once

#include <string>

// The lock file by which programs on serial ports (those built on Qt Serial Port, minicom, the
// UUCP tools) mark a port as theirs: "LCK..<device>" in /var/lock, the device's path without
// "/dev/" and with "/" as "_" ("LCK..ttyUSB0", "LCK..pts_3"). It holds the owner's PID as ten
// characters, right-aligned, and a newline; then the program's and the host's names, by which
// Qt's lock files tell a living owner from a process that merely has the same PID.
class UucpLock {
public:
  // Takes the lock of device, a path with links resolved. A lock file of a living process, or
  // one that names no process (damaged, no regular file, or unreadable), throws EComPort code 1
  // with EBUSY and says which; one whose process is gone is replaced. Where the lock folder
  // cannot be written (it is not open to every user on every system), the port goes without a
  // lock file of its own.
  explicit UucpLock(const std::string& device);
  ~UucpLock();  // removes the lock file, unless another program has taken it over meanwhile
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

private:
  std::string m_path;  // empty when no lock file was made
};
