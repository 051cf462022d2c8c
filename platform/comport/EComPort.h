#pragma once

#include "ComTypes.h"

#include <stdexcept>
#include <string>

// The English text of a code, before translation; empty for a code the component never raises.
const char* comErrorText(int code);

// The port component's error: its own code and the system's error number (errno on Linux,
// GetLastError() on Windows), with the message "<text for the code> (win error code: <number>)" in
// UTF-8, and what the layer found out about the failure where it knows more than the number ("the
// lock file ... is empty"), which only the line on standard error tells. It only carries them: the
// operation that gives up on it writes the line about it (ComDiagnostics.h).
class EComPort : public std::runtime_error {
public:
  EComPort(int code, int winCode, std::string detail = {});

  int code() const noexcept { return m_code; }
  int winCode() const noexcept { return m_winCode; }
  const std::string& detail() const noexcept { return m_detail; }

private:
  int m_code;
  int m_winCode;
  std::string m_detail;
};
