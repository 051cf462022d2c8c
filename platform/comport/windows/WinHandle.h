#pragma once

#include <windows.h>

#include <utility>

// Owns one Windows handle and closes it when it goes, so that no failure path leaks one; a move
// hands the handle on. Null and INVALID_HANDLE_VALUE, what CreateEventW and CreateFileW give on
// failure, own nothing.
class WinHandle {
public:
  WinHandle() = default;
  explicit WinHandle(HANDLE handle) : m_handle(handle) {}
  WinHandle(WinHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  WinHandle& operator=(WinHandle&& other) noexcept {
    WinHandle taken(std::move(other));
    std::swap(m_handle, taken.m_handle);  // what this held is closed with taken
    return *this;
  }
  ~WinHandle() {
    if (*this) CloseHandle(m_handle);
  }

  HANDLE get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

private:
  HANDLE m_handle = nullptr;
};
