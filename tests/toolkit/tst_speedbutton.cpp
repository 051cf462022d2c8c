#define QTEST_QPA_MOUSE_HANDLING

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "SpeedButton.h"
#include "TestMain.h"

namespace {
int PixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

QImage Look(QWidget* widget) { return widget->grab().toImage().scaled(widget->size()); }
}  // namespace

class SpeedButtonTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QWidget> m_window;
  QLineEdit* m_editor = nullptr;
  TSpeedButton* m_button = nullptr;

private slots:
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
    QCOMPARE(PixelsOf(Look(m_button), ColorToRGB(colour)), 0);
    m_button->SetFontColor(colour);
    QCOMPARE(m_button->FontColor(), colour);
    QVERIFY(PixelsOf(Look(m_button), ColorToRGB(colour)) > 0);
  }

  // Raised at rest, sunken while the left button holds it, raised again after.
  void pressedLook() {
    const QImage raised = Look(m_button);
    QTest::mousePress(m_button, Qt::LeftButton);
    QVERIFY(m_button->isDown());
    const QImage sunken = Look(m_button);
    QVERIFY(sunken != raised);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QVERIFY(!m_button->isDown());
    QCOMPARE(Look(m_button), raised);
  }
};

KAMERA_TEST_MAIN(SpeedButtonTest)

#include "tst_speedbutton.moc"
