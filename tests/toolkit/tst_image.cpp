/*
 * Checks how TImage fits a picture into its control and what shows where the picture does not
 * reach. The size rule is tested alone through scaledSize. The drawing tests put the control on a
 * magenta parent, load a picture by its path, grab the shown parent and read single pixels, so the
 * parent's colour at a spot means the control painted nothing there. The control lies at (10, 10),
 * so 10 is added to its coordinates before reading the grab.
 */
#include "Image.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Differs by 255 in at least one channel from each of the four quadrant colours, so the two cannot
// be confused.
const QColor Background(255, 0, 255);

// Four quadrants of a picture the size of the information window's, so that a scaled drawing
// can be told from a cropped one.
QImage quadrants(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  // The right and lower parts take what is left of an odd size: 223 splits into 111 and 112. The
  // four rectangles must cover everything, as a new QImage starts with undefined pixels.
  const int w = size.width() / 2, h = size.height() / 2;
  painter.fillRect(0, 0, w, h, Qt::red);
  painter.fillRect(w, 0, size.width() - w, h, Qt::green);
  painter.fillRect(0, h, w, size.height() - h, Qt::blue);
  painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
  return image;
}

// A parent with a known background and the picture control at (10, 10) inside it.
struct Scene {
  // Must be declared before the image, whose initialiser uses it as parent. The parent also
  // deletes the control, so the raw pointer below owns nothing.
  std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
  TImage* image = new TImage(parent.get());

  explicit Scene(QSize area) {
    QPalette palette;
    palette.setColor(QPalette::Window, Background);
    parent->setPalette(palette);
    parent->setAutoFillBackground(true);
    parent->resize(200, 220);
    image->setGeometry(QRect(QPoint(10, 10), area));
  }

  // Shows the parent and waits for it to be exposed before grabbing. QVERIFY cannot be used in a
  // function that returns a value, hence qFatal. Pixels match widget coordinates at a device pixel
  // ratio of 1.
  QImage grab() {
    parent->show();
    if (!QTest::qWaitForWindowExposed(parent.get())) qFatal("window not exposed");
    return parent->grab().toImage();
  }
};

}  // namespace

class TestImage : public QObject {
  Q_OBJECT

private slots:
  void scaledSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("drawn");
    // Filling the height gives a width of 223 * 177 / 318 = 124.1, cut to 124.
    QTest::newRow("information picture, the height decides")
        << QSize(223, 318) << QSize(129, 177) << QSize(124, 177);
    // Filling the width gives 175 * 57 / 200 = 49.9, cut to 49, which just fits. Going by the
    // height would give only 56 x 49.
    QTest::newRow("camera photograph, the width decides")
        << QSize(200, 175) << QSize(57, 49) << QSize(57, 49);
    QTest::newRow("larger in width only") << QSize(300, 100) << QSize(150, 200) << QSize(150, 50);
    QTest::newRow("larger in height only") << QSize(100, 300) << QSize(200, 150) << QSize(50, 150);
    QTest::newRow("larger in both, wide") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("larger in both, tall") << QSize(200, 400) << QSize(100, 100) << QSize(50, 100);
    // Filling the width would give 150 x 100, too high for 60, so the height decides: 300 * 60 /
    // 200 = 90.
    QTest::newRow("wide, but the height still overflows")
        << QSize(300, 200) << QSize(150, 60) << QSize(90, 60);
    QTest::newRow("tall, but the width still overflows")
        << QSize(200, 300) << QSize(60, 150) << QSize(60, 90);
    QTest::newRow("square into a wide area") << QSize(300, 300) << QSize(100, 50) << QSize(50, 50);
    // The height is 200 * 100 / 300 = 66.7; rounding would give 67.
    QTest::newRow("sizes are truncated") << QSize(300, 200) << QSize(100, 100) << QSize(100, 66);
    QTest::newRow("smaller is never enlarged") << QSize(40, 30) << QSize(129, 177) << QSize(40, 30);
    QTest::newRow("equal") << QSize(129, 177) << QSize(129, 177) << QSize(129, 177);
    QTest::newRow("empty area") << QSize(200, 175) << QSize(0, 0) << QSize(0, 0);
    QTest::newRow("empty picture") << QSize(0, 0) << QSize(129, 177) << QSize(0, 0);
  }

  void scaledSize() {
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, drawn);
    QCOMPARE(TImage::scaledSize(picture, area), drawn);
  }

  void drawing_data() {
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<QPoint>("point");  // in the control
    QTest::addColumn<QColor>("colour");
    // Proportional: 223 x 318 drawn 124 x 177 from the corner, quadrants split at 62 / 88.
    QTest::newRow("scaled, top-left corner") << true << QPoint(0, 0) << QColor(Qt::red);
    QTest::newRow("scaled, top-right quadrant") << true << QPoint(100, 20) << QColor(Qt::green);
    QTest::newRow("scaled, bottom-left quadrant") << true << QPoint(20, 150) << QColor(Qt::blue);
    QTest::newRow("scaled, last drawn pixel") << true << QPoint(123, 176) << QColor(Qt::yellow);
    // The drawn columns are 0 to 123, so 124 is the first one left free.
    QTest::newRow("scaled, strip starts after 124 columns") << true << QPoint(124, 0) << Background;
    QTest::newRow("scaled, strip bottom-right") << true << QPoint(128, 176) << Background;
    QTest::newRow("scaled, outside the control") << true << QPoint(-5, -5) << Background;
    // Not proportional: drawn at its own size, cut by the control.
    QTest::newRow("own size, not scaled: top-left quadrant still at (100, 150)")
        << false << QPoint(100, 150) << QColor(Qt::red);
    // Unscaled, the quadrants split at 111 / 159, so this point is yellow; the scaled picture
    // leaves it free.
    QTest::newRow("own size, picture up to the control's corner")
        << false << QPoint(128, 176) << QColor(Qt::yellow);
    // The picture is 223 wide and would show green here if the control, 129 wide, did not cut it.
    QTest::newRow("own size, nothing beyond the control") << false << QPoint(131, 0) << Background;
  }

  void drawing() {
    QFETCH(bool, proportional);
    QFETCH(QPoint, point);
    QFETCH(QColor, colour);
    Scene scene(QSize(129, 177));
    scene.image->setProportional(proportional);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("quadrants.jpg"));
    // setPicture takes a path, so the picture must be on disk first; the folder is removed when
    // the test function ends.
    QVERIFY(quadrants(QSize(223, 318)).save(picture, "JPEG", 100));
    scene.image->setPicture(picture);
    const QImage shot = scene.grab();
    const QColor seen = shot.pixelColor(point + QPoint(10, 10));
    // JPEG coding loses a little even at quality 100, and scaling blends pixels, so each channel
    // may be off by up to 7.
    QVERIFY2(qAbs(seen.red() - colour.red()) < 8 && qAbs(seen.green() - colour.green()) < 8 &&
                 qAbs(seen.blue() - colour.blue()) < 8,
             qPrintable(seen.name() + " instead of " + colour.name()));
  }

  // The camera photograph in its 57 x 49 area fills it: last column and last row are picture.
  void storedPictureFillsArea() {
    Scene scene(QSize(57, 49));
    scene.image->setProportional(true);
    scene.image->setPicture(QStringLiteral(":/kamera/camera.jpg"));
    QCOMPARE(scene.image->picture(), QStringLiteral(":/kamera/camera.jpg"));
    // image() keeps the picture's full size; only the drawing is scaled.
    QCOMPARE(scene.image->image().size(), QSize(200, 175));
    const QImage shot = scene.grab();
    QVERIFY(shot.pixelColor(10 + 56, 10 + 48) != Background);
    QVERIFY(shot.pixelColor(10 + 56, 10) != Background);
    // The control's columns end at 56, so 57 is already the parent, whose colour never went
    // through JPEG and can be compared exactly.
    QCOMPARE(shot.pixelColor(10 + 57, 10 + 48), Background);
  }

  void missingPicture_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("no such resource") << ":/kamera/none.jpg";
    QTest::newRow("not a JPEG") << ":/kamera/kamera.png";
  }

  // A picture that cannot be read leaves a transparent, empty control.
  void missingPicture() {
    QFETCH(QString, path);
    Scene scene(QSize(57, 49));
    // A good picture goes in first, so the test also fails if the bad path leaves the old one
    // showing.
    scene.image->setPicture(QStringLiteral(":/kamera/camera.jpg"));
    scene.image->setPicture(path);
    // The path is kept as given even though nothing could be read from it.
    QCOMPARE(scene.image->picture(), path);
    QVERIFY(scene.image->image().isNull());
    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(10, 10), Background);
    QCOMPARE(shot.pixelColor(10 + 56, 10 + 48), Background);
  }
};

QTEST_MAIN(TestImage)
#include "tst_image.moc"
