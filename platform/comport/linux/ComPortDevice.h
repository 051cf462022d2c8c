#pragma once

#include "ComDevice.h"
#include "ComEventWatcher.h"
#include "ComTypes.h"
#include "FileDescriptor.h"
#include "UucpLock.h"

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

// An open serial device of this computer, on POSIX termios, held for exclusive use, with its event
// watcher. Every failure throws EComPort with the code of the step and errno.
class ComPortDevice : public ComDevice {
public:
  // Opens path, takes it for exclusive use (a lock file, an advisory lock and exclusive mode) and
  // drops DTR and RTS (code 1). A port that another program holds, by whichever of the three,
  // is refused with EBUSY; a terminal that is no serial port (the controlling terminal, the
  // console, a virtual console, the pseudo-terminal multiplexer) with ENOTTY.
  explicit ComPortDevice(const std::string& path);
  // Stops the watcher, then puts the line settings back as they were at open and releases the
  // device.
  ~ComPortDevice() override;

  void applyLineSettings(const LineSettings& settings) override;
  // The read time-outs as VMIN and VTIME.
  void applyTimeouts(const TimeoutSettings& timeouts) override;
  // Starts the watcher when there are events to watch.
  void setEvents(ComEvents events, EventDelivery deliver) override;

  // All of frame handed to the system, then waits until it has left the device. At the time-out
  // what the device still holds of the frame alone is discarded, or else its rest goes out ahead
  // of the next frame. EIO, ENXIO and ENODEV show the device gone.
  int write(std::string_view frame, const TimeoutSettings& timeouts) override;
  // Discards input nobody read, and only output that the device still holds, which is never a
  // frame reported sent.
  int purge() override;
  bool gone() const override { return m_gone; }

private:
  int send(std::string_view frame, const TimeoutSettings& timeouts);
  void setModemLines(const FlowControlSettings& flow);
  // At a time-out, after written bytes of the unsent rest of an earlier frame and then of frame.
  void keepUnsentRest(std::string_view frame, std::size_t written, std::size_t unsent);

  std::string m_device;  // the path with links resolved
  UucpLock m_lock;       // before m_fd: the lock file goes after the device is released
  FileDescriptor m_fd;
  std::string m_unsent;  // the rest of a frame cut at its time-out, which goes out first
  termios m_lineAtOpen{};
  int m_rateAtOpen = 0;
  int m_bitsPerCharacter = 10;
  int m_bitsPerSecond = 9600;
  bool m_gone = false;
  std::unique_ptr<ComEventWatcher> m_watcher;  // after m_fd: destroyed first
};
