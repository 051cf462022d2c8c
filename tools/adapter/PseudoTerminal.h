#pragma once

#include "FileDescriptor.h"

#include <string>

// A pseudo-terminal pair: the simulator reads the master; clients open the slave by its path.
// The slave is held open here too, so that a client closing it does not hang the pair up
// (the master would then report end of line until the next client came).
//
// Holding it open has a cost: a client's exclusive use (TIOCEXCL) belongs to the terminal and
// would outlive the client, locking every later non-root client out. So the slave's closes are
// watched, and each one ends exclusive use; a client that wants it again sets it when it opens.
class PseudoTerminal {
public:
  PseudoTerminal();  // throws std::system_error

  int master() const { return m_master.get(); }
  const std::string& slavePath() const { return m_slavePath; }

  // Readable when a client has closed the slave; then call clientClosed().
  int closeWatch() const { return m_closeWatch.get(); }
  void clientClosed();

private:
  FileDescriptor m_master;
  FileDescriptor m_slave;
  FileDescriptor m_closeWatch;
  std::string m_slavePath;
};
