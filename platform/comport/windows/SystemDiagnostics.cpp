/*
 * Turns error numbers into text and writes lines to the process's standard error. The functions
 * share no state. Their own failures are not passed on: a missing text becomes a generic or empty
 * message, and what cannot be written is dropped.
 */
#include "SystemDiagnostics.h"

#include "DiagnosticLine.h"

#include <QFileInfo>

#include <windows.h>

#include <cstring>

QString errorText(int error) {
  // In English, as the serial layer's texts are, where Windows has that language.
  wchar_t* text = nullptr;
  const auto format = [&](DWORD language) {
    // The system allocates the buffer and stores its address in text, hence the cast; inserts such
    // as %1 stay as they are, since no arguments are passed.
    return FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  };
  DWORD length = format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (length == 0) length = format(MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
  const QString message =
      text ? QString::fromWCharArray(text, qsizetype(length)).trimmed() : QString();
  // The message is already copied; LocalFree accepts the null left when both lookups fail.
  LocalFree(text);
  return QStringLiteral("%1 (error %2)")
      .arg(message.isEmpty() ? QStringLiteral("Unknown error") : message)
      .arg(error);
}

QString errnoText(int error) {
  char buffer[256];
  if (strerror_s(buffer, sizeof buffer, error) != 0) buffer[0] = '\0';
  return QStringLiteral("%1 (errno %2)").arg(QString::fromLocal8Bit(buffer)).arg(error);
}

QByteArray programName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return QFileInfo(QString::fromWCharArray(path, qsizetype(length))).completeBaseName().toUtf8();
}

void writeStandardError(const QByteArray& line) {
  // A program of the Windows subsystem has no standard error unless its starter gave it one.
  const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  // WriteFile may take only a part: after 60 of 100 bytes the next call offers the other 40. Zero
  // bytes written ends the loop, which would otherwise never advance.
  for (qsizetype done = 0; done < line.size();) {
    DWORD written = 0;
    if (!WriteFile(output, line.constData() + done, DWORD(line.size() - done), &written, nullptr) ||
        written == 0)
      return;
    done += written;
  }
}
