#include "ComAdvice.h"

#include "ComTypes.h"
#include "EComPort.h"

#include <windows.h>

QByteArray comAdvice(const EComPort& failure, bool, const QByteArray&) {
  // A port is opened for exclusive use (no sharing), so whoever holds it keeps everyone else out
  // with this error, another copy of the panel included.
  if (failure.code() == OpenFailedError && failure.winCode() == ERROR_ACCESS_DENIED)
    return "; another program holds the port";
  return {};
}

// Windows maps no name to a port served over the network.
QByteArray netAdvice(const EComPort&, const NetUrl&) { return {}; }
