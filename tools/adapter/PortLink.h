#pragma once

#include <string>

// A symbolic link at a stable path to the slave side of the pseudo-terminal, so that a client
// can be given the same name every run. Replaces an existing link in one step; refuses to
// replace anything that is not a link. Removed again on destruction, unless it has been
// pointed elsewhere meanwhile.
class PortLink {
public:
  PortLink(std::string linkPath, std::string target);  // throws std::runtime_error
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

private:
  std::string m_linkPath;
  std::string m_target;
};
