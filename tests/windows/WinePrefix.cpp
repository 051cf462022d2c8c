#include "WinePrefix.h"

#include "DieWithParent.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

bool WinePrefix::canRun() {
  const QString wrapper = QStringLiteral(WITHOUT_SERIAL_DEVICES);
  return !wrapper.isEmpty() && ::geteuid() == 0 &&
         QProcess::execute(wrapper, {QStringLiteral("true")}) == 0;
}

QString WinePrefix::windowsPath(const QString& path) {
  return QStringLiteral("Z:") + QString(path).replace(u'/', u'\\');
}

namespace {

QString winePath(const QStringList& dllFolders) {
  QStringList path;
  for (const QString& folder : dllFolders) path << WinePrefix::windowsPath(folder);
  return path.join(u';');
}

}  // namespace

WinePrefix::WinePrefix(const QString& display, const Ports& ports, const QStringList& dllFolders) {
  m_environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                           "QT_PLUGIN_PATH", "WINESERVER", "WINELOADER"})
    m_environment.remove(QString::fromLatin1(name));
  const auto set = [&](const char* name, const QString& value) {
    m_environment.insert(QString::fromLatin1(name), value);
  };
  set("DISPLAY", display);
  set("WINEPREFIX", prefix());
  set("WINEPATH", winePath(dllFolders));
  // Quiet, also Debian's hint that 32-bit Wine is missing, which these programs do not need.
  set("WINEDEBUG", QStringLiteral("-all"));
  // No installer of Wine's Mono or Gecko asks to download anything, and no menu entry or file
  // association of the prefix goes into the user's desktop.
  set("WINEDLLOVERRIDES", QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));

  // Wine has no "Microsoft Sans Serif"; the same stand-in as on Linux, which has every Polish
  // letter, gives the panel the layout it has there.
  m_ready = step("wineboot -i", {QStringLiteral("wineboot"), QStringLiteral("-i")}) &&
            installFonts() &&
            step("font replacement",
                 {QStringLiteral("reg"), QStringLiteral("add"),
                  QStringLiteral("HKCU\\Software\\Wine\\Fonts\\Replacements"), QStringLiteral("/v"),
                  QStringLiteral("Microsoft Sans Serif"), QStringLiteral("/d"),
                  QStringLiteral("Liberation Sans"), QStringLiteral("/f")}) &&
            mapPorts(ports);
}

bool WinePrefix::mapPorts(const Ports& ports) {
  const QString key = QStringLiteral("HKLM\\Software\\Wine\\Ports");
  // Fails harmlessly where the key is not there yet.
  step("the old port mappings removed",
       {QStringLiteral("reg"), QStringLiteral("delete"), key, QStringLiteral("/f")});
  for (const auto& [name, device] : ports) {
    if (!step("a port mapped",
              {QStringLiteral("reg"), QStringLiteral("add"), key, QStringLiteral("/v"), name,
               QStringLiteral("/d"), device, QStringLiteral("/f")}))
      return false;
  }
  // Wine keeps the devices of earlier mappings as links beside the drives, and only mapped
  // names get new ones.
  const QDir devices(prefix() + QStringLiteral("/dosdevices"), QStringLiteral("com*"), QDir::NoSort,
                     QDir::System);
  for (const QString& link : devices.entryList())
    if (!QFile::remove(devices.filePath(link))) return false;
  // The mapping is read when Wine's device manager starts: Wine is started anew after it.
  return endPrograms();
}

bool WinePrefix::endPrograms() {
  return stopServer() && step("wineboot", {QStringLiteral("wineboot")}) && waitForPorts();
}

WinePrefix::~WinePrefix() { stopServer(); }

bool WinePrefix::step(const char* what, const QStringList& command) {
  QElapsedTimer timer;
  timer.start();
  // A step may start Wine's server and its helpers, which keep its standard output: a file, not
  // a pipe that goes with the step.
  const std::unique_ptr<QProcess> process =
      startHidden(QStringList{QStringLiteral("wine")} + command, Output::Log, m_environment);
  const Run done = finish(*process, Patience);
  qInfo().noquote() << what << "took" << timer.elapsed() << "ms";
  if (done.exitCode != 0) qWarning().noquote() << what << "failed:" << done.exitCode;
  return done.exitCode == 0;
}

bool WinePrefix::installFonts() {
  // Wine reads the fonts in the prefix's Fonts folder and those fontconfig knows, but not its own
  // (fonts-wine): without them, Windows' dialog font "MS Shell Dlg" (Tahoma) becomes whatever
  // font of the machine's comes first.
  const QString fonts = prefix() + QStringLiteral("/drive_c/windows/Fonts/");
  const QDir own(QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("*.ttf"));
  bool copied = !own.isEmpty();
  for (const QString& font : own.entryList())
    copied &= QFile::copy(own.filePath(font), fonts + font);
  if (!copied) qWarning().noquote() << "Wine's own fonts could not be put in" << fonts;
  return copied;
}

bool WinePrefix::waitForPorts() {
  // The device manager lists the ports once it has started, a while after the server.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < Patience.count()) {
    if (run({QStringLiteral("reg"), QStringLiteral("query"), SerialPortsKey}).exitCode == 0) {
      qInfo().noquote() << "the ports listed after" << timer.elapsed() << "ms";
      return true;
    }
    QThread::msleep(100);
  }
  qWarning().noquote() << "the ports were not listed";
  return false;
}

bool WinePrefix::stopServer() {
  // -k ends the server and every process of the prefix; -w waits until the server has gone.
  for (const char* option : {"-k", "-w"}) {
    QElapsedTimer timer;
    timer.start();
    const Run done =
        finish(*startHidden({QStringLiteral("wineserver"), QString::fromLatin1(option)},
                            Output::Log, m_environment),
               Patience);
    qInfo().noquote() << "wineserver" << option << "took" << timer.elapsed() << "ms";
    if (done.exitCode < 0) return false;  // -k fails, harmlessly, where no server runs
  }
  return true;
}

WinePrefix::Run WinePrefix::run(const QStringList& command, std::chrono::milliseconds timeout) {
  return finish(*start(command), timeout);
}

std::unique_ptr<QProcess> WinePrefix::start(const QStringList& command,
                                            const std::optional<QStringList>& dllFolders,
                                            const QString& errors) {
  QProcessEnvironment environment = m_environment;
  if (dllFolders) environment.insert(QStringLiteral("WINEPATH"), winePath(*dllFolders));
  return startHidden(QStringList{QStringLiteral("wine")} + command, Output::Read, environment,
                     errors);
}

std::unique_ptr<QProcess> WinePrefix::startHidden(const QStringList& command, Output output,
                                                  const QProcessEnvironment& environment,
                                                  const QString& errors) {
  auto process = std::make_unique<QProcess>();
  process->setProcessEnvironment(environment);
  // What Wine, its server and its helpers print goes to the log; the server and the helpers keep
  // what they inherit open for as long as they run.
  const QString log = file(QStringLiteral("wine.log"));
  if (errors.isEmpty())
    process->setStandardErrorFile(log, QIODevice::Append);
  else
    process->setStandardErrorFile(errors);
  if (output == Output::Log) process->setStandardOutputFile(log, QIODevice::Append);
  dieWithParent(*process);
  // Without a mapping of its own, Wine's COM1 is /dev/ttyS0.
  process->start(QStringLiteral(WITHOUT_SERIAL_DEVICES), command);
  return process;
}

WinePrefix::Run WinePrefix::finish(QProcess& process, std::chrono::milliseconds timeout) {
  Run done;
  if (process.waitForFinished(static_cast<int>(timeout.count())) &&
      process.exitStatus() == QProcess::NormalExit)
    done.exitCode = process.exitCode();
  done.output = output(process);
  return done;
}

QByteArray WinePrefix::output(QProcess& process) {
  // Nothing to read of a program whose output goes to the log.
  if (!(process.openMode() & QIODevice::ReadOnly)) return {};
  return process.readAllStandardOutput().replace("\r\n", "\n");
}
