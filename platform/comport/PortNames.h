#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Port names and the devices behind them. The mappings are looked at first, in this order:
// KAMERA_PORTS ("NAME=DEVICE;NAME=DEVICE"), the user's file and the system's file (one
// NAME=DEVICE a line; blank lines and lines starting with '#' are skipped). The first source
// that names a port decides, and within a source its first entry for the name. A name that
// no mapping names: "COMn" (n >= 1, any letter case) is /dev/ttyS<n-1>, and an absolute path
// under /dev names itself. Names do not depend on letter case; devices are bytes, as open(2)
// takes them, never recoded.

// One source of mappings: where it came from, for reports, and its bytes as read.
struct TPortMapSource {
  enum class Form {
    List,        // entries split at ';' (KAMERA_PORTS)
    Lines,       // a file's lines
    Unreadable,  // a file that is there but cannot be read; Text is the system's reason
  };
  QString Origin;  // "KAMERA_PORTS" or the file's path
  Form Kind = Form::List;
  QByteArray Text;
};

// An entry that maps no device, or a file that cannot be read.
struct TPortMapProblem {
  QString Where;     // "KAMERA_PORTS", "<file>:<line>", or "<file>" when it cannot be read
  QByteArray Entry;  // the malformed entry as written
  QString Reason;    // what is wrong with it
  QString Name;      // the name it tried to map, which is then not opened; empty when unknown
  bool Unreadable = false;  // a file that is there but cannot be read: no name falls back

  QByteArray Report() const;  // one line for standard error, without the program's name
};

// Where a port name leads: a device, or nothing (no such name, or its mapping is malformed).
struct TPortTarget {
  QString Name;
  QByteArray Device;
  std::optional<TPortMapProblem> Malformed;  // set when a mapping keeps the name from opening
};

class TPortMap {
public:
  // The sources in order of precedence, the first one overriding the others.
  explicit TPortMap(const QList<TPortMapSource>& sources = {});

  TPortTarget Resolve(const QString& name) const;
  // The names mapped to a device, each once, in the order of precedence.
  QStringList Names() const;
  const QList<TPortMapProblem>& Problems() const { return m_problems; }

private:
  struct Entry {
    QString Name;  // empty: every name not mapped before it (an unreadable file)
    QByteArray Device;
    qsizetype Problem = -1;  // index into m_problems when the entry maps nothing
  };
  void Add(const QString& origin, int line, QByteArray entry);

  QList<Entry> m_entries;  // in order of precedence
  QList<TPortMapProblem> m_problems;
};

// The system's mapping file.
inline constexpr char SystemPortMapFile[] = "/etc/kamera/ports";
// The user's: $XDG_CONFIG_HOME/kamera/ports, or ~/.config/kamera/ports when that is not set to
// an absolute path; empty when there is no home either.
QByteArray UserPortMapFile();

// The mappings of this run from KAMERA_PORTS, the user's file and the system's file, read now;
// every problem in them is reported on standard error, each once a run.
TPortMap PortMapOfThisRun();
