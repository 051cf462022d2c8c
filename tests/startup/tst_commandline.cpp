// The real program's command line: help and version print and end it, anything else is refused,
// and in no case is a port opened or a display needed.
#include "PtyPair.h"

#include <QProcess>
#include <QTest>

#include <termios.h>

namespace {

struct Outcome {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the program with COM1 mapped to pty and with a platform that cannot start, so that a
// window toolkit brought up by mistake ends the program abnormally.
Outcome run(const QStringList& arguments, const PtyPair& pty) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-platform-at-all"));
  env.insert(QStringLiteral("KAMERA_PORTS"), QStringLiteral("COM1=") + pty.devicePath());
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(KAMERA_PROGRAM), arguments);
  if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit) return {};
  return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

private slots:
  void answeredWithoutOpeningAnything_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // the first line of standard output, when it succeeds

    const QString version = QStringLiteral("kamera " KAMERA_VERSION);
    const QString usage = QStringLiteral("Usage: " KAMERA_PROGRAM " [options]");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version;
    QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << 0 << usage;
    QTest::newRow("an unknown option") << QStringList{"--port=/dev/ttyS0"} << 2 << "";
    QTest::newRow("a Qt option") << QStringList{"-platform", "offscreen"} << 2 << "";
    QTest::newRow("a port name") << QStringList{"COM2"} << 2 << "";
    QTest::newRow("help with a word after it") << QStringList{"--help", "COM2"} << 2 << "";
    QTest::newRow("a value given to help") << QStringList{"--help=all"} << 2 << "";
    QTest::newRow("an empty argument") << QStringList{""} << 2 << "";
    QTest::newRow("the end of options alone") << QStringList{"--"} << 2 << "";
  }
  void answeredWithoutOpeningAnything() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    // A line as the kernel makes it: opening the port would set it raw.
    PtyPair pty(PtyPair::Line::KernelDefault);
    termios before{};
    QVERIFY(tcgetattr(pty.device(), &before) == 0);

    const Outcome outcome = run(arguments, pty);
    QCOMPARE(outcome.status, status);
    if (status == 0) {
      QCOMPARE(QString::fromLocal8Bit(outcome.out).section(u'\n', 0, 0), out);
      QCOMPARE(outcome.err, QByteArray());
    } else {
      QCOMPARE(outcome.out, QByteArray());
      QVERIFY2(outcome.err.startsWith("kamera: ") && outcome.err.count('\n') == 1 &&
                   outcome.err.endsWith("Try 'kamera --help'.\n"),
               outcome.err.constData());
    }
    QCOMPARE(pty.drain(), QByteArray());
    termios after{};
    QVERIFY(tcgetattr(pty.device(), &after) == 0);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_cflag, before.c_cflag);
  }

  // The refusal names what was refused.
  void refusalNamesTheArgument() {
    PtyPair pty;
    QVERIFY(run({QStringLiteral("--port=/dev/ttyS0")}, pty).err.contains("'port'"));
    QVERIFY(run({QStringLiteral("COM2")}, pty).err.contains("'COM2'"));
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
