// Mouse input goes through the window, as the window system delivers it: the implicit grab of a
// pressed button and the buttons held down elsewhere then work as for a real user.
#define QTEST_QPA_MOUSE_HANDLING

#include "ColorButton.h"
#include "DirectionHolds.h"

#include <QTest>
#include <QWindow>

#include <map>
#include <memory>

namespace {

// Four direction buttons laid out as on the panel, and a fifth button that is none, on a window
// of their own; every handler run is written down.
struct Cross {
  // Owns the buttons as their Qt parent; the map keeps plain pointers, good for as long as the
  // Cross lives.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::map<QString, TColorButton*> buttons;
  QStringList runs;

  // The handlers built here keep this object's address and append to its list, so a Cross has to
  // stay where it was constructed while its window lives.
  Cross() {
    window->resize(219, 313);
    const auto add = [this](const QString& name, QRect place) {
      auto* button = new TColorButton(window.get());
      button->setText(name);
      button->setGeometry(place);
      buttons[name] = button;
      return button;
    };
    add(QStringLiteral("Oświetlenie 1"), {8, 48, 97, 25});
    // Creates the button and binds its two handlers, which append for instance "Góra on" and "Góra
    // off". They copy the name, as they are called long after this constructor's arguments are
    // gone.
    const auto direction = [&](const QString& name, QRect place) {
      return DirectionHolds::Direction{add(name, place),
                                       [this, name] { runs << name + QStringLiteral(" on"); },
                                       [this, name] { runs << name + QStringLiteral(" off"); }};
    };
    // Braced lists are evaluated from left to right, so the buttons come into being as Góra, Dół,
    // Lewo, Prawo, after the fifth one. Qt's default Tab order follows that order of creation.
    new DirectionHolds(*window, {{direction(QStringLiteral("Góra"), {64, 152, 57, 49}),
                                  direction(QStringLiteral("Dół"), {64, 248, 57, 49}),
                                  direction(QStringLiteral("Lewo"), {8, 200, 57, 49}),
                                  direction(QStringLiteral("Prawo"), {120, 200, 57, 49})}});
  }

  // What ran since the last look.
  QStringList taken() { return std::exchange(runs, {}); }
};

}  // namespace

// Plays short scripts of mouse and keyboard steps against a fresh Cross and compares, after every
// step, what the handlers wrote down with the text the row expects for that step.
class TestDirectionHolds : public QObject {
  Q_OBJECT

private slots:
  // Mouse buttons pressed on the window and elsewhere, several at once, released in either
  // order: a direction is held exactly while a mouse button that went down on it is still down,
  // and a keyboard focus change alone ends no hold. Every row ends with all mouse buttons up;
  // the handlers are looked at after every step.
  void mixedButtons_data() {
    // Steps are words split at spaces: press takes a mouse button and a place, release a mouse
    // button, move a place, focus a caption; tab and backtab stand alone. The place is a caption
    // or "outside".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("runs");  // what each step runs, "" for nothing

    // Splits the pairs into two lists of equal length, so that entry i of the second belongs to
    // step i of the first.
    const auto row = [](const char* name,
                        std::initializer_list<std::pair<const char*, const char*>> steps) {
      QStringList words;
      QStringList runs;
      for (const auto& [step, run] : steps) {
        words << QString::fromUtf8(step);
        runs << QString::fromUtf8(run);
      }
      QTest::newRow(name) << words << runs;
    };
    // The middle button went down on another window, so it counts for no direction: Góra follows
    // the left button alone and the later middle release runs nothing.
    row("middle outside, left click on Góra, middle up", {{"press middle outside", ""},
                                                          {"move Góra", ""},
                                                          {"press left Góra", "Góra on"},
                                                          {"release left", "Góra off"},
                                                          {"release middle", ""}});
    row("middle outside, left on Góra, middle up first", {{"press middle outside", ""},
                                                          {"move Góra", ""},
                                                          {"press left Góra", "Góra on"},
                                                          {"release middle", ""},
                                                          {"release left", "Góra off"}});
    row("right outside, left click on Prawo, right up", {{"press right outside", ""},
                                                         {"move Prawo", ""},
                                                         {"press left Prawo", "Prawo on"},
                                                         {"release left", "Prawo off"},
                                                         {"release right", ""}});
    row("right outside, left on Prawo, right up first", {{"press right outside", ""},
                                                         {"move Prawo", ""},
                                                         {"press left Prawo", "Prawo on"},
                                                         {"release right", ""},
                                                         {"release left", "Prawo off"}});
    // The right button starts the hold and the left one joins it without a second "on". The right
    // release leaves the left still down, so "Góra off" waits for the last of the two.
    row("middle outside, right and left on Góra", {{"press middle outside", ""},
                                                   {"move Góra", ""},
                                                   {"press right Góra", "Góra on"},
                                                   {"press left Góra", ""},
                                                   {"release right", ""},
                                                   {"release middle", ""},
                                                   {"release left", "Góra off"}});
    // With the middle button down from elsewhere, the press over Dół starts a second hold beside
    // Góra's, and each ends with its own button. Without that middle button the same press is
    // counted for Góra, as a later row has it.
    row("middle outside, left on Góra, right on Dół", {{"press middle outside", ""},
                                                       {"move Góra", ""},
                                                       {"press left Góra", "Góra on"},
                                                       {"move Dół", ""},
                                                       {"press right Dół", "Dół on"},
                                                       {"release left", "Góra off"},
                                                       {"release right", "Dół off"},
                                                       {"release middle", ""}});
    row("left down outside, released over Góra",
        {{"press left outside", ""}, {"move Góra", ""}, {"release left", ""}});
    row("right down outside, released over Dół",
        {{"press right outside", ""}, {"move Dół", ""}, {"release right", ""}});
    // The move makes the outside window the target of the steps that follow, so the release is
    // sent there; Góra has to go off in that same step all the same.
    row("left on Góra, released where the window does not see it",
        {{"press left Góra", "Góra on"}, {"move outside", ""}, {"release left", "Góra off"}});
    row("left and right on Góra, right up first", {{"press left Góra", "Góra on"},
                                                   {"press right Góra", ""},
                                                   {"release right", ""},
                                                   {"release left", "Góra off"}});
    row("left and right on Dół, left up first", {{"press left Dół", "Dół on"},
                                                 {"press right Dół", ""},
                                                 {"release left", ""},
                                                 {"release right", "Dół off"}});
    // Góra's hold is going on when the right button goes down over Dół, so that button joins Góra:
    // Dół stays silent, and Góra goes off with the right button, not with the left.
    row("left on Góra, right pressed over Dół belongs to Góra", {{"press left Góra", "Góra on"},
                                                                 {"move Dół", ""},
                                                                 {"press right Dół", ""},
                                                                 {"release left", ""},
                                                                 {"release right", "Góra off"}});
    // Moving over another direction neither ends the hold nor starts one there.
    row("left on Lewo, moved to Prawo, released there",
        {{"press left Lewo", "Lewo on"}, {"move Prawo", ""}, {"release left", "Lewo off"}});
    // Tab takes the keyboard focus off the held button while the mouse button stays down; the hold
    // must outlast that.
    row("Tab during a hold on Góra",
        {{"press left Góra", "Góra on"}, {"tab", ""}, {"release left", "Góra off"}});
    row("Shift+Tab during a hold on Dół",
        {{"press left Dół", "Dół on"}, {"backtab", ""}, {"release left", "Dół off"}});
    row("Tab twice during a right-button hold on Lewo",
        {{"press right Lewo", "Lewo on"}, {"tab", ""}, {"tab", ""}, {"release right", "Lewo off"}});
    row("focus moved by the program during a hold on Góra", {{"press left Góra", "Góra on"},
                                                             {"focus Oświetlenie 1", ""},
                                                             {"release left", "Góra off"}});
    row("middle outside, Tab during the hold on Góra", {{"press middle outside", ""},
                                                        {"move Góra", ""},
                                                        {"press left Góra", "Góra on"},
                                                        {"tab", ""},
                                                        {"release middle", ""},
                                                        {"release left", "Góra off"}});
  }

  void mixedButtons() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, runs);

    Cross cross;
    // A plain window away from the cross, none of the program's widgets, stands for everything
    // outside the program.
    QWindow outside;
    outside.setGeometry(600, 500, 100, 100);
    outside.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outside));
    cross.window->show();
    // Activated last, as the Tab and focus steps need the cross to be the active window.
    cross.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(cross.window.get()));

    const std::map<QString, Qt::MouseButton> mouseButtons{
        {QStringLiteral("left"), Qt::LeftButton},
        {QStringLiteral("right"), Qt::RightButton},
        {QStringLiteral("middle"), Qt::MiddleButton}};
    // The target of the last press or move. A release reuses it, so a row needs one of those two
    // before its first release.
    QWindow* window = nullptr;
    QPoint at;
    const auto goTo = [&](const QString& place) {
      if (place == u"outside") {
        window = &outside;
        at = QPoint(50, 50);
      } else {
        window = cross.window->windowHandle();
        QWidget* widget = cross.buttons.at(place);
        // Events go to the window, so the button's centre is turned into window coordinates: Góra
        // at 64,152 with 57 by 49 gives 64+28 and 152+24, that is 92,176.
        at = widget->mapTo(cross.window.get(), widget->rect().center());
      }
    };
    QVERIFY(steps.size() == runs.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
      const QStringList words = steps[i].split(u' ');
      // What is left after the verb and, for a press, the mouse button, joined again since a
      // caption may hold a space: "focus Oświetlenie 1" gives "Oświetlenie 1". Steps without a
      // place give an empty text.
      const QString rest =
          words.mid(words[0] == u"move" || words[0] == u"focus" ? 1 : 2).join(u' ');
      if (words[0] == u"press") {
        goTo(rest);
        QTest::mousePress(window, mouseButtons.at(words[1]), {}, at);
      } else if (words[0] == u"release") {
        QTest::mouseRelease(window, mouseButtons.at(words[1]), {}, at);
      } else if (words[0] == u"move") {
        goTo(rest);
        QTest::mouseMove(window, at);
      } else if (words[0] == u"tab" || words[0] == u"backtab") {
        QTest::keyClick(cross.window->windowHandle(), Qt::Key_Tab,
                        words[0] == u"backtab" ? Qt::ShiftModifier : Qt::NoModifier);
      } else if (words[0] == u"focus") {
        cross.buttons.at(rest)->setFocus();
      } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + steps[i]));
      }
      // Empties the list, so the next step starts afresh. Two handlers run in one step would show
      // as "a, b" and match no single expectation.
      const QString ran = cross.taken().join(u", ");
      QVERIFY2(ran == runs[i], qPrintable(QStringLiteral("step %1 (%2): ran [%3], expected [%4]")
                                              .arg(i)
                                              .arg(steps[i], ran, runs[i])));
    }
    // The pressed buttons are state of the whole program: one left down would disturb the next
    // row.
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    for (const auto& [name, button] : cross.buttons) {
      QVERIFY2(!button->held(), qPrintable(name));
      QTRY_VERIFY2(!button->isDown(), qPrintable(name));  // nor drawn pressed
    }

    // What follows is an ordinary hold again: on at the press, off at the release.
    TColorButton* up = cross.buttons.at(QStringLiteral("Góra"));
    QTest::mousePress(up, Qt::LeftButton);
    QCOMPARE(cross.taken(), QStringList{QStringLiteral("Góra on")});
    QVERIFY(up->held());
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(cross.taken(), QStringList{QStringLiteral("Góra off")});
    QVERIFY(!up->held());
  }
};

QTEST_MAIN(TestDirectionHolds)
#include "tst_holds.moc"
