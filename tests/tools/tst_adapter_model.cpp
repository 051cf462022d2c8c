// The simulator's model of the adapter: the shift register, the cutting of groups into frames
// with their warnings and printed lines, the camera head, and the published link.

#include "CameraHead.h"
#include "Frame.h"
#include "FrameSplitter.h"
#include "MissingPath.h"
#include "PortLink.h"
#include "ShiftRegister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Two hex digits make one byte, so "0155" gives 01 and 55, and an empty string gives an empty
// vector.
std::vector<std::uint8_t> bytes(const QByteArray& hex) {
  const QByteArray raw = QByteArray::fromHex(hex);
  return {raw.begin(), raw.end()};
}

// The braces zero the outputs first, so a hex string for fewer bytes leaves the remaining slots
// off. The copy does not check length: a table entry must not hold more bytes than Outputs does.
Outputs outputs(const QByteArray& hex) {
  Outputs out{};
  const auto b = bytes(hex);
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

// Gives the same upper-case, space-separated form as the expected column, so a failed comparison
// prints two strings that can be read slot by slot.
QByteArray hex(const Outputs& out) {
  return QByteArray(reinterpret_cast<const char*>(out.data()), out.size()).toHex(' ').toUpper();
}

}  // namespace

// Qt Test runs a slot once for each row that its _data partner adds. The last two slots have no
// table and run once.
class TestAdapterModel : public QObject {
  Q_OBJECT

private slots:
  void shiftRegister_data();
  void shiftRegister();
  void splitter_data();
  void splitter();
  void cameraHead_data();
  void cameraHead();
  void link_data();
  void link();
  void linkRefusesOtherFiles();
  void linkLeftAloneWhenRepointed();
};

void TestAdapterModel::shiftRegister_data() {
  QTest::addColumn<QList<QByteArray>>("writes");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<QList<int>>("onSlots");

  // Eight bytes are shifted in, and the first of them has been pushed furthest by the end, to slot
  // 0.
  QTest::newRow("first byte of a frame lands on slot 0")
      << QList<QByteArray>{"ff00000000000000"} << QByteArray("FF 00 00 00 00 00 00 00")
      << QList<int>{0};
  QTest::newRow("last byte of a frame lands on slot 7")
      << QList<QByteArray>{"00000000000000ff"} << QByteArray("00 00 00 00 00 00 00 FF")
      << QList<int>{7};
  QTest::newRow("a later frame replaces an earlier one whole")
      << QList<QByteArray>{"ffffffffffffffff", "0000000000ff0000"}
      << QByteArray("00 00 00 00 00 FF 00 00") << QList<int>{5};
  // Eleven bytes go in: the leading FF FF 00 is pushed out, and the seven zeros and the final FF
  // stay.
  QTest::newRow("only the last eight of a longer run count")
      << QList<QByteArray>{"ffff0000000000000000ff"} << QByteArray("00 00 00 00 00 00 00 FF")
      << QList<int>{7};
  // The FF that the first write left on slot 7 moves two places to slot 5, and the two new bytes
  // take slots 6 and 7.
  QTest::newRow("a short piece shifts the earlier bytes towards slot 0")
      << QList<QByteArray>{"00000000000000ff", "ffff"} << QByteArray("00 00 00 00 00 FF FF FF")
      << QList<int>{5, 6, 7};
  QTest::newRow("any non-zero byte is on")
      << QList<QByteArray>{"0000000000000155"} << QByteArray("00 00 00 00 00 00 01 55")
      << QList<int>{6, 7};
}

// One register takes all writes of a row, so what an earlier write left behind is part of the
// result. Slots that onSlots doesn't list must read as off.
void TestAdapterModel::shiftRegister() {
  QFETCH(QList<QByteArray>, writes);
  QFETCH(QByteArray, expected);
  QFETCH(QList<int>, onSlots);

  ShiftRegister reg;
  for (const QByteArray& w : writes) reg.shiftIn(bytes(w));
  QCOMPARE(hex(reg.outputs()), expected);
  for (int slot = 0; slot < FrameSize; ++slot) QCOMPARE(reg.on(slot), onSlots.contains(slot));
}

void TestAdapterModel::splitter_data() {
  // Each feed is "hex@time"; "pause" ends the group.
  QTest::addColumn<QStringList>("feeds");
  // A line is the time with six decimals, the bytes, then any warnings in the fixed order cut,
  // value, unused.
  QTest::addColumn<QStringList>("lines");

  QTest::newRow("whole frame") << QStringList{"00000000000000ff@1.5"}
                               << QStringList{"1.500000 00 00 00 00 00 00 00 FF"};
  QTest::newRow("all off frame is eight bytes, not cut at the first zero")
      << QStringList{"0000000000000000@0"} << QStringList{"0.000000 00 00 00 00 00 00 00 00"};
  QTest::newRow("two frames in one read give two lines")
      << QStringList{"ff0000000000000000000000000000ff@2"}
      << QStringList{"2.000000 FF 00 00 00 00 00 00 00", "2.000000 00 00 00 00 00 00 00 FF"};
  // Five bytes and then three complete the frame. The line must show 3.25, not the 3.2505 of the
  // read that finished it.
  QTest::newRow("frame over two reads carries its first byte's time")
      << QStringList{"0000000000@3.25", "ffff00@3.2505"}
      << QStringList{"3.250000 00 00 00 00 00 FF FF 00"};
  QTest::newRow("part frame waits for the pause") << QStringList{"0000000000@4"} << QStringList{};
  QTest::newRow("part frame cut by a pause")
      << QStringList{"0000000000@4", "pause"} << QStringList{"4.000000 00 00 00 00 00 ! cut"};
  // Of eleven bytes, eight leave at once as a frame. The other three wait for the pause and keep
  // the time of the read that brought them.
  QTest::newRow("frame then a remainder cut by a pause")
      << QStringList{"00000000000000ff0000ff@5", "pause"}
      << QStringList{"5.000000 00 00 00 00 00 00 00 FF", "5.000000 00 00 FF ! cut"};
  // The cut bytes must not be joined to the next read, or its frame would begin with FF FF. The
  // second FF is on slot 1, hence the unused warning as well.
  QTest::newRow("group after a cut starts a fresh frame")
      << QStringList{"ffff@6", "pause", "00000000000000ff@7"}
      << QStringList{"6.000000 FF FF ! cut ! unused", "7.000000 00 00 00 00 00 00 00 FF"};
  QTest::newRow("pause with nothing pending prints nothing")
      << QStringList{"0000000000000000@8", "pause", "pause"}
      << QStringList{"8.000000 00 00 00 00 00 00 00 00"};
  QTest::newRow("byte of another value") << QStringList{"0000000000000055@9"}
                                         << QStringList{"9.000000 00 00 00 00 00 00 00 55 ! value"};
  QTest::newRow("byte 2 on an unused output")
      << QStringList{"00ff000000000000@10"}
      << QStringList{"10.000000 00 FF 00 00 00 00 00 00 ! unused"};
  QTest::newRow("byte 4 on an unused output")
      << QStringList{"000000ff00000000@11"}
      << QStringList{"11.000000 00 00 00 FF 00 00 00 00 ! unused"};
  // The value 01 is neither 00 nor FF, and it is on slot 1, so one byte earns two warnings.
  QTest::newRow("odd value on an unused output is both")
      << QStringList{"0001000000000000@12"}
      << QStringList{"12.000000 00 01 00 00 00 00 00 00 ! value ! unused"};
  QTest::newRow("every warning at once, in order")
      << QStringList{"007f00@13", "pause"}
      << QStringList{"13.000000 00 7F 00 ! cut ! value ! unused"};
  QTest::newRow("all used outputs on is clean")
      << QStringList{"ff00ff00ffffffff@14"} << QStringList{"14.000000 FF 00 FF 00 FF FF FF FF"};
}

// One splitter lives through the whole row, so pending bytes carry over from feed to feed. A feed
// may yield no frame, one or several; a pause yields at most the one that was pending.
void TestAdapterModel::splitter() {
  QFETCH(QStringList, feeds);
  QFETCH(QStringList, lines);

  FrameSplitter splitter;
  QStringList printed;
  for (const QString& feed : feeds) {
    if (feed == QLatin1String("pause")) {
      if (const auto frame = splitter.pause()) printed << QString::fromStdString(frameLine(*frame));
      continue;
    }
    // "ffff@6" splits into the bytes and the time. The word "pause" has no '@' and so no second
    // part, which is why it is handled before this.
    const QStringList parts = feed.split('@');
    for (const Frame& frame : splitter.feed(bytes(parts[0].toLatin1()), parts[1].toDouble()))
      printed << QString::fromStdString(frameLine(frame));
  }
  // Comparing whole lists also catches a line too many, a line missing or a wrong order.
  QCOMPARE(printed, lines);
}

void TestAdapterModel::cameraHead_data() {
  // Each step: outputs held for a number of seconds.
  QTest::addColumn<QList<QByteArray>>("held");
  // Runs parallel to held: entry i is how long outputs i stay on.
  QTest::addColumn<QList<double>>("seconds");
  // Angles are in degrees from the starting position; right and up are positive, left and down
  // negative.
  QTest::addColumn<double>("pan");
  QTest::addColumn<double>("tilt");
  // Outputs tried after the steps, from the position then reached, to ask whether they would move
  // the head.
  QTest::addColumn<QByteArray>("thenHeld");
  QTest::addColumn<bool>("thenMoves");

  // Right is slot 0, left slot 2, down slot 4, up slot 5, and the lights are slots 6 and 7.
  const QByteArray right = "ff00000000000000", left = "0000ff0000000000", down = "00000000ff000000",
                   up = "0000000000ff0000", lights = "000000000000ffff", none = "0000000000000000";
  QTest::newRow("up tilts up at 30 degrees a second")
      << QList{up} << QList{1.0} << 0.0 << 30.0 << up << true;
  QTest::newRow("down tilts down") << QList{down} << QList{0.5} << 0.0 << -15.0 << down << true;
  QTest::newRow("right pans right") << QList{right} << QList{2.0} << 60.0 << 0.0 << right << true;
  QTest::newRow("left pans left") << QList{left} << QList{1.0} << -30.0 << 0.0 << left << true;
  // Two seconds at 30 degrees a second would be 60, but tilt is held at 45, and more of the same
  // moves nothing.
  QTest::newRow("tilt stops at its end stop")
      << QList{up} << QList{2.0} << 0.0 << 45.0 << up << false;
  // Four seconds would give -120; pan is held at -90.
  QTest::newRow("pan stops at its end stop")
      << QList{left} << QList{4.0} << -90.0 << 0.0 << left << false;
  QTest::newRow("at an end stop the other way still moves")
      << QList{up} << QList{2.0} << 0.0 << 45.0 << down << true;
  QTest::newRow("opposite outputs cancel") << QList{QByteArray("ff00ff00ffff0000")} << QList{1.0}
                                           << 0.0 << 0.0 << QByteArray("ff00ff00ffff0000") << false;
  QTest::newRow("pan and tilt together")
      << QList{QByteArray("ff00000000ff0000")} << QList{0.5} << 15.0 << 15.0 << none << false;
  QTest::newRow("lighting does not move the head")
      << QList{lights} << QList{3.0} << 0.0 << 0.0 << lights << false;
  // 30 to the right, five seconds at rest, then 15 back to the left leaves 15.
  QTest::newRow("moves add up and come back")
      << QList{right, none, left} << QList{1.0, 5.0, 0.5} << 15.0 << 0.0 << none << false;
}

void TestAdapterModel::cameraHead() {
  QFETCH(QList<QByteArray>, held);
  QFETCH(QList<double>, seconds);
  QFETCH(double, pan);
  QFETCH(double, tilt);
  QFETCH(QByteArray, thenHeld);
  QFETCH(bool, thenMoves);

  CameraHead head;
  for (qsizetype i = 0; i < held.size(); ++i) head.advance(outputs(held[i]), seconds[i]);
  QCOMPARE(head.pan(), pan);
  QCOMPARE(head.tilt(), tilt);
  QCOMPARE(head.moves(outputs(thenHeld)), thenMoves);
}

void TestAdapterModel::link_data() {
  QTest::addColumn<QString>("before");  // what lies at the path first

  QTest::newRow("nothing there") << QString();
  QTest::newRow("a stale link") << missingPath(QStringLiteral("pts/99"));
  // A relative target, resolved from the link's own directory, so it reaches the file "other" made
  // in link().
  QTest::newRow("a link to a live file") << QStringLiteral("other");
}

void TestAdapterModel::link() {
  QFETCH(QString, before);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // An ordinary file stands in for the terminal; the test needs only a path that exists.
  QFile target(dir.filePath("pts"));
  QVERIFY(target.open(QIODevice::WriteOnly));
  QFile other(dir.filePath("other"));
  QVERIFY(other.open(QIODevice::WriteOnly));
  const QString path = dir.filePath("COM1");
  if (!before.isEmpty()) QVERIFY(QFile::link(before, path));

  {
    // The inner block sets the link's lifetime: it is published here and withdrawn at the closing
    // brace, before the checks below.
    PortLink link(path.toStdString(), target.fileName().toStdString());
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).symLinkTarget(), target.fileName());
    // QDir::System makes dangling links show up in the listing too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             (QStringList{"COM1", "other", "pts"}));  // no temporary name left behind
  }
  // exists() follows a link and is false for a dangling one, so isSymLink() is needed to show that
  // the link itself is gone.
  QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
  // Replacing a link must not touch the file it pointed to.
  QVERIFY(QFileInfo::exists(other.fileName()));
}

void TestAdapterModel::linkRefusesOtherFiles() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath("COM1");
  {
    // The block closes the file, so its text is on disk before PortLink meets it.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  QVERIFY(QDir(dir.path()).mkdir("COM2"));

  // A regular file and a directory must both make the constructor throw.
  for (const QString& path : {file, dir.filePath("COM2")})
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PortLink(path.toStdString(), "/dev/pts/99"));
  // Reading the text back shows that the refusal neither replaced nor emptied the file.
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("keep me"));
  QVERIFY(QFileInfo(dir.filePath("COM2")).isDir());
}

void TestAdapterModel::linkLeftAloneWhenRepointed() {
  // Another simulator that took the path over keeps it when the first one ends.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("COM1");
  {
    PortLink link(path.toStdString(), "/dev/pts/98");
    // Removes the link, not what it points to. The swap happens while PortLink is alive, so its
    // destructor finds a target that it did not set.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link("/dev/pts/99", path));
  }
  QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/pts/99"));
}

// The guiless main creates no GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestAdapterModel)
#include "tst_adapter_model.moc"
