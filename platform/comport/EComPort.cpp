#include "EComPort.h"

#include "ComTexts.h"

#include <string>
#include <utility>

const char* comErrorText(int code) {
  switch (code) {
    case OpenFailedError: return "Unable to open com port";
    case WriteFailedError: return "WriteFile function failed";
    case PurgeFailedError: return "PurgeComm function failed";
    case SetStateFailedError: return "SetCommState function failed";
    case TimeoutsFailedError: return "SetCommTimeouts failed";
    case SetupComFailedError: return "SetupComm function failed";
    case RegistryError: return "Registry error";
    default: return "";
  }
}

namespace {

std::string messageFor(int code, int winCode) {
  // The number is appended by code, never through a translated format, so that a catalogue
  // cannot smuggle in conversions.
  return comText(comErrorText(code)).toStdString() +
         " (win error code: " + std::to_string(winCode) + ")";
}

}  // namespace

EComPort::EComPort(int code, int winCode, std::string detail)
    : std::runtime_error(messageFor(code, winCode)),
      m_code(code),
      m_winCode(winCode),
      m_detail(std::move(detail)) {}
