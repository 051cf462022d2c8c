#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A Wine of a test's own: a prefix in a temporary folder, made with "wineboot -i", with Wine's
// own fonts and the panel's stand-in for "MS Sans Serif" ("Microsoft Sans Serif") replaced by
// Liberation Sans, its COM ports mapped to the devices given and nothing else, on the X display
// given; ready once Wine lists its ports. Every Wine process runs where this machine's serial
// devices are hidden; all of them, the server's helpers included, are ended with the object
// ("wineserver -k", then "-w").
class WinePrefix {
public:
  // What a program printed on standard output, and how it ended (-1: it did not end in time).
  struct Run {
    int exitCode = -1;
    QByteArray output;
  };
  static constexpr std::chrono::milliseconds Patience{30000};
  // Where Wine lists its COM ports, as Windows does.
  static inline const QString SerialPortsKey =
      QStringLiteral("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");

  // COM port names and the devices they are mapped to ("COM1", "/dev/pts/3").
  using Ports = std::vector<std::pair<QString, QString>>;

  // Whether Wine can run here at all: hiding the serial devices takes root and the wrapper.
  static bool canRun();
  // dllFolders: Linux folders where the programs' DLLs are, for WINEPATH.
  WinePrefix(const QString& display, const Ports& ports, const QStringList& dllFolders);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  bool isReady() const { return m_ready; }
  QString prefix() const { return file(QStringLiteral("prefix")); }
  // A file in the temporary folder beside the prefix; "wine.log" holds what Wine printed.
  QString file(const QString& name) const { return m_folder.filePath(name); }

  // Maps the COM ports anew, only these, and starts Wine again so that it takes them; true once
  // Wine lists its ports.
  bool mapPorts(const Ports& ports);
  // Ends every program of the prefix and starts Wine again; true once Wine lists its ports.
  bool endPrograms();

  // Runs a Windows program under Wine to its end: a Linux path of an .exe, or one of Wine's own
  // such as "reg".
  Run run(const QStringList& command, std::chrono::milliseconds timeout = Patience);
  // Starts one and leaves it running; its standard output is read with output() (and what it
  // prints on standard error goes to the file errors names, when given). dllFolders: where it
  // finds its DLLs besides its own folder, when not those of the prefix.
  std::unique_ptr<QProcess> start(const QStringList& command,
                                  const std::optional<QStringList>& dllFolders = std::nullopt,
                                  const QString& errors = {});
  // What a started program has printed since the last call, its lines ended with "\n" (Windows
  // programs end them with "\r\n").
  static QByteArray output(QProcess& process);

  // A Linux path as Windows programs under Wine name it: "Z:\tmp\x".
  static QString windowsPath(const QString& path);

private:
  enum class Output { Read, Log };
  bool step(const char* what, const QStringList& command);
  bool stopServer();
  bool installFonts();
  bool waitForPorts();
  std::unique_ptr<QProcess> startHidden(const QStringList& command, Output output,
                                        const QProcessEnvironment& environment,
                                        const QString& errors = {});
  static Run finish(QProcess& process, std::chrono::milliseconds timeout);

  QTemporaryDir m_folder;
  QProcessEnvironment m_environment;
  bool m_ready = false;
};
