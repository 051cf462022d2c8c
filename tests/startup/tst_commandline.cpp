// The real program's command line: help and version print and end it, anything else is refused,
// and in no case is a port opened or a display needed; and what it writes to standard error, its
// own lines and the window toolkit's, which no argument or setting can make drive the terminal.
#include "MissingPath.h"
#include "PtyPair.h"

#include <QProcess>
#include <QTest>

#include <sys/resource.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace {

struct Outcome {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the program with COM1 mapped to pty and with a platform that cannot start, so that a
// window toolkit brought up by mistake ends the program abnormally; its standard output goes to
// the given file instead of the test where one is given.
Outcome run(const QStringList& arguments, const PtyPair& pty, const QString& output = {}) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-platform-at-all"));
  env.insert(QStringLiteral("KAMERA_PORTS"), QStringLiteral("COM1=") + pty.devicePath());
  program.setProcessEnvironment(env);
  if (!output.isEmpty()) program.setStandardOutputFile(output);
  program.start(QStringLiteral(KAMERA_PROGRAM), arguments);
  if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit) return {};
  return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
}

// Whether text holds a character that a terminal acts on or that turns text around: C0 but the
// line end, DEL, C1 (as UTF-8 or as a byte) and the bidirectional controls.
bool holdsControls(const QByteArray& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') ||
        (byte >= 0x7F && byte <= 0x9F && (i == 0 || uchar(text[i - 1]) != 0xC2)))
      return true;
  }
  const QString decoded = QString::fromUtf8(text);
  for (const QChar c : decoded)
    if ((c >= u'\u0080' && c <= u'\u009F') || (c >= u'\u202A' && c <= u'\u202E') ||
        (c >= u'\u2066' && c <= u'\u2069'))
      return true;
  return false;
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

  // The refusal names what was refused, shown so that the terminal shows it and nothing else.
  void refusalNamesTheArgument_data() {
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("an option") << QByteArray("--port=/dev/ttyS0") << QByteArray("'port'");
    QTest::newRow("a word") << QByteArray("COM2") << QByteArray("'COM2'");
    QTest::newRow("a title and a bell")
        << QByteArray("\x1b]0;owned\x07") << QByteArray("'\\x1b]0;owned\\x07'");
    QTest::newRow("a C1 control sequence") << QByteArray(
                                                  "\xc2\x9b"
                                                  "2J")
                                           << QByteArray("'\\u009B2J'");
    QTest::newRow("a right-to-left override") << QByteArray(
                                                     "--\xe2\x80\xae"
                                                     "pleh")
                                              << QByteArray("'\\u202Epleh'");
  }
  void refusalNamesTheArgument() {
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, named);
    PtyPair pty;
    const Outcome outcome = run({QString::fromLocal8Bit(argument)}, pty);
    QCOMPARE(outcome.status, 2);
    QVERIFY2(outcome.err.contains(named), outcome.err.constData());
    QVERIFY2(!holdsControls(outcome.err), outcome.err.toHex(' ').constData());
  }

  // Text that cannot be written is a failure, as GNU programs treat it: status 1 and a line.
  void unwritableAnswerFails_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("--help") << "--help";
    QTest::newRow("--version") << "--version";
  }
  void unwritableAnswerFails() {
    QFETCH(QString, argument);
    PtyPair pty;
    const Outcome outcome = run({argument}, pty, QStringLiteral("/dev/full"));
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err, "kamera: write error: " + QByteArray(strerror(ENOSPC)) + " (errno " +
                              QByteArray::number(ENOSPC) + ")\n");
  }

  // The window toolkit's own messages go through the same filter: a display named with controls
  // is told, not obeyed. The toolkit then gives up, ending the program abnormally.
  void toolkitMessagesShownSafely() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromUtf8(":\x1b[31m\u009b\u202e"));
    env.insert(QStringLiteral("KAMERA_PORTS"),
               QStringLiteral("COM1=") + missingPath(QStringLiteral("ttyKamera")));
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([] {
      const rlimit noCore{0, 0};  // the abort leaves no core file behind
      setrlimit(RLIMIT_CORE, &noCore);
    });
    program.start(QStringLiteral(KAMERA_PROGRAM), QStringList{});
    QVERIFY(program.waitForFinished(10000));
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(
        err.contains("kamera: qt.qpa.xcb: could not connect to display :\\x1b[31m\\u009B\\u202E\n"),
        err.constData());
    QVERIFY2(!holdsControls(err), err.toHex(' ').constData());
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
