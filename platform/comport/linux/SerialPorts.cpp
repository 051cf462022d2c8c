#include "SerialPorts.h"

#include "ComDiagnostics.h"
#include "EComPort.h"
#include "PortNameOrder.h"
#include "PortNames.h"

#include <QFile>

#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

bool hasDriver(const fs::path& tty) {
  std::error_code error;
  return fs::exists(tty / "device" / "driver", error);
}

// The kernel keeps a ttyS entry for every 8250 slot it reserved, also where no UART answers;
// such a stub has UART type 0 (unknown). Older kernels show no type, and then the stubs are
// the ones owned by the bare platform driver.
bool isRealUart(const fs::path& tty) {
  if (!hasDriver(tty)) return false;
  QFile type(QFile::decodeName(QByteArray::fromStdString((tty / "type").string())));
  if (type.open(QIODevice::ReadOnly)) return type.readAll().trimmed() != "0";
  std::error_code error;
  return fs::read_symlink(tty / "device" / "driver", error).filename() != "serial8250";
}

// "ttyS<n>" gives n, anything else -1.
int uartNumber(const std::string& name) {
  if (!name.starts_with("ttyS") || name.size() == 4 || name.size() > 7) return -1;
  int n = 0;
  for (const char c : name.substr(4)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

SerialPorts::SerialPorts(QString sysRoot, QString devRoot)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot)) {}

QStringList SerialPorts::list() const {
  const fs::path ttys = fs::path(QFile::encodeName(m_sysRoot).toStdString()) / "class" / "tty";
  std::error_code error;
  fs::directory_iterator entries(ttys, error);
  if (error) {
    const EComPort failure(RegistryError, error.value());
    reportComFailure({}, {}, failure);
    throw failure;
  }

  QStringList ports = portMapOfThisRun().names();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (const int n = uartNumber(name); n >= 0) {
      if (isRealUart(entry.path())) ports << QStringLiteral("COM%1").arg(n + 1);
    } else if (hasDriver(entry.path())) {
      // USB adapters and other serial drivers: listed by their device path when it is there.
      // Shown as the system's file-name encoding shows the path.
      const QByteArray device =
          QFile::encodeName(m_devRoot) + '/' + QByteArray::fromStdString(name);
      if (fs::exists(device.toStdString(), error)) ports << QFile::decodeName(device);
    }
  }
  // A mapped name before the system's: of names that differ only in case, the mapped one stays.
  return inPortNameOrder(ports);
}
