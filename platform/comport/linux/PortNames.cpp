#include "PortNames.h"

#include "DiagnosticLine.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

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
  return ok && number >= 1 && !digits.startsWith(u'0') ? number : 0;
}

bool isDevicePath(const QString& path) {
  return path.startsWith(u"/dev/") && QDir::cleanPath(path) == path && path.size() > 5;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray withoutBlanks(const QByteArray& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// A character that no one sees, or that a terminal acts on: an entry that holds one is not what it
// looks like. Bytes that are no UTF-8 stay bytes, as device paths may hold them.
QString hiddenCharacterIn(const QByteArray& entry) {
  // Decoding drops a byte order mark that begins the bytes, so it is looked for as bytes.
  if (entry.contains(ByteOrderMark))
    return QStringLiteral("it holds the invisible character U+FEFF");
  for (const char32_t c : QString::fromUtf8(entry).toUcs4()) {
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c == 0) return QStringLiteral("it holds a NUL byte");
    if (c == u'\t' || c == u' ') continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return QStringLiteral("it holds the control character %1").arg(code);
    if (QChar::isSpace(c)) return QStringLiteral("it holds the invisible space %1").arg(code);
    if (QChar::category(c) == QChar::Other_Format)
      return QStringLiteral("it holds the invisible character %1").arg(code);
  }
  return {};
}

std::string_view bytesOf(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// What is wrong with an entry of visible characters; empty when it maps name to device. A device
// that is a network port's URL leaves its parts in url.
QString malformation(bool hasEquals, const QByteArray& name, const QByteArray& device,
                     std::optional<NetUrl>& url) {
  if (!hasEquals) return QStringLiteral("expected NAME=DEVICE, such as COM1=/dev/ttyUSB0");
  if (name.isEmpty()) return QStringLiteral("no port name");
  if (std::any_of(name.begin(), name.end(), isBlank))
    return QStringLiteral("a port name has no blanks");
  if (const QString digits = comDigits(QString::fromLocal8Bit(name));
      !digits.isEmpty() && comNumber(digits) == 0)
    return QStringLiteral("a COM port number starts at 1 and has no leading zero");
  if (device.isEmpty()) return QStringLiteral("no device");
  if (const std::string_view written = bytesOf(device); looksLikeUrl(written)) {
    std::string why;
    url = parseNetUrl(written, why);
    return url ? QString() : QString::fromStdString(why);
  }
  // Never a path relative to wherever the program happened to be started.
  if (!device.startsWith('/')) return QStringLiteral("the device must be an absolute path");
  if (device.contains('=')) return QStringLiteral("more than one '='");
  return {};
}

}  // namespace

QByteArray PortMapProblem::report() const {
  if (unreadable())
    return where.toLocal8Bit() + ": cannot be read: " + reason.toLocal8Bit() +
           "; until it can, only the ports that an earlier source maps are opened";
  const QByteArray mappedBy = source == PortMapSource::Form::List
                                  ? "valid entries of KAMERA_PORTS map"
                                  : "valid lines of this file or an earlier source map";
  return where.toLocal8Bit() + ": malformed port mapping \"" + entry +
         "\": " + reason.toLocal8Bit() + "; until it is corrected, only the ports that " +
         mappedBy + " are opened";
}

PortMap::PortMap(const QList<PortMapSource>& sources) {
  for (const PortMapSource& source : sources) {
    const qsizetype firstProblem = m_problems.size();
    QByteArray text = source.text;
    if (text.startsWith(ByteOrderMark)) text.remove(0, sizeof ByteOrderMark - 1);
    switch (source.kind) {
      case PortMapSource::Form::List:
        for (const QByteArray& entry : text.split(';')) add(source, 0, entry);
        break;
      case PortMapSource::Form::Lines: {
        int number = 0;
        for (QByteArray line : text.split('\n')) {
          ++number;
          if (line.endsWith('\r')) line.chop(1);  // a Windows line end
          if (!withoutBlanks(line).startsWith('#')) add(source, number, line);
        }
        break;
      }
      case PortMapSource::Form::Unreadable:
        m_problems.append({source.origin, {}, QString::fromLocal8Bit(text), {}, source.kind});
        break;
    }
    // What it maps validly stands above this; no other name may go on past it.
    if (m_problems.size() > firstProblem) m_entries.append({{}, {}, firstProblem, std::nullopt});
  }
}

void PortMap::add(const PortMapSource& source, int line, QByteArray entry) {
  entry = withoutBlanks(entry);
  if (entry.isEmpty()) return;
  const qsizetype equals = entry.indexOf('=');
  const QByteArray nameBytes = equals < 0 ? QByteArray() : withoutBlanks(entry.left(equals));
  const QString name = QString::fromLocal8Bit(nameBytes);
  const QByteArray device = equals < 0 ? QByteArray() : withoutBlanks(entry.mid(equals + 1));

  // A name with a hidden character is not the name it shows, so no name is told from it.
  QString reason = hiddenCharacterIn(entry);
  QString blocked;
  std::optional<NetUrl> url;
  if (reason.isEmpty()) {
    blocked = name;
    reason = malformation(equals >= 0, nameBytes, device, url);
    // "COM01" was meant as COM1, which a later entry must then not map either.
    bool ok = false;
    if (const QString digits = comDigits(name); !digits.isEmpty() && comNumber(digits) == 0)
      if (const int number = digits.toInt(&ok); ok && number >= 1)
        blocked = QStringLiteral("COM%1").arg(number);
  }
  if (reason.isEmpty()) {
    m_entries.append({name, url ? QByteArray() : device, -1, url});
    return;
  }
  const QString where =
      line > 0 ? QStringLiteral("%1:%2").arg(source.origin).arg(line) : source.origin;
  m_problems.append({where, entry, reason, blocked, source.kind});
  if (!blocked.isEmpty()) m_entries.append({blocked, {}, m_problems.size() - 1, std::nullopt});
}

PortTarget PortMap::resolve(const QString& name) const {
  for (const Entry& entry : m_entries) {
    if (!entry.name.isEmpty() && entry.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (entry.problem >= 0) return {name, {}, m_problems.at(entry.problem), std::nullopt};
    return {name, entry.device, std::nullopt, entry.url};
  }
  if (const int number = comNumber(comDigits(name)); number > 0)
    return {name, "/dev/ttyS" + QByteArray::number(number - 1), std::nullopt, std::nullopt};
  return {name, isDevicePath(name) ? QFile::encodeName(name) : QByteArray(), std::nullopt,
          std::nullopt};
}

QStringList PortMap::names() const {
  // Only the entry that decides a name counts, and nothing below a source with a problem.
  QStringList names;
  QStringList decided;
  for (const Entry& entry : m_entries) {
    if (entry.name.isEmpty()) break;
    if (decided.contains(entry.name, Qt::CaseInsensitive)) continue;
    decided << entry.name;
    if (entry.problem < 0) names << entry.name;
  }
  return names;
}

QByteArray userPortMapFile() {
  QByteArray config = qgetenv("XDG_CONFIG_HOME");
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
  for (const QByteArray& file : {userPortMapFile(), QByteArray(SystemPortMapFile)}) {
    if (file.isEmpty()) continue;
    // A link is followed, as a user may keep the file elsewhere; what it leads to must still be a
    // regular file.
    const RegularFile contents =
        readRegularFile(file.toStdString(), MaxPortMapFileSize, RegularFile::Links::Follow);
    if (contents.missing) continue;
    const QString origin = QFile::decodeName(file);
    if (contents.wasRead()) {
      sources.append(
          {origin, PortMapSource::Form::Lines, QByteArray::fromStdString(contents.text)});
      continue;
    }
    QByteArray why = QByteArray::fromStdString(contents.problem());
    if (contents.error == 0)
      why += " (a mapping file is a regular file of at most " +
             QByteArray::number(qulonglong(MaxPortMapFileSize)) + " bytes)";
    sources.append({origin, PortMapSource::Form::Unreadable, why});
  }
  PortMap map(sources);

  static std::mutex reportedMutex;
  static std::set<QByteArray> reported;
  const std::lock_guard lock(reportedMutex);
  for (const PortMapProblem& problem : map.problems())
    if (const QByteArray line = problem.report(); reported.insert(line).second)
      writeDiagnostic(line);
  return map;
}

PortTarget portTargetOf(const QString& name) { return portMapOfThisRun().resolve(name); }

QString portNamingHelp() {
  return QStringLiteral(
             "Port names are mapped to devices by KAMERA_PORTS, then\n"
             "$XDG_CONFIG_HOME/kamera/ports (~/.config/kamera/ports), then %1; \"COMn\" is\n"
             "/dev/ttyS<n-1> where nothing maps it.")
      .arg(QString::fromLatin1(SystemPortMapFile));
}
