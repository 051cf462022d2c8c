#include "BevelProbes.h"
#include "BitBtn.h"
#include "TestPalette.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A dialog with the button deep inside a scroll area, as in the information window, and a line
// edit that can hold the focus instead of the button.
struct Dialog {
  std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
  QScrollArea* area = new QScrollArea(dialog.get());
  QWidget* content = new QWidget;
  QLineEdit* edit = new QLineEdit(content);
  TBitBtn* button = new TBitBtn(content);

  Dialog() {
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(area);
    button->setGeometry(10, 40, 121, 41);
    edit->setGeometry(10, 10, 100, 20);
    content->setMinimumSize(200, 100);
    area->setWidget(content);
  }

  // Runs the dialog modally, doing `act` once it is shown; returns its result.
  int exec(const std::function<void()>& act) {
    QTimer::singleShot(0, dialog.get(), [this, act] {
      if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
      act();
      if (dialog->isVisible()) QTimer::singleShot(0, dialog.get(), [this] { dialog->done(-1); });
    });
    return dialog->exec();
  }
};

enum class Look { AtRest, Focused, Held, NotDefault };

// The smallest rectangle inside the focus rectangle's ring holding every pixel that is not the
// face colour: where the glyph and the caption lie.
QRect contentBox(const QImage& image) {
  QRect box;
  for (int y = 5; y < image.height() - 5; ++y)
    for (int x = 5; x < image.width() - 5; ++x)
      if (image.pixelColor(x, y) != TestColors::Button) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

Q_DECLARE_METATYPE(Look)

class TestBitBtn : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QApplication::setPalette(testPalette()); }

  void kind() {
    TBitBtn button;
    QCOMPARE(button.text(), QStringLiteral("OK"));
    QVERIFY(button.isDefault());
    QVERIFY(!button.icon().isNull());
    QVERIFY(!button.isFlat());
  }

  // A check mark: green in the middle of its stroke, transparent in the corners.
  void glyph() {
    const QImage glyph = TBitBtn::checkGlyph(16).toImage();
    QCOMPARE(glyph.size(), QSize(16, 16));
    const QColor stroke = glyph.pixelColor(6, 12);
    QVERIFY2(stroke.green() > 100 && stroke.red() < 60 && stroke.blue() < 60,
             qPrintable(stroke.name(QColor::HexArgb)));
    QCOMPARE(glyph.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(glyph.pixelColor(15, 15).alpha(), 0);
    QCOMPARE(glyph.pixelColor(14, 12).alpha(), 0);
  }

  void closesDialog_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("click") << "click" << int(QDialog::Accepted);
    QTest::newRow("Return on the button") << "return on button" << int(QDialog::Accepted);
    QTest::newRow("Return in the line edit presses the default")
        << "return in edit" << int(QDialog::Accepted);
    QTest::newRow("Escape does not press it") << "escape" << int(QDialog::Rejected);
  }

  void closesDialog() {
    QFETCH(QString, action);
    QFETCH(int, result);
    Dialog d;
    int clicks = 0;
    QObject::connect(d.button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const int got = d.exec([&] {
      if (action == "click") {
        QTest::mouseClick(d.button, Qt::LeftButton);
      } else if (action == "return on button") {
        d.button->setFocus();
        QTest::keyClick(d.button, Qt::Key_Return);
      } else if (action == "return in edit") {
        d.edit->setFocus();
        QTest::keyClick(d.edit, Qt::Key_Return);
      } else if (action == "escape") {
        d.button->setFocus();
        QTest::keyClick(d.button, Qt::Key_Escape);
      }
    });
    QCOMPARE(got, result);
    QCOMPARE(clicks, result == QDialog::Accepted ? 1 : 0);
  }

  // The classic look of the program's buttons, pixel for pixel at named points: the default
  // button's outline in the window-frame colour, the raised bevel inside it (sunken while held),
  // the flat face, the dotted focus rectangle 4 pixels inside the edge while it has the focus;
  // glyph and caption centred together, one pixel right and down while held.
  void look_data() {
    QTest::addColumn<Look>("look");
    QTest::addColumn<bool>("outline");
    QTest::addColumn<BevelLook>("bevel");
    QTest::addColumn<bool>("focusRect");
    QTest::newRow("default, the focus elsewhere: outline, raised")
        << Look::AtRest << true << BevelLook::Raised << false;
    QTest::newRow("focused: outline, raised, focus rectangle")
        << Look::Focused << true << BevelLook::Raised << true;
    QTest::newRow("held: outline, sunken, focus rectangle")
        << Look::Held << true << BevelLook::Sunken << true;
    QTest::newRow("neither default nor focused: raised to the edge")
        << Look::NotDefault << false << BevelLook::Raised << false;
  }

  void look() {
    QFETCH(Look, look);
    QFETCH(bool, outline);
    QFETCH(BevelLook, bevel);
    QFETCH(bool, focusRect);
    Dialog d;
    d.dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(d.dialog.get()));
    d.edit->setFocus();
    if (look == Look::NotDefault) d.button->setDefault(false);
    if (look == Look::Focused) d.button->setFocus();
    const QImage rest = d.button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (look == Look::Held) QTest::mousePress(d.button, Qt::LeftButton);
    QCOMPARE(d.button->hasFocus(), focusRect);
    const QImage image = d.button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (look == Look::Held) QTest::mouseRelease(d.button, Qt::LeftButton, {}, QPoint(-5, -5));
    const int w = image.width(), h = image.height();
    QCOMPARE(QSize(w, h), QSize(121, 41));

    using namespace TestColors;
    QList<Probe> probes;
    if (outline)
      probes << Probe{"outline top-left", {0, 0}, WindowText}
             << Probe{"outline top", {w / 2, 0}, WindowText}
             << Probe{"outline right", {w - 1, h / 2}, WindowText}
             << Probe{"outline bottom-left", {0, h - 1}, WindowText}
             << Probe{"outline bottom", {w / 2, h - 1}, WindowText};
    const int edge = outline ? 1 : 0;
    probes << bevelProbes(QRect(edge, edge, w - 2 * edge, h - 2 * edge), bevel);
    // Where the focus rectangle starts, a dot: the face inverted; beside it the face.
    const QColor inverted(Button.red() ^ 255, Button.green() ^ 255, Button.blue() ^ 255);
    probes << Probe{"focus rectangle, first dot", {4, 4}, focusRect ? inverted : Button}
           << Probe{"focus rectangle, between dots", {5, 4}, Button}
           << Probe{"focus rectangle, bottom-right dot",
                    {w - 5, h - 5},
                    focusRect ? inverted : Button};
    const QString wrong = mismatches(image, probes);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // The glyph's green on the left, the caption's window text on the right, centred together.
    const QRect content = contentBox(image);
    const QPoint shift = look == Look::Held ? QPoint(1, 1) : QPoint();
    QCOMPARE(content, contentBox(rest).translated(shift));
    const QPointF offset = QRectF(content).center() - QRectF(image.rect()).center() - shift;
    QVERIFY2(qAbs(offset.x()) <= 1.5 && qAbs(offset.y()) <= 1.5,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    bool greenLeft = false, textRight = false;
    for (int y = content.top(); y <= content.bottom(); ++y)
      for (int x = content.left(); x <= content.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        greenLeft |= x < content.center().x() && c.green() > 100 && c.red() < 60 && c.blue() < 60;
        textRight |= x > content.center().x() && c == WindowText;
      }
    QVERIFY(greenLeft);
    QVERIFY(textRight);
  }

  // Outside a dialog a click does nothing but click.
  void withoutDialog() {
    QWidget window;
    auto* button = new TBitBtn(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->click();
    QVERIFY(window.isVisible());
  }
};

QTEST_MAIN(TestBitBtn)
#include "tst_bitbtn.moc"
