#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

// An X server of the benchmark's own on a free display number, ended with the benchmark.
class XvfbServer {
public:
  XvfbServer();

  const std::string& Display() const { return m_display; }  // ":N"

private:
  std::unique_ptr<ChildProcess> m_server;
  std::string m_display;
};
