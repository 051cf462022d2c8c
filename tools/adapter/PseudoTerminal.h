#pragma once

#include "UniqueFd.h"

#include <string>

// A pseudo-terminal pair: the simulator reads the master; clients open the slave by its path.
// The slave is held open here too, so that a client closing it does not hang the pair up
// (the master would then report end of line until the next client came).
class PseudoTerminal {
public:
  PseudoTerminal();  // throws std::system_error

  int master() const { return m_master.get(); }
  const std::string& slavePath() const { return m_slavePath; }

private:
  UniqueFd m_master;
  UniqueFd m_slave;
  std::string m_slavePath;
};
