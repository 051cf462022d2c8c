#include "PortNames.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// The number of "COMn"; 0 when the name has the form but no valid number, -1 when it is not
// of that form at all.
int ComNumber(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = form.match(name);
  if (!match.hasMatch()) return -1;
  const QString digits = match.captured(1);
  bool ok = false;
  const int number = digits.toInt(&ok);
  return ok && number >= 1 && !digits.startsWith(u'0') ? number : 0;
}

bool IsDevicePath(const QString& path) {
  return path.startsWith(u"/dev/") && QDir::cleanPath(path) == path && path.size() > 5;
}

}  // namespace

QList<QPair<QString, QString>> ParsePortMap(const QString& text) {
  QList<QPair<QString, QString>> pairs;
  for (const QString& entry : text.split(u';')) {
    const qsizetype equals = entry.indexOf(u'=');
    if (equals < 0) continue;
    const QString name = entry.left(equals).trimmed();
    const QString device = entry.mid(equals + 1).trimmed();
    // A device must be an absolute path, never one relative to where the program was started;
    // "COM0" or "COM007" can name no port.
    if (name.isEmpty() || !device.startsWith(u'/') || device.contains(u'=') || ComNumber(name) == 0)
      continue;
    pairs.append({name, device});
  }
  return pairs;
}

QStringList MappedPortNames() {
  QStringList names;
  for (const auto& [name, device] : ParsePortMap(qEnvironmentVariable("KAMERA_PORTS")))
    if (!names.contains(name, Qt::CaseInsensitive)) names << name;
  return names;
}

QString DevicePathFor(const QString& name) {
  for (const auto& [mapped, device] : ParsePortMap(qEnvironmentVariable("KAMERA_PORTS")))
    if (mapped.compare(name, Qt::CaseInsensitive) == 0) return device;  // the first entry wins
  if (const int number = ComNumber(name); number > 0)
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
  return IsDevicePath(name) ? name : QString();
}
