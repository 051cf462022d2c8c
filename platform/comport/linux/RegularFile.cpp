#include "RegularFile.h"

#include "DiagnosticLine.h"
#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char* kindName(mode_t kind) {
  switch (kind) {
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFDIR: return "a directory";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    default: return "of an unknown kind";
  }
}

}  // namespace

std::string RegularFile::problem() const {
  if (error != 0) return errorText(error).toStdString();
  if (kind != S_IFREG) return std::string("not a regular file but ") + kindName(kind);
  if (tooLarge) return "larger than " + std::to_string(bound) + " bytes";
  return {};
}

RegularFile readRegularFile(const std::string& path, std::size_t bound, RegularFile::Links links) {
  RegularFile file;
  file.bound = bound;
  // O_PATH runs no driver's open and waits for no writer: it only names what is there.
  const int noFollow = links == RegularFile::Links::Refuse ? O_NOFOLLOW : 0;
  const FileDescriptor place(::open(path.c_str(), O_PATH | O_CLOEXEC | noFollow));
  struct stat status {};
  if (!place || fstat(place.get(), &status) != 0) {
    file.error = errno;
    file.missing = !place && (errno == ENOENT || errno == ENOTDIR);
    return file;
  }
  file.kind = status.st_mode & S_IFMT;
  if (file.kind != S_IFREG) return file;
  if (static_cast<unsigned long long>(status.st_size) > bound) {
    file.tooLarge = true;
    return file;
  }
  // The very file looked at, opened through its descriptor: whatever has been put under its name
  // since then is not opened instead.
  const std::string self = "/proc/self/fd/" + std::to_string(place.get());
  const FileDescriptor fd(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    file.error = errno;
    return file;
  }
  // One byte beyond the bound tells a file that has grown since it was looked at.
  std::string text(bound + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      file.error = errno;
      return file;
    }
  }
  if (got > bound) {
    file.tooLarge = true;
    return file;
  }
  text.resize(got);
  file.text = std::move(text);
  return file;
}
