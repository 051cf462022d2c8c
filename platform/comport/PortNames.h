#pragma once

#include "NetUrl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

// On Windows the names are Windows' own, each the device of that name ("COM1" is \\.\COM1), and
// nothing maps them: there only PortTarget, portTargetOf and portNamingHelp are defined
// (windows/PortNames.cpp); the mappings below are Linux's (linux/PortNames.cpp).
//
// Port names and the devices behind them. The mappings are looked at first, in this order:
// KAMERA_PORTS ("NAME=DEVICE;NAME=DEVICE"), the user's file and the system's file (one
// NAME=DEVICE a line; blank lines and lines starting with '#' are skipped; blanks are spaces and
// tabs). A DEVICE is an absolute path, or a port served over the network as a URL (NetUrl.h). The
// first source that names a port decides, and within a source its first entry for the
// name. A source with a malformed entry, or a file that cannot be read, lets no name that it does
// not map validly go on to a later source or to its default device: the user meant a mapping. A
// name that no mapping names: "COMn" (n >= 1, any letter case) is /dev/ttyS<n-1>, and an absolute
// path under /dev names itself. Names do not depend on letter case; devices are bytes, as open(2)
// takes them, never recoded.

// One source of mappings: where it came from, for reports, and its bytes as read.
struct PortMapSource {
  enum class Form {
    List,        // entries split at ';' (KAMERA_PORTS)
    Lines,       // a file's lines
    Unreadable,  // a file that is there but cannot be read; text says why
  };
  QString origin;  // "KAMERA_PORTS" or the file's path
  Form kind = Form::List;
  QByteArray text;
};

// An entry that maps no device, or a file that cannot be read.
struct PortMapProblem {
  QString where;     // "KAMERA_PORTS", "<file>:<line>", or "<file>" when it cannot be read
  QByteArray entry;  // the malformed entry as written
  QString reason;    // what is wrong with it
  QString name;      // the name it tried to map, which is then not opened; empty when unknown
  PortMapSource::Form source = PortMapSource::Form::List;  // the kind of source it stands in

  bool unreadable() const { return source == PortMapSource::Form::Unreadable; }
  QByteArray report() const;  // one line for standard error, without the program's name
};

// Where a port name leads: a device, a port served over the network, or nothing (no such name,
// or its mapping is malformed).
struct PortTarget {
  QString name;
  QByteArray device;
  std::optional<PortMapProblem> malformed;  // set when a mapping keeps the name from opening
  std::optional<NetUrl> url;                // set for a port served over the network
};

class PortMap {
public:
  // The sources in order of precedence, the first one overriding the others.
  explicit PortMap(const QList<PortMapSource>& sources = {});

  PortTarget resolve(const QString& name) const;
  // The names mapped to a device, each once, in the order of precedence.
  QStringList names() const;
  const QList<PortMapProblem>& problems() const { return m_problems; }

private:
  struct Entry {
    QString name;  // empty: every name not mapped before it (a source with a problem)
    QByteArray device;
    qsizetype problem = -1;  // index into m_problems when the entry maps nothing
    std::optional<NetUrl> url;
  };
  void add(const PortMapSource& source, int line, QByteArray entry);

  QList<Entry> m_entries;  // in order of precedence
  QList<PortMapProblem> m_problems;
};

// The system's mapping file.
inline constexpr char SystemPortMapFile[] = "/etc/kamera/ports";
// The most a mapping file may hold. A line is a name and a device path of some 100 bytes, so a
// mapping for every port a machine can have fits many times over; anything larger is no mapping
// file, and is refused before it is read.
inline constexpr std::size_t MaxPortMapFileSize = 65536;
// The user's: $XDG_CONFIG_HOME/kamera/ports, or ~/.config/kamera/ports when that is not set to
// an absolute path; empty when there is no home either.
QByteArray userPortMapFile();

// The mappings of this run from KAMERA_PORTS, the user's file and the system's file, read now;
// every problem in them is reported on standard error, each once a run.
PortMap portMapOfThisRun();

// What the name leads to now, looked up anew at every open: on Linux through the mappings of this
// run, on Windows the device of that name.
PortTarget portTargetOf(const QString& name);

// How port names lead to devices here, for the program's help text: lines of at most 80
// characters, each ended by a newline but the last.
QString portNamingHelp();
