#pragma once

#include "PtyPair.h"
#include "Ser2net.h"

#include <memory>

class QWidget;
class TApplication;

// The panel in this process, made as its main() makes it, with "COM1" mapped to a
// pseudo-terminal of the benchmark's own, directly or through ser2net on loopback; the start-up
// frame has already been read.
class InProcessPanel {
public:
  enum class Line { Direct, ThroughSer2net };

  InProcessPanel(int& argc, char** argv, Line line = Line::Direct);
  ~InProcessPanel();

  PtyPair& pty() { return m_pty; }
  // The ser2net in front of the pseudo-terminal; null for a direct line.
  Ser2net* server() const { return m_server.get(); }
  // A control of the main window by its name; throws if there is none.
  QWidget* control(const char* name) const;

private:
  PtyPair m_pty;  // outlives the application, whose main window holds the port
  std::unique_ptr<Ser2net> m_server;
  std::unique_ptr<TApplication> m_application;
};
