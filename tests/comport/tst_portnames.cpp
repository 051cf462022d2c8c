// Port names and the devices behind them: the mapping sources as data (KAMERA_PORTS, the user's
// file, the system's file), their precedence, malformed entries, and the files of this run as the
// program reads them.
#include "PortNames.h"
#include "StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Form = PortMapSource::Form;

// Sources in order of precedence; a null text leaves that source out.
PortMap mapOf(const QByteArray& env, const QByteArray& user = {}, const QByteArray& system = {}) {
  QList<PortMapSource> sources;
  if (!env.isNull()) sources.append({QStringLiteral("KAMERA_PORTS"), Form::List, env});
  if (!user.isNull()) sources.append({QStringLiteral("USER"), Form::Lines, user});
  if (!system.isNull()) sources.append({QStringLiteral("SYSTEM"), Form::Lines, system});
  return PortMap(sources);
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray& value)
      : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (m_had)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

private:
  const char* m_name;
  bool m_had;
  QByteArray m_old;
};

bool writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
         file.write(text) == text.size();
}

}  // namespace

class PortNamesTest : public QObject {
  Q_OBJECT

private slots:
  // One source, KAMERA_PORTS, and the names that need no mapping.
  void resolve_data() {
    QTest::addColumn<QByteArray>("ports");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("device");  // empty: the name cannot be opened

    QTest::newRow("COM1") << QByteArray() << "COM1" << QByteArray("/dev/ttyS0");
    QTest::newRow("lower case com12") << QByteArray() << "com12" << QByteArray("/dev/ttyS11");
    QTest::newRow("mixed case") << QByteArray() << "CoM3" << QByteArray("/dev/ttyS2");
    QTest::newRow("COM0 is no port") << QByteArray() << "COM0" << QByteArray();
    QTest::newRow("leading zero") << QByteArray() << "COM01" << QByteArray();
    QTest::newRow("number too big") << QByteArray() << "COM99999999999" << QByteArray();
    QTest::newRow("no number") << QByteArray() << "COM" << QByteArray();
    QTest::newRow("other name") << QByteArray() << "LPT1" << QByteArray();
    QTest::newRow("device path") << QByteArray() << "/dev/ttyUSB0" << QByteArray("/dev/ttyUSB0");
    QTest::newRow("path leaving /dev") << QByteArray() << "/dev/../etc/passwd" << QByteArray();
    QTest::newRow("path outside /dev") << QByteArray() << "/etc/passwd" << QByteArray();
    QTest::newRow("relative path") << QByteArray() << "dev/ttyS0" << QByteArray();
    QTest::newRow("mapped COM1") << QByteArray("COM1=/dev/pts/7;COM2=/dev/ttyUSB0") << "COM1"
                                 << QByteArray("/dev/pts/7");
    QTest::newRow("mapped second")
        << QByteArray("COM1=/dev/pts/7;COM2=/dev/ttyUSB0") << "COM2" << QByteArray("/dev/ttyUSB0");
    QTest::newRow("mapping ignores case")
        << QByteArray("com1=/dev/pts/7") << "Com1" << QByteArray("/dev/pts/7");
    QTest::newRow("unmapped COMn still a port")
        << QByteArray("COM1=/dev/pts/7") << "COM3" << QByteArray("/dev/ttyS2");
    QTest::newRow("mapped other name")
        << QByteArray("Adapter=/dev/pts/3") << "adapter" << QByteArray("/dev/pts/3");
    QTest::newRow("first entry wins")
        << QByteArray("COM1=/dev/pts/1;COM1=/dev/pts/2") << "COM1" << QByteArray("/dev/pts/1");
    QTest::newRow("blanks trimmed")
        << QByteArray(" COM1 = /dev/pts/4 ;") << "COM1" << QByteArray("/dev/pts/4");
    QTest::newRow("no '=': no name can be told, COM1 keeps its device")
        << QByteArray("COM1/dev/pts/7") << "COM1" << QByteArray("/dev/ttyS0");
    QTest::newRow("empty name") << QByteArray("=/dev/pts/7") << "" << QByteArray();
    QTest::newRow("junk around a good entry") << QByteArray(";;==;x=y=z;\x01\x02;COM2=/dev/pts/9;=")
                                              << "COM2" << QByteArray("/dev/pts/9");
    // A name that the user tried to map and got wrong must not fall back to its own device.
    QTest::newRow("empty device") << QByteArray("COM1=") << "COM1" << QByteArray();
    QTest::newRow("relative device") << QByteArray("COM1=pts/4") << "COM1" << QByteArray();
    QTest::newRow("device from here") << QByteArray("COM1=./link") << "COM1" << QByteArray();
    QTest::newRow("two '='") << QByteArray("COM1=/dev/a=b") << "COM1" << QByteArray();
    QTest::newRow("COM01 was meant as COM1")
        << QByteArray("COM01=/dev/pts/7") << "COM1" << QByteArray();
    QTest::newRow("COM0 entry") << QByteArray("COM0=/dev/pts/7") << "COM0" << QByteArray();
    QTest::newRow("a malformed first entry wins")
        << QByteArray("COM1=pts/4;COM1=/dev/pts/4") << "COM1" << QByteArray();
    QTest::newRow("a good first entry wins")
        << QByteArray("COM1=/dev/pts/4;COM1=pts/4") << "COM1" << QByteArray("/dev/pts/4");
    QTest::newRow("a malformed entry keeps other names")
        << QByteArray("COM1=pts/4") << "COM2" << QByteArray("/dev/ttyS1");
    QTest::newRow("a malformed device path name keeps it from itself")
        << QByteArray("/dev/ttyUSB0=ttyUSB1") << "/dev/ttyUSB0" << QByteArray();
    QTest::newRow("device bytes kept as they are")
        << QByteArray("COM1=/dev/serial/by-id/usb-\xff\xfe-port0") << "COM1"
        << QByteArray("/dev/serial/by-id/usb-\xff\xfe-port0");
  }
  void resolve() {
    QFETCH(QByteArray, ports);
    QFETCH(QString, name);
    QFETCH(QByteArray, device);
    const PortTarget target = mapOf(ports).resolve(name);
    QCOMPARE(target.device, device);
    QCOMPARE(target.name, name);
  }

  // KAMERA_PORTS over the user's file over the system's file; first entry within each.
  void precedence_data() {
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("malformedAt");  // where the entry that blocks the name stands

    const QByteArray none;
    QTest::newRow("the system's file alone") << none << none << QByteArray("COM1=/dev/ttyUSB0\n")
                                             << "COM1" << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("the user's file over the system's")
        << none << QByteArray("COM1=/dev/ttyUSB1\n") << QByteArray("COM1=/dev/ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB1") << "";
    QTest::newRow("the variable over both")
        << QByteArray("COM1=/dev/pts/3") << QByteArray("COM1=/dev/ttyUSB1\n")
        << QByteArray("COM1=/dev/ttyUSB0\n") << "COM1" << QByteArray("/dev/pts/3") << "";
    QTest::newRow("the variable over the system's file")
        << QByteArray("COM1=/dev/pts/3") << none << QByteArray("COM1=/dev/ttyUSB0") << "COM1"
        << QByteArray("/dev/pts/3") << "";
    QTest::newRow("a name the user's file does not map comes from the system's")
        << none << QByteArray("COM2=/dev/ttyUSB1\n") << QByteArray("COM1=/dev/ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("an empty variable changes nothing")
        << QByteArray("") << none << QByteArray("COM1=/dev/ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("names match across sources without regard to case")
        << none << QByteArray("com1=/dev/ttyUSB1\n") << QByteArray("COM1=/dev/ttyUSB0\n") << "Com1"
        << QByteArray("/dev/ttyUSB1") << "";
    QTest::newRow("the first line for a name wins in a file")
        << none << none << QByteArray("COM1=/dev/ttyUSB0\nCOM1=/dev/ttyUSB1\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("comments and blank lines")
        << none << none
        << QByteArray("# the adapter\n\n   \n  # COM1=/dev/ttyUSB9\nCOM1=/dev/ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("blanks and Windows line ends trimmed")
        << none << none << QByteArray("\t COM1 = /dev/ttyUSB0 \r\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("no line end at the end")
        << none << none << QByteArray("COM2=/dev/ttyUSB2\nCOM1=/dev/ttyUSB0") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("a stable path by id")
        << none << none
        << QByteArray("COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n")
        << "COM1" << QByteArray("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
        << "";
    QTest::newRow("a file line is one entry, not a ';' list")
        << none << none << QByteArray("COM1=/dev/ttyUSB0;COM2=/dev/ttyUSB1\n") << "COM1"
        << QByteArray() << "SYSTEM:1";
    QTest::newRow("a malformed line in the user's file blocks the system's mapping")
        << none << QByteArray("# mine\nCOM1=ttyUSB1\n") << QByteArray("COM1=/dev/ttyUSB0\n")
        << "COM1" << QByteArray() << "USER:2";
    QTest::newRow("a malformed line blocks the name's own device")
        << none << none << QByteArray("\n\nCOM1=\n") << "COM1" << QByteArray() << "SYSTEM:3";
    QTest::newRow("the user's good line over the system's malformed one")
        << none << QByteArray("COM1=/dev/ttyUSB1\n") << QByteArray("COM1=ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB1") << "";
    QTest::newRow("a malformed variable blocks both files")
        << QByteArray("COM1=pts/3") << QByteArray("COM1=/dev/ttyUSB1\n")
        << QByteArray("COM1=/dev/ttyUSB0\n") << "COM1" << QByteArray() << "KAMERA_PORTS";
    QTest::newRow("COM01 in a file blocks COM1")
        << none << none << QByteArray("COM01=/dev/ttyUSB0\n") << "COM1" << QByteArray()
        << "SYSTEM:1";
  }
  void precedence() {
    QFETCH(QByteArray, env);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system);
    QFETCH(QString, name);
    QFETCH(QByteArray, device);
    QFETCH(QString, malformedAt);
    const PortTarget target = mapOf(env, user, system).resolve(name);
    QCOMPARE(target.device, device);
    QCOMPARE(target.malformed ? target.malformed->where : QString(), malformedAt);
  }

  // A file that is there but cannot be read maps names nobody knows: none of them may fall back,
  // while what a source before it maps still opens.
  void unreadableFileBlocksTheNamesBelowIt() {
    const PortMap map({{QStringLiteral("KAMERA_PORTS"), Form::List, "COM2=/dev/pts/2"},
                       {QStringLiteral("USER"), Form::Unreadable, "Permission denied (errno 13)"},
                       {QStringLiteral("SYSTEM"), Form::Lines, "COM3=/dev/ttyUSB0\n"}});
    QCOMPARE(map.resolve(QStringLiteral("COM2")).device, QByteArray("/dev/pts/2"));
    for (const char* name : {"COM1", "COM3", "/dev/ttyUSB0"}) {
      const PortTarget target = map.resolve(QString::fromLatin1(name));
      QCOMPARE(target.device, QByteArray());
      QVERIFY(target.malformed && target.malformed->unreadable);
    }
    QCOMPARE(map.problems().size(), 1);
    QCOMPARE(map.problems().front().report(),
             QByteArray("USER: cannot be read: Permission denied (errno 13)"));
  }

  // What is reported, with the file and line (comments and blank lines counted).
  void problems_data() {
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QList<QByteArray>>("reports");

    QTest::newRow("none") << QByteArray("COM1=/dev/pts/1;;") << QByteArray("# x\n\nCOM2=/dev/a\n")
                          << QList<QByteArray>{};
    QTest::newRow("a relative device in the variable")
        << QByteArray("COM2=/dev/pts/1;COM1=pts/4") << QByteArray()
        << QList<QByteArray>{
               "KAMERA_PORTS: malformed port mapping \"COM1=pts/4\": the device "
               "must be an absolute path; COM1 is not opened"};
    QTest::newRow("lines of the file")
        << QByteArray()
        << QByteArray("# adapters\n\nCOM1=\nCOM01=/dev/ttyUSB0\nCOM1 /dev/ttyUSB0\n")
        << QList<QByteArray>{
               "SYSTEM:3: malformed port mapping \"COM1=\": no device; COM1 is not opened",
               "SYSTEM:4: malformed port mapping \"COM01=/dev/ttyUSB0\": a COM port number starts "
               "at 1 and has no leading zero; COM1 is not opened",
               "SYSTEM:5: malformed port mapping \"COM1 /dev/ttyUSB0\": expected NAME=DEVICE"};
    QTest::newRow("a later entry for a name is reported too")
        << QByteArray("COM1=/dev/pts/1;COM1=./x") << QByteArray()
        << QList<QByteArray>{
               "KAMERA_PORTS: malformed port mapping \"COM1=./x\": the device must "
               "be an absolute path; COM1 is not opened"};
  }
  void problems() {
    QFETCH(QByteArray, env);
    QFETCH(QByteArray, system);
    QFETCH(QList<QByteArray>, reports);
    QList<QByteArray> got;
    const PortMap map = mapOf(env, {}, system);
    for (const PortMapProblem& problem : map.problems()) got << problem.report();
    QCOMPARE(got, reports);
  }

  // The settings dialog lists the names that map a device, each once, in order of precedence.
  void names() {
    const PortMap map =
        mapOf("COM2=/dev/pts/1;junk;com2=/dev/pts/2;COM0=/dev/pts/3;Adapter=/dev/pts/4",
              "COM9=relative\nAUX=/dev/ttyUSB0\n", "adapter=/dev/ttyUSB1\nCOM1=/dev/x\n");
    QCOMPARE(map.names(), (QStringList{"COM2", "Adapter", "AUX", "COM1"}));
    QVERIFY(mapOf({}).names().isEmpty());
    // A name whose deciding entry is malformed cannot be opened, so it is not offered.
    QCOMPARE(mapOf("COM1=pts/4;COM1=/dev/pts/4;COM2=/dev/pts/5").names(), QStringList{"COM2"});
    const PortMap unreadable({{QStringLiteral("KAMERA_PORTS"), Form::List, "COM2=/dev/pts/2"},
                              {QStringLiteral("USER"), Form::Unreadable, "Permission denied"},
                              {QStringLiteral("SYSTEM"), Form::Lines, "COM3=/dev/ttyUSB0\n"}});
    QCOMPARE(unreadable.names(), QStringList{"COM2"});
  }

  // Where the user's file is looked for.
  void userFile_data() {
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("XDG_CONFIG_HOME")
        << QByteArray("/x/config") << QByteArray("/home/u") << QByteArray("/x/config/kamera/ports");
    QTest::newRow("not set: ~/.config")
        << QByteArray() << QByteArray("/home/u") << QByteArray("/home/u/.config/kamera/ports");
    QTest::newRow("empty: ~/.config")
        << QByteArray("") << QByteArray("/home/u") << QByteArray("/home/u/.config/kamera/ports");
    QTest::newRow("relative: ignored") << QByteArray("config") << QByteArray("/home/u")
                                       << QByteArray("/home/u/.config/kamera/ports");
    QTest::newRow("no home") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("bytes of the path kept")
        << QByteArray("/x/\xff") << QByteArray() << QByteArray("/x/\xff/kamera/ports");
  }
  void userFile() {
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, file);
    const ScopedEnv xdg("XDG_CONFIG_HOME", xdgConfigHome);
    const ScopedEnv homeVariable("HOME", home);
    QCOMPARE(userPortMapFile(), file);
  }

  // The files of this run are read afresh at every look, and each malformed line is told once,
  // on standard error, with its file and line.
  void thisRunsFiles() {
    QTemporaryDir config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const ScopedEnv env("KAMERA_PORTS", "Aux=/dev/pts/9");
    const QString file = config.filePath(QStringLiteral("kamera/ports"));
    QVERIFY(writeFile(file, "COM7=/dev/ttyUSB3\n# comment\nCOM8=ttyUSB4\n"));

    StderrCapture err;
    PortMap map = portMapOfThisRun();
    QCOMPARE(map.resolve(QStringLiteral("COM7")).device, QByteArray("/dev/ttyUSB3"));
    QCOMPARE(map.resolve(QStringLiteral("aux")).device, QByteArray("/dev/pts/9"));
    QCOMPARE(map.resolve(QStringLiteral("COM8")).device, QByteArray());
    map = portMapOfThisRun();
    QCOMPARE(map.resolve(QStringLiteral("COM8")).device, QByteArray());
    QVERIFY(writeFile(file, "COM7=/dev/ttyUSB5\n"));
    QCOMPARE(portMapOfThisRun().resolve(QStringLiteral("COM7")).device, QByteArray("/dev/ttyUSB5"));
    QCOMPARE(err.text(), "tst_portnames: " + QFile::encodeName(file) +
                             ":3: malformed port mapping \"COM8=ttyUSB4\": the device must be an "
                             "absolute path; COM8 is not opened\n");
  }

  // A "ports" that cannot be read (here a folder) is told, and no name falls back below it.
  void thisRunsUnreadableFile() {
    QTemporaryDir config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const ScopedEnv env("KAMERA_PORTS", QByteArray());
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("kamera/ports")));
    StderrCapture err;
    const PortTarget target = portMapOfThisRun().resolve(QStringLiteral("COM1"));
    QCOMPARE(target.device, QByteArray());
    QCOMPARE(err.text(), "tst_portnames: " + QFile::encodeName(config.path()) +
                             "/kamera/ports: cannot be read: Is a directory (errno 21)\n");
  }

  // The program's name, then the report, with control characters shown, not written.
  void reportKeepsToOneLine() {
    QTemporaryDir config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const ScopedEnv env("KAMERA_PORTS", "COM3=\x1b[2J\nx\x7f");
    StderrCapture err;
    portMapOfThisRun();
    QCOMPARE(err.text(), QByteArray("tst_portnames: KAMERA_PORTS: malformed port mapping "
                                    "\"COM3=\\x1b[2J\\x0ax\\x7f\": the device must be an absolute "
                                    "path; COM3 is not opened\n"));
  }
};

QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
