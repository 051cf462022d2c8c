#pragma once

#include <cerrno>

// The system's error numbers that the serial layer gives or looks for above the device itself,
// here errno values.

inline constexpr int NoSuchDeviceError = ENOENT;  // a port name that leads to no device
inline constexpr int InvalidValueError = EINVAL;  // a setting or a mapping that cannot be taken
inline constexpr int ClosedHandleError = EBADF;   // what the system says to a closed handle

// What a write meets once the device itself is gone, not just stalled.
inline bool deviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }
