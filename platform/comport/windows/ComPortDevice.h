#pragma once

#include "ComDevice.h"
#include "ComEventWatcher.h"
#include "ComTypes.h"
#include "WinHandle.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

// An open serial device held for exclusive use, with its event watcher, on the Win32
// communications functions. Every failure throws EComPort with the code of the step and
// GetLastError().
class ComPortDevice : public ComDevice {
public:
  // Opens the device path names (UTF-8, such as \\.\COM1) with no sharing, so that a port that
  // another program holds is refused with ERROR_ACCESS_DENIED, and drops DTR and RTS (code 1).
  explicit ComPortDevice(const std::string& path);
  // Stops the watcher, then puts the line settings and the time-outs back as they were at open,
  // DTR and RTS still inactive, and releases the device.
  ~ComPortDevice() override;

  void applyLineSettings(const LineSettings& settings) override;  // SetCommState
  void applyTimeouts(const TimeoutSettings& timeouts) override;   // SetCommTimeouts
  // Starts the watcher when there are events to watch.
  void setEvents(ComEvents events, EventDelivery deliver) override;

  // One WriteFile of all of frame, waiting until the system reports it done (code 2); the write
  // time-outs bound it. A frame that fails at the time-out goes out whole or not at all: its
  // rest, when part of it went, goes out ahead of the next frame. What SystemErrors.h calls gone
  // shows the device gone.
  int write(std::string_view frame, const TimeoutSettings& timeouts) override;
  // Discards input nobody read (PurgeComm); output is left to go, since every frame that the
  // system holds was reported sent. 0 or GetLastError().
  int purge() override;
  bool gone() const override { return m_gone; }

private:
  int send(std::string_view frame);

  WinHandle m_handle;
  WinHandle m_written;   // the event of the overlapped write
  std::string m_unsent;  // the rest of a frame cut at its time-out, which goes out first
  DCB m_lineAtOpen{};
  COMMTIMEOUTS m_timeoutsAtOpen{};
  bool m_gone = false;
  std::unique_ptr<ComEventWatcher> m_watcher;  // after m_handle: destroyed first
};
