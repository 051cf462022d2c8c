// A storm of random user actions on the whole panel, in this process, over a pseudo-terminal:
// every frame checked against what the handler rules make of each action, and the look against
// the slots. The second run takes the far end away at random moments and brings a new one in
// through the serial settings dialog: nothing that changed meanwhile may be lost.
#include "Application.h"
#include "ColorButton.h"
#include "ComLed.h"
#include "ComPort.h"
#include "Image.h"
#include "ModalCatcher.h"
#include "PtyPair.h"
#include "SpeedButton.h"
#include "TestMain.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>

namespace {

using Slots = std::array<std::uint8_t, 8>;

QByteArray frameOf(const Slots& state) {
  return QByteArray(reinterpret_cast<const char*>(state.data()), state.size());
}

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// What the handler rules make of the actions: the slots, and the frames (or, while the far end
// is gone, the failure reports) that must follow.
class Expectation {
public:
  const Slots& state() const { return m_slots; }
  void toggle(int slot) {
    m_slots[slot] = m_slots[slot] ? 0 : 255;
    send();
  }
  void allOff() {
    m_slots.fill(0);
    send();
  }
  void setFailing(bool failing) { m_failing = failing; }
  std::deque<QByteArray>& frames() { return m_frames; }
  int& failures() { return m_failures; }

private:
  void send() {
    if (m_failing)
      ++m_failures;
    else
      m_frames.push_back(frameOf(m_slots));
  }

  Slots m_slots{};
  bool m_failing = false;
  std::deque<QByteArray> m_frames;
  int m_failures = 0;
};

// Answers the settings dialog with the port chosen for it, if any, and OK; the error boxes that
// the panel opens while an action runs are noted and confirmed by the catcher.
class ModalAnswerer {
public:
  void choosePort(const QString& name) { m_port = name; }
  QStringList takeBoxes() { return m_catcher.takeTexts(); }
  int dialogs() const { return m_dialogs; }

private:
  ModalCatcher m_catcher{[this](QWidget* modal) {
    if (auto* port = modal->findChild<QComboBox*>(QStringLiteral("PortCombo"))) {
      ++m_dialogs;
      port->setCurrentIndex(port->findText(m_port));
      modal->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    }
  }};
  QString m_port;
  int m_dialogs = 0;
};

enum class Action {
  LightClick,        // left click on a lighting button
  LightOtherButton,  // right or middle click on a lighting button: no click
  LightDoubleClick,  // the second press comes as a double click: one toggle in all
  AllOff,            // "Wyłącz"
  DirectionHold,     // any mouse button pressed and released on a direction button
  DirectionDragOff,  // pressed, pointer moved off, released elsewhere
  DirectionDoubleClick,
  DirectionFromOutside,     // a button down outside the program, another pressed on a direction
  DirectionSeveralButtons,  // two or three mouse buttons down together on one direction
  Tab,
  BackTab,
  Space,
  Enter,
};

}  // namespace

class StormTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void storm_data();
  void storm();

private:
  struct Output {
    TColorButton* button;
    int slot;
    TComLed* lamp;
  };

  Action pickAction();
  const Output& pickDirection();
  void run(Action action);
  void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
  void activateWindow();
  QPoint centre(QWidget* widget) const;
  void afterEvent();
  void afterAction();
  void checkFrames();
  void checkLook();
  QString where() const;
  void loseFarEnd();
  void bringNewFarEnd();

  std::unique_ptr<PtyPair> m_farEnd;
  QStringList m_portMap;
  int m_portsMade = 0;
  std::mt19937 m_random;
  Expectation m_expected;
  std::unique_ptr<ModalAnswerer> m_answerer;
  // A plain window away from the panel, none of the program's widgets: everything outside it.
  QWindow m_outside;
  std::vector<Output> m_lights, m_directions;
  bool m_failing = false;
  int m_actions = 0;
  const char* m_actionName = "";
  int m_sideSleeps = 0;
};

void StormTest::initTestCase() {
  m_farEnd = std::make_unique<PtyPair>();
  m_portMap << QStringLiteral("COM1=") + m_farEnd->devicePath();
  qputenv("KAMERA_PORTS", m_portMap.join(u';').toLocal8Bit());
  Form1 = application()->createForm<TForm1>();
  Info = application()->createForm<TInfo>();
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
  QCOMPARE(m_farEnd->read(8), QByteArray(8, '\0'));
  m_lights = {{Form1->KKl1, 7, Form1->ComLed1}, {Form1->KKl2, 6, Form1->ComLed2}};
  m_directions = {{Form1->KKl3, 5, nullptr},
                  {Form1->KKl4, 4, nullptr},
                  {Form1->KKl6, 2, nullptr},
                  {Form1->KKl8, 0, nullptr}};
  m_answerer = std::make_unique<ModalAnswerer>();
  m_outside.setGeometry(700, 500, 100, 100);
  m_outside.show();
  QVERIFY(QTest::qWaitForWindowExposed(&m_outside));
}

void StormTest::storm_data() {
  QTest::addColumn<unsigned>("seed");
  QTest::addColumn<bool>("farEndFails");
  QTest::newRow("steady far end") << 20261222u << false;
  QTest::newRow("far end lost at random and replaced") << 7041983u << true;
}

void StormTest::storm() {
  QFETCH(unsigned, seed);
  QFETCH(bool, farEndFails);
  m_random.seed(seed);
  m_sideSleeps = 0;
  int outages = 0;
  // Start from a known state whatever the row before left.
  if (m_failing) bringNewFarEnd();
  click(Form1->KlWyl);
  m_answerer->takeBoxes();
  m_farEnd->readAll(std::chrono::milliseconds(20));
  m_expected = Expectation();
  QCOMPARE(frameOf(OutputSlots), frameOf(m_expected.state()));

  int outageLeft = 0;
  constexpr int actionCount = 10000;
  for (m_actions = 0; m_actions < actionCount; ++m_actions) {
    if (farEndFails) {
      if (m_failing && --outageLeft == 0)
        bringNewFarEnd();
      else if (!m_failing && std::uniform_int_distribution(0, 99)(m_random) == 0) {
        loseFarEnd();
        ++outages;
        outageLeft = std::uniform_int_distribution(1, 6)(m_random);
      }
      if (QTest::currentTestFailed()) return;
    }
    run(pickAction());
    if (QTest::currentTestFailed()) return;
  }
  if (m_failing) bringNewFarEnd();
  // Whatever was held has been let go: no direction output stays on.
  for (const Output& d : m_directions) QCOMPARE(OutputSlots[d.slot], 0);
  qInfo("%d actions, %d presses waiting 30 ms on \"Lewo\" or \"Prawo\", %d far ends lost",
        actionCount, m_sideSleeps, outages);
}

Action StormTest::pickAction() {
  struct Weighted {
    Action action;
    double weight;
    const char* name;
  };
  // The direction actions are most of what can go wrong.
  static constexpr Weighted weights[] = {
      {Action::LightClick, 22, "click on a lighting button"},
      {Action::LightOtherButton, 4, "right or middle click on a lighting button"},
      {Action::LightDoubleClick, 4, "double click on a lighting button"},
      {Action::AllOff, 3, "click on \"Wyłącz\""},
      {Action::DirectionHold, 30, "press and release on a direction button"},
      {Action::DirectionDragOff, 8, "press on a direction button, release off it"},
      {Action::DirectionDoubleClick, 4, "double click on a direction button"},
      {Action::DirectionFromOutside, 8,
       "a button down outside the program, another pressed and both released on a direction"},
      {Action::DirectionSeveralButtons, 8, "several mouse buttons held together on a direction"},
      {Action::Tab, 10, "Tab"},
      {Action::BackTab, 3, "Shift+Tab"},
      {Action::Space, 6, "Space"},
      {Action::Enter, 6, "Enter"}};
  static std::discrete_distribution<std::size_t> pick = [] {
    std::vector<double> w;
    for (const Weighted& entry : weights) w.push_back(entry.weight);
    return std::discrete_distribution<std::size_t>(w.begin(), w.end());
  }();
  const Weighted& chosen = weights[pick(m_random)];
  m_actionName = chosen.name;
  return chosen.action;
}

const StormTest::Output& StormTest::pickDirection() {
  // "Lewo" and "Prawo" wait 30 ms on every press; chosen seldom, they keep the run short.
  static std::discrete_distribution<int> pick({10, 10, 1, 1});
  return m_directions[pick(m_random)];
}

QPoint StormTest::centre(QWidget* widget) const {
  return widget->mapTo(Form1, widget->rect().center());
}

void StormTest::click(QWidget* widget, Qt::MouseButton button) {
  QTest::mouseClick(Form1->windowHandle(), button, {}, centre(widget));
}

// Keys go to the active window. A window manager gives the activation back to the panel when an
// error box closes; the offscreen platform does not, so the storm does it before every key.
void StormTest::activateWindow() {
  if (QApplication::activeWindow() == Form1) return;
  Form1->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void StormTest::run(Action action) {
  QWindow* window = Form1->windowHandle();
  const auto sideSleep = [this](const Output& d) { m_sideSleeps += d.slot == 0 || d.slot == 2; };
  switch (action) {
    case Action::LightClick: {
      const Output& light = m_lights[m_random() % 2];
      QTest::mousePress(window, Qt::LeftButton, {}, centre(light.button));
      afterEvent();  // a click sends at its release
      QTest::mouseRelease(window, Qt::LeftButton, {}, centre(light.button));
      m_expected.toggle(light.slot);
      break;
    }
    case Action::LightOtherButton:
      click(m_lights[m_random() % 2].button, m_random() % 2 ? Qt::RightButton : Qt::MiddleButton);
      break;
    case Action::LightDoubleClick: {
      const Output& light = m_lights[m_random() % 2];
      QTest::mouseDClick(window, Qt::LeftButton, {}, centre(light.button));
      m_expected.toggle(light.slot);
      break;
    }
    case Action::AllOff:
      click(Form1->KlWyl);
      m_expected.allOff();
      break;
    case Action::DirectionHold: {
      const Output& d = pickDirection();
      static constexpr Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                                    Qt::MiddleButton};
      const Qt::MouseButton button = buttons[m_random() % 4];
      QTest::mousePress(window, button, {}, centre(d.button));
      m_expected.toggle(d.slot);
      sideSleep(d);
      afterEvent();
      QTest::mouseRelease(window, button, {}, centre(d.button));
      m_expected.toggle(d.slot);
      break;
    }
    case Action::DirectionDragOff: {
      const Output& d = pickDirection();
      QTest::mousePress(window, Qt::LeftButton, {}, centre(d.button));
      m_expected.toggle(d.slot);
      sideSleep(d);
      afterEvent();
      // The picture in the middle of the cross belongs to no button.
      QTest::mouseMove(window, centre(Form1->Image1));
      afterEvent();
      QTest::mouseRelease(window, Qt::LeftButton, {}, centre(Form1->Image1));
      m_expected.toggle(d.slot);
      break;
    }
    case Action::DirectionDoubleClick: {
      const Output& d = pickDirection();
      QTest::mouseDClick(window, Qt::LeftButton, {}, centre(d.button));
      for (int i = 0; i < 4; ++i) m_expected.toggle(d.slot);
      sideSleep(d);
      sideSleep(d);
      break;
    }
    case Action::DirectionFromOutside: {
      const Output& d = pickDirection();
      std::array<Qt::MouseButton, 3> buttons{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
      std::shuffle(buttons.begin(), buttons.end(), m_random);
      const auto [outer, inner] = std::pair{buttons[0], buttons[1]};
      QTest::mousePress(&m_outside, outer, {}, QPoint(50, 50));
      afterEvent();
      QTest::mouseMove(window, centre(d.button));
      afterEvent();
      QTest::mousePress(window, inner, {}, centre(d.button));
      m_expected.toggle(d.slot);
      sideSleep(d);
      afterEvent();
      // Only the release of the button that went down on the direction ends the hold.
      if (m_random() % 2) {
        QTest::mouseRelease(window, outer, {}, centre(d.button));
        afterEvent();
        QTest::mouseRelease(window, inner, {}, centre(d.button));
      } else {
        QTest::mouseRelease(window, inner, {}, centre(d.button));
        m_expected.toggle(d.slot);
        afterEvent();
        QTest::mouseRelease(window, outer, {}, centre(d.button));
        break;
      }
      m_expected.toggle(d.slot);
      break;
    }
    case Action::DirectionSeveralButtons: {
      const Output& d = pickDirection();
      std::array<Qt::MouseButton, 3> buttons{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
      std::shuffle(buttons.begin(), buttons.end(), m_random);
      const std::size_t count = 2 + m_random() % 2;
      // On at the first press, off at the last release, nothing in between. While the far end
      // is gone, the error box of each press ends its hold, and the next press is a new one.
      for (std::size_t i = 0; i < count; ++i) {
        QTest::mousePress(window, buttons[i], {}, centre(d.button));
        if (i == 0 || m_failing) {
          m_expected.toggle(d.slot);
          sideSleep(d);
        }
        if (m_failing) m_expected.toggle(d.slot);
        afterEvent();
      }
      std::shuffle(buttons.begin(), buttons.begin() + count, m_random);
      for (std::size_t i = 0; i < count; ++i) {
        QTest::mouseRelease(window, buttons[i], {}, centre(d.button));
        if (i + 1 < count) afterEvent();
      }
      if (!m_failing) m_expected.toggle(d.slot);
      break;
    }
    case Action::Tab:
    case Action::BackTab:
      activateWindow();
      QTest::keyClick(window, Qt::Key_Tab,
                      action == Action::BackTab ? Qt::ShiftModifier : Qt::NoModifier);
      break;
    case Action::Space:
    case Action::Enter: {
      activateWindow();
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(window, action == Action::Space ? Qt::Key_Space : Qt::Key_Return);
      // Only a lighting button clicks by key; the direction buttons move by the mouse alone.
      for (const Output& light : m_lights)
        if (focus == light.button) m_expected.toggle(light.slot);
      break;
    }
  }
  afterAction();
}

void StormTest::afterEvent() {
  if (!m_failing) afterAction();  // while the far end is gone, only whole actions are compared
}

QString StormTest::where() const {
  return QStringLiteral("action %1 (%2)").arg(m_actions).arg(QString::fromUtf8(m_actionName));
}

void StormTest::afterAction() {
  if (QTest::currentTestFailed()) return;
  if (m_failing) {
    const QStringList boxes = m_answerer->takeBoxes();
    static const QRegularExpression writeFailed(
        QStringLiteral(R"(^WriteFile function failed \(win error code: \d+\)$)"));
    for (const QString& text : boxes)
      QVERIFY2(writeFailed.match(text).hasMatch(),
               qPrintable(where() + QStringLiteral(": ") + text));
    const int changes = std::exchange(m_expected.failures(), 0);
    QVERIFY2(
        boxes.size() == changes,
        qPrintable(
            where() +
            QStringLiteral(": %1 failure reports for %2 changes").arg(boxes.size()).arg(changes)));
  } else {
    checkFrames();
  }
  if (QTest::currentTestFailed()) return;
  QVERIFY2(
      frameOf(OutputSlots) == frameOf(m_expected.state()),
      qPrintable(where() + QStringLiteral(": slots %1, expected %2")
                               .arg(hex(frameOf(OutputSlots)), hex(frameOf(m_expected.state())))));
  checkLook();
  if (QTest::currentTestFailed()) return;
  if (QGuiApplication::mouseButtons() == Qt::NoButton)
    for (const Output& d : m_directions)
      QVERIFY2(OutputSlots[d.slot] == 0,
               qPrintable(where() + QStringLiteral(": no mouse button down, but ") +
                          d.button->objectName() + QStringLiteral(" is on")));
}

void StormTest::checkFrames() {
  std::deque<QByteArray>& expected = m_expected.frames();
  const int wanted = 8 * static_cast<int>(expected.size());
  const QByteArray got = m_farEnd->read(wanted, std::chrono::milliseconds(1000));
  char extra[64];
  const ssize_t more = ::read(m_farEnd->farEnd(), extra, sizeof extra);
  QVERIFY2(
      more <= 0,
      qPrintable(where() + QStringLiteral(": %1 bytes more than one frame per change").arg(more)));
  QVERIFY2(
      got.size() == wanted,
      qPrintable(where() +
                 QStringLiteral(": %1 bytes for %2 changes").arg(got.size()).arg(expected.size())));
  for (int at = 0; at < got.size(); at += 8) {
    const QByteArray frame = got.mid(at, 8);
    for (const char byte : frame)
      QVERIFY2(byte == 0 || byte == char(0xFF),
               qPrintable(where() + QStringLiteral(": ") + hex(frame)));
    QVERIFY2(frame[1] == 0 && frame[3] == 0,
             qPrintable(where() + QStringLiteral(": ") + hex(frame)));
    QVERIFY2(frame == expected.front(),
             qPrintable(
                 where() +
                 QStringLiteral(": frame %1, expected %2").arg(hex(frame), hex(expected.front()))));
    expected.pop_front();
  }
  if (!got.isEmpty()) QCOMPARE(got.right(8), frameOf(OutputSlots));
}

void StormTest::checkLook() {
  for (const std::vector<Output>* outputs : {&m_lights, &m_directions}) {
    for (const Output& o : *outputs) {
      const bool on = OutputSlots[o.slot] != 0;
      QVERIFY2(o.button->ForeColor() == (on ? clGreen : clWindowText),
               qPrintable(where() + QStringLiteral(": caption of ") + o.button->objectName()));
      if (o.lamp)
        QVERIFY2(o.lamp->State() == (on ? TComLed::lsOn : TComLed::lsOff),
                 qPrintable(where() + QStringLiteral(": lamp of ") + o.button->objectName()));
    }
  }
}

void StormTest::loseFarEnd() {
  m_farEnd->hangUp();
  m_failing = true;
  m_expected.setFailing(true);
}

// A new pseudo-terminal under a new port name, chosen in the settings dialog ("Parametry").
void StormTest::bringNewFarEnd() {
  auto farEnd = std::make_unique<PtyPair>();
  const QString name = QStringLiteral("STORM%1").arg(++m_portsMade);
  m_portMap << name + u'=' + farEnd->devicePath();
  qputenv("KAMERA_PORTS", m_portMap.join(u';').toLocal8Bit());
  m_farEnd = std::move(farEnd);
  m_answerer->choosePort(name);
  const int dialogsBefore = m_answerer->dialogs();
  click(Form1->Ustawienia);
  QCOMPARE(m_answerer->dialogs(), dialogsBefore + 1);
  const QStringList boxes = m_answerer->takeBoxes();
  QVERIFY2(boxes.isEmpty(), qPrintable(QStringLiteral("switching to the new port: ") +
                                       boxes.join(QStringLiteral("; "))));
  QCOMPARE(Form1->ComPort->Port(), name);
  QVERIFY(Form1->ComPort->Connected());
  m_failing = false;
  m_expected.setFailing(false);
  // The dialog sends nothing; the next change carries the whole state, every change made
  // while the far end was gone included, which CheckFrames compares frame by frame.
  QCOMPARE(m_farEnd->readAll(std::chrono::milliseconds(5)), QByteArray());
}

KAMERA_TEST_MAIN(StormTest)
#include "tst_storm.moc"
