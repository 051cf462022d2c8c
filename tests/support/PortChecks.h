#pragma once

#include "CustomBaud.h"
#include "EComPort.h"
#include "PtyPair.h"

#include <QtGlobal>

#include <termios.h>

#include <optional>

// What the serial layer's tests look at: the failure of a port operation, and the line that a
// port left on a pseudo-terminal, read on the pair's own descriptor of the device side.

template <typename Action>
std::optional<EComPort> failureOf(Action action) {
  try {
    action();
  } catch (const EComPort& e) {
    return e;
  }
  return std::nullopt;
}

inline termios lineOf(const PtyPair& pty) {
  termios t{};
  if (tcgetattr(pty.device(), &t) != 0) qFatal("tcgetattr on the pseudo-terminal failed");
  return t;
}

inline int rateOf(const PtyPair& pty) {
  int rate = 0;
  readBaud(pty.device(), rate);
  return rate;
}
