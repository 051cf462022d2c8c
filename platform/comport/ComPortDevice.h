#pragma once

#include "ComEventWatcher.h"
#include "ComTypes.h"
#include "FileDescriptor.h"

#include <memory>
#include <string>
#include <string_view>

// An open serial device held for exclusive use, with its event watcher. Every failure throws
// EComPort with the code of the step and errno.
class TComPortDevice {
public:
  // Opens path, takes it for exclusive use and drops DTR and RTS (code 1).
  explicit TComPortDevice(const std::string& path);
  ~TComPortDevice();  // stops the watcher before the device is released

  void ApplyBuffer(const TComBuffer& buffer);             // code 9
  void ApplyLineSettings(const TLineSettings& settings);  // code 7
  void ApplyTimeouts(const TComTimeouts& timeouts);       // code 8
  // Starts the watcher when there are events to watch; deliver runs on the calling thread.
  void SetEvents(TComEvents events, TComEventWatcher::Deliver deliver);

  // All of data handed to the system, then waits until it has left the device (code 2).
  int Write(std::string_view data, const TComTimeouts& timeouts);
  // Discards whatever is queued either way; 0 or errno.
  int Purge();

private:
  void SetModemLines(const TComFlowControl& flow);

  TFileDescriptor m_fd;
  int m_bitsPerCharacter = 10;
  int m_bitsPerSecond = 9600;
  std::unique_ptr<TComEventWatcher> m_watcher;  // after m_fd: destroyed first
};
