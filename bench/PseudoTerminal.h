#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// A pseudo-terminal made by the benchmark: the program under test opens the device side by its
// path, the benchmark reads and writes the far side. Both descriptors are closed on exec, so a
// child started meanwhile holds neither.
class PseudoTerminal {
public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& DevicePath() const { return m_devicePath; }
  int FarEnd() const { return m_master; }

  // Reads until n bytes have arrived or the time is up; returns the count that arrived.
  std::size_t Read(char* into, std::size_t n, std::chrono::milliseconds timeout);
  // Throws away whatever is waiting at the far end.
  void Drain();

private:
  int m_master = -1;
  int m_slave = -1;  // kept open so that the device side sees no hang-up between its users
  std::string m_devicePath;
};
