// Port names and the devices behind them: the mapping sources as data (KAMERA_PORTS, the user's
// file, the system's file), their precedence, malformed entries, and the files of this run as the
// program reads them.
#include "PortNames.h"
#include "ScopedEnv.h"
#include "StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Form = PortMapSource::Form;

// Sources in order of precedence; a null text leaves that source out.
PortMap mapOf(const QByteArray& env, const QByteArray& user = {}, const QByteArray& system = {}) {
  // The order of the appends is the precedence that the tests rely on. Null and empty differ:
  // QByteArray() leaves a source out, while QByteArray("") adds one that has no entries.
  QList<PortMapSource> sources;
  if (!env.isNull()) sources.append({QStringLiteral("KAMERA_PORTS"), Form::List, env});
  if (!user.isNull()) sources.append({QStringLiteral("USER"), Form::Lines, user});
  if (!system.isNull()) sources.append({QStringLiteral("SYSTEM"), Form::Lines, system});
  return PortMap(sources);
}

// The parent directory is made first, since opening a file does not create it. WriteOnly empties a
// file that exists, so a second call replaces the text, and the file is closed on return, so the
// text is there for the next reader.
bool writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
         file.write(text) == text.size();
}

}  // namespace

// The rules are first checked on texts handed to mapOf() in place of files; the later tests set
// the variables and write real files, then go through portMapOfThisRun(). A name that cannot be
// opened shows as an empty device, and a malformed entry blocks the names that its source does not
// map validly. Reports on standard error are compared whole, so a change of their wording has to
// be made here too.
class PortNamesTest : public QObject {
  Q_OBJECT

private slots:
  // One source, KAMERA_PORTS, and the names that need no mapping.
  void resolve_data() {
    QTest::addColumn<QByteArray>("ports");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("device");  // empty: the name cannot be opened

    // COMn without a mapping is /dev/ttyS with n - 1: COM1 gives ttyS0 and com12 gives ttyS11.
    // COM0 would come out as -1.
    QTest::newRow("COM1") << QByteArray() << "COM1" << QByteArray("/dev/ttyS0");
    QTest::newRow("lower case com12") << QByteArray() << "com12" << QByteArray("/dev/ttyS11");
    QTest::newRow("mixed case") << QByteArray() << "CoM3" << QByteArray("/dev/ttyS2");
    QTest::newRow("COM0 is no port") << QByteArray() << "COM0" << QByteArray();
    QTest::newRow("leading zero") << QByteArray() << "COM01" << QByteArray();
    // The digits do not fit in 32 bits; the name must fail and not wrap round to some other port's
    // number.
    QTest::newRow("number too big") << QByteArray() << "COM99999999999" << QByteArray();
    QTest::newRow("no number") << QByteArray() << "COM" << QByteArray();
    QTest::newRow("other name") << QByteArray() << "LPT1" << QByteArray();
    QTest::newRow("device path") << QByteArray() << "/dev/ttyUSB0" << QByteArray("/dev/ttyUSB0");
    // It starts with /dev/ but climbs out of it, so a test of the prefix alone would not do.
    QTest::newRow("path leaving /dev") << QByteArray() << "/dev/../etc/passwd" << QByteArray();
    QTest::newRow("path outside /dev") << QByteArray() << "/etc/passwd" << QByteArray();
    QTest::newRow("relative path") << QByteArray() << "dev/ttyS0" << QByteArray();
    QTest::newRow("mapped COM1") << QByteArray("COM1=/dev/pts/7;COM2=/dev/ttyUSB0") << "COM1"
                                 << QByteArray("/dev/pts/7");
    QTest::newRow("mapped second")
        << QByteArray("COM1=/dev/pts/7;COM2=/dev/ttyUSB0") << "COM2" << QByteArray("/dev/ttyUSB0");
    QTest::newRow("mapping ignores case")
        << QByteArray("com1=/dev/pts/7") << "Com1" << QByteArray("/dev/pts/7");
    // A source without a malformed entry leaves other names alone, so COM3 still becomes
    // /dev/ttyS2. Further down, COM1=pts/4 takes that fallback away from COM2.
    QTest::newRow("unmapped COMn still a port")
        << QByteArray("COM1=/dev/pts/7") << "COM3" << QByteArray("/dev/ttyS2");
    QTest::newRow("mapped other name")
        << QByteArray("Adapter=/dev/pts/3") << "adapter" << QByteArray("/dev/pts/3");
    QTest::newRow("first entry wins")
        << QByteArray("COM1=/dev/pts/1;COM1=/dev/pts/2") << "COM1" << QByteArray("/dev/pts/1");
    QTest::newRow("blanks trimmed")
        << QByteArray(" COM1 = /dev/pts/4 ;") << "COM1" << QByteArray("/dev/pts/4");
    QTest::newRow("no '=': no name can be told, and none falls back")
        << QByteArray("COM1/dev/pts/7") << "COM1" << QByteArray();
    QTest::newRow("empty name") << QByteArray("=/dev/pts/7") << "" << QByteArray();
    // Cut at ';' this is two empty pieces, '==', 'x=y=z', two control bytes, the good entry and
    // '='. The broken ones would block an unmapped name, but COM2 has a valid entry of its own.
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
    // The first entry for a name decides even when it is broken; going on to the second would hide
    // the mistake.
    QTest::newRow("a malformed first entry wins")
        << QByteArray("COM1=pts/4;COM1=/dev/pts/4") << "COM1" << QByteArray();
    QTest::newRow("a good first entry wins")
        << QByteArray("COM1=/dev/pts/4;COM1=pts/4") << "COM1" << QByteArray("/dev/pts/4");
    // COM2 stands nowhere in the source, yet the broken entry may be a mistyped one for it, so
    // /dev/ttyS1 is not used.
    QTest::newRow("a malformed entry lets no other name fall back")
        << QByteArray("COM1=pts/4") << "COM2" << QByteArray();
    QTest::newRow("a malformed entry keeps what the source maps validly")
        << QByteArray("COM1=pts/4;COM2=/dev/pts/5") << "COM2" << QByteArray("/dev/pts/5");
    // A device path opens itself when nothing maps it, as /dev/ttyUSB0 does above; an entry under
    // that name with a relative device takes this away.
    QTest::newRow("a malformed device path name keeps it from itself")
        << QByteArray("/dev/ttyUSB0=ttyUSB1") << "/dev/ttyUSB0" << QByteArray();
    // FF FE is not valid UTF-8. The device has to stay bytes, as a trip through QString would
    // change them and name another file.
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
    // The target keeps the name as it was asked for, Com1 staying Com1, and not the spelling of
    // the entry that matched.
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

    // Null, so mapOf() leaves the source out; the row with an empty variable has the source there,
    // but without entries.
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
    // A '#' after leading blanks still starts a comment, so the mapping to ttyUSB9 does not count
    // though it stands first.
    QTest::newRow("comments and blank lines")
        << none << none
        << QByteArray("# the adapter\n\n   \n  # COM1=/dev/ttyUSB9\nCOM1=/dev/ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("blanks and Windows line ends trimmed")
        << none << none << QByteArray("\t COM1 = /dev/ttyUSB0 \r\n") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    // The literal is split after \xbf because a hex escape takes in every hex digit that follows,
    // and the C of COM1 is one.
    QTest::newRow("a byte order mark at the start of the file")
        << none << none
        << QByteArray(
               "\xef\xbb\xbf"
               "COM1=/dev/ttyUSB0\n")
        << "COM1" << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("no line end at the end")
        << none << none << QByteArray("COM2=/dev/ttyUSB2\nCOM1=/dev/ttyUSB0") << "COM1"
        << QByteArray("/dev/ttyUSB0") << "";
    QTest::newRow("a stable path by id")
        << none << none
        << QByteArray("COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n")
        << "COM1" << QByteArray("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
        << "";
    // Lines are not cut at ';', so the rest holds a second '=' and the entry is malformed. The
    // place is given as source and line, and COM1 does not open.
    QTest::newRow("a file line is one entry, not a ';' list")
        << none << none << QByteArray("COM1=/dev/ttyUSB0;COM2=/dev/ttyUSB1\n") << "COM1"
        << QByteArray() << "SYSTEM:1";
    QTest::newRow("a malformed line in the user's file blocks the system's mapping")
        << none << QByteArray("# mine\nCOM1=ttyUSB1\n") << QByteArray("COM1=/dev/ttyUSB0\n")
        << "COM1" << QByteArray() << "USER:2";
    QTest::newRow("a malformed line blocks the name's own device")
        << none << none << QByteArray("\n\nCOM1=\n") << "COM1" << QByteArray() << "SYSTEM:3";
    // Sources are asked in order, and the valid line of the user's file settles COM1 before the
    // broken line below it matters.
    QTest::newRow("the user's good line over the system's malformed one")
        << none << QByteArray("COM1=/dev/ttyUSB1\n") << QByteArray("COM1=ttyUSB0\n") << "COM1"
        << QByteArray("/dev/ttyUSB1") << "";
    // A variable has no lines, so the place is its name alone.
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
    // When no entry blocks the name, a null QString is compared with the row's "", which QString
    // counts as equal.
    QCOMPARE(target.malformed ? target.malformed->where : QString(), malformedAt);
  }

  // A file that is there but cannot be read maps names nobody knows: none of them may fall back,
  // while what a source before it maps still opens.
  void unreadableFileBlocksTheNamesBelowIt() {
    const PortMap map({{QStringLiteral("KAMERA_PORTS"), Form::List, "COM2=/dev/pts/2"},
                       {QStringLiteral("USER"), Form::Unreadable, "Permission denied (errno 13)"},
                       {QStringLiteral("SYSTEM"), Form::Lines, "COM3=/dev/ttyUSB0\n"}});
    QCOMPARE(map.resolve(QStringLiteral("COM2")).device, QByteArray("/dev/pts/2"));
    // Three ways to a device, all closed: COM1 by its built-in rule, COM3 by the source below,
    // /dev/ttyUSB0 as a path. The unread file might have mapped any of them elsewhere.
    for (const char* name : {"COM1", "COM3", "/dev/ttyUSB0"}) {
      const PortTarget target = map.resolve(QString::fromLatin1(name));
      QCOMPARE(target.device, QByteArray());
      QVERIFY(target.malformed && target.malformed->unreadable());
    }
    QCOMPARE(map.problems().size(), 1);
    QCOMPARE(map.problems().front().report(),
             QByteArray("USER: cannot be read: Permission denied (errno 13); until it can, only "
                        "the ports that an earlier source maps are opened"));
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
               "KAMERA_PORTS: malformed port mapping \"COM1=pts/4\": the device must be an "
               "absolute path; until it is corrected, only the ports that valid entries of "
               "KAMERA_PORTS map are opened"};
    // The ending differs by source: a file's report allows for entries of an earlier source, while
    // the variable, being first, speaks of its own entries alone.
    const QByteArray inFile =
        "; until it is corrected, only the ports that valid lines of this file or an earlier "
        "source map are opened";
    // Numbering starts at 1 and counts the comment and the blank line, so the three broken lines
    // are 3, 4 and 5. The first does not stop the others from being told.
    QTest::newRow("lines of the file")
        << QByteArray()
        << QByteArray("# adapters\n\nCOM1=\nCOM01=/dev/ttyUSB0\nCOM1 /dev/ttyUSB0\n")
        << QList<QByteArray>{
               "SYSTEM:3: malformed port mapping \"COM1=\": no device" + inFile,
               "SYSTEM:4: malformed port mapping \"COM01=/dev/ttyUSB0\": a COM port number starts "
               "at 1 and has no leading zero" +
                   inFile,
               "SYSTEM:5: malformed port mapping \"COM1 /dev/ttyUSB0\": expected NAME=DEVICE, such "
               "as COM1=/dev/ttyUSB0" +
                   inFile};
    // The valid first entry decides COM1, so this one is not used for it, but it still limits
    // which other names may open.
    QTest::newRow("a later entry for a name is reported too")
        << QByteArray("COM1=/dev/pts/1;COM1=./x") << QByteArray()
        << QList<QByteArray>{
               "KAMERA_PORTS: malformed port mapping \"COM1=./x\": the device must be an "
               "absolute path; until it is corrected, only the ports that valid entries of "
               "KAMERA_PORTS map are opened"};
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

  // An entry mistyped or holding what no one sees maps nothing: its source lets no name that it
  // does not map validly fall back, so that the frame never goes to whatever hangs on /dev/ttyS0,
  // in a file as in the variable; what the source maps validly still opens.
  void mistypedEntryMapsNothing_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("reason");

    const QString expected = QStringLiteral("expected NAME=DEVICE, such as COM1=/dev/ttyUSB0");
    QTest::newRow("a blank for '='") << QByteArray("COM1 /dev/ttyUSB0") << expected;
    QTest::newRow("a colon for '='") << QByteArray("COM1:/dev/ttyUSB0") << expected;
    QTest::newRow("a name alone") << QByteArray("COM1") << expected;
    QTest::newRow("a blank inside the name")
        << QByteArray("COM 1=/dev/ttyUSB0") << "a port name has no blanks";
    // c2 a0 is U+00A0. It is reported and not trimmed as a blank would be, since the user cannot
    // tell it from a blank by looking at the line.
    QTest::newRow("a no-break space before the name") << QByteArray(
                                                             "\xc2\xa0"
                                                             "COM1=/dev/ttyUSB0")
                                                      << "it holds the invisible space U+00A0";
    QTest::newRow("an ideographic space") << QByteArray(
                                                 "\xe3\x80\x80"
                                                 "COM1=/dev/ttyUSB0")
                                          << "it holds the invisible space U+3000";
    QTest::newRow("a zero-width space inside the name")
        << QByteArray("CO\xe2\x80\x8bM1=/dev/ttyUSB0") << "it holds the invisible character U+200B";
    QTest::newRow("a zero-width joiner after the device")
        << QByteArray("COM1=/dev/ttyUSB0\xe2\x80\x8d") << "it holds the invisible character U+200D";
    QTest::newRow("a word joiner")
        << QByteArray("COM1\xe2\x81\xa0=/dev/ttyUSB0") << "it holds the invisible character U+2060";
    QTest::newRow("a byte order mark inside")
        << QByteArray("COM1=\xef\xbb\xbf/dev/ttyUSB0") << "it holds the invisible character U+FEFF";
    QTest::newRow("a byte order mark at the start of a later entry")
        << QByteArray(
               "\xef\xbb\xbf"
               "COM1=/dev/ttyUSB0")
        << "it holds the invisible character U+FEFF";
    QTest::newRow("a right-to-left override")
        << QByteArray("COM1=/dev/\xe2\x80\xaettyUSB0") << "it holds the invisible character U+202E";
    // Common trimming functions count a vertical tab as white space, so it has to be found before
    // the ends of the entry are trimmed.
    QTest::newRow("a vertical tab")
        << QByteArray("COM1=/dev/ttyUSB0\v") << "it holds the control character U+000B";
    // The length is given since the text would otherwise end at the NUL: 1 + 5 + 12 = 18 for the
    // NUL, COM1= and /dev/ttyUSB0.
    QTest::newRow("a NUL at the start")
        << QByteArray("\0COM1=/dev/ttyUSB0", 18) << "it holds a NUL byte";
    QTest::newRow("a NUL inside the device")
        << QByteArray("COM1=/dev/tty\0USB0", 18) << "it holds a NUL byte";
  }
  void mistypedEntryMapsNothing() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, reason);
    // The system's file maps COM1 too, so the test would notice both wrong ways out: ttyUSB9 from
    // below and /dev/ttyS0 from the built-in rule.
    const QByteArray system = "COM1=/dev/ttyUSB9\n";
    for (const PortMap& map : {mapOf({}, "COM2=/dev/ttyUSB2\n" + entry + '\n', system),
                               mapOf("COM2=/dev/ttyUSB2;" + entry, {}, system)}) {
      QCOMPARE(map.resolve(QStringLiteral("COM1")).device, QByteArray());
      QCOMPARE(map.resolve(QStringLiteral("COM3")).device, QByteArray());
      QCOMPARE(map.resolve(QStringLiteral("COM2")).device, QByteArray("/dev/ttyUSB2"));
      QCOMPARE(map.problems().size(), 1);
      QCOMPARE(map.problems().front().reason, reason);
      // The entry is kept as it was written, a trailing vertical tab included, so a report can
      // show what stands in the source.
      QCOMPARE(map.problems().front().entry, entry);
    }
  }

  // The settings dialog lists the names that map a device, each once, in order of precedence.
  void names() {
    const PortMap map = mapOf("COM2=/dev/pts/1;com2=/dev/pts/2;Adapter=/dev/pts/4",
                              "AUX=/dev/ttyUSB0\n", "adapter=/dev/ttyUSB1\nCOM1=/dev/x\n");
    // com2 repeats COM2 and adapter repeats Adapter once case is ignored; the first spelling met
    // is the one listed.
    QCOMPARE(map.names(), (QStringList{"COM2", "Adapter", "AUX", "COM1"}));
    QVERIFY(mapOf({}).names().isEmpty());
    // Nothing below a source with a malformed entry is opened, so nothing of it is offered.
    const PortMap junk =
        mapOf("COM2=/dev/pts/1;junk;com2=/dev/pts/2;COM0=/dev/pts/3;Adapter=/dev/pts/4",
              "AUX=/dev/ttyUSB0\n");
    // COM2 and Adapter stand before and after the malformed pieces and both stay, as valid entries
    // of that source still open; AUX, one source below, is left out.
    QCOMPARE(junk.names(), (QStringList{"COM2", "Adapter"}));
    // A name whose deciding entry is malformed cannot be opened, so it is not offered.
    QCOMPARE(mapOf("COM1=pts/4;COM1=/dev/pts/4;COM2=/dev/pts/5").names(), QStringList{"COM2"});
    const PortMap unreadable({{QStringLiteral("KAMERA_PORTS"), Form::List, "COM2=/dev/pts/2"},
                              {QStringLiteral("USER"), Form::Unreadable, "Permission denied"},
                              {QStringLiteral("SYSTEM"), Form::Lines, "COM3=/dev/ttyUSB0\n"}});
    // Like a malformed entry, an unreadable file ends the list: COM3 in the source below cannot be
    // opened.
    QCOMPARE(unreadable.names(), QStringList{"COM2"});
  }

  // A port served over the network, as a line of a mapping file names it: what it opens (empty
  // when the line is malformed), or why not, reported with its file and line.
  void networkPort_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    QTest::newRow("rfc2217 by name")
        << QByteArray("COM1=rfc2217://camera-box.local:2000") << "rfc2217://camera-box.local:2000"
        << "";
    QTest::newRow("rfc2217 by IPv4 address")
        << QByteArray("COM1=rfc2217://192.168.1.20:65535") << "rfc2217://192.168.1.20:65535"
        << "";
    QTest::newRow("IPv6 address in brackets")
        << QByteArray("COM1=rfc2217://[fd00::20]:2000") << "rfc2217://[fd00::20]:2000"
        << "";
    // Port 1 here and 65535 above are the ends of the range; 0 and 65536 below fall just outside
    // it.
    QTest::newRow("raw TCP") << QByteArray("COM1=tcp://box_1:1") << "tcp://box_1:1"
                             << "";
    // The URL is given back in one form: the scheme in small letters, the blanks around it gone.
    QTest::newRow("scheme in capitals")
        << QByteArray("COM1 = RFC2217://box:2000 ") << "rfc2217://box:2000"
        << "";
    QTest::newRow("no port") << QByteArray("COM1=rfc2217://box") << ""
                             << "no port";
    QTest::newRow("empty port") << QByteArray("COM1=rfc2217://box:") << ""
                                << "the port is not a number";
    QTest::newRow("port 0") << QByteArray("COM1=rfc2217://box:0") << ""
                            << "the port is not between 1 and 65535";
    QTest::newRow("port 65536") << QByteArray("COM1=tcp://box:65536") << ""
                                << "the port is not between 1 and 65535";
    QTest::newRow("unknown scheme") << QByteArray("COM1=telnet://box:23") << ""
                                    << "unknown scheme (rfc2217:// or tcp://)";
    QTest::newRow("a space in the host") << QByteArray("COM1=rfc2217://camera box:2000") << ""
                                         << "not a host name or IPv4 address";
    QTest::newRow("a user") << QByteArray("COM1=rfc2217://pi@box:2000") << ""
                            << "not a host name or IPv4 address";
    // What follows the last colon is 2000/, and the slash makes it no number; a path is not split
    // off.
    QTest::newRow("a path after the port") << QByteArray("COM1=rfc2217://box:2000/") << ""
                                           << "the port is not a number";
    // fd00::20:2000 could be an address with a port or an address alone, so it is refused rather
    // than guessed at.
    QTest::newRow("IPv6 without brackets") << QByteArray("COM1=rfc2217://fd00::20:2000") << ""
                                           << "an IPv6 address goes in brackets";
    QTest::newRow("no IPv6 address in the brackets")
        << QByteArray("COM1=rfc2217://[box]:2000") << ""
        << "not an IPv6 address";
    QTest::newRow("no host") << QByteArray("COM1=tcp://:2000") << ""
                             << "no host";
  }
  void networkPort() {
    QFETCH(QByteArray, line);
    QFETCH(QString, url);
    QFETCH(QString, reason);
    // The comment moves the row's line to 2, which the place SYSTEM:2 below depends on.
    const PortMap map = mapOf({}, {}, "# the camera\n" + line + "\n");
    const PortTarget target = map.resolve(QStringLiteral("COM1"));
    // A network port has no device, so device is empty for good and malformed rows alike; url
    // tells them apart.
    QVERIFY(target.device.isEmpty());
    QCOMPARE(target.url ? QString::fromStdString(target.url->text()) : QString(), url);
    QCOMPARE(map.names(), url.isEmpty() ? QStringList() : QStringList{"COM1"});
    if (url.isEmpty()) {
      QVERIFY(target.malformed);
      QCOMPARE(map.problems().size(), 1);
      QCOMPARE(map.problems().front().where, QStringLiteral("SYSTEM:2"));
      QVERIFY2(map.problems().front().reason.contains(reason),
               qPrintable(map.problems().front().reason));
    } else {
      QVERIFY(map.problems().isEmpty());
    }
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
    // Empty and relative values are treated as if the variable were not set.
    QTest::newRow("empty: ~/.config")
        << QByteArray("") << QByteArray("/home/u") << QByteArray("/home/u/.config/kamera/ports");
    QTest::newRow("relative: ignored") << QByteArray("config") << QByteArray("/home/u")
                                       << QByteArray("/home/u/.config/kamera/ports");
    QTest::newRow("no home") << QByteArray() << QByteArray() << QByteArray();
    // HOME is not needed when XDG_CONFIG_HOME is an absolute path. The byte FF is not valid UTF-8
    // and must reach the path unchanged.
    QTest::newRow("bytes of the path kept")
        << QByteArray("/x/\xff") << QByteArray() << QByteArray("/x/\xff/kamera/ports");
  }
  void userFile() {
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, file);
    // Both variables are set, as either one left from the real environment could change the
    // answer.
    const ScopedEnv xdg("XDG_CONFIG_HOME", xdgConfigHome);
    const ScopedEnv homeVariable("HOME", home);
    QCOMPARE(userPortMapFile(), file);
  }

  // The files of this run are read afresh at every look, and each malformed line is told once,
  // on standard error, with its file and line.
  void thisRunsFiles() {
    QTemporaryDir config;
    // The user's file is looked for in the temporary directory, so the real one of whoever runs
    // the test is neither read nor changed.
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const ScopedEnv env("KAMERA_PORTS", "Aux=/dev/pts/9");
    const QString file = config.filePath(QStringLiteral("kamera/ports"));
    QVERIFY(writeFile(file, "COM7=/dev/ttyUSB3\n# comment\nCOM8=ttyUSB4\n"));

    // Capture starts before the first look, since a malformed line is told once in the run and an
    // earlier look would use that up.
    StderrCapture err;
    PortMap map = portMapOfThisRun();
    QCOMPARE(map.resolve(QStringLiteral("COM7")).device, QByteArray("/dev/ttyUSB3"));
    QCOMPARE(map.resolve(QStringLiteral("aux")).device, QByteArray("/dev/pts/9"));
    QCOMPARE(map.resolve(QStringLiteral("COM8")).device, QByteArray());
    // A second look at the same file blocks COM8 again but must not repeat the report; the
    // comparison at the end would show a second copy.
    map = portMapOfThisRun();
    QCOMPARE(map.resolve(QStringLiteral("COM8")).device, QByteArray());
    // The text changes between looks with no call to drop anything kept from before: COM7 moves
    // from ttyUSB3 to ttyUSB5.
    QVERIFY(writeFile(file, "COM7=/dev/ttyUSB5\n"));
    QCOMPARE(portMapOfThisRun().resolve(QStringLiteral("COM7")).device, QByteArray("/dev/ttyUSB5"));
    QCOMPARE(err.text(), "tst_portnames: " + QFile::encodeName(file) +
                             ":3: malformed port mapping \"COM8=ttyUSB4\": the device must be an "
                             "absolute path; until it is corrected, only the ports that valid "
                             "lines of this file or an earlier source map are opened\n");
  }

  // What stands under the user's file's name: a regular file, also through a link, of at most the
  // bound is read; anything else is told as a file that cannot be read, and then no name falls
  // back below it. None of these may be opened as a device or read whole.
  void thisRunsFileInTheWay_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("problem");  // empty: the file maps COM1 to /dev/ttyUSB7

    const QByteArray rule = " (a mapping file is a regular file of at most 65536 bytes)";
    QTest::newRow("a link to a regular file") << "link" << QByteArray();
    QTest::newRow("a file of the largest size") << "largest" << QByteArray();
    QTest::newRow("a directory") << "directory"
                                 << "not a regular file but a directory" + rule;
    QTest::newRow("a link to a character device")
        << "device"
        << "not a regular file but a character device" + rule;
    QTest::newRow("one byte too large") << "too large"
                                        << "larger than 65536 bytes" + rule;
  }
  void thisRunsFileInTheWay() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, problem);
    QTemporaryDir config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // This keeps a KAMERA_PORTS of the caller's environment from mapping COM1 first.
    const ScopedEnv env("KAMERA_PORTS", QByteArray());
    const QString file = config.filePath(QStringLiteral("kamera/ports"));
    const QByteArray mapping = "COM1=/dev/ttyUSB7\n";
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("kamera")));
    if (kind == u"link") {
      QVERIFY(writeFile(config.filePath(QStringLiteral("kept/ports")), mapping));
      QVERIFY(QFile::link(config.filePath(QStringLiteral("kept/ports")), file));
    } else if (kind == u"largest" || kind == u"too large") {
      const qsizetype size = kind == u"largest" ? 65536 : 65537;
      // The mapping is 18 bytes long and stands last: 65517 '#', a line end and the mapping make
      // 65536. COM1 gets its device only if the file is read to its end, and one '#' more makes it
      // too large.
      QVERIFY(writeFile(file, QByteArray(size - mapping.size() - 1, '#') + '\n' + mapping));
    } else if (kind == u"directory") {
      QVERIFY(QDir(config.path()).mkpath(QStringLiteral("kamera/ports")));
    } else if (kind == u"device") {
      // /dev/null reads as an empty file. If it were taken for one, no entry would be found and
      // COM1 would fall back to /dev/ttyS0, so the kind of file has to be looked at.
      QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
    }
    StderrCapture err;
    const PortTarget target = portMapOfThisRun().resolve(QStringLiteral("COM1"));
    if (problem.isEmpty()) {
      QCOMPARE(target.device, QByteArray("/dev/ttyUSB7"));
      QCOMPARE(err.text(), QByteArray());
    } else {
      QCOMPARE(target.device, QByteArray());
      QCOMPARE(err.text(), "tst_portnames: " + QFile::encodeName(file) +
                               ": cannot be read: " + problem +
                               "; until it can, only the ports that an earlier source maps are "
                               "opened\n");
    }
  }

  // The program's name, then the report, with control characters shown, not written.
  void reportKeepsToOneLine() {
    QTemporaryDir config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The value holds an escape sequence, a line end and a DEL. Written out raw, it could clear
    // the terminal or split the report in two.
    const ScopedEnv env("KAMERA_PORTS", "COM3=\x1b[2J\nx\x7f");
    StderrCapture err;
    portMapOfThisRun();
    // U+001B is named as the first control character met, though the entry has three; the quoted
    // text shows each as \x and two hex digits.
    QCOMPARE(err.text(), QByteArray("tst_portnames: KAMERA_PORTS: malformed port mapping "
                                    "\"COM3=\\x1b[2J\\x0ax\\x7f\": it holds the control "
                                    "character U+001B; until it is corrected, only the ports that "
                                    "valid entries of KAMERA_PORTS map are opened\n"));
  }
};

// An application object without a display is enough, as nothing is drawn. The reports begin with
// the program's name, so the expected texts depend on this test being called tst_portnames.
QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
