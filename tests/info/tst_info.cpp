/*
 * Checks the TInfo window from its stored properties to its behaviour on the screen: layout, label
 * fonts, colours, picture, scrolling, focus and the ways of closing it. The test functions share
 * one window, m_info, which init() builds and cleanup() destroys, so palettes, sizes and results
 * do not carry over. Functions ending in _data supply the rows for the test of the same name.
 * Tests that need the window modal go through execWith(), which hands their steps to a
 * ModalCatcher and then blocks in exec() until those steps, or its own fallback, close the window.
 */
#include "BitBtn.h"
#include "DesignFonts.h"
#include "Image.h"
#include "ModalCatcher.h"
#include "StaticText.h"
#include "TestMain.h"
#include "Unit3.h"

#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// layout() and shownAgain() compare this text character for character, so the space after the last
// full stop counts; description() checks for it separately.
const QString Description = QStringLiteral(
    "Program sterujący kamerą w czterech kierunkach i włączaniem dwóch kanałów oświetlenia za "
    "pomocą jednej pary przewodów poprzez port RS232 (np. COM1). Do portu musi być podłączona "
    "przystawka z rejestrem przesuwnym. Parametry transmisji 9600, 8,N,1. ");

// Colours that the system's palette does not have, so that a pixel shows which one it came from.
const QColor Face(230, 200, 120);
// pixels() puts this in the palette's Window role and Face in its Button role, so a background
// painted from the wrong role shows up as this blue.
const QColor Window(40, 160, 200);

// The widget the controls are placed in; their positions in layout_data() and pixels_data() are in
// its coordinates.
QWidget* client(TInfo& info) { return info.findChild<QWidget*>(QStringLiteral("Client")); }

QScrollArea* scroller(TInfo& info) {
  return info.findChild<QScrollArea*>(QStringLiteral("Scroller"));
}

// Compares channel by channel with the limit included. With tolerance 20 against Face (230, 200,
// 120), red 210 still counts as near and red 209 does not.
bool near(QColor a, QColor b, int tolerance = 6) {
  return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
         qAbs(a.blue() - b.blue()) <= tolerance;
}

// One exactly equal pixel is enough. Antialiased glyph edges are blends and do not match, so a hit
// means some pixel carries the full colour.
bool shows(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

// Shows the window modally, runs `act` once it is up, and gives back the modal result. Should
// `act` leave the window open, it is ended with -1 so that the test cannot hang.
int execWith(TInfo& info, const std::function<void()>& act) {
  // Has to exist before exec(), which does not return until the window closes, and has to live
  // until then; hence a named local and not a temporary.
  const ModalCatcher catcher([&](QWidget*) {
    // Key tests depend on the window being active, since focusWidget() is null otherwise. A
    // failure here only warns, and `act` still runs.
    if (!QTest::qWaitForWindowActive(&info)) qWarning("information window not active");
    act();
    // Gives events that `act` has set off time to arrive before the window is judged to have
    // stayed open.
    QTest::qWait(50);
    // -1 differs from both QDialog::Accepted (1) and QDialog::Rejected (0), so a caller can tell
    // "nothing closed it" from a real result. The Escape row of closing_data() expects exactly
    // this.
    if (info.isVisible()) info.done(-1);
  });
  return info.exec();
}

}  // namespace

class TestInfo : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before each data row as well as before each plain test function.
  void init() { m_info = std::make_unique<TInfo>(); }
  void cleanup() { m_info.reset(); }

  void window() {
    TInfo& info = *m_info;
    QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(info.pos(), QPoint(192, 107));
    QCOMPARE(info.size(), QSize(369, 286));
    QVERIFY(!info.isVisible());
    const Qt::WindowFlags flags = info.windowFlags();
    // Masking leaves only the window type. Qt::Dialog contains the Qt::Window bit, so testing that
    // bit alone would not tell the two apart.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    QCOMPARE(info.windowModality(), Qt::ApplicationModal);
    QCOMPARE(info.backgroundRole(), QPalette::Button);
    QCOMPARE(info.font().pixelSize(), 11);
    QVERIFY(!info.font().bold());
    // QFontInfo reports the font actually found, not the one asked for, so this fails if the
    // substitute family is not available.
    QCOMPARE(QFontInfo(info.font()).family(), QString::fromLatin1(SubstituteFamily));
    // The extent of the controls: Image1 ends at 224 + 129 = 353 across and StaticText1 at 112 +
    // 169 = 281 down. scrolling() relies on the same limits.
    QCOMPARE(client(info)->minimumSize(), QSize(353, 281));
    // The window belongs to m_info. Deleting itself on close would leave that pointer dangling,
    // and cleanup() would delete it a second time.
    QVERIFY(!info.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(info.Label1->objectName(), QStringLiteral("Label1"));
    QCOMPARE(info.BitBtn1->objectName(), QStringLiteral("BitBtn1"));
  }

  // Every control against the stored layout. A width or height of -1: the label's own text size;
  // 0 pixels: fitted to the designed box (labelsFitTheirBoxes).
  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");  // invalid: the system's window-text colour
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1"
                            << "QLabel" << QRect(16, 16, -1, -1) << 0 << true << QColor(0, 0, 255)
                            << "Opracowanie programu:";
    QTest::newRow("Label2") << "Label2"
                            << "QLabel" << QRect(48, 48, -1, -1) << 0 << true << QColor(128, 0, 0)
                            << "Zespół autorski";
    QTest::newRow("StaticText1") << "StaticText1"
                                 << "TStaticText" << QRect(16, 112, 185, 169) << 13 << false
                                 << QColor() << Description;
    QTest::newRow("Image1") << "Image1"
                            << "TImage" << QRect(224, 40, 129, 177) << 11 << false << QColor()
                            << QString();
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "TBitBtn" << QRect(224, 224, 121, 41) << 11 << false << QColor()
                             << "OK";
  }

  void layout() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    TInfo& info = *m_info;
    auto* widget = info.findChild<QWidget*>(name);
    QVERIFY(widget);
    // inherits() goes by class name and accepts subclasses, so the "QLabel" rows also pass for a
    // class derived from QLabel.
    QVERIFY(widget->inherits(kind.toLatin1()));
    QCOMPARE(widget->parentWidget(), client(info));
    QCOMPARE(widget->pos(), geometry.topLeft());
    // For a width of -1 the expected size is the widget's own size hint; whether that suits the
    // design is left to labelsFitTheirBoxes().
    const QSize size = geometry.width() < 0 ? widget->sizeHint() : geometry.size();
    QCOMPARE(widget->size(), size);
    if (pixels > 0) QCOMPARE(widget->font().pixelSize(), pixels);
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(QFontInfo(widget->font()).family(), QString::fromLatin1(SubstituteFamily));
    const QColor expected =
        colour.isValid() ? colour : QApplication::palette().color(QPalette::WindowText);
    QCOMPARE(widget->palette().color(QPalette::WindowText), expected);
    if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
    // Anchored to the top-left corner: nothing in the window's contents lays them out.
    QVERIFY(!client(info)->layout());
    // Texts are drawn in their colour: the cores of the glyphs carry it exactly.
    if (!text.isEmpty() && qobject_cast<QLabel*>(widget))
      QVERIFY(shows(widget->grab().toImage(), expected));
  }

  // The labels size themselves to their texts, in the largest font at which those texts fit the
  // designed boxes: within them, and one pixel more would not fit.
  void labelsFitTheirBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    QTest::newRow("Label1") << "Label1" << QRect(16, 16, 198, 20);
    QTest::newRow("Label2") << "Label2" << QRect(48, 48, 118, 20);
  }

  void labelsFitTheirBoxes() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    auto* label = m_info->findChild<QLabel*>(name);
    // The box and the label's geometry are both in the parent's coordinates, so this checks
    // position as well as size. The message gives the label's size.
    QVERIFY2(box.contains(label->geometry()),
             qPrintable(QStringLiteral("%1x%2").arg(label->width()).arg(label->height())));
    const QFontMetrics metrics(label->font());
    QVERIFY(label->width() >= metrics.horizontalAdvance(label->text()));
    // Shows that the font is the largest possible: at one pixel more the text must exceed the box
    // in at least one direction.
    QFont larger = label->font();
    larger.setPixelSize(larger.pixelSize() + 1);
    const QSize overgrown = QFontMetrics(larger).size(Qt::TextSingleLine, label->text());
    QVERIFY(overgrown.width() > box.width() || overgrown.height() > box.height());
  }

  // Only the OK button takes the keyboard focus, and it has it while the window is shown.
  void focus() {
    // Looks at the Tab bit alone, over all descendants, so the scroll area and its scroll bars
    // must not be Tab stops either.
    for (QWidget* widget : m_info->findChildren<QWidget*>())
      QCOMPARE(bool(widget->focusPolicy() & Qt::TabFocus), widget == m_info->BitBtn1);
    // Read inside the callback, because once exec() has returned the window is hidden and no
    // longer holds the focus.
    QWidget* focused = nullptr;
    execWith(*m_info, [&] { focused = QApplication::focusWidget(); });
    QCOMPARE(focused, m_info->BitBtn1);
  }

  void description() {
    TStaticText* text = m_info->StaticText1;
    QVERIFY(!text->autoSize());
    QVERIFY(text->wordWrap());
    QCOMPARE(text->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(text->frameShape(), QFrame::NoFrame);
    QVERIFY(text->text().endsWith(QStringLiteral("1. ")));
    QVERIFY(text->text().contains(QStringLiteral("9600, 8,N,1.")));
    QVERIFY(!text->text().contains(QLatin1Char('\n')));
    // Wrapped inside its box, on several lines.
    const int needed = text->heightForWidth(185);
    // 185 and 169 are the width and height of StaticText1 in layout_data().
    QVERIFY2(needed <= 169, qPrintable(QString::number(needed)));
    QVERIFY(needed > 5 * QFontMetrics(text->font()).height());
  }

  // The picture and the window's background, seen on the screen.
  void pixels_data() {
    QTest::addColumn<QPoint>("point");  // in the window's contents
    QTest::addColumn<bool>("background");
    QTest::newRow("empty corner of the window") << QPoint(360, 5) << true;
    // Label2's box ends at 48 + 118 = 166, so x = 173 lies clear of it.
    QTest::newRow("behind Label2, right of its text") << QPoint(48 + 125, 50) << true;
    QTest::newRow("picture, top-left") << QPoint(224, 40) << false;
    QTest::newRow("picture, last column") << QPoint(224 + 123, 100) << false;
    QTest::newRow("picture, bottom-right") << QPoint(224 + 123, 40 + 176) << false;
    // The 223x318 picture, scaled in proportion to the control's height of 177, is 223 * 177 / 318
    // = 124 pixels wide. It covers columns 224 to 347, and the rest of the 129-pixel control, 348
    // to 352, must show the background.
    QTest::newRow("strip right of the picture, first column") << QPoint(224 + 124, 100) << true;
    QTest::newRow("strip right of the picture, last column") << QPoint(224 + 128, 40 + 176) << true;
    // y = 218 lies between the picture's last row, 216, and the top of the button at 224.
    QTest::newRow("below the picture") << QPoint(300, 40 + 178) << true;
  }

  void pixels() {
    QFETCH(QPoint, point);
    QFETCH(bool, background);
    QPalette palette = m_info->palette();
    palette.setColor(QPalette::Button, Face);
    palette.setColor(QPalette::Window, Window);
    m_info->setPalette(palette);
    m_info->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_info.get()));
    // The point is used directly as an image pixel, which holds at a device pixel ratio of 1.
    const QColor seen = m_info->grab().toImage().pixelColor(point);
    // Background must match exactly; a picture pixel need only differ from both palette colours by
    // more than 20 in some channel.
    if (background)
      QCOMPARE(seen, Face);
    else
      QVERIFY2(!near(seen, Face, 20) && !near(seen, Window, 20), qPrintable(seen.name()));
  }

  void picture() {
    QCOMPARE(m_info->Image1->picture(), QStringLiteral(":/kamera/info.jpg"));
    QVERIFY(m_info->Image1->proportional());
    QCOMPARE(m_info->Image1->image().size(), QSize(223, 318));
  }

  void scrolling_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("as designed") << QSize(369, 286) << false << false;
    // The limit itself: at 353x281 no bar may appear, so nothing around the contents may take up
    // room.
    QTest::newRow("exactly the controls' extent") << QSize(353, 281) << false << false;
    QTest::newRow("enlarged") << QSize(700, 500) << false << false;
    // Only the width is short. The horizontal bar takes some height, but 400 leaves ample room for
    // 281, so it does not bring up the vertical bar too.
    QTest::newRow("narrower") << QSize(300, 400) << true << false;
    QTest::newRow("lower") << QSize(500, 250) << false << true;
    QTest::newRow("smaller both ways") << QSize(200, 150) << true << true;
  }

  // Resizing moves and stretches nothing; below the controls' extent scroll bars appear.
  void scrolling() {
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    TInfo& info = *m_info;
    // Needed first, since isVisible() is false for scroll bars in a hidden window.
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QList<QRect> before;
    const QList<QWidget*> controls{info.Label1, info.Label2, info.StaticText1, info.Image1,
                                   info.BitBtn1};
    // Positions are taken relative to the window, not the parent, so a shift of the contents
    // inside the scroll area would show as well.
    for (QWidget* control : controls)
      before << QRect(control->mapTo(&info, QPoint(0, 0)), control->size());
    info.resize(client);
    // The window system may apply the new size later, so the comparison is retried until it holds
    // or times out.
    QTRY_COMPARE(info.size(), client);
    QCoreApplication::processEvents();
    QCOMPARE(scroller(info)->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(scroller(info)->verticalScrollBar()->isVisible(), vertical);
    for (qsizetype i = 0; i < controls.size(); ++i)
      QCOMPARE(QRect(controls[i]->mapTo(&info, QPoint(0, 0)), controls[i]->size()), before[i]);
  }

  void closing_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << "click" << int(QDialog::Accepted);
    QTest::newRow("Return") << "return" << int(QDialog::Accepted);
    QTest::newRow("Enter on the keypad") << "enter" << int(QDialog::Accepted);
    QTest::newRow("Return with the focus elsewhere")
        << "return elsewhere" << int(QDialog::Accepted);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    QTest::newRow("Escape leaves it open") << "escape" << -1;
  }

  // Modal showing, and the ways out of it; afterwards the window is hidden, not destroyed.
  void closing() {
    QFETCH(QString, action);
    QFETCH(int, result);
    TInfo& info = *m_info;
    // Turns null if the window is destroyed, so it is checked before `info` is used again at the
    // end.
    QPointer<TInfo> alive(&info);
    QWidget* modal = nullptr;
    const int got = execWith(info, [&] {
      modal = QApplication::activeModalWidget();
      QWidget* focus = QApplication::focusWidget();
      if (action == "click")
        QTest::mouseClick(info.BitBtn1, Qt::LeftButton);
      else if (action == "return")
        QTest::keyClick(focus, Qt::Key_Return);
      else if (action == "enter")
        QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
      else if (action == "return elsewhere")
        QTest::keyClick(scroller(info), Qt::Key_Return);
      else if (action == "close")
        info.close();
      else if (action == "escape")
        QTest::keyClick(focus, Qt::Key_Escape);
    });
    QCOMPARE(modal, &info);
    QCOMPARE(got, result);
    QVERIFY(alive);
    QVERIFY(!info.isVisible());
  }

  // While the window is shown, a click on another window of the program does nothing.
  void otherWindowsBlocked() {
    QWidget main;
    auto* button = new QPushButton(QStringLiteral("Opis"), &main);
    button->setGeometry(10, 10, 80, 30);
    main.move(0, 0);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const auto clickMain = [&] {
      // Sent to the native window, so it takes the path on which modality blocks input. The point
      // is the button's centre: 10 + 80 / 2 = 50 and 10 + 30 / 2 = 25.
      QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
    };
    execWith(*m_info, [&] {
      clickMain();
      QCoreApplication::processEvents();
      m_info->BitBtn1->click();
    });
    QCOMPARE(clicks, 0);
    // The same click must count once the window is closed; otherwise the 0 above could just mean
    // that it missed the button.
    clickMain();
    QCOMPARE(clicks, 1);
  }

  // The next showing is the same window with the same contents.
  void shownAgain() {
    TInfo& info = *m_info;
    QImage first, second;
    const auto look = [&](QImage& into) {
      // Grabbed before the click on OK, while the window is still up, and from the contents alone.
      into = scroller(info)->widget()->grab().toImage();
      info.BitBtn1->click();
    };
    QCOMPARE(execWith(info, [&] { look(first); }), int(QDialog::Accepted));
    QVERIFY(!info.isVisible());
    QCOMPARE(execWith(info, [&] { look(second); }), int(QDialog::Accepted));
    QCOMPARE(second, first);
    QCOMPARE(info.StaticText1->text(), Description);
    QCOMPARE(info.pos(), QPoint(192, 107));
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      windows += qobject_cast<TInfo*>(top) != nullptr;
    // Counts TInfo windows in the whole program, so showing it again must not have created
    // another.
    QCOMPARE(windows, 1);
  }

private:
  std::unique_ptr<TInfo> m_info;
};

KAMERA_TEST_MAIN(TestInfo)
#include "tst_info.moc"
