/*
 * Checks the pure functions behind the serial port, with no device opened. Tables of inputs go
 * through name checks, catalogue lookup and parsing, error texts, the termios built from line
 * settings and time-outs, and the cut of a half-sent frame. Most tests come as a pair, in which
 * the _data slot fills named rows and the slot of the same name runs once for each row. The tests
 * share no state: each builds its own settings and termios structures, so a row can be run alone.
 */
#include "ComTexts.h"
#include "EComPort.h"
#include "LineSettings.h"
#include "SettingRules.h"

#include <QtTest>

#include <cerrno>

// The tables below carry these types as column values, which QtTest stores by meta type. The
// declarations stand at global scope, ahead of the first addColumn or QFETCH that names the types.
Q_DECLARE_METATYPE(DataBitsSetting)
Q_DECLARE_METATYPE(StopBitsSetting)
Q_DECLARE_METATYPE(LineSettings)
Q_DECLARE_METATYPE(TimeoutSettings)

// What needs no device: catalogue paths, messages, the termios for each setting, and what is left
// of a frame cut at its time-out.
class ComPortUnits : public QObject {
  Q_OBJECT

private slots:
  // QtTest finds the slots through the meta-object and matches a table to its test by the _data
  // suffix alone, so renaming one of a pair means renaming the other.
  void localeName_data();
  void localeName();
  void catalogueFiles();
  void parseCatalogue();
  void errorMessage_data();
  void errorMessage();
  void lineSettingsProblem_data();
  void lineSettingsProblem();
  void lineTermios_data();
  void lineTermios();
  void readBackDetectsDroppedParts();
  void readTimeouts_data();
  void readTimeouts();
  void unsentRestOfCut_data();
  void unsentRestOfCut();
};

// A single dot within a name is allowed, as C.UTF-8 needs it, but a leading dot or two dots in a
// row are refused, even in pl..x, which is no path step.
void ComPortUnits::localeName_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<bool>("safe");

  QTest::newRow("language") << "pl" << true;
  QTest::newRow("with codeset") << "pl_PL.UTF-8" << true;
  QTest::newRow("with modifier") << "sr_RS@latin" << true;
  QTest::newRow("C.UTF-8") << "C.UTF-8" << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("parent twice") << "../../etc" << false;
  QTest::newRow("parent") << ".." << false;
  QTest::newRow("dots inside") << "pl..x" << false;
  QTest::newRow("current folder") << "." << false;
  QTest::newRow("hidden name") << ".pl" << false;
  QTest::newRow("absolute") << "/etc/passwd" << false;
  QTest::newRow("subfolder") << "a/b" << false;
  QTest::newRow("backslash") << "a\\b" << false;
  QTest::newRow("blank") << "pl PL" << false;
  QTest::newRow("newline") << "pl\n" << false;
  // This character counts as a letter in Unicode, so a check built on QChar::isLetter alone would
  // let it through; the row holds the rule to ASCII.
  QTest::newRow("non-ASCII letter") << QString::fromUtf8("pl_ł") << false;
}

void ComPortUnits::localeName() {
  QFETCH(QString, lang);
  QFETCH(bool, safe);
  QCOMPARE(isSafeLocaleName(lang), safe);
  const QStringList files = catalogueFilesFor(QStringLiteral("/opt/kamera"), lang);
  // A refused name must give no candidate at all, and an accepted one at least one, so a caller
  // can loop over the list without checking the name first.
  QCOMPARE(files.isEmpty(), !safe);
  for (const QString& file : files) {
    QVERIFY2(file.startsWith(QStringLiteral("/opt/kamera/locale/")), qPrintable(file));
    // cleanPath leaves a path alone only if it has no dot steps or doubled slashes. With the
    // prefix check above, this proves that the file stays below the locale folder.
    QCOMPARE(QDir::cleanPath(file), file);
  }
}

void ComPortUnits::catalogueFiles() {
  // The order matters, from the most specific name to the least: the full name, then without the
  // codeset, then the language alone. The parentheses around the list keep the macro from
  // splitting it at its commas.
  QCOMPARE(catalogueFilesFor(QStringLiteral("/p"), QStringLiteral("pl_PL.UTF-8")),
           (QStringList{"/p/locale/pl_PL.UTF-8/comport.txt", "/p/locale/pl_PL/comport.txt",
                        "/p/locale/pl/comport.txt"}));
  // With no codeset or territory to strip, the three steps fall together, and the path must be
  // listed once, not three times.
  QCOMPARE(catalogueFilesFor(QStringLiteral("/p"), QStringLiteral("pl")),
           QStringList{"/p/locale/pl/comport.txt"});
}

void ComPortUnits::parseCatalogue() {
  // The leading :: is needed because the slot of the same name hides the free function inside the
  // class. The text mixes CRLF and LF line ends, and a carriage return left on the first
  // translation would fail the comparison below.
  const QHash<QString, QString> catalogue = ::parseCatalogue(
      "# comment\r\nUnable to open com port=Nie mo\xc5\xbcna otworzy\xc4\x87 portu\r\n"
      "no separator\n=no English\nNo translation=\nSetCommTimeouts failed=a=b\n");
  // Of six lines two survive: the comment, the line without a separator, the one with no English
  // and the one with no translation are dropped.
  QCOMPARE(catalogue.size(), 2);
  QCOMPARE(catalogue.value("Unable to open com port"),
           QString::fromUtf8("Nie można otworzyć portu"));
  // The split is at the first equals sign, so a translation may contain more of them.
  QCOMPARE(catalogue.value("SetCommTimeouts failed"), QStringLiteral("a=b"));
}

void ComPortUnits::errorMessage_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<int>("winCode");
  QTest::addColumn<QString>("message");

  QTest::newRow("open") << OpenFailedError << ENOENT
                        << "Unable to open com port (win error code: 2)";
  QTest::newRow("write") << WriteFailedError << EIO
                         << "WriteFile function failed (win error code: 5)";
  QTest::newRow("purge") << PurgeFailedError << EIO
                         << "PurgeComm function failed (win error code: 5)";
  QTest::newRow("line settings") << SetStateFailedError << EINVAL
                                 << "SetCommState function failed (win error code: 22)";
  QTest::newRow("time-outs") << TimeoutsFailedError << EINVAL
                             << "SetCommTimeouts failed (win error code: 22)";
  QTest::newRow("queue sizes") << SetupComFailedError << EINVAL
                               << "SetupComm function failed (win error code: 22)";
  QTest::newRow("registry") << RegistryError << ENOENT << "Registry error (win error code: 2)";
  QTest::newRow("large number") << WriteFailedError << 110
                                << "WriteFile function failed (win error code: 110)";
}

void ComPortUnits::errorMessage() {
  QFETCH(int, code);
  QFETCH(int, winCode);
  QFETCH(QString, message);
  const EComPort error(code, winCode);
  QCOMPARE(error.code(), code);
  QCOMPARE(error.winCode(), winCode);
  QCOMPARE(QString::fromUtf8(error.what()), message);
}

// The table pins two rules from both sides: 1.5 stop bits need 5 data bits, and 5 data bits do not
// take 2 stop bits. 6 data bits with 2 stop bits mark the border, as they follow the rule for 7
// and 8.
void ComPortUnits::lineSettingsProblem_data() {
  QTest::addColumn<DataBitsSetting>("dataBits");
  QTest::addColumn<StopBitsSetting>("stopBits");
  QTest::addColumn<QString>("problem");  // empty: the settings are possible

  QTest::newRow("8N1") << DataBitsSetting::dbEight << StopBitsSetting::sbOneStopBit << "";
  QTest::newRow("8 data, 2 stop") << DataBitsSetting::dbEight << StopBitsSetting::sbTwoStopBits
                                  << "";
  QTest::newRow("8 data, 1.5 stop")
      << DataBitsSetting::dbEight << StopBitsSetting::sbOne5StopBits
      << "1.5 stop bits with 8 data bits (1.5 stop bits go with 5 data bits only)";
  QTest::newRow("7 data, 1.5 stop")
      << DataBitsSetting::dbSeven << StopBitsSetting::sbOne5StopBits
      << "1.5 stop bits with 7 data bits (1.5 stop bits go with 5 data bits only)";
  QTest::newRow("6 data, 2 stop") << DataBitsSetting::dbSix << StopBitsSetting::sbTwoStopBits << "";
  QTest::newRow("5 data, 1.5 stop")
      << DataBitsSetting::dbFive << StopBitsSetting::sbOne5StopBits << "";
  QTest::newRow("5 data, 2 stop")
      << DataBitsSetting::dbFive << StopBitsSetting::sbTwoStopBits
      << "2 stop bits with 5 data bits (5 data bits take 1 or 1.5 stop bits)";
  QTest::newRow("5 data, 1 stop") << DataBitsSetting::dbFive << StopBitsSetting::sbOneStopBit << "";
}

void ComPortUnits::lineSettingsProblem() {
  QFETCH(DataBitsSetting, dataBits);
  QFETCH(StopBitsSetting, stopBits);
  QFETCH(QString, problem);
  LineSettings settings;
  settings.DataBits = dataBits;
  settings.StopBits = stopBits;
  QCOMPARE(QString::fromStdString(::lineSettingsProblem(settings)), problem);
}

void ComPortUnits::lineTermios_data() {
  QTest::addColumn<LineSettings>("settings");
  QTest::addColumn<uint>("cflags");  // expected among the decided cflag bits
  QTest::addColumn<uint>("iflags");  // expected among IXON, IXOFF, INPCK
  QTest::addColumn<uint>("speed");

  const LineSettings standard;
  QTest::newRow("9600 8N1") << standard << uint(CS8 | CLOCAL | CREAD) << 0u << uint(B9600);
  // Each case copies the defaults again before changing anything; without that, the settings of
  // one row would leak into the next.
  LineSettings s = standard;
  s.DataBits = DataBitsSetting::dbSeven;
  s.Parity.Bits = ParityBitsSetting::prEven;
  s.Parity.Check = true;
  s.StopBits = StopBitsSetting::sbTwoStopBits;
  QTest::newRow("7E2 checked") << s << uint(CS7 | PARENB | CSTOPB | CLOCAL | CREAD) << uint(INPCK)
                               << uint(B9600);
  s = standard;
  s.DataBits = DataBitsSetting::dbFive;
  s.StopBits = StopBitsSetting::sbOne5StopBits;
  s.Parity.Bits = ParityBitsSetting::prOdd;
  // termios has no flag of its own for 1.5 stop bits, so CSTOPB stands for it when the size is
  // CS5. Parity.Check stays off here, so INPCK is not expected although parity is generated.
  QTest::newRow("5O1.5") << s << uint(CS5 | CSTOPB | PARENB | PARODD | CLOCAL | CREAD) << 0u
                         << uint(B9600);
  s = standard;
  s.DataBits = DataBitsSetting::dbSix;
  s.Parity.Bits = ParityBitsSetting::prMark;
  // CMSPAR turns the parity bit into a constant: with PARODD it is mark, without it, as in the
  // next row, space.
  QTest::newRow("mark parity") << s << uint(CS6 | PARENB | PARODD | CMSPAR | CLOCAL | CREAD) << 0u
                               << uint(B9600);
  s = standard;
  s.Parity.Bits = ParityBitsSetting::prSpace;
  QTest::newRow("space parity") << s << uint(CS8 | PARENB | CMSPAR | CLOCAL | CREAD) << 0u
                                << uint(B9600);
  s = standard;
  s.FlowControl.ControlRTS = RtsControl::rtsHandshake;
  s.FlowControl.OutCTSFlow = true;
  s.BaudRate = BaudRateSetting::br115200;
  // CRTSCTS covers both directions in one flag, so the row sets the RTS and the CTS side together.
  QTest::newRow("hardware flow") << s << uint(CS8 | CRTSCTS | CLOCAL | CREAD) << 0u
                                 << uint(B115200);
  s = standard;
  s.FlowControl.XonXoffIn = true;
  s.FlowControl.XonXoffOut = true;
  QTest::newRow("software flow") << s << uint(CS8 | CLOCAL | CREAD) << uint(IXON | IXOFF)
                                 << uint(B9600);
  s = standard;
  s.FlowControl.XonXoffOut = true;
  // One direction alone tells the two flags apart: XonXoffOut gives IXON, which lets the other
  // side pause our output, while IXOFF belongs to XonXoffIn.
  QTest::newRow("XON/XOFF out only")
      << s << uint(CS8 | CLOCAL | CREAD) << uint(IXON) << uint(B9600);
  s = standard;
  s.BaudRate = BaudRateSetting::brCustom;
  QTest::newRow("custom rate 9600") << s << uint(CS8 | CLOCAL | CREAD) << 0u << uint(B9600);
  s = standard;
  s.BaudRate = BaudRateSetting::br110;
  QTest::newRow("110") << s << uint(CS8 | CLOCAL | CREAD) << 0u << uint(B110);
}

void ComPortUnits::lineTermios() {
  QFETCH(LineSettings, settings);
  QFETCH(uint, cflags);
  QFETCH(uint, iflags);
  QFETCH(uint, speed);

  // Start from a cooked terminal with everything switched on that raw mode must switch off.
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INLCR | IGNCR | BRKINT | IMAXBEL;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB | HUPCL | CRTSCTS;
  // No row expects 38400, so a speed left over from the old state would show up.
  cfsetspeed(&cooked, B38400);
  const termios t = ::lineTermios(cooked, settings);

  // Only these bits are compared. HUPCL is set above but lies outside the mask, so the test makes
  // no demand on it.
  constexpr tcflag_t decided = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CLOCAL | CREAD;
  QCOMPARE(uint(t.c_cflag & decided), cflags);
  QCOMPARE(uint(t.c_iflag & (IXON | IXOFF | INPCK)), iflags);
  QCOMPARE(uint(t.c_iflag & (ICRNL | ISTRIP | INLCR | IGNCR | BRKINT | IXANY)), 0u);
  QCOMPARE(uint(t.c_oflag), 0u);
  QCOMPARE(uint(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)), 0u);
  QCOMPARE(uint(cfgetospeed(&t)), speed);
  QCOMPARE(uint(cfgetispeed(&t)), speed);
  // The cooked state has zeros here, so 17 (XON) and 19 (XOFF) can only come from lineTermios.
  QCOMPARE(t.c_cc[VSTART], cc_t(17));
  QCOMPARE(t.c_cc[VSTOP], cc_t(19));
}

// tcsetattr reports success if it could make even one of the changes, so what the driver kept has
// to be read back and compared. The last argument of sameLineState says whether the speed counts.
void ComPortUnits::readBackDetectsDroppedParts() {
  LineSettings settings;
  settings.Parity.Bits = ParityBitsSetting::prOdd;
  const termios wanted = ::lineTermios(termios{}, settings);
  QVERIFY(sameLineState(wanted, wanted, true));
  termios noParity = wanted;
  noParity.c_cflag &= ~(PARENB | PARODD);  // what a driver without parity keeps
  QVERIFY(!sameLineState(wanted, noParity, true));
  termios otherSpeed = wanted;
  cfsetspeed(&otherSpeed, B4800);
  QVERIFY(!sameLineState(wanted, otherSpeed, true));
  QVERIFY(sameLineState(wanted, otherSpeed, false));
}

// VTIME counts tenths of a second in one byte: 250 ms round up to 3, 2000 ms give 20, and 60000 ms
// would be 600 and are capped at 255. A gap uses VMIN 1, so the timer starts at the first byte; a
// total uses VMIN 0, so it runs from the start of the read.
void ComPortUnits::readTimeouts_data() {
  QTest::addColumn<TimeoutSettings>("timeouts");
  QTest::addColumn<int>("vmin");
  QTest::addColumn<int>("vtime");
  QTest::addColumn<int>("error");

  QTest::newRow("defaults: at once") << TimeoutSettings{} << 0 << 0 << 0;
  QTest::newRow("gap of 250 ms") << TimeoutSettings{250, 0, 0, 100, 1000} << 1 << 3 << 0;
  QTest::newRow("total of 2 s") << TimeoutSettings{0, 0, 2000, 100, 1000} << 0 << 20 << 0;
  QTest::newRow("gap beyond 25.5 s") << TimeoutSettings{60000, 0, 0, 100, 1000} << 1 << 255 << 0;
  QTest::newRow("all zero: wait") << TimeoutSettings{0, 0, 0, 0, 0} << 1 << 0 << 0;
  // An interval of -1 is valid, as the next row's name implies, so the refusal here comes from the
  // -5.
  QTest::newRow("negative write constant")
      << TimeoutSettings{-1, 0, 0, 100, -5} << 0 << 0 << EINVAL;
  QTest::newRow("interval below -1") << TimeoutSettings{-2, 0, 0, 100, 1000} << 0 << 0 << EINVAL;
}

void ComPortUnits::readTimeouts() {
  QFETCH(TimeoutSettings, timeouts);
  QFETCH(int, vmin);
  QFETCH(int, vtime);
  QFETCH(int, error);
  QCOMPARE(timeoutsError(timeouts), error);
  // Refused values never reach setReadTimeouts; the zeros in those rows are only fillers.
  if (error != 0) return;
  termios t{};
  setReadTimeouts(t, timeouts);
  QCOMPARE(int(t.c_cc[VMIN]), vmin);
  QCOMPARE(int(t.c_cc[VTIME]), vtime);
}

// The count of written bytes runs over the earlier rest followed by the new frame. After 5 bytes
// of abc and 12345678, three finished the rest and two began the frame, so 345678 is kept. A frame
// of which no byte went out is dropped whole, and only a started one is completed later, which
// keeps the frame boundaries on the line.
void ComPortUnits::unsentRestOfCut_data() {
  QTest::addColumn<QByteArray>("earlierRest");
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<int>("written");
  QTest::addColumn<QByteArray>("rest");

  QTest::newRow("inside the earlier rest")
      << QByteArray("abc") << QByteArray("12345678") << 1 << QByteArray("bc");
  QTest::newRow("nothing at all") << QByteArray("abc") << QByteArray("12345678") << 0
                                  << QByteArray("abc");
  QTest::newRow("at the frame's start")
      << QByteArray("abc") << QByteArray("12345678") << 3 << QByteArray();
  QTest::newRow("inside the frame")
      << QByteArray("abc") << QByteArray("12345678") << 5 << QByteArray("345678");
  QTest::newRow("no earlier rest, nothing sent")
      << QByteArray() << QByteArray("12345678") << 0 << QByteArray();
  QTest::newRow("no earlier rest, part sent")
      << QByteArray() << QByteArray("12345678") << 7 << QByteArray("8");
}

void ComPortUnits::unsentRestOfCut() {
  QFETCH(QByteArray, earlierRest);
  QFETCH(QByteArray, frame);
  QFETCH(int, written);
  QFETCH(QByteArray, rest);
  const std::string kept =
      unsentRest(earlierRest.toStdString(), frame.toStdString(), static_cast<std::size_t>(written));
  QCOMPARE(QByteArray::fromStdString(kept), rest);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file
// has to be included after it because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_GUILESS_MAIN(ComPortUnits)
#include "tst_comport_units.moc"
