#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A pseudo-terminal pair standing in for a serial port: the port opens the device side by its
// path, the test talks to the far side.
class PseudoTerminal {
public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  QString DevicePath() const { return m_path; }
  int FarEnd() const { return m_far; }
  int Device() const { return m_device; }  // the test's own descriptor on the device side

  // What the far end has received, waiting up to timeoutMs for count bytes.
  QByteArray Read(int count, int timeoutMs = 2000);
  // Everything waiting at the far end now.
  QByteArray Drain();
  void Send(const QByteArray& bytes);
  void HangUp();  // closes the far end

private:
  int m_far = -1;
  int m_device = -1;
  QString m_path;
};

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal();
