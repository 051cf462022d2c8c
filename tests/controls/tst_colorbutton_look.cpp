// The colour button's look, pixel by pixel in its own coordinates: outline, raised or pressed
// frame, face, caption and focus rectangle in each state, over a palette whose every role is its
// own colour. Geometry checks use an empty caption, so that they do not depend on the font.
#include "BevelProbes.h"
#include "ButtonFixture.h"
#include "ColorButton.h"
#include "TestMain.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

namespace {

using namespace TestColors;

// The conditions establish() can bring a button into. The Default states put the focus on the edit
// field, which separates the active look from having the focus: the outline shows, the focus
// rectangle does not.
enum class State {
  Plain,
  Focused,
  Pressed,
  PressedUnfocused,
  Disabled,
  DefaultEditFocused,
  DisabledDefaultEditFocused
};
// Raised and Inactive are both looked up in the bevel's rings; Sunken has a construction of its
// own in frameProbes().
enum class Frame { Raised, Inactive, Sunken };

// A rectangle given as the window system gives it: right column and bottom row excluded.
QRect ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
// Exclusive edges to match ltrb(). QRect::right() and QRect::bottom() give the last column and row
// inside the rectangle, one less, so loops written with "<" would miss a line with them.
int right(QRect r) { return r.left() + r.width(); }
int bottom(QRect r) { return r.top() + r.height(); }

// A literal face colour with three different bytes, so that a swapped byte order shows.
constexpr TColor Face = 0x204060;
// The same colour as Face: TColor keeps red in its lowest byte, so 0x204060 is red 0x60, green
// 0x40, blue 0x20.
const QColor FaceRgb(0x60, 0x40, 0x20);

// Brings the shown window into a state by moving real focus between its widgets. Colours, font and
// caption must be set by the caller; the image is rendered after this returns.
void establish(ButtonWindow& w, State state) {
  switch (state) {
    case State::Plain: w.plain->setFocus(); break;
    case State::Focused: w.button->setFocus(); break;
    case State::Pressed:
      w.button->setFocus();
      // The key is not released here, so the button is still down when the caller renders it.
      QTest::keyPress(w.button, Qt::Key_Space);
      break;
    case State::PressedUnfocused:
      w.plain->setFocus();
      // setDown() presses without key or mouse, so the focus stays on the other button.
      w.button->setDown(true);
      break;
    case State::Disabled:
      w.plain->setFocus();
      w.button->setEnabled(false);
      break;
    case State::DefaultEditFocused:
      // setDefault() has to come before the focus moves, because it does not bring the active look
      // by itself. Going through plain first makes the step to edit a real focus change even if
      // edit had the focus already.
      w.button->setDefault(true);
      w.plain->setFocus();  // the active look follows focus changes only
      w.edit->setFocus();
      break;
    case State::DisabledDefaultEditFocused:
      w.button->setDefault(true);
      // Disabled before the focus moves, so the button is already disabled when those focus
      // changes arrive.
      w.button->setEnabled(false);
      w.plain->setFocus();
      w.edit->setFocus();
      break;
  }
  settle();
}

// Named points of the frame over r: a sunken one is a line of shadow with a face-coloured line
// inside it, the others the bevel's rings.
QList<Probe> frameProbes(QRect r, Frame frame) {
  // Probes lie on the left and top alone, since a pressed face covers the right and bottom of the
  // frame's area. For a frame of ltrb(1, 1, 96, 24), mx is 1 + 95 / 2 = 48 and my is 1 + 23 / 2 =
  // 12.
  if (frame == Frame::Sunken) {
    const int l = r.left(), t = r.top();
    const int mx = l + r.width() / 2, my = t + r.height() / 2;
    return {{"shadow left", {l, my}, Dark},
            {"shadow top", {mx, t}, Dark},
            {"shadow corner", {l, t}, Dark},
            {"face-coloured line left", {l + 1, my}, Button},
            {"face-coloured line top", {mx, t + 1}, Button},
            {"face-coloured corner", {l + 1, t + 1}, Button}};
  }
  return bevelRingProbes(r, frame == Frame::Inactive ? BevelLook::Inactive : BevelLook::Raised);
}

// Whether p lies on the one-pixel border of r. Without the contains() test, a point above or below
// r but in line with its left column would count too.
bool onEdge(QRect r, QPoint p) {
  return r.contains(p) &&
         (p.x() == r.left() || p.x() == right(r) - 1 || p.y() == r.top() || p.y() == bottom(r) - 1);
}

// Pixels of the area with a colour other than the one given, as their bounding box.
QRect otherThan(const QImage& image, QRect area, const QColor& color) {
  // Starts as a null rectangle, which a union ignores, so the first differing pixel becomes the
  // box. If nothing differs it stays empty, with width and height 0.
  QRect box;
  for (int y = area.top(); y < bottom(area); ++y) {
    for (int x = area.left(); x < right(area); ++x) {
      if (pixelAt(image, {x, y}) != color) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

int countOf(const QImage& image, QRect area, const QColor& color) {
  int count = 0;
  for (int y = area.top(); y < bottom(area); ++y) {
    // Exact matches alone are counted, so pixels where a glyph's edge blends into the face add
    // nothing.
    for (int x = area.left(); x < right(area); ++x) count += pixelAt(image, {x, y}) == color;
  }
  return count;
}

QFont captionFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  // A size in pixels keeps the glyphs the same whatever the screen's resolution, which the fixed
  // button sizes below rely on.
  font.setPixelSize(16);
  font.setBold(true);
  return font;
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase() first, and calls a slot
// once per row of the slot with the same name plus "_data". The class sits in a source file, so
// its moc output has to be included at the end.
class ColorButtonLookTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QApplication::setPalette(testPalette());
    // Qt quietly substitutes another font for a missing family. Failing here is clearer than
    // caption tests failing later over different glyph shapes.
    QCOMPARE(QFontInfo(captionFont()).family(), QStringLiteral("Liberation Sans"));
  }

  void look_data();
  void look();
  void focusRectangleInvertsWhatLiesUnder_data();
  void focusRectangleInvertsWhatLiesUnder();
  void pressedMovesCaptionButNotFocusRectangle();
  void captionInForeColor_data();
  void captionInForeColor();
  void disabledCaptionIsEmbossed();
  void disabledCaptionPlace_data();
  void disabledCaptionPlace();
  void wideCaption_data();
  void wideCaption();
  void lineBreakKeepsOneLine();
  void accelerator();
};

// The expected geometry for each state. An outline takes one pixel all round and moves the frame
// in by one; the frame takes two more. At 97x25 the focused face is ltrb(3, 3, 94, 22). Pressed,
// the frame takes space on the left and top alone, and the face grows to ltrb(3, 3, 96, 24).
void ColorButtonLookTest::look_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<State>("state");
  QTest::addColumn<bool>("outline");
  QTest::addColumn<Frame>("frame");
  QTest::addColumn<QRect>("frameRect");
  QTest::addColumn<QRect>("face");
  QTest::addColumn<bool>("focusRect");
  for (const QSize size : {QSize(97, 25), QSize(57, 49)}) {
    const int w = size.width(), h = size.height();
    // Returns a pointer because a lambda with a deduced return type would drop the reference, and
    // QTestData cannot be copied. The size is already streamed, so a row goes on with the state.
    const auto row = [&](const char* name) {
      return &(QTest::addRow("%s %dx%d", name, w, h) << size);
    };
    *row("not active, not focused, not pressed")
        << State::Plain << false << Frame::Raised << ltrb(0, 0, w, h) << ltrb(2, 2, w - 2, h - 2)
        << false;
    *row("focused") << State::Focused << true << Frame::Raised << ltrb(1, 1, w - 1, h - 1)
                    << ltrb(3, 3, w - 3, h - 3) << true;
    *row("pressed, face reaching the outline right and below")
        << State::Pressed << true << Frame::Sunken << ltrb(1, 1, w - 1, h - 1)
        << ltrb(3, 3, w - 1, h - 1) << true;
    *row("pressed with neither focus nor active look")
        << State::PressedUnfocused << false << Frame::Sunken << ltrb(0, 0, w, h) << ltrb(2, 2, w, h)
        << false;
    *row("disabled, inactive frame") << State::Disabled << false << Frame::Inactive
                                     << ltrb(0, 0, w, h) << ltrb(2, 2, w - 2, h - 2) << false;
    *row("Default while an edit field has the focus: outline, no focus rectangle")
        << State::DefaultEditFocused << true << Frame::Raised << ltrb(1, 1, w - 1, h - 1)
        << ltrb(3, 3, w - 3, h - 3) << false;
  }
}

void ColorButtonLookTest::look() {
  QFETCH(QSize, size);
  QFETCH(State, state);
  QFETCH(bool, outline);
  QFETCH(Frame, frame);
  QFETCH(QRect, frameRect);
  QFETCH(QRect, face);
  QFETCH(bool, focusRect);

  const auto w = makeShownWindow(size);
  QVERIFY(w);
  // A literal colour that differs from the palette's button colour, so the face can be told from
  // the face-coloured line of a sunken frame.
  w->button->SetBackColor(Face);
  establish(*w, state);
  const QImage image = render(w->button);
  QCOMPARE(image.size(), size);

  const QRect item(QPoint(0, 0), size);
  if (outline) {
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        if (onEdge(item, {x, y}))
          QVERIFY2(pixelAt(image, {x, y}) == WindowText,
                   qPrintable(QStringLiteral("outline at %1,%2").arg(x).arg(y)));
      }
    }
  }

  // The text lists the probes that failed and is empty when all match.
  const QString frameWrong = mismatches(image, frameProbes(frameRect, frame));
  QVERIFY2(frameWrong.isEmpty(), qPrintable(frameWrong));

  // The whole face in BackColor; where the focus rectangle runs, every other pixel inverted.
  const QRect ring = item.adjusted(4, 4, -4, -4);
  // The ring is measured from the whole button, so pressing does not move it although the face
  // grows. At 97x25 it starts at (4, 4) and ends at (92, 20). (4, 4) has distance 0 and is
  // inverted, (5, 4) has distance 1 and is not, (92, 20) has distance 104 and is inverted.
  for (int y = face.top(); y < bottom(face); ++y) {
    for (int x = face.left(); x < right(face); ++x) {
      const bool dot =
          focusRect && onEdge(ring, {x, y}) && (x - ring.left() + y - ring.top()) % 2 == 0;
      const QColor want = dot ? inverted(FaceRgb) : FaceRgb;
      QVERIFY2(pixelAt(image, {x, y}) == want,
               qPrintable(QStringLiteral("face at %1,%2: %3, want %4")
                              .arg(x)
                              .arg(y)
                              .arg(pixelAt(image, {x, y}).name(), want.name())));
    }
  }
  // Nothing of the face outside its rectangle, on the left and top.
  QVERIFY(pixelAt(image, {face.left() - 1, face.top() + face.height() / 2}) != FaceRgb);
  // Right and bottom are left out: a pressed face reaches the outline there, or the button's own
  // edge when there is none, where the next pixel would be outside the image.
  QVERIFY(pixelAt(image, {face.left() + face.width() / 2, face.top() - 1}) != FaceRgb);
}

void ColorButtonLookTest::focusRectangleInvertsWhatLiesUnder_data() {
  QTest::addColumn<TColor>("back");
  QTest::addColumn<QColor>("backRgb");
  QTest::newRow("dark literal face") << Face << FaceRgb;
  QTest::newRow("yellow face") << clYellow << QColor(255, 255, 0);
  // A system colour is resolved through the palette, so the expected value is the test palette's
  // Button rather than a literal.
  QTest::newRow("system face colour") << clBtnFace << Button;
}

void ColorButtonLookTest::focusRectangleInvertsWhatLiesUnder() {
  QFETCH(TColor, back);
  QFETCH(QColor, backRgb);
  const auto w = makeShownWindow();
  QVERIFY(w);
  w->button->SetBackColor(back);
  w->button->setFocus();
  settle();
  // Makes sure the focus really arrived; otherwise the pixel checks below would fail without
  // saying why.
  QVERIFY(w->button->ActiveLook());
  const QImage image = render(w->button);
  const QRect ring = w->button->rect().adjusted(4, 4, -4, -4);
  for (int x = ring.left(); x < right(ring); ++x) {
    // Along the top row the vertical distance is 0, so x alone decides the dots. The left column
    // below is the same with y, and both start with an inverted corner.
    const QColor want = (x - ring.left()) % 2 == 0 ? inverted(backRgb) : backRgb;
    QCOMPARE(pixelAt(image, {x, ring.top()}), want);
  }
  for (int y = ring.top(); y < bottom(ring); ++y) {
    const QColor want = (y - ring.top()) % 2 == 0 ? inverted(backRgb) : backRgb;
    QCOMPARE(pixelAt(image, {ring.left(), y}), want);
  }
  // Just inside and outside the dotted line the face is untouched.
  QCOMPARE(pixelAt(image, ring.topLeft() + QPoint(1, 1)), backRgb);
  // One pixel out from (4, 4) is (3, 3), the first pixel of the face inside outline and frame.
  QCOMPARE(pixelAt(image, ring.topLeft() - QPoint(1, 1)), backRgb);
}

void ColorButtonLookTest::pressedMovesCaptionButNotFocusRectangle() {
  const auto w = makeShownWindow({120, 40});
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->setText(QStringLiteral("Oświetlenie"));
  w->button->SetBackColor(Face);
  w->button->SetForeColor(clYellow);
  w->button->setFocus();
  settle();
  const QImage up = render(w->button);
  QTest::keyPress(w->button, Qt::Key_Space);
  QVERIFY(w->button->isDown());
  const QImage down = render(w->button);
  // Released after the second image is taken, because releasing Space raises the button again.
  QTest::keyRelease(w->button, Qt::Key_Space);

  // Guards the comparison below: two images without a caption would also match when shifted.
  QVERIFY(countOf(up, ltrb(5, 5, 115, 35), QColor(255, 255, 0)) > 0);
  // Inside the focus rectangle the pressed image is the released one moved by one pixel.
  for (int y = 5; y < 40 - 6; ++y) {
    // The ring covers columns 4 and 115, so its inside is 5 to 114. The source stops at 113 so
    // that x + 1 stays inside; the rows likewise stop at 33 for an inside ending at 34.
    for (int x = 5; x < 120 - 6; ++x) {
      QVERIFY2(pixelAt(down, {x + 1, y + 1}) == pixelAt(up, {x, y}),
               qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
    }
  }
  const QRect ring = ltrb(4, 4, 116, 36);
  for (int x = ring.left(); x < right(ring); ++x) {
    QCOMPARE(pixelAt(down, {x, ring.top()}), pixelAt(up, {x, ring.top()}));
  }
}

void ColorButtonLookTest::captionInForeColor_data() {
  QTest::addColumn<TColor>("fore");
  QTest::addColumn<QColor>("foreRgb");
  QTest::newRow("literal maroon") << clMaroon << QColor(128, 0, 0);
  QTest::newRow("literal navy") << clNavy << QColor(0, 0, 128);
  QTest::newRow("system button text") << clBtnText << ButtonText;
}

void ColorButtonLookTest::captionInForeColor() {
  QFETCH(TColor, fore);
  QFETCH(QColor, foreRgb);
  const auto w = makeShownWindow({120, 30});
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->setText(QStringLiteral("Góra"));
  w->button->SetBackColor(clYellow);
  w->button->SetForeColor(fore);
  settle();
  // The face of a 120x30 button without outline: two pixels of frame on each side leave ltrb(2, 2,
  // 118, 28).
  const QRect face = ltrb(2, 2, 118, 28);
  QVERIFY(countOf(render(w->button), face, foreRgb) > 0);

  // A new caption colour replaces the old one; the font's own colour plays no part.
  QPalette palette = w->button->palette();
  // Blue serves as a marker: it is neither the face nor a caption colour here, so a single blue
  // pixel would mean the palette's button text was used.
  palette.setColor(QPalette::ButtonText, QColor(0, 0, 255));
  w->button->setPalette(palette);
  w->button->SetForeColor(clGreen);
  const QImage green = render(w->button);
  QVERIFY(countOf(green, face, QColor(0, 128, 0)) > 0);
  QCOMPARE(countOf(green, face, foreRgb), 0);
  QCOMPARE(countOf(green, face, QColor(0, 0, 255)), 0);
}

void ColorButtonLookTest::disabledCaptionIsEmbossed() {
  const auto w = makeShownWindow({120, 30});
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->setText(QStringLiteral("Dół"));
  w->button->SetBackColor(clYellow);
  w->button->SetForeColor(clMaroon);
  w->button->setEnabled(false);
  settle();
  // Counting stays inside the frame, so that the bevel's own shades cannot stand in for the
  // caption's.
  const QRect face = ltrb(2, 2, 118, 28);
  const QImage image = render(w->button);
  QCOMPARE(countOf(image, face, QColor(128, 0, 0)), 0);
  QVERIFY(countOf(image, face, Light) > 0);
  QVERIFY(countOf(image, face, Dark) > 0);
  // Its colour changes nothing visible.
  w->button->SetForeColor(clNavy);
  QCOMPARE(render(w->button), image);
}

void ColorButtonLookTest::disabledCaptionPlace_data() {
  QTest::addColumn<State>("enabledState");
  QTest::addColumn<State>("disabledState");
  QTest::addColumn<int>("shift");
  // Centring puts the enabled caption at the face's corner plus half the spare room. The disabled
  // one gets the same half but counts from (0, 0), so the difference is the face's corner: (2, 2)
  // here, (3, 3) with an outline.
  QTest::newRow("without outline, 2 pixels up and left of centred")
      << State::Plain << State::Disabled << 2;
  QTest::newRow("with the outline of a Default button, 3 pixels")
      << State::DefaultEditFocused << State::DisabledDefaultEditFocused << 3;
}

// The disabled caption is placed by the face's size from the button's corner, so it sits left of
// and above where centring in the face puts the enabled one.
void ColorButtonLookTest::disabledCaptionPlace() {
  QFETCH(State, enabledState);
  QFETCH(State, disabledState);
  QFETCH(int, shift);
  const QString caption = QStringLiteral("Prawo");
  const QFontMetrics metrics(captionFont());
  // Even margins, so that centring lands on whole pixels.
  const QSize size(metrics.horizontalAdvance(caption) + 4 + 30, metrics.height() + 4 + 10);
  // The smaller face, with outline, serves both rows, as it is clear of the frame in either. None
  // of these states shows a focus rectangle, whose dots would otherwise widen the boxes.
  const QRect face = ltrb(3, 3, size.width() - 3, size.height() - 3);

  QRect boxes[2];
  for (const bool disabled : {false, true}) {
    // A fresh window for each pass, so that focus, Default and disabled state do not carry over.
    const auto w = makeShownWindow(size);
    QVERIFY(w);
    w->button->setFont(captionFont());
    w->button->setText(caption);
    w->button->SetBackColor(Face);
    establish(*w, disabled ? disabledState : enabledState);
    // The bool is the index: 0 for the enabled caption, 1 for the disabled one.
    boxes[disabled] = otherThan(render(w->button), face, FaceRgb);
  }
  QVERIFY(!boxes[0].isEmpty());
  QCOMPARE(boxes[1].topLeft(), boxes[0].topLeft() - QPoint(shift, shift));
}

void ColorButtonLookTest::wideCaption_data() {
  QTest::addColumn<bool>("enabled");
  QTest::newRow("enabled: cut off at both sides of the face") << true;
  QTest::newRow("disabled: starts left of the face, not cut off") << false;
}

void ColorButtonLookTest::wideCaption() {
  QFETCH(bool, enabled);
  const QSize size(97, 25);
  const auto w = makeShownWindow(size);
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->SetBackColor(clYellow);
  w->button->SetForeColor(clNavy);
  w->button->setEnabled(enabled);
  settle();
  // The same button in the same state without caption. Comparing against it leaves the caption's
  // pixels as the difference, whatever the frame looks like.
  const QImage empty = render(w->button);
  w->button->setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
  const QImage wide = render(w->button);
  const QRect face = ltrb(2, 2, 95, 23);

  int changedOutsideFace = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      if (!face.contains(x, y))
        changedOutsideFace += pixelAt(wide, {x, y}) != pixelAt(empty, {x, y});
    }
  }
  if (enabled) {
    QCOMPARE(changedOutsideFace, 0);
    // Each strip is 2 columns by 21 rows, 42 pixels. Fewer than 42 yellow ones means that the
    // caption reaches that side of the face, so it was cut there rather than being narrow enough
    // to fit.
    QVERIFY(countOf(wide, ltrb(2, 2, 4, 23), QColor(255, 255, 0)) < 2 * 21);
    QVERIFY(countOf(wide, ltrb(93, 2, 95, 23), QColor(255, 255, 0)) < 2 * 21);
  } else {
    QVERIFY(changedOutsideFace > 0);
    int changedLeftOfFace = 0;
    for (int y = 0; y < size.height(); ++y) {
      // Columns 0 and 1 belong to the frame, so a change there shows the caption starting left of
      // the face.
      for (int x = 0; x < 2; ++x)
        changedLeftOfFace += pixelAt(wide, {x, y}) != pixelAt(empty, {x, y});
    }
    QVERIFY(changedLeftOfFace > 0);
  }
}

void ColorButtonLookTest::lineBreakKeepsOneLine() {
  const auto w = makeShownWindow({160, 60});
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->setText(QStringLiteral("Jeden\nDwa"));
  w->button->SetBackColor(clYellow);
  settle();
  const QRect box = otherThan(render(w->button), ltrb(2, 2, 158, 58), QColor(255, 255, 0));
  QVERIFY(!box.isEmpty());
  // Two checks together: the height rules out a second line, and a width beyond that of "Jeden"
  // shows that the text after the break is still drawn. The button is high enough for two lines,
  // so the height is not limited by clipping.
  QVERIFY2(box.height() <= QFontMetrics(captionFont()).height(),
           qPrintable(QString::number(box.height())));
  QVERIFY(box.width() > QFontMetrics(captionFont()).horizontalAdvance(QStringLiteral("Jeden")));
}

// "&" underlines the next character in an enabled caption; a disabled caption shows it as it is.
void ColorButtonLookTest::accelerator() {
  const auto w = makeShownWindow({120, 30});
  QVERIFY(w);
  w->button->setFont(captionFont());
  w->button->SetBackColor(clYellow);
  const QRect face = ltrb(2, 2, 118, 28);
  const auto renderText = [&](const QString& text) {
    w->button->setText(text);
    return render(w->button);
  };
  const QImage plain = renderText(QStringLiteral("Go"));
  const QImage marked = renderText(QStringLiteral("&Go"));
  QRect underline;
  for (int y = face.top(); y < bottom(face); ++y) {
    for (int x = face.left(); x < right(face); ++x) {
      // Both captions should have their letters in the same place, leaving the underline as the
      // sole difference. A drawn "&" or shifted letters would make the box as high as the glyphs
      // and fail the two-row limit.
      if (pixelAt(plain, {x, y}) != pixelAt(marked, {x, y})) underline |= QRect(x, y, 1, 1);
    }
  }
  QVERIFY2(!underline.isEmpty() && underline.height() <= 2,
           qPrintable(QStringLiteral("%1 rows").arg(underline.height())));
  QVERIFY(underline.top() > face.center().y());
  // "&&" shows one "&" and marks nothing.
  const QRect goBox = otherThan(plain, face, QColor(255, 255, 0));
  const QRect ampersandBox =
      otherThan(renderText(QStringLiteral("&&Go")), face, QColor(255, 255, 0));
  // Wider than "Go" by the one "&" that is drawn.
  QVERIFY(ampersandBox.width() > goBox.width());

  w->button->setEnabled(false);
  const int plainWidth =
      otherThan(renderText(QStringLiteral("Go")), face, QColor(255, 255, 0)).width();
  const int markedWidth =
      otherThan(renderText(QStringLiteral("&Go")), face, QColor(255, 255, 0)).width();
  // Disabled, the "&" is drawn as a character and takes up width, so the marked caption must be
  // the wider one.
  QVERIFY(markedWidth > plainWidth);
}

KAMERA_TEST_MAIN(ColorButtonLookTest)
#include "tst_colorbutton_look.moc"
