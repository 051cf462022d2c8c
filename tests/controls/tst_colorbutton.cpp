// The colour button as a push button: its colour properties and when they repaint, a stored layout
// setting them, hovering, the active look following the focus, clicks by mouse and keyboard, and
// the mouse-down and mouse-up events for every mouse button.
#include "ButtonFixture.h"
#include "ColorButton.h"
#include "TestMain.h"
#include "ui_ColorButtonLayout.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Lets mouse buttons and modifiers travel in a QVariant, as the data columns and the recorded
// signal arguments of mouseDownAndUp() do.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

using namespace TestColors;

// Ties a name used in the hover scripts to the value the property takes and to the pixel it must
// give on the face.
struct NamedColor {
  const char* name;
  TColor color;
  QColor rgb;
};
// A colour used by a back=, hover= or expect= step needs a row here. The btnface row expects the
// constant Button instead of RGB numbers written out.
const NamedColor Colors[] = {
    {"yellow", clYellow, QColor(255, 255, 0)},
    {"lime", clLime, QColor(0, 255, 0)},
    {"skyblue", clSkyBlue, QColor(0xA6, 0xCA, 0xF0)},
    {"teal", clTeal, QColor(0, 128, 128)},
    {"btnface", clBtnFace, Button},
};

// An unknown name ends the whole test program, since qFatal does not return; that is also why
// nothing follows it. The reference stays valid because the table lives as long as the program.
const NamedColor& colorNamed(const QString& name) {
  for (const NamedColor& c : Colors) {
    if (name == QLatin1String(c.name)) return c;
  }
  qFatal("no colour %s in the test table", qPrintable(name));
}

// A point on the button's face, clear of the focus rectangle and of the pressed shift.
constexpr QPoint FacePoint{6, 6};
// In the button's own coordinates. inWindow() shifts it by the button's position, (10, 10), so the
// mouse is sent to (30, 22) in the window while the button should report (20, 12).
constexpr QPoint Inside{20, 12};

}  // namespace

// Qt Test calls the private slots as tests and takes the rows of a test from the slot of the same
// name ending in _data. Tests that need a window make a new one through makeShownWindow() for each
// row, so no row inherits focus, colours or a held mouse button from another. That function
// returns null when the window could not be shown or activated, hence the QVERIFY(w) before w is
// used.
class ColorButtonTest : public QObject {
  Q_OBJECT

private slots:
  // Runs once before the tests. The pixel checks compare exact colours, so they need a fixed
  // palette and not that of the desktop.
  void initTestCase() { QApplication::setPalette(testPalette()); }

  void defaults();
  void storedLayoutSetsProperties();
  void propertyWriteRepaintsOnlyOnChange_data();
  void propertyWriteRepaintsOnlyOnChange();
  void stateChangeRepaints_data();
  void stateChangeRepaints();
  void hover_data();
  void hover();
  void activeLookFollowsFocus_data();
  void activeLookFollowsFocus();
  void activeLookIgnoresOtherWindows();
  void clicks_data();
  void clicks();
  void mouseDownAndUp_data();
  void mouseDownAndUp();
  void doubleClickGivesOneClick();
  void releaseOutsideComesBackWithoutClick();
  void clickHandlerMayDeleteTheButton();
  void handlersComeBeforeThePaint();
  void accessibleState_data();
  void accessibleState();
};

// The button has no parent and is never shown, so these are the values the constructor alone
// leaves behind. Other tests build on them: the hover rows without a hover= step expect clBtnFace.
void ColorButtonTest::defaults() {
  TColorButton button;
  QCOMPARE(button.BackColor(), clBtnFace);
  QCOMPARE(button.ForeColor(), clBtnText);
  QCOMPARE(button.HoverColor(), clBtnFace);
  QCOMPARE(button.ActiveLook(), false);
  QCOMPARE(button.Cancel(), false);
  QCOMPARE(button.size(), QSize(75, 25));
  // Tests the Tab bit alone, so a policy that also takes focus by clicking, such as
  // Qt::StrongFocus, passes too.
  QVERIFY(button.focusPolicy() & Qt::TabFocus);
}

// A layout file sets the colours as numbers, system colours as unsigned ones, through the
// properties.
void ColorButtonTest::storedLayoutSetsProperties() {
  // setupUi() makes the widgets children of this form, which deletes them at the end of the test.
  QWidget form;
  Ui::ColorButtonLayout ui;
  ui.setupUi(&form);
  TColorButton* button = ui.KKl1;
  QCOMPARE(button->BackColor(), clYellow);
  // Differs from the default clBtnText, so the check fails if the layout's value never reached the
  // property.
  QCOMPARE(button->ForeColor(), clWindowText);
  QCOMPARE(button->HoverColor(), clSkyBlue);
  QCOMPARE(button->Cancel(), true);
  QCOMPARE(button->geometry(), QRect(8, 48, 97, 25));
  QCOMPARE(button->toolTip(), QStringLiteral("Włącza oświetlenie 1"));
  // grab() makes the button paint itself although the form is never shown.
  QCOMPARE(pixelAt(render(button), {3, 3}), QColor(255, 255, 0));
}

void ColorButtonTest::propertyWriteRepaintsOnlyOnChange_data() {
  QTest::addColumn<QByteArray>("property");
  QTest::addColumn<TColor>("value");
  QTest::addColumn<bool>("repaints");
  // Every button starts with these; the rows assign the same or another colour.
  QTest::newRow("BackColor, same") << QByteArray("BackColor") << clYellow << false;
  QTest::newRow("BackColor, new") << QByteArray("BackColor") << clLime << true;
  QTest::newRow("ForeColor, same") << QByteArray("ForeColor") << clWindowText << false;
  QTest::newRow("ForeColor, new") << QByteArray("ForeColor") << clGreen << true;
  // The test sets BackColor and ForeColor but leaves HoverColor alone, so "same" means the
  // default, clBtnFace.
  QTest::newRow("HoverColor, same") << QByteArray("HoverColor") << clBtnFace << false;
  // A repaint is expected even though the pointer is not over the button and the face looks the
  // same afterwards.
  QTest::newRow("HoverColor, new") << QByteArray("HoverColor") << clTeal << true;
}

// Counts paint events around a single property write. The write goes by name through the
// meta-object, so the row also covers the property's declaration and not just the setter.
void ColorButtonTest::propertyWriteRepaintsOnlyOnChange() {
  QFETCH(QByteArray, property);
  QFETCH(TColor, value);
  QFETCH(bool, repaints);
  const auto w = makeShownWindow();
  QVERIFY(w);
  w->button->SetBackColor(clYellow);
  w->button->SetForeColor(clWindowText);
  // Lets the paints caused by showing the window and by the two setters happen first; otherwise
  // they would be counted below and the "same" rows would fail.
  settle();
  const EventCounter paints(w->button, QEvent::Paint);
  // setProperty() returns false for a name that is no declared property or a value that does not
  // convert, so a misspelt row fails here.
  QVERIFY(w->button->setProperty(property.constData(), QVariant::fromValue(value)));
  settle();
  QCOMPARE(w->button->property(property.constData()).value<TColor>(), value);
  // Asks whether a paint came, not how many, because Qt may merge several update requests into
  // one.
  QCOMPARE(paints.count() > 0, repaints);
}

void ColorButtonTest::stateChangeRepaints_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("disabling") << "disable";
  QTest::newRow("enabling") << "enable";
  QTest::newRow("new font") << "font";
}

void ColorButtonTest::stateChangeRepaints() {
  QFETCH(QString, change);
  const auto w = makeShownWindow();
  QVERIFY(w);
  // Must come before the counter exists: enabling a button that is already enabled changes
  // nothing, and disabling it causes a paint of its own.
  if (change == "enable") w->button->setEnabled(false);
  settle();
  const EventCounter paints(w->button, QEvent::Paint);
  if (change == "disable") w->button->setEnabled(false);
  if (change == "enable") w->button->setEnabled(true);
  if (change == "font") {
    QFont font = w->button->font();
    // pixelSize() is -1 for a font sized in points, in which case 20 is taken. A font of 13 pixels
    // becomes 16, so the new font differs from the old one.
    font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 3 : 20);
    w->button->setFont(font);
  }
  settle();
  QVERIFY(paints.count() > 0);
}

// A script of steps: enter and leave move the pointer in the window; leave-only sends a leave that
// no enter came before; press, drag-out, drag-in and release hold the left button;
// press-plain presses on the plain push button; back=, hover= assign the colours; expect= checks
// BackColor and the face pixel.
void ColorButtonTest::hover_data() {
  QTest::addColumn<QStringList>("steps");
  // Splits at single blanks, so where a script runs over several string literals, each part but
  // the last must end in a blank or two steps would merge into one.
  const auto steps = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
  // No hover= step, so entering shows the default clBtnFace. BackColor itself reads as the hover
  // colour while the pointer is over the button, and the leave brings yellow back.
  QTest::newRow("default hover colour over a yellow face")
      << steps("back=yellow enter expect=btnface leave expect=yellow");
  // Entering saves yellow. The lime written meanwhile shows at once but does not replace the saved
  // colour, so leaving gives yellow and not lime.
  QTest::newRow("BackColor assigned while over shows at once, the saved one returns at leave")
      << steps("back=yellow enter back=lime expect=lime leave expect=yellow");
  // The first visit keeps skyblue after hover=teal, because the hover colour is taken at the
  // enter; the second visit shows teal.
  QTest::newRow("HoverColor changed while over takes effect at the next enter") << steps(
      "back=yellow hover=skyblue enter expect=skyblue hover=teal expect=skyblue leave "
      "expect=yellow "
      "enter expect=teal leave expect=yellow");
  QTest::newRow("a disabled button takes the hover colour too")
      << steps("back=yellow hover=skyblue disable enter expect=skyblue leave expect=yellow");
  // A leave may put a colour back only if an enter saved one. The script tries it both before the
  // first enter and after a finished visit, where a second restore must do no harm.
  QTest::newRow("a leave without an enter changes nothing") << steps(
      "back=yellow leave-only expect=yellow enter expect=btnface leave expect=yellow leave-only "
      "expect=yellow");
  // The left button stays down from press to release, so the crossings happen during a mouse grab.
  // The release comes at the empty point and must leave the face yellow.
  QTest::newRow("while held, the face follows the pointer out and in") << steps(
      "back=yellow hover=skyblue enter press expect=skyblue drag-out expect=yellow drag-in "
      "expect=skyblue "
      "drag-out release expect=yellow enter expect=skyblue");
  // The press gives the mouse grab to the plain button. The hover colour is checked only after the
  // release has ended that grab over the colour button.
  QTest::newRow("released over the button after a press elsewhere") << steps(
      "back=yellow hover=skyblue press-plain drag-in release expect=skyblue leave expect=yellow");
}

// Plays the script one step at a time. The QVERIFY2 checks name the step in their message, and the
// first failure ends the row.
void ColorButtonTest::hover() {
  QFETCH(QStringList, steps);
  const auto w = makeShownWindow();
  QVERIFY(w);
  const QPoint inside = w->inWindow(Inside);
  const QPoint plain = w->plain->geometry().center();
  // Remembers where the pointer was last sent, so that release happens there: over the button
  // after drag-in, at the empty point after drag-out.
  QPoint at = ButtonWindow::Empty;
  for (const QString& step : steps) {
    const QString arg = step.section(u'=', 1);
    // The two words do the same thing; they differ for the reader, who sees whether a mouse button
    // is held.
    if (step == "enter" || step == "drag-in") {
      w->moveTo(at = inside);
    } else if (step == "leave" || step == "drag-out") {
      w->moveTo(at = ButtonWindow::Empty);
    } else if (step == "leave-only") {
      // Sent straight to the button, because moving a pointer that is already outside would
      // produce no leave event.
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(w->button, &leave);
    } else if (step == "press") {
      w->press(Qt::LeftButton, at = inside);
    } else if (step == "press-plain") {
      w->moveTo(at = plain);
      w->press(Qt::LeftButton, at);
    } else if (step == "release") {
      w->release(Qt::LeftButton, at);
    } else if (step == "disable") {
      w->button->setEnabled(false);
    } else if (step.startsWith("back=")) {
      w->button->SetBackColor(colorNamed(arg).color);
    } else if (step.startsWith("hover=")) {
      w->button->SetHoverColor(colorNamed(arg).color);
    } else if (step.startsWith("expect=")) {
      const NamedColor& want = colorNamed(arg);
      // Checked apart from the pixel below, so a property that changed without reaching the face,
      // or the reverse, is told apart.
      QVERIFY2(w->button->BackColor() == want.color,
               qPrintable(QStringLiteral("BackColor at %1").arg(step)));
      QVERIFY2(pixelAt(render(w->button), FacePoint) == want.rgb,
               qPrintable(QStringLiteral("face at %1").arg(step)));
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    // Delivers the enter, leave and paint events of this step before the next one looks at the
    // result.
    settle();
  }
}

void ColorButtonTest::activeLookFollowsFocus_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<bool>("buttonDefault");
  QTest::addColumn<bool>("otherDefault");
  QTest::addColumn<bool>("buttonActive");
  QTest::addColumn<bool>("otherActive");
  // The other button is Default here, yet the focused one alone has the look: focus on a push
  // button outranks Default.
  QTest::newRow("the focused colour button") << "button" << false << true << true << false;
  QTest::newRow("another colour button focused") << "other" << true << false << false << true;
  // Any focused push button takes the look away from the Default one, even a plain one that has no
  // ActiveLook itself.
  QTest::newRow("a plain push button focused, Default or not")
      << "plain" << true << false << false << false;
  QTest::newRow("an edit field focused: the Default one")
      << "edit" << true << false << true << false;
  QTest::newRow("an edit field focused, no Default") << "edit" << false << false << false << false;
  // The window is not a QDialog, which would keep a single default button, so both can be Default
  // at once and both show it.
  QTest::newRow("an edit field focused, both Default") << "edit" << true << true << true << true;
}

void ColorButtonTest::activeLookFollowsFocus() {
  QFETCH(QString, focus);
  QFETCH(bool, buttonDefault);
  QFETCH(bool, otherDefault);
  QFETCH(bool, buttonActive);
  QFETCH(bool, otherActive);
  const auto w = makeShownWindow();
  QVERIFY(w);
  w->button->setDefault(buttonDefault);
  w->other->setDefault(otherDefault);
  // Start from the opposite of the expected look, so that each change is seen.
  QWidget* first = buttonActive ? static_cast<QWidget*>(w->plain) : w->button;
  // On the plain button no colour button has the look; on the colour button it does. For the row
  // with an edit field and a Default button, focus goes to plain and then to edit, so the look has
  // to switch on at the second move.
  first->setFocus();
  QWidget* target = focus == "button"  ? w->button
                    : focus == "other" ? w->other
                    : focus == "plain" ? static_cast<QWidget*>(w->plain)
                                       : w->edit;
  const EventCounter paints(w->button, QEvent::Paint);
  target->setFocus();
  settle();
  // Checked first, so that a focus change the platform refused is not mistaken for a wrong look.
  QVERIFY(target->hasFocus());
  QCOMPARE(w->button->ActiveLook(), buttonActive);
  QCOMPARE(w->other->ActiveLook(), otherActive);
  QVERIFY(paints.count() > 0);
}

// The look belongs to the button's own window: focus moving in another window leaves it.
void ColorButtonTest::activeLookIgnoresOtherWindows() {
  const auto w = makeShownWindow();
  QVERIFY(w);
  w->button->setFocus();
  settle();
  QVERIFY(w->button->ActiveLook());
  QWidget second;
  auto* edit = new QLineEdit(&second);
  // Lies to the right of the first window, which ends at x = 400, so neither covers the other.
  second.setGeometry(500, 0, 200, 50);
  second.show();
  QVERIFY(QTest::qWaitForWindowExposed(&second));
  second.activateWindow();
  // A widget gets the keyboard focus only while its window is active, so the focus check below
  // depends on this wait.
  QVERIFY(QTest::qWaitForWindowActive(&second));
  edit->setFocus();
  settle();
  // Proves that the focus really left the first window; without it the last check could pass
  // because nothing had happened.
  QVERIFY(edit->hasFocus());
  QVERIFY(w->button->ActiveLook());
}

// Steps: focus:<widget>, default:<button|other>, cancel:<button|other>, text:<caption>, disable,
// hide; click, click-out (released outside), dclick, right, middle with the mouse; key:<keys>
// typed to the focused widget.
void ColorButtonTest::clicks_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<int>("buttonClicks");
  QTest::addColumn<int>("otherClicks");
  // Steps are split at blanks, so a caption given with text: cannot contain one.
  const auto steps = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
  QTest::newRow("left click") << steps("focus:plain click") << 1 << 0;
  QTest::newRow("left press released outside") << steps("focus:plain click-out") << 0 << 0;
  QTest::newRow("double click") << steps("dclick") << 1 << 0;
  QTest::newRow("right click") << steps("focus:plain right") << 0 << 0;
  QTest::newRow("middle click") << steps("focus:plain middle") << 0 << 0;
  QTest::newRow("Space on the focused button") << steps("focus:button key:Space") << 1 << 0;
  QTest::newRow("Return on the focused button") << steps("focus:button key:Return") << 1 << 0;
  QTest::newRow("keypad Enter on the focused button") << steps("focus:button key:Enter") << 1 << 0;
  // Return could reach this button twice, as the focused one and as the Default one; it must click
  // once.
  QTest::newRow("Return on the focused Default button, once")
      << steps("default:button focus:button key:Return") << 1 << 0;
  QTest::newRow("Shift+Return on the focused button")
      << steps("focus:button key:Shift+Return") << 0 << 0;
  // The focused button wins over the Default one, which gets no click.
  QTest::newRow("Return on a focused button while another is Default")
      << steps("default:other focus:button key:Return") << 1 << 0;
  QTest::newRow("Return in an edit field clicks the Default button")
      << steps("default:button focus:edit key:Return") << 1 << 0;
  QTest::newRow("Return in an edit field, no Default") << steps("focus:edit key:Return") << 0 << 0;
  QTest::newRow("Return in an edit field, the Default disabled")
      << steps("default:button disable focus:edit key:Return") << 0 << 0;
  QTest::newRow("Ctrl+Return in an edit field")
      << steps("default:button focus:edit key:Ctrl+Return") << 0 << 0;
  // The plain button takes the key for itself. Its own click is not counted; both numbers cover
  // colour buttons alone.
  QTest::newRow("Return on a plain push button leaves the Default alone")
      << steps("default:button focus:plain key:Return") << 0 << 0;
  QTest::newRow("Escape in an edit field clicks the Cancel button")
      << steps("cancel:button focus:edit key:Escape") << 1 << 0;
  // Unlike Return, Escape passes by the focused colour button and goes to the one marked Cancel.
  QTest::newRow("Escape on a focused colour button clicks the Cancel one")
      << steps("cancel:other focus:button key:Escape") << 0 << 1;
  QTest::newRow("Shift+Escape") << steps("cancel:button focus:edit key:Shift+Escape") << 0 << 0;
  QTest::newRow("Alt+Escape") << steps("cancel:button focus:edit key:Alt+Escape") << 0 << 0;
  QTest::newRow("Escape, the Cancel button disabled")
      << steps("cancel:button disable focus:edit key:Escape") << 0 << 0;
  QTest::newRow("Escape, the Cancel button hidden")
      << steps("cancel:button hide focus:edit key:Escape") << 0 << 0;
  QTest::newRow("Escape without a Cancel button") << steps("focus:edit key:Escape") << 0 << 0;
  QTest::newRow("accelerator") << steps("text:&Go focus:edit key:Alt+G") << 1 << 0;
}

// Plays the steps against a new window and then compares the clicks that both colour buttons gave.
// Signals are recorded from the start, so a click caused by a set-up step such as focus: or
// default: would count as well.
void ColorButtonTest::clicks() {
  QFETCH(QStringList, steps);
  QFETCH(int, buttonClicks);
  QFETCH(int, otherClicks);
  const auto w = makeShownWindow();
  QVERIFY(w);
  QSignalSpy buttonSpy(w->button, &QPushButton::clicked);
  QSignalSpy otherSpy(w->other, &QPushButton::clicked);
  const QPoint inside = w->inWindow(Inside);
  // Any name not listed here means the edit field, a misspelt one included.
  const auto named = [&](const QString& name) -> QWidget* {
    if (name == "button") return w->button;
    if (name == "other") return w->other;
    if (name == "plain") return w->plain;
    return w->edit;
  };
  for (const QString& step : steps) {
    const QString arg = step.section(u':', 1);
    if (step.startsWith("focus:")) {
      named(arg)->setFocus();
    } else if (step.startsWith("default:")) {
      // The casts here and for cancel: are unchecked: default: must name a push button and cancel:
      // a colour button, never the edit field.
      static_cast<QPushButton*>(named(arg))->setDefault(true);
    } else if (step.startsWith("cancel:")) {
      static_cast<TColorButton*>(named(arg))->SetCancel(true);
    } else if (step.startsWith("text:")) {
      // Setting the text also sets the accelerator, so "&Go" makes Alt+G work.
      w->button->setText(arg);
    } else if (step == "disable") {
      w->button->setEnabled(false);
    } else if (step == "hide") {
      w->button->hide();
    } else if (step == "click") {
      QTest::mouseClick(w->handle(), Qt::LeftButton, {}, inside);
    } else if (step == "click-out") {
      // The press makes the button grab the mouse, so the release at the empty point is still
      // delivered to it.
      w->press(Qt::LeftButton, inside);
      w->moveTo(ButtonWindow::Empty);
      w->release(Qt::LeftButton, ButtonWindow::Empty);
    } else if (step == "dclick") {
      QTest::mouseDClick(w->handle(), Qt::LeftButton, {}, inside);
    } else if (step == "right" || step == "middle") {
      QTest::mouseClick(w->handle(), step == "right" ? Qt::RightButton : Qt::MiddleButton, {},
                        inside);
    } else if (step.startsWith("key:")) {
      // Turns a text such as "Ctrl+Return" into a key and its modifiers; the count below refuses a
      // sequence of several key strokes.
      const QKeySequence keys = QKeySequence::fromString(arg);
      QVERIFY(keys.count() == 1);
      const QKeyCombination combination = keys[0];
      Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
      // Key_Enter is the keypad key, and real events for it carry the keypad modifier, which the
      // parsed text lacks.
      if (combination.key() == Qt::Key_Enter) modifiers |= Qt::KeypadModifier;
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      // Goes to whichever widget has the focus now, since earlier steps may have moved it, and
      // finds its way to the Default or Cancel button from there.
      QTest::keyClick(focused, combination.key(), modifiers);
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    settle();
  }
  // Long enough for an accelerator's animated click to have come.
  QTest::qWait(250);
  // The wait also gives an unwanted late click time to show up in the rows that expect 0.
  QCOMPARE(buttonSpy.count(), buttonClicks);
  QCOMPARE(otherSpy.count(), otherClicks);
}

void ColorButtonTest::mouseDownAndUp_data() {
  QTest::addColumn<Qt::MouseButton>("mouseButton");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("pressesAndClicks");
  QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << true;
  QTest::newRow("left with Shift")
      << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
  QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << false;
  QTest::newRow("middle with Ctrl")
      << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

// Every mouse button gives mouse-down and mouse-up with its modifiers and the point in the button;
// only the left one takes the focus, shows the pressed look and clicks.
void ColorButtonTest::mouseDownAndUp() {
  QFETCH(Qt::MouseButton, mouseButton);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, pressesAndClicks);
  const auto w = makeShownWindow();
  QVERIFY(w);
  // Parks the focus away from the button, so that the press can be seen to take it or to leave it.
  w->edit->setFocus();
  QSignalSpy downs(w->button, &TColorButton::MouseDown);
  QSignalSpy ups(w->button, &TColorButton::MouseUp);
  QSignalSpy clicks(w->button, &QPushButton::clicked);
  const QPoint inside = w->inWindow(Inside);
  // Qt passes a press that a widget ignores on to its parent. A count of 0 below shows that the
  // button accepts all the mouse buttons tested.
  const EventCounter windowPresses(&w->window, QEvent::MouseButtonPress);

  w->press(mouseButton, inside, modifiers);
  QCOMPARE(downs.count(), 1);
  QCOMPARE(downs[0][0].value<Qt::MouseButton>(), mouseButton);
  QCOMPARE(downs[0][1].value<Qt::KeyboardModifiers>(), modifiers);
  // The signal arguments are the mouse button, the modifiers and the point, which comes back in
  // the button's coordinates: sent to (30, 22), reported as (20, 12).
  QCOMPARE(downs[0][2].toPoint(), Inside);
  QCOMPARE(ups.count(), 0);
  QCOMPARE(w->button->isDown(), pressesAndClicks);
  QCOMPARE(w->button->hasFocus(), pressesAndClicks);
  QCOMPARE(w->edit->hasFocus(), !pressesAndClicks);
  QCOMPARE(windowPresses.count(), 0);

  w->release(mouseButton, inside, modifiers);
  QCOMPARE(ups.count(), 1);
  QCOMPARE(ups[0][0].value<Qt::MouseButton>(), mouseButton);
  QCOMPARE(ups[0][1].value<Qt::KeyboardModifiers>(), modifiers);
  QCOMPARE(ups[0][2].toPoint(), Inside);
  // The release must not give a second mouse-down.
  QCOMPARE(downs.count(), 1);
  QCOMPARE(clicks.count(), pressesAndClicks ? 1 : 0);
  QVERIFY(!w->button->isDown());
}

void ColorButtonTest::doubleClickGivesOneClick() {
  const auto w = makeShownWindow();
  QVERIFY(w);
  QSignalSpy downs(w->button, &TColorButton::MouseDown);
  QSignalSpy ups(w->button, &TColorButton::MouseUp);
  QSignalSpy clicks(w->button, &QPushButton::clicked);
  // Sent as press, release, press, release. Both pairs give mouse-down and mouse-up, but the
  // second press must not lead to another click.
  QTest::mouseDClick(w->handle(), Qt::LeftButton, {}, w->inWindow(Inside));
  QCOMPARE(downs.count(), 2);
  QCOMPARE(ups.count(), 2);
  QCOMPARE(clicks.count(), 1);
  QVERIFY(!w->button->isDown());
}

// The mouse grab brings the release of a press that began on the button back to it, wherever the
// pointer is; released there, it is no click.
void ColorButtonTest::releaseOutsideComesBackWithoutClick() {
  const auto w = makeShownWindow();
  QVERIFY(w);
  QSignalSpy ups(w->button, &TColorButton::MouseUp);
  QSignalSpy clicks(w->button, &QPushButton::clicked);
  // The same button is used twice in a row, so the left release must have ended its grab before
  // the right press begins.
  for (const Qt::MouseButton mouseButton : {Qt::LeftButton, Qt::RightButton}) {
    w->press(mouseButton, w->inWindow(Inside));
    w->moveTo(ButtonWindow::Empty);
    // A held left button springs back when the pointer leaves it; the right one never pressed it
    // down.
    QCOMPARE(w->button->isDown(), false);
    w->release(mouseButton, ButtonWindow::Empty);
  }
  QCOMPARE(ups.count(), 2);
  // The button sits at (10, 10), so the empty point (390, 190) is reported as (380, 180), far
  // outside its 97 by 25 pixels.
  QCOMPARE(ups[0][2].toPoint(), w->button->mapFrom(&w->window, ButtonWindow::Empty));
  QCOMPARE(clicks.count(), 0);
}

// A handler may destroy the button in the middle of its own release handling, so the button must
// not touch itself once clicked() has been sent.
void ColorButtonTest::clickHandlerMayDeleteTheButton() {
  const auto w = makeShownWindow();
  QVERIFY(w);
  // Becomes null when the button is deleted, whereas w->button would be left dangling. The window
  // drops a deleted child by itself, so it is not deleted twice.
  const QPointer<TColorButton> button(w->button);
  connect(button, &QPushButton::clicked, button, [&] { delete button.data(); });
  QTest::mouseClick(w->handle(), Qt::LeftButton, {}, w->inWindow(Inside));
  QVERIFY(button.isNull());
}

// What the press and click handlers send must not wait for the button to paint its pressed or
// released look; that paint follows from the event loop, and the handlers may paint meanwhile.
void ColorButtonTest::handlersComeBeforeThePaint() {
  const auto w = makeShownWindow();
  QVERIFY(w);
  settle();
  EventCounter paints(w->button, QEvent::Paint);
  // -1 can never equal a paint count, so a handler that was not called fails the comparison.
  int paintsAtDown = -1;
  int paintsAtClick = -1;
  bool paintingAtClick = false;
  connect(w->button, &TColorButton::MouseDown, this, [&] { paintsAtDown = paints.count(); });
  connect(w->button, &QPushButton::clicked, this, [&] {
    paintsAtClick = paints.count();
    // Records whether updates are enabled inside the handler: while they are off, nothing the
    // handler does could paint the button.
    paintingAtClick = w->button->updatesEnabled();
  });

  const int before = paints.count();
  w->press(Qt::LeftButton, w->inWindow(Inside));
  // The count seen inside the handler equals the one taken before the press, so no paint came
  // between the press and the signal.
  QCOMPARE(paintsAtDown, before);
  // Updates must be on again after the press, or the pressed look could not be painted by the
  // settle() that follows.
  QVERIFY(w->button->updatesEnabled());
  settle();
  QVERIFY(paints.count() > before);
  QVERIFY(w->button->isDown());

  // Taken anew because the pressed look has been painted by now; the release is measured against
  // this count.
  const int pressed = paints.count();
  w->release(Qt::LeftButton, w->inWindow(Inside));
  QCOMPARE(paintsAtClick, pressed);
  QVERIFY(paintingAtClick);
  settle();
  QVERIFY(paints.count() > pressed);
  QVERIFY(!w->button->isDown());
}

void ColorButtonTest::accessibleState_data() {
  QTest::addColumn<bool>("checkable");
  QTest::addColumn<bool>("checked");
  QTest::addColumn<bool>("held");
  QTest::addColumn<QAccessible::Role>("role");
  QTest::newRow("plain") << false << false << false << QAccessible::Button;
  // Held is set by the program and not by a mouse press, and it must read as pressed without
  // changing the role.
  QTest::newRow("held by the program") << false << false << true << QAccessible::Button;
  // Being checkable turns the role into a check box, whether the button is on or off.
  QTest::newRow("checkable, off") << true << false << false << QAccessible::CheckBox;
  QTest::newRow("checkable, on") << true << true << false << QAccessible::CheckBox;
}

// What a screen reader reads: the caption as the name, the hint as the description, checked
// while checked, pressed while the program holds the button, whichever mouse button it is.
void ColorButtonTest::accessibleState() {
  QFETCH(bool, checkable);
  QFETCH(bool, checked);
  QFETCH(bool, held);
  QFETCH(QAccessible::Role, role);
  TColorButton button;
  button.setText(QStringLiteral("Góra"));
  button.setToolTip(QStringLiteral("Włączenie/wyłączenie urządzenia 3"));
  button.setCheckable(checkable);
  button.setChecked(checked);
  button.setHeld(held);
  // Qt owns and caches the interface, so the test does not delete it; it goes away with the
  // button.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
  QVERIFY(face);
  QCOMPARE(face->role(), role);
  QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Góra"));
  QCOMPARE(face->text(QAccessible::Description), button.toolTip());
  // The state flags are bit-fields, which cannot bind to the references QCOMPARE takes, so they
  // are copied to a bool first.
  QCOMPARE(bool(face->state().checkable), checkable);
  QCOMPARE(bool(face->state().checked), checked);
  QCOMPARE(bool(face->state().pressed), held);
  // Uses the same interface as before, which shows that the state is read from the button at each
  // call and not kept from the first query.
  button.setHeld(!held);
  QCOMPARE(bool(face->state().pressed), !held);
}

KAMERA_TEST_MAIN(ColorButtonTest)
#include "tst_colorbutton.moc"
