#include "BusAutolaunch.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The user's bus where libdbus looks for it when no address is named: a socket of the user's own.
bool userBusExists() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return false;
  struct stat status {};
  return ::stat((runtime + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
         status.st_uid == ::getuid();
}
}  // namespace

void avoidSessionBusAutolaunch() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusExists()) return;
  // An address of no known kind: every connection to it fails at once, and nothing is launched.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
