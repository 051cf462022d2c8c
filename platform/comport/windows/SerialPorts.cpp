/*
 * Reads the port names in one pass over the registry key: its value count and longest sizes are
 * asked first, the buffers are made to fit, and the string values become the list. A failing
 * registry call is reported and then thrown, so no partial list is returned. Once the key is open,
 * KeyCloser closes it on that path too.
 */
#include "SerialPorts.h"

#include "ComDiagnostics.h"
#include "EComPort.h"
#include "PortNameOrder.h"

#include <windows.h>

#include <vector>

namespace {

// Closes the key however the reading ends.
struct KeyCloser {
  HKEY key;
  ~KeyCloser() { RegCloseKey(key); }
};

[[noreturn]] void registryFailed(LONG error) {
  const EComPort failure(RegistryError, int(error));
  reportComFailure({}, {}, failure);
  throw failure;
}

}  // namespace

QStringList SerialPorts::list() const {
  HKEY key = nullptr;
  if (const LONG error =
          RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key);
      error != ERROR_SUCCESS)
    registryFailed(error);
  const KeyCloser closer{key};
  DWORD values = 0;
  DWORD longestName = 0;
  DWORD longestData = 0;
  if (const LONG error = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          &values, &longestName, &longestData, nullptr, nullptr);
      error != ERROR_SUCCESS)
    registryFailed(error);

  QStringList ports;
  // The longest name is counted without its terminating null, which RegEnumValueW needs room for.
  std::vector<wchar_t> name(longestName + 1);
  // The data in bytes, one terminating character more than the longest holds.
  std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
  for (DWORD index = 0; index < values; ++index) {
    DWORD nameSize = DWORD(name.size());
    DWORD type = 0;
    // Offers all but the spare last element: longest data of 12 bytes makes 7 elements, of which
    // 12 bytes are offered.
    DWORD dataSize = DWORD((data.size() - 1) * sizeof(wchar_t));
    const LONG error = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (error == ERROR_NO_MORE_ITEMS) break;  // a value went meanwhile
    if (error != ERROR_SUCCESS) registryFailed(error);
    if (type != REG_SZ) continue;
    // Registry strings need not end with a terminating character.
    const auto length = static_cast<qsizetype>(dataSize / sizeof(wchar_t));
    // Cuts at the first null, which the length may include: 10 bytes give 5 characters, of which
    // COM3 remains.
    const QString port = QString::fromWCharArray(data.data(), length).section(QChar(0), 0, 0);
    if (!port.isEmpty()) ports << port;
  }
  return inPortNameOrder(ports);
}
