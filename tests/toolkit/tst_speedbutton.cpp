#define QTEST_QPA_MOUSE_HANDLING

#include "BevelProbes.h"
#include "SpeedButton.h"
#include "TestMain.h"
#include "TestPalette.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

QImage grabbed(QWidget* widget) {
  return widget->grab().toImage().scaled(widget->size()).convertToFormat(QImage::Format_RGB32);
}

using namespace TestColors;

// The smallest rectangle holding every pixel of the image's inside (the bevel left out) that is
// not the face colour: where the caption lies.
QRect captionBox(const QImage& image) {
  QRect box;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 2; x < image.width() - 2; ++x)
      if (image.pixelColor(x, y) != Button) box |= QRect(x, y, 1, 1);
  return box;
}
}  // namespace

class SpeedButtonTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QWidget> m_window;
  QLineEdit* m_editor = nullptr;
  TSpeedButton* m_button = nullptr;

private slots:
  void initTestCase() { QApplication::setPalette(testPalette()); }

  void init() {
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_editor = new QLineEdit(m_window.get());
    m_button = new TSpeedButton(m_window.get());
    m_button->setText(QStringLiteral("Wyłącz"));
    m_button->setFixedSize(73, 65);
    layout->addWidget(m_editor);
    layout->addWidget(m_button);
    m_window->resize(120, 120);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_editor->setFocus();
  }

  void cleanup() { m_window.reset(); }

  void clicks_data() {
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<bool>("releasedOver");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left, released over it") << Qt::LeftButton << true << 1;
    QTest::newRow("left, dragged off first") << Qt::LeftButton << false << 0;
    QTest::newRow("right") << Qt::RightButton << true << 0;
    QTest::newRow("middle") << Qt::MiddleButton << true << 0;
  }

  // A click comes on the release of the left button over the button, and the focus stays where
  // it was.
  void clicks() {
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(bool, releasedOver);
    QFETCH(int, clicks);

    QSignalSpy clicked(m_button, &QAbstractButton::clicked);
    QTest::mousePress(m_button, mouseButton);
    QCOMPARE(clicked.size(), 0);
    const QPoint away = m_button->mapFrom(m_window.get(), m_editor->geometry().center());
    const QPoint where = releasedOver ? m_button->rect().center() : away;
    QTest::mouseMove(m_button, where);
    QTest::mouseRelease(m_button, mouseButton, {}, where);
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(QApplication::focusWidget(), m_editor);
  }

  void neverTakesFocus() {
    QCOMPARE(m_button->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(m_editor, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != m_button);
  }

  void captionColour_data() {
    QTest::addColumn<TColor>("colour");
    QTest::newRow("maroon") << clMaroon;
    QTest::newRow("navy") << clNavy;
    QTest::newRow("green") << clGreen;
  }

  void captionColour() {
    QFETCH(TColor, colour);
    QCOMPARE(pixelsOf(grabbed(m_button), colorToRgb(colour)), 0);
    m_button->setFontColor(colour);
    QCOMPARE(m_button->fontColor(), colour);
    QVERIFY(pixelsOf(grabbed(m_button), colorToRgb(colour)) > 0);
  }

  // The classic bevel at every size the panel uses, with the caption centred on a flat face.
  void look_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<BevelLook>("state");
    for (const QSize size : {QSize(73, 65), QSize(73, 25)}) {
      const auto row = [&](const char* name) {
        return &(QTest::addRow("%s %dx%d", name, size.width(), size.height()) << size);
      };
      *row("up: raised") << BevelLook::Raised;
      *row("pressed: sunken while held") << BevelLook::Sunken;
      *row("disabled: inactive colours") << BevelLook::Inactive;
    }
  }

  void look() {
    QFETCH(QSize, size);
    QFETCH(BevelLook, state);
    m_button->setFixedSize(size);
    m_button->setFontColor(clMaroon);
    if (state == BevelLook::Sunken) QTest::mousePress(m_button, Qt::LeftButton);
    if (state == BevelLook::Inactive) m_button->setEnabled(false);
    const QImage image = grabbed(m_button);
    if (state == BevelLook::Sunken) QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(image.size(), size);

    const QString wrong = mismatches(image, bevelProbes(QRect(QPoint(0, 0), size), state));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The face is flat: besides the caption, nothing inside the bevel but the face colour.
    const QRect caption = captionBox(image);
    QVERIFY(!caption.isEmpty());
    const QRect face(2, 2, size.width() - 4, size.height() - 4);
    QVERIFY(face.contains(caption));
    // Centred in the face, one pixel right and down while pressed.
    const QPoint shift = state == BevelLook::Sunken ? QPoint(1, 1) : QPoint();
    const QPointF offset = QRectF(caption).center() - QRectF(face).center() - QPointF(shift);
    QVERIFY2(
        qAbs(offset.x()) <= 1.5 && qAbs(offset.y()) <= 1.5,
        qPrintable(QStringLiteral("caption off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    // An enabled caption is in its colour; a disabled one embossed in highlight and shadow only.
    const int coloured = pixelsOf(image, colorToRgb(clMaroon));
    if (state == BevelLook::Inactive) {
      QCOMPARE(coloured, 0);
      // The inactive bevel has colours of its own, so these are the caption's.
      QVERIFY(pixelsOf(image, Light) > 0);
      QVERIFY(pixelsOf(image, Dark) > 0);
    } else {
      QVERIFY(coloured > 0);
    }
  }

  // While held the caption is the released one moved one pixel right and down, pixel for pixel.
  void pressedCaptionMoves() {
    const QImage up = grabbed(m_button);
    QTest::mousePress(m_button, Qt::LeftButton);
    const QImage down = grabbed(m_button);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    for (int y = 2; y < up.height() - 3; ++y)
      for (int x = 2; x < up.width() - 3; ++x)
        QVERIFY2(down.pixelColor(x + 1, y + 1) == up.pixelColor(x, y),
                 qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
  }

  // Raised at rest, sunken while the left button holds it, raised again after.
  void pressedLook() {
    const QImage raised = grabbed(m_button);
    QTest::mousePress(m_button, Qt::LeftButton);
    QVERIFY(m_button->isDown());
    const QImage sunken = grabbed(m_button);
    QVERIFY(sunken != raised);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QVERIFY(!m_button->isDown());
    QCOMPARE(grabbed(m_button), raised);
  }
};

KAMERA_TEST_MAIN(SpeedButtonTest)

#include "tst_speedbutton.moc"
