/*
 * Turns errno values into readable text and writes diagnostic lines to standard error without
 * buffering.
 */
#include "SystemDiagnostics.h"

#include "DiagnosticLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

QString errorText(int error) { return errnoText(error); }

QString errnoText(int error) {
  char buffer[256];
  // GNU strerror_r may return a static string and leave buffer untouched, so its result is used.
  return QStringLiteral("%1 (errno %2)")
      .arg(QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)))
      .arg(error);
}

QByteArray programName() { return program_invocation_short_name; }

void writeStandardError(const QByteArray& line) {
  for (qsizetype done = 0; done < line.size();) {
    // A short write resumes at done; any failure but EINTR silently drops the rest.
    const ssize_t n = ::write(STDERR_FILENO, line.constData() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += n;
  }
}
