#include "ComDiagnostics.h"

#include "ComTypes.h"
#include "DiagnosticLine.h"
#include "EComPort.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

QByteArray OperationOf(int code) {
  switch (code) {
    case CError_OpenFailed: return "open";
    case CError_WriteFailed: return "write";
    case CError_PurgeFailed: return "discarding the queues at close";
    case CError_SetStateFailed: return "applying the line settings";
    case CError_TimeoutsFailed: return "applying the time-outs";
    case CError_SetupComFailed: return "applying the queue sizes";
    case CError_RegError: return "reading the list of serial ports";
    default: return "operation " + QByteArray::number(code);
  }
}

QByteArray GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->gr_name;
  return QByteArray::number(gid);
}

QByteArray UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return QByteArray::number(geteuid());
}

// What to do about a device that refused this user.
QByteArray PermissionHint(const QByteArray& device) {
  struct stat status {};
  if (device.isEmpty() || stat(device.constData(), &status) != 0)
    return "; the user must be in the group that owns the device, usually \"dialout\"";
  if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
    return "; the device is not open to its group (mode 0" +
           QByteArray::number(status.st_mode & 07777, 8) + ")";
  const QByteArray group = GroupName(status.st_gid);
  return "; the user must be in the group \"" + group +
         "\" that owns the device (sudo usermod -aG " + group + ' ' + UserName() +
         ", then log in again)";
}

}  // namespace

QByteArray PortDescription(const TPortTarget& target) {
  const QByteArray name = target.Name.toLocal8Bit();
  if (!target.Device.isEmpty()) return name + " (" + target.Device + ')';
  if (!target.Malformed) return name + " (no device)";
  const TPortMapProblem& problem = *target.Malformed;
  return name + " (no device: " + problem.Where.toLocal8Bit() +
         (problem.Unreadable ? " cannot be read)" : " has a malformed mapping)");
}

QByteArray ClosedPortDescription(const QString& name) { return name.toLocal8Bit() + " (not open)"; }

void ReportComFailure(const QByteArray& port, const QByteArray& device, const EComPort& failure) {
  const int saved = errno;
  const int error = failure.WinCode();
  QByteArray line;
  if (!port.isEmpty()) line = port + ": ";
  line += OperationOf(failure.Code()) + " failed: " + ErrorText(error).toLocal8Bit();
  if (error == EACCES && !port.isEmpty()) line += PermissionHint(device);
  if (error == EBUSY) line += "; another program holds the device";
  if (failure.Code() == CError_OpenFailed && error == ENOTTY)
    line += "; the device is not a serial port";
  WriteDiagnostic(line);
  errno = saved;
}
