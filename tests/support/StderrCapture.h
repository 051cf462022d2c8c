#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <unistd.h>

// Everything the process writes to standard error while it lives, kept instead of shown.
class StderrCapture {
public:
  StderrCapture() : m_saved(::dup(STDERR_FILENO)) {
    m_file.open();
    ::dup2(m_file.handle(), STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // What was written so far; standard error is restored first.
  QByteArray text() {
    restore();
    m_file.seek(0);
    return m_file.readAll();
  }

private:
  void restore() {
    if (m_saved < 0) return;
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
  }

  QTemporaryFile m_file;
  int m_saved;
};
