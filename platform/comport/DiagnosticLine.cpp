#include "DiagnosticLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

QString errorText(int error) {
  char buffer[256];
  return QStringLiteral("%1 (errno %2)")
      .arg(QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)))
      .arg(error);
}

void writeDiagnostic(const QByteArray& text) {
  QByteArray line = QByteArray(program_invocation_short_name) + ": ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      line += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    else
      line += c;
  }
  line += '\n';
  // One write, so that lines of several threads or processes do not mix.
  for (qsizetype done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.constData() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += n;
  }
}
