/*
 * Turns an EComPort failure into one line of text for writeDiagnostic. The port label comes from
 * portDescription or closedPortDescription and is passed to reportComFailure or reportNetFailure,
 * which add the operation, the error text and any advice. Both restore errno before returning, so
 * reporting does not disturb it for the caller.
 */
#include "ComDiagnostics.h"

#include "ComAdvice.h"
#include "ComTypes.h"
#include "DiagnosticLine.h"
#include "EComPort.h"

#include <cerrno>

namespace {

QByteArray operationOf(int code) {
  switch (code) {
    case OpenFailedError: return "open";
    case WriteFailedError: return "write";
    case PurgeFailedError: return "discarding the queues at close";
    case SetStateFailedError: return "applying the line settings";
    case TimeoutsFailedError: return "applying the time-outs";
    case SetupComFailedError: return "applying the queue sizes";
    case RegistryError: return "reading the list of serial ports";
    // A code without a phrase still shows as its number: 42 gives "operation 42".
    default: return "operation " + QByteArray::number(code);
  }
}

}  // namespace

QByteArray portDescription(const PortTarget& target) {
  const QByteArray name = target.name.toLocal8Bit();
  // A URL wins over a device path; the malformed mapping matters only when both are absent.
  if (target.url) return name + " (" + QByteArray::fromStdString(target.url->text()) + ')';
  if (!target.device.isEmpty()) return name + " (" + target.device + ')';
  if (!target.malformed) return name + " (no device)";
  const PortMapProblem& problem = *target.malformed;
  return name + " (no device: " + problem.where.toLocal8Bit() +
         (problem.unreadable() ? " cannot be read)" : " has a malformed mapping)");
}

QByteArray closedPortDescription(const QString& name) { return name.toLocal8Bit() + " (not open)"; }

void reportComFailure(const QByteArray& port, const QByteArray& device, const EComPort& failure) {
  const int saved = errno;
  const int error = failure.winCode();
  QByteArray line;
  if (!port.isEmpty()) line = port + ": ";
  // The advice is appended as it comes, so any separator has to be part of it, unlike the hint in
  // reportNetFailure.
  line += operationOf(failure.code()) + " failed: " + errorText(error).toLocal8Bit() +
          comAdvice(failure, !port.isEmpty(), device);
  writeDiagnostic(line);
  errno = saved;
}

void reportNetFailure(const QByteArray& port, const NetUrl& url, const EComPort& failure) {
  const int saved = errno;
  QByteArray line = port + ": " + operationOf(failure.code()) +
                    " failed: " + errorText(failure.winCode()).toLocal8Bit();
  if (const QByteArray hint = netAdvice(failure, url); !hint.isEmpty()) line += "; " + hint;
  writeDiagnostic(line);
  errno = saved;
}
