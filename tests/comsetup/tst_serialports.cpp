/*
 * Builds a throwaway sysfs and /dev tree and checks which port names SerialPorts::list() makes of
 * it. The rows of list_data() describe tty entries as short strings, which FakeSystem turns into
 * folders, links and files. list() then puts the row's mappings into KAMERA_PORTS and compares the
 * whole list, order included. Two further tests cover a mapping file found through XDG_CONFIG_HOME
 * and the EComPort thrown when the tty folder is missing. KAMERA_PORTS belongs to the process, so
 * cleanup() has to clear it between runs.
 */
#include "EComPort.h"
#include "SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

namespace {

// One tty entry of a fake sysfs: "name type=4 driver=port node" — type and driver are left
// out where the entry has none; "node" makes a device file under the fake /dev.
struct FakeSystem {
  // Deletes the whole tree on destruction, so the FakeSystem must outlive the listing that reads
  // it.
  QTemporaryDir root;

  QString sys() const { return root.filePath(QStringLiteral("sys")); }
  QString dev() const { return root.filePath(QStringLiteral("dev")); }

  // The first word of an entry is its name; the others may come in any order, and an unknown one
  // is ignored.
  explicit FakeSystem(const QStringList& entries) {
    QDir top(root.path());
    top.mkpath(QStringLiteral("sys/class/tty"));
    top.mkpath(QStringLiteral("dev"));
    top.mkpath(QStringLiteral("sys/bus/drivers"));
    for (const QString& entry : entries) {
      const QStringList parts = entry.split(u' ');
      const QString name = parts.front();
      // The class entry links to the device's tty folder, as sysfs does.
      const QString ttyDir = sys() + QStringLiteral("/devices/%1/tty/%1").arg(name);
      // Also makes the parent folder sys/devices/ttyS0, in which the driver link is placed further
      // down.
      top.mkpath(ttyDir);
      QFile::link(ttyDir, sys() + QStringLiteral("/class/tty/") + name);
      for (const QString& part : parts.mid(1)) {
        if (part.startsWith(u"type=")) {
          QFile type(ttyDir + QStringLiteral("/type"));
          QVERIFY(type.open(QIODevice::WriteOnly));
          // "type=4" is cut after five characters and written as "4" with a line end.
          type.write(part.mid(5).toLatin1() + '\n');
        } else if (part.startsWith(u"driver=")) {
          const QString device = sys() + QStringLiteral("/devices/%1").arg(name);
          const QString driver = sys() + QStringLiteral("/bus/drivers/") + part.mid(7);
          // Succeeds when the folder is already there, so several ports may name the same driver.
          top.mkpath(driver);
          // Together the two links let class/tty/ttyS0/device/driver resolve to bus/drivers/port.
          QFile::link(device, ttyDir + QStringLiteral("/device"));
          QFile::link(driver, device + QStringLiteral("/driver"));
        } else if (part == u"node") {
          QFile node(dev() + u'/' + name);
          QVERIFY(node.open(QIODevice::WriteOnly));
        }
      }
    }
  }
};

}  // namespace

class TestSerialPorts : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after every data row, even one that failed and returned early.
  void cleanup() { qunsetenv("KAMERA_PORTS"); }

  void list_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QStringList>("expected");  // "DEV/" stands for the fake /dev

    QTest::newRow("a UART that is there is COM n+1")
        << QStringList{"ttyS0 type=4 driver=port node"} << "" << QStringList{"COM1"};
    QTest::newRow("a reserved slot without a UART (type 0) is left out")
        << QStringList{"ttyS1 type=0 driver=port node"} << "" << QStringList{};
    QTest::newRow("a ttyS without a driver is left out")
        << QStringList{"ttyS0 type=4 node"} << "" << QStringList{};
    // Neither entry has a type, so the driver name decides; ttyS3 is kept and becomes COM4, 3 + 1.
    QTest::newRow("no type shown: the bare platform stub is left out")
        << QStringList{"ttyS2 driver=serial8250 node", "ttyS3 driver=serial node"} << ""
        << QStringList{"COM4"};
    QTest::newRow("USB and ACM adapters by their device path")
        << QStringList{"ttyUSB0 driver=ftdi_sio node", "ttyACM1 driver=cdc_acm node"} << ""
        << QStringList{"DEV/ttyACM1", "DEV/ttyUSB0"};
    QTest::newRow("an adapter whose device file is missing is left out")
        << QStringList{"ttyUSB0 driver=ftdi_sio"} << "" << QStringList{};
    // ttyS0 has no device file here and is still listed, unlike the USB adapter of the row above.
    QTest::newRow("consoles, pseudo-terminals and the like are left out")
        << QStringList{"tty1 node", "console node", "ptmx node", "ttyS0 type=4 driver=port"} << ""
        << QStringList{"COM1"};
    // As text COM10, made from ttyS9, comes before COM2, because "1" sorts before "2".
    QTest::newRow("sorted as text without regard to case")
        << QStringList{"ttyS1 type=4 driver=port", "ttyS9 type=4 driver=port",
                       "ttyS0 type=4 driver=port"}
        << "aux=/dev/pts/7;com3=/dev/pts/8" << QStringList{"aux", "COM1", "COM10", "COM2", "com3"};
    QTest::newRow("a mapped name that the system lists too comes once")
        << QStringList{"ttyS0 type=4 driver=port"} << "COM1=/dev/pts/7;COM1=/dev/pts/8"
        << QStringList{"COM1"};
    QTest::newRow("names differing only in case come once, the mapped one")
        << QStringList{"ttyS0 type=4 driver=port"} << "com1=/dev/pts/7" << QStringList{"com1"};
    QTest::newRow("no serial hardware: the mapped names alone")
        << QStringList{} << "COM2=/dev/pts/7;COM1=/dev/pts/8" << QStringList{"COM1", "COM2"};
    // The target of COM5 has no leading slash; the good pair after it is still read.
    QTest::newRow("a malformed mapping is not listed")
        << QStringList{} << "COM5=pts/1;aux=/dev/pts/7" << QStringList{"aux"};
    QTest::newRow("nothing at all") << QStringList{} << "" << QStringList{};
  }
  void list() {
    QFETCH(QStringList, entries);
    QFETCH(QString, mapped);
    QFETCH(QStringList, expected);
    FakeSystem system(entries);
    // A QVERIFY that fails in the constructor returns from the constructor alone, so the row must
    // stop here.
    if (QTest::currentTestFailed()) return;
    qputenv("KAMERA_PORTS", mapped.toLocal8Bit());
    expected.replaceInStrings(QStringLiteral("DEV/"), system.dev() + u'/');
    QCOMPARE(SerialPorts(system.sys(), system.dev()).list(), expected);
  }

  // The names of the user's mapping file are offered as those of the variable are.
  void mappingFileNamesListed() {
    FakeSystem system({QStringLiteral("ttyS0 type=4 driver=port")});
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("kamera")));
    QFile file(config.filePath(QStringLiteral("kamera/ports")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# by id\nAdapter=/dev/serial/by-id/usb-FTDI-if00-port0\nCOM3=/dev/pts/7\n");
    // Closing writes out the buffered text before the listing reads the file.
    file.close();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QStringList ports = SerialPorts(system.sys(), system.dev()).list();
    // Done before the comparison, because a failing QCOMPARE leaves the function at once.
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(ports, (QStringList{"Adapter", "COM1", "COM3"}));
  }

  void unreadableList() {
    QTemporaryDir root;
    qputenv("KAMERA_PORTS", "COM1=/dev/pts/7");
    // Stays empty when nothing is thrown, which the QVERIFY after the catch then reports.
    std::optional<EComPort> failure;
    try {
      SerialPorts(root.filePath(QStringLiteral("no-sys")), root.path()).list();
    } catch (const EComPort& e) {
      failure = e;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code(), RegistryError);
    QCOMPARE(failure->winCode(), ENOENT);
    QCOMPARE(QString::fromUtf8(failure->what()),
             QStringLiteral("Registry error (win error code: %1)").arg(ENOENT));
  }
};

QTEST_GUILESS_MAIN(TestSerialPorts)
#include "tst_serialports.moc"
