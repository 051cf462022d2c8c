// Writes bytes to a serial port as a Windows program does: CreateFileW on \\.\PORT, a DCB with the
// line settings given and DTR and RTS held inactive, a bounded write time-out, and one WriteFile
// that waits for completion. Prints "written N" on success; otherwise the call that failed and
// its GetLastError() ("CreateFileW failed 2"), and ends with status 1.
//   com_write PORT RATE DATABITS PARITY STOPBITS HEXBYTES
//   com_write COM1 19200 8 N 1 00FF00FF00FF00FF     (PARITY: N, O, E, M or S; STOPBITS: 1, 1.5 or
//   2)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

int failed(const char* call) {
  std::printf("%s failed %lu\n", call, GetLastError());
  return 1;
}

// The DCB's codes for a parity letter and a number of stop bits; -1 for anything else.
int parityCode(std::string_view letter) {
  constexpr std::string_view Letters = "NOEMS";  // NOPARITY, ODDPARITY, EVENPARITY, MARK…, SPACE…
  const auto at = Letters.find(letter);
  return letter.size() == 1 && at != std::string_view::npos ? static_cast<int>(at) : -1;
}

int stopBitsCode(std::string_view count) {
  if (count == "1") return ONESTOPBIT;
  if (count == "1.5") return ONE5STOPBITS;
  if (count == "2") return TWOSTOPBITS;
  return -1;
}

bool parseHex(std::string_view hex, std::vector<char>& bytes) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const std::string pair(hex.substr(at, 2));
    char* end = nullptr;
    bytes.push_back(static_cast<char>(std::strtoul(pair.c_str(), &end, 16)));
    if (end != pair.c_str() + 2) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> bytes;
  const int parity = argc == 7 ? parityCode(argv[4]) : -1;
  const int stopBits = argc == 7 ? stopBitsCode(argv[5]) : -1;
  if (parity < 0 || stopBits < 0 || !parseHex(argv[6], bytes)) {
    std::fputs("usage: com_write PORT RATE DATABITS N|O|E|M|S 1|1.5|2 HEXBYTES\n", stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  const std::wstring path = L"\\\\.\\" + std::wstring(name.begin(), name.end());
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return failed("CreateFileW");
  const Handle port(opened);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port.get(), &dcb)) return failed("GetCommState");
  dcb.BaudRate = std::strtoul(argv[2], nullptr, 10);
  dcb.ByteSize = static_cast<BYTE>(std::strtoul(argv[3], nullptr, 10));
  dcb.Parity = static_cast<BYTE>(parity);
  dcb.StopBits = static_cast<BYTE>(stopBits);
  dcb.fBinary = TRUE;
  dcb.fParity = parity != NOPARITY;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  if (!SetCommState(port.get(), &dcb)) return failed("SetCommState");

  COMMTIMEOUTS timeouts{};
  timeouts.WriteTotalTimeoutConstant = 1800;
  if (!SetCommTimeouts(port.get(), &timeouts)) return failed("SetCommTimeouts");
  DWORD written = 0;
  if (!WriteFile(port.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return failed("WriteFile");
  std::printf("written %lu\n", written);
  return 0;
}
