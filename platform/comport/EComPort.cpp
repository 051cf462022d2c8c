#include "EComPort.h"

#include "ComTexts.h"

#include <string>

const char* ComErrorText(int code) {
  switch (code) {
    case CError_OpenFailed: return "Unable to open com port";
    case CError_WriteFailed: return "WriteFile function failed";
    case CError_PurgeFailed: return "PurgeComm function failed";
    case CError_SetStateFailed: return "SetCommState function failed";
    case CError_TimeoutsFailed: return "SetCommTimeouts failed";
    case CError_SetupComFailed: return "SetupComm function failed";
    case CError_RegError: return "Registry error";
    default: return "";
  }
}

namespace {

std::string MessageFor(int code, int winCode) {
  // The number is appended by code, never through a translated format, so that a catalogue
  // cannot smuggle in conversions.
  return ComText(ComErrorText(code)).toStdString() +
         " (win error code: " + std::to_string(winCode) + ")";
}

}  // namespace

EComPort::EComPort(int code, int winCode)
    : std::runtime_error(MessageFor(code, winCode)), m_code(code), m_winCode(winCode) {}
