/*
 * Turns a failed port operation into advice for the user, chosen by the error number, the
 * operation's code and any detail the exception carries. For a local device, hints are appended
 * one after another, each with a leading "; " so that it can follow other text. For a network port
 * a single text without that lead is chosen. An empty result means there is nothing to add.
 */
#include "ComAdvice.h"

#include "ComTypes.h"
#include "EComPort.h"
#include "NetUrl.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

QByteArray groupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  // A group without an entry also returns 0 but leaves found null, so both are checked; the number
  // then stands in for the name. The name lies in buffer and is copied into the QByteArray on
  // return.
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->gr_name;
  return QByteArray::number(gid);
}

QByteArray userName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // The effective user is looked up, since file access is decided by that one and not by whoever
  // started the program.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return QByteArray::number(geteuid());
}

// What to do about a device that refused this user.
QByteArray permissionHint(const QByteArray& device) {
  struct stat status {};
  if (device.isEmpty() || stat(device.constData(), &status) != 0)
    return "; the user must be in the group that owns the device, usually \"dialout\"";
  // The port is opened for reading and writing, so the group needs both bits. With mode 0620 it
  // can only write, and joining the group would not help, so the mode is reported instead.
  if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
    return "; the device is not open to its group (mode 0" +
           QByteArray::number(status.st_mode & 07777, 8) + ")";
  const QByteArray group = groupName(status.st_gid);
  return "; the user must be in the group \"" + group +
         "\" that owns the device (sudo usermod -aG " + group + ' ' + userName() +
         ", then log in again)";
}

// What to look at when a port served over the network fails, by the operation and the error.
QByteArray networkHint(int code, int error, const NetUrl& url) {
  const QByteArray host = QByteArray::fromStdString(url.host);
  const QByteArray port = QByteArray::number(url.port);
  // A connection dropped while opening points to the server turning the client away; later the
  // same errors mean an established connection was lost.
  const bool opening = code == OpenFailedError;
  switch (error) {
    case ECONNREFUSED:
      return "nothing listens at " + host + " port " + port +
             ": is ser2net running there, and is " + port + " the port of its accepter?";
    case ENXIO: return "the host \"" + host + "\" is not known: is its name right?";
    case EAGAIN:
      return "the name \"" + host + "\" cannot be looked up now: is the name server reachable?";
    case EHOSTUNREACH:
    case ENETUNREACH: return host + " cannot be reached from this computer: is the network up?";
    case EPROTONOSUPPORT:
      return "the server does not speak RFC 2217: serve the port with the accepter "
             "telnet(rfc2217),tcp,... or map it as tcp://" +
             host + ':' + port;
    case ETIMEDOUT:
      if (code == WriteFailedError)
        return "the server took the frame too late; the connection is dropped and made again at "
               "the next change";
      return "no answer in time: is " + host + " up, is " + port +
             " the port, and does the server there speak RFC 2217?";
    case ECONNRESET:
    case EPIPE:
      if (opening)
        return "the server closed the connection: is another client connected (ser2net admits "
               "one), or can the server not open its device?";
      return "the connection was lost; the next change makes it again";
    case EINVAL:
      // EINVAL is explained only for line settings; from any other operation it yields no advice.
      if (code == SetStateFailedError) return "the server did not take these line settings";
      return {};
    default: return {};
  }
}

}  // namespace

QByteArray comAdvice(const EComPort& failure, bool namesPort, const QByteArray& device) {
  // Despite its name, winCode() holds an errno value here.
  const int error = failure.winCode();
  QByteArray advice;
  if (error == EACCES && namesPort) advice += permissionHint(device);
  // A detail replaces the general EBUSY text, because it already names the kind of hold; a busy
  // lock file comes without one and gets the general text.
  if (!failure.detail().empty())
    advice += "; " + QByteArray::fromStdString(failure.detail());
  else if (error == EBUSY)
    advice += "; another program holds the device";
  if (error == ENOENT && !device.isEmpty())
    advice +=
        "; is the adapter plugged in? A USB serial converter is best mapped by its stable "
        "name under /dev/serial/by-id/";
  if (failure.code() == OpenFailedError && error == ENOTTY)
    advice += "; the device is not a serial port";
  return advice;
}

QByteArray netAdvice(const EComPort& failure, const NetUrl& url) {
  // What the port found wrong itself comes before any guess about the server.
  if (!failure.detail().empty()) return QByteArray::fromStdString(failure.detail());
  return networkHint(failure.code(), failure.winCode(), url);
}
