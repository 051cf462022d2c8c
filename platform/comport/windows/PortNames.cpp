/*
 * Turns a port name such as COM10 into the device path \\.\COM10 that Windows opens.
 */
#include "PortNames.h"

PortTarget portTargetOf(const QString& name) {
  return {name, QByteArrayLiteral("\\\\.\\") + name.toUtf8(), std::nullopt, std::nullopt};
}

QString portNamingHelp() {
  return QStringLiteral(
      "Port names are Windows' own, as the Device Manager shows them (\"COM1\", \"COM3\").");
}
