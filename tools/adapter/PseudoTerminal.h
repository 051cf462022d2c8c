#pragma once

#include "FileDescriptor.h"

#include <string>

// A pseudo-terminal pair: the simulator reads the master; clients open the slave by its path.
// The slave is held open here too, so that a client closing it does not hang the pair up
// (the master would then report end of line until the next client came).
//
// A client's exclusive use (TIOCEXCL) belongs to the slave's terminal, which lives as long as the
// master, and would outlive the client, locking every later non-root client out; a real port's
// ends with its last close. So the slave's closes are watched, and one after which no other
// process has it open ends exclusive use: another client's close leaves it to the one that holds
// the port, and a client that came meanwhile keeps its own. A client that ends it itself as it
// closes, as the panel and Qt Serial Port do, leaves the port ready at once; one that ends
// without (killed) leaves it busy to other users than root until the simulator has seen the
// close, a few milliseconds later: nothing lets an ordinary program act within another's close().
class PseudoTerminal {
public:
  PseudoTerminal();  // throws std::system_error

  int master() const { return m_master.get(); }
  const std::string& slavePath() const { return m_slavePath; }

  // Readable when a client has closed the slave; then call clientClosed().
  int closeWatch() const { return m_closeWatch.get(); }
  void clientClosed();

private:
  bool openElsewhere() const;

  FileDescriptor m_master;
  FileDescriptor m_slave;
  FileDescriptor m_closeWatch;
  std::string m_slavePath;
};
