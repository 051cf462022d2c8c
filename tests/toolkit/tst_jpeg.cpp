/*
 * Checks decodeJpeg with good streams from resources and seed files, and with streams damaged on
 * purpose. A good stream must give an image of the right size and colouring, a bad one a null
 * image. The stored pictures' headers are also read by a small parser here, so their format is
 * checked independently of the decoder. Several bad streams are made from the camera picture by
 * finding a marker and cutting or changing bytes near it.
 */
#include "JpegImage.h"

#include <QFile>
#include <QTest>

#include <optional>

namespace {

// Stops the whole program if the file cannot be opened: an empty array would be refused by the
// decoder and let a test of bad streams pass for the wrong reason.
QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  return file.readAll();
}

QString seed(const char* name) {
  return QStringLiteral(KAMERA_JPEG_SEEDS "/") + QLatin1String(name);
}

// What the frame header of a JPEG stream says, read without libjpeg.
struct FrameHeader {
  int marker;  // 0xC0 baseline, 0xC2 progressive, ...
  int width;
  int height;
  int components;
};

// Walks the segments after the two bytes of start of image until it meets a frame header. Gives
// nullopt if the bytes run out first or a segment does not begin with 0xFF.
std::optional<FrameHeader> readFrameHeader(const QByteArray& bytes) {
  // Plain char may be signed, and 0xFF would then read as -1 and match no marker.
  const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
  qsizetype i = 2;
  while (i + 4 <= bytes.size() && at(i) == 0xFF) {
    const int marker = at(i + 1);
    // Lengths are stored high byte first: 0x00 0x11 is 17.
    const int length = at(i + 2) << 8 | at(i + 3);
    // 0xC4, 0xC8 and 0xCC lie in the range of frame markers but do not start a frame.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // The last byte read is i + 9, hence the 10. Height is stored before width: 0x00 0xAF, 0x00
    // 0xC8 means 175 high and 200 wide.
    if (frame && i + 10 <= bytes.size())
      return FrameHeader{marker, at(i + 7) << 8 | at(i + 8), at(i + 5) << 8 | at(i + 6), at(i + 9)};
    // The length counts its own two bytes but not the two of the marker.
    i += 2 + length;
  }
  return std::nullopt;
}

// Grey has equal channels; the margin of 40 keeps small coding errors from counting as colour.
bool hasColour(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - c.green()) > 40 || qAbs(c.green() - c.blue()) > 40) return true;
    }
  return false;
}

}  // namespace

class TestJpeg : public QObject {
  Q_OBJECT

private slots:
  void storedPictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("camera photograph") << ":/kamera/camera.jpg" << QSize(200, 175);
    QTest::newRow("information picture") << ":/kamera/info.jpg" << QSize(223, 318);
  }

  // The windows' pictures are baseline three-component streams and decode at full size, in colour.
  void storedPictures() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QByteArray bytes = readFile(path);
    const std::optional<FrameHeader> header = readFrameHeader(bytes);
    // Ends the test when no frame was found, before the header is dereferenced.
    QVERIFY(header);
    QCOMPARE(header->marker, 0xC0);
    QCOMPARE(header->components, 3);
    QCOMPARE(QSize(header->width, header->height), size);

    const QImage image = decodeJpeg(bytes);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    QVERIFY(hasColour(image));
  }

  void accepted_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("colour");
    QTest::newRow("three components") << seed("colour-16x8.jpg") << true;
    QTest::newRow("one component") << seed("grey-16x8.jpg") << false;
    QTest::newRow("progressive") << seed("progressive-16x8.jpg") << true;
  }

  void accepted() {
    QFETCH(QString, path);
    QFETCH(bool, colour);
    const QImage image = decodeJpeg(readFile(path));
    // A null image has size 0 x 0 and fails here, before any pixel is read.
    QCOMPARE(image.size(), QSize(16, 8));
    QCOMPARE(hasColour(image), colour);
    // The green square drawn into the seeds survives the round trip.
    const QColor inside = image.pixelColor(3, 3);
    if (colour)
      QVERIFY2(inside.green() > 2 * inside.red() && inside.green() > 2 * inside.blue(),
               qPrintable(inside.name()));
  }

  // Every way a stream can be wrong ends in a null image and nothing else: no exit of the
  // process, no message, no leak (the sanitizer build runs these too).
  void refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray camera = readFile(QStringLiteral(":/kamera/camera.jpg"));
    // The start of scan: tables and frame header lie before it, the coded picture data after it.
    const qsizetype scanStart = camera.indexOf("\xFF\xDA");
    QVERIFY(scanStart > 0);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("start of image only") << QByteArray("\xFF\xD8", 2);
    QTest::newRow("truncated in the header") << camera.left(scanStart / 2);
    // The scan header of a three-component picture takes 14 bytes with its marker, so about six
    // bytes of coded data remain.
    QTest::newRow("truncated after the header") << camera.left(scanStart + 20);
    QTest::newRow("truncated in the middle") << camera.left(camera.size() / 2);
    QTest::newRow("without end of image") << camera.left(camera.size() - 2);
    QByteArray wrongMarker = camera;
    wrongMarker[1] = '\xD9';  // end of image where the start should be
    QTest::newRow("wrong first marker") << wrongMarker;
    QByteArray noFrame = camera;
    noFrame[noFrame.indexOf("\xFF\xC0") + 1] =
        '\xC9';  // the Huffman-coded data read as arithmetic-coded
    QTest::newRow("frame header says arithmetic coding") << noFrame;
    QByteArray damaged = camera;
    // Writes 0xFF down to 0xF9 over and over. In coded data 0xFF counts as data only when 0x00
    // follows; here 0xFE follows, so the decoder meets markers in the middle of the scan, while
    // the headers stay intact.
    for (qsizetype i = scanStart + 40; i < scanStart + 200; ++i)
      damaged[i] = static_cast<char>(0xFF - i % 7);
    QTest::newRow("damaged entropy data") << damaged;
    QTest::newRow("not a JPEG at all") << readFile(QStringLiteral(":/kamera/kamera.png"));
    QTest::newRow("text") << QByteArray("Program sterujący kamerą");
    QByteArray garbage("\xFF\xD8", 2);
    // A fixed formula makes the same bytes on each run: 11, 84, 157, 230, 52 and so on. They stay
    // below 251, so no 0xFF and no further marker occurs.
    for (int i = 0; i < 512; ++i) garbage.append(static_cast<char>((i * 73 + 11) % 251));
    QTest::newRow("garbage after start of image") << garbage;
    QTest::newRow("four components") << readFile(seed("cmyk-16x8.jpg"));
    QByteArray huge = readFile(seed("colour-16x8.jpg"));
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    // Overwrites height and width, which begin five bytes after the marker; 0xFFDC is 65500. At
    // four bytes a pixel that would be about 17 GB, claimed by a tiny file.
    huge.replace(frame + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));  // 65500 x 65500
    QTest::newRow("claims 65500 x 65500 pixels") << huge;
  }

  void refused() {
    QFETCH(QByteArray, bytes);
    QVERIFY(decodeJpeg(bytes).isNull());
  }

  // A failed stream leaves nothing behind that spoils the next one.
  void goodAfterBad() {
    // Both calls must stay in one function and in this order, since the second shows what the
    // first left behind.
    QVERIFY(decodeJpeg(QByteArray("\xFF\xD8\xFF", 3)).isNull());
    QCOMPARE(decodeJpeg(readFile(seed("colour-16x8.jpg"))).size(), QSize(16, 8));
  }
};

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
