#pragma once

#include <unistd.h>

#include <utility>

// Owns one file descriptor and closes it when it goes, so that no failure path leaks one; a move
// hands the descriptor on. -1 owns nothing.
class FileDescriptor {
public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    FileDescriptor taken(std::move(other));
    std::swap(m_fd, taken.m_fd);  // what this held is closed with taken
    return *this;
  }
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }

private:
  int m_fd = -1;
};
