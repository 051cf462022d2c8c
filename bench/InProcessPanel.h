#pragma once

#include "PtyPair.h"

#include <memory>

class QWidget;
class TApplication;

// The panel in this process, made as its main() makes it, with "COM1" mapped to a
// pseudo-terminal of the benchmark's own; the start-up frame has already been read.
class InProcessPanel {
public:
  InProcessPanel(int& argc, char** argv);
  ~InProcessPanel();

  PtyPair& pty() { return m_pty; }
  // A control of the main window by its name; throws if there is none.
  QWidget* control(const char* name) const;

private:
  PtyPair m_pty;  // outlives the application, whose main window holds the port
  std::unique_ptr<TApplication> m_application;
};
