#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

// A file that the serial layer only reads, named by the user (a mapping file) or lying in a folder
// that every user can write (the lock folder): whatever stands under its name, a FIFO, a device,
// /dev/zero or a huge file, costs a refusal, never a hang, a full memory or an opened device.
struct RegularFile {
  enum class Links { Follow, Refuse };

  std::string text;       // what it holds, when it could be read
  bool missing = false;   // nothing stands under the name (ENOENT or ENOTDIR)
  int error = 0;          // errno when it could not be opened or read
  mode_t kind = S_IFREG;  // what stands under the name when that is no regular file
  bool tooLarge = false;  // larger than the bound it was read with
  std::size_t bound = 0;

  bool wasRead() const { return error == 0 && kind == S_IFREG && !tooLarge; }
  // Why it was not read: the system's error text, "not a regular file but a FIFO", or "larger
  // than N bytes"; empty when it was read.
  std::string problem() const;
};

// Reads a regular file of at most bound bytes. Nothing else under the name is opened: a device's
// driver would act on the open itself (a serial port raises DTR and RTS), and a FIFO would hold
// it until a writer comes. With Links::Refuse a symbolic link is refused rather than followed.
RegularFile readRegularFile(const std::string& path, std::size_t bound, RegularFile::Links links);
