#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// A Wine of a test's own: a prefix in a temporary folder, made with "wineboot -i", with Wine's
// own fonts, COM1 mapped to the device given and nothing else, on the X display given; ready
// once Wine lists its ports. Every Wine process runs where this machine's serial devices are
// hidden; all of them, the server's helpers included, are ended with the object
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

  // Whether Wine can run here at all: hiding the serial devices takes root and the wrapper.
  static bool canRun();
  // dllFolders: Linux folders where the programs' DLLs are, for WINEPATH.
  WinePrefix(const QString& display, const QString& com1Device, const QStringList& dllFolders);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  bool isReady() const { return m_ready; }
  QString prefix() const { return file(QStringLiteral("prefix")); }
  // A file in the temporary folder beside the prefix; "wine.log" holds what Wine printed.
  QString file(const QString& name) const { return m_folder.filePath(name); }

  // Runs a Windows program under Wine to its end: a Linux path of an .exe, or one of Wine's own
  // such as "reg".
  Run run(const QStringList& command, std::chrono::milliseconds timeout = Patience);
  // Starts one and leaves it running; its standard output is read with output().
  std::unique_ptr<QProcess> start(const QStringList& command);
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
  std::unique_ptr<QProcess> startHidden(const QStringList& command, Output output);
  static Run finish(QProcess& process, std::chrono::milliseconds timeout);

  QTemporaryDir m_folder;
  QProcessEnvironment m_environment;
  bool m_ready = false;
};
