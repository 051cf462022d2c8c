#pragma once

#include "ComTypes.h"
#include "PortNames.h"

#include <memory>
#include <string_view>

// An open device behind TComPort: a serial device of this computer (ComPortDevice, on POSIX termios
// or the Win32 communications functions) or, on Linux, a port served over the network
// (NetComDevice). Each is opened by its constructor and let go by its
// destructor; every failure throws EComPort with the code of the step and the system's error.
class ComDevice {
public:
  virtual ~ComDevice() = default;
  ComDevice(const ComDevice&) = delete;
  ComDevice& operator=(const ComDevice&) = delete;

  virtual void applyLineSettings(const LineSettings& settings) = 0;  // code 7
  virtual void applyTimeouts(const TimeoutSettings& timeouts) = 0;   // code 8
  // Watches the device for the events, and for its hang-up whatever the events are; deliver runs
  // on the thread that opened the device.
  virtual void setEvents(ComEvents events, EventDelivery deliver) = 0;
  // All of frame handed on, then waits until it has left (code 2). A frame that fails at the
  // time-out goes out whole or not at all.
  virtual int write(std::string_view frame, const TimeoutSettings& timeouts) = 0;
  // Discards what nobody will wait for at close; 0 or the system's error number (errno on Linux,
  // GetLastError() on Windows).
  virtual int purge() = 0;
  // Whether the last failure showed the device gone for good, so that the port lets it go at once.
  virtual bool gone() const = 0;

protected:
  ComDevice() = default;
};

// The device that a port's name leads to, opened (OpenComDevice.cpp of each system).
std::unique_ptr<ComDevice> openComDevice(const PortTarget& target);
