#pragma once

#include <winerror.h>

// The system's error numbers that the serial layer gives or looks for above the device itself,
// here those of GetLastError().

inline constexpr int NoSuchDeviceError = ERROR_FILE_NOT_FOUND;     // a port name that leads to none
inline constexpr int InvalidValueError = ERROR_INVALID_PARAMETER;  // a setting it cannot take
inline constexpr int ClosedHandleError = ERROR_INVALID_HANDLE;  // what it says to a closed handle

// What a write or the wait for line events meets once the device itself is gone, as a USB adapter
// pulled out: its driver ends the pending transfers (ERROR_OPERATION_ABORTED) and refuses the
// handle from then on (ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED, by
// driver).
inline bool deviceGone(int error) {
  return error == ERROR_OPERATION_ABORTED || error == ERROR_BAD_COMMAND ||
         error == ERROR_GEN_FAILURE || error == ERROR_DEVICE_NOT_CONNECTED;
}
