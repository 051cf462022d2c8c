/*
 * Finds the device behind a port name. portMapOfThisRun reads the environment variable and the two
 * files into sources, and PortMap flattens these into one list of entries whose order is the
 * precedence. A refused entry stays in that list as a marker pointing at its problem, so resolve,
 * which stops at the first match, cannot slip past it to a later source or a default device.
 * Nothing is cached between calls except the set of problem lines already reported.
 */
#include "PortNames.h"

#include "DiagnosticLine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

namespace {

// The number of "COMn" as written: its digits, or empty when the name is not of that form.
QString comDigits(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  return form.match(name).captured(1);
}

// The port number n of "COMn"; 0 when the digits name no port (0, a leading zero, too many).
int comNumber(const QString& digits) {
  bool ok = false;
  const int number = digits.toInt(&ok);
  // toInt clears ok when the digits overflow an int, so such a number ends as 0 like "0" and "01".
  return ok && number >= 1 && !digits.startsWith(u'0') ? number : 0;
}

bool isDevicePath(const QString& path) {
  // Comparing with the cleaned path refuses detours such as "/dev/../etc/x" and doubled slashes.
  return path.startsWith(u"/dev/") && QDir::cleanPath(path) == path && path.size() > 5;
}

// The contents of a file, or the errno that kept it from being read.
struct FileContents {
  QByteArray text;
  int error = 0;
};

// Reads until end of file, retrying when a signal interrupts a read. After a failed read the text
// may hold only a first part, so callers must check error before using it.
FileContents readFile(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {{}, errno};
  FileContents contents;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      contents.text.append(buffer, n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      contents.error = errno;
      break;
    }
  }
  ::close(fd);
  return contents;
}

}  // namespace

QByteArray PortMapProblem::report() const {
  if (unreadable) return where.toLocal8Bit() + ": " + reason.toLocal8Bit();
  QByteArray line =
      where.toLocal8Bit() + ": malformed port mapping \"" + entry + "\": " + reason.toLocal8Bit();
  if (!name.isEmpty()) line += "; " + name.toLocal8Bit() + " is not opened";
  return line;
}

PortMap::PortMap(const QList<PortMapSource>& sources) {
  for (const PortMapSource& source : sources) {
    switch (source.kind) {
      case PortMapSource::Form::List:
        for (const QByteArray& entry : source.text.split(';')) add(source.origin, 0, entry);
        break;
      case PortMapSource::Form::Lines: {
        // Comment and blank lines are counted as well, so that a reported number matches the line
        // in the file.
        int number = 0;
        for (const QByteArray& line : source.text.split('\n'))
          if (++number; !line.trimmed().startsWith('#')) add(source.origin, number, line);
        break;
      }
      case PortMapSource::Form::Unreadable:
        // The names it maps are unknown: none may fall back to a device of its own.
        m_problems.append({source.origin,
                           {},
                           QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(source.text),
                           {},
                           true});
        // The empty name matches whatever name resolve asks for, so lookups that no earlier entry
        // settled end at this problem, whose index is that of the one just appended.
        m_entries.append({{}, {}, m_problems.size() - 1});
        break;
    }
  }
}

void PortMap::add(const QString& origin, int line, QByteArray entry) {
  entry = entry.trimmed();
  if (entry.isEmpty()) return;
  // The first "=" splits the entry; a second one lands in the device, where the checks below
  // refuse it.
  const qsizetype equals = entry.indexOf('=');
  const QString name =
      QString::fromLocal8Bit(equals < 0 ? QByteArray() : entry.left(equals).trimmed());
  const QByteArray device = equals < 0 ? QByteArray() : entry.mid(equals + 1).trimmed();

  QString reason;
  // The name to keep closed if the entry is refused, normally the name as written.
  QString blocked = name;
  const QString digits = comDigits(name);
  if (equals < 0) {
    reason = QStringLiteral("expected NAME=DEVICE");
  } else if (name.isEmpty()) {
    reason = QStringLiteral("no port name");
  } else if (!digits.isEmpty() && comNumber(digits) == 0) {
    reason = QStringLiteral("a COM port number starts at 1 and has no leading zero");
    // "COM01" was meant as COM1, which must then not fall back to its own device.
    bool ok = false;
    // The digits "01" give 1 and block COM1, while "COM0" gives 0 and blocks only the name as
    // written.
    if (const int number = digits.toInt(&ok); ok && number >= 1)
      blocked = QStringLiteral("COM%1").arg(number);
  } else if (device.isEmpty()) {
    reason = QStringLiteral("no device");
  } else if (!device.startsWith('/')) {
    // Never a path relative to wherever the program happened to be started.
    reason = QStringLiteral("the device must be an absolute path");
  } else if (device.contains('=')) {
    reason = QStringLiteral("more than one '='");
  }
  if (reason.isEmpty()) {
    // The problem index keeps its default of -1, which marks the entry as valid.
    m_entries.append({name, device});
    return;
  }
  const QString where = line > 0 ? QStringLiteral("%1:%2").arg(origin).arg(line) : origin;
  m_problems.append({where, entry, reason, blocked});
  // The marker takes the refused entry's own place in the order: a valid mapping of the name
  // further up still wins, one further down is never reached.
  if (!blocked.isEmpty()) m_entries.append({blocked, {}, m_problems.size() - 1});
}

PortTarget PortMap::resolve(const QString& name) const {
  for (const Entry& entry : m_entries) {
    if (!entry.name.isEmpty() && entry.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (entry.problem >= 0) return {name, {}, m_problems.at(entry.problem)};
    return {name, entry.device, std::nullopt};
  }
  // Reached only when no entry matched: "COM3" gives the number 3 and so /dev/ttyS2.
  if (const int number = comNumber(comDigits(name)); number > 0)
    return {name, "/dev/ttyS" + QByteArray::number(number - 1), std::nullopt};
  // An empty device tells the caller that the name leads nowhere.
  return {name, isDevicePath(name) ? QFile::encodeName(name) : QByteArray(), std::nullopt};
}

QStringList PortMap::names() const {
  // Only the entry that decides a name counts, and nothing below an unreadable file.
  QStringList names;
  QStringList decided;
  for (const Entry& entry : m_entries) {
    if (entry.name.isEmpty()) break;
    if (decided.contains(entry.name, Qt::CaseInsensitive)) continue;
    // Noted before the problem check, so a refused entry hides later ones: with
    // "COM1=ttyS0;COM1=/dev/ttyS4" the first entry lacks an absolute path, and COM1 is not listed
    // at all.
    decided << entry.name;
    if (entry.problem < 0) names << entry.name;
  }
  return names;
}

QByteArray userPortMapFile() {
  QByteArray config = qgetenv("XDG_CONFIG_HOME");
  // An unset variable reads as empty, so this one test covers unset, empty and relative values.
  if (!config.startsWith('/')) {
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) return {};
    config = home + "/.config";
  }
  return config + "/kamera/ports";
}

PortMap portMapOfThisRun() {
  QList<PortMapSource> sources;
  if (qEnvironmentVariableIsSet("KAMERA_PORTS"))
    sources.append(
        {QStringLiteral("KAMERA_PORTS"), PortMapSource::Form::List, qgetenv("KAMERA_PORTS")});
  // The user's file comes before the system's because the order of appending is the precedence.
  for (const QByteArray& file : {userPortMapFile(), QByteArray(SystemPortMapFile)}) {
    if (file.isEmpty()) continue;
    const QString origin = QFile::decodeName(file);
    const FileContents contents = readFile(file);
    if (contents.error == 0)
      sources.append({origin, PortMapSource::Form::Lines, contents.text});
    else if (contents.error != ENOENT && contents.error != ENOTDIR)
      sources.append(
          {origin, PortMapSource::Form::Unreadable, errorText(contents.error).toLocal8Bit()});
  }
  PortMap map(sources);

  // Shared by all calls in the process: the set lets each distinct line out once though the
  // mappings are read anew each time, and the mutex guards it when threads call this together.
  static std::mutex reportedMutex;
  static std::set<QByteArray> reported;
  const std::lock_guard lock(reportedMutex);
  for (const PortMapProblem& problem : map.problems())
    if (const QByteArray line = problem.report(); reported.insert(line).second)
      writeDiagnostic(line);
  return map;
}
