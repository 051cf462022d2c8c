// Mouse input goes through the window, as the window system delivers it: modality, hover and the
// implicit grab of a pressed button then work as for a real user.
#define QTEST_QPA_MOUSE_HANDLING

#include "ColorButton.h"
#include "ComLed.h"
#include "ComPort.h"
#include "ComSetup.h"
#include "Image.h"
#include "ModalCatcher.h"
#include "PtyPair.h"
#include "SpeedButton.h"
#include "StaticText.h"
#include "TestMain.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// Places of the devices in the eight-byte frame; Right is its first byte and Light1 its last.
// Places 1 and 3 have no name here.
constexpr int Right = 0, Left = 2, Down = 4, Up = 5, Light2 = 6, Light1 = 7;

// A frame with the given slots on and every other off.
QByteArray frameOf(std::initializer_list<int> on = {}) {
  // A frame is the whole state and not a change, so expected bytes are written as whole frames:
  // frameOf({Up}) is 0xFF at place 5 and zero elsewhere. Slots must lie between 0 and 7, as the
  // array is not grown.
  QByteArray frame(8, '\0');
  for (const int slot : on) frame[slot] = char(0xFF);
  return frame;
}

// Copies the program's global output state into the form of a frame, so that it can be compared
// with frameOf().
QByteArray outputSlots() {
  return QByteArray(reinterpret_cast<const char*>(OutputSlots.data()), OutputSlots.size());
}

// The colour of the design's pixel, whatever the screen's scaling.
QColor pixelAt(QWidget* widget, QPoint pos) {
  // The grab comes in device pixels: at a scale of 2, a control of 97 by 25 gives 194 by 50.
  // Scaling back to the widget's size makes pos count in design pixels, and the default fast
  // scaling picks pixels without mixing colours.
  return widget->grab().toImage().scaled(widget->size()).pixelColor(pos);
}

// Counts exact matches, so the blended edge pixels of smoothed text do not count; a result above
// zero means that a pure pixel of the colour is there.
int pixelsOf(QWidget* widget, const QColor& colour) {
  const QImage image = widget->grab().toImage().scaled(widget->size());
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

enum class Action { Mouse, Space, Enter };
}  // namespace

// Lets Action be a column type in the data tables; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Action)

class PanelTest : public QObject {
  Q_OBJECT

private:
  // Declared before the form, so that also without cleanup() the form and its port are destroyed
  // while the far end still exists.
  std::unique_ptr<PtyPair> m_pty;
  std::unique_ptr<TForm1> m_form;
  // Lives as long as the whole run, unlike the two above, which init() makes anew for each row.
  std::unique_ptr<TInfo> m_info;

  // Looks for the object name anywhere below the form; the form keeps the ownership. An unknown
  // name stops at the assertion in debug builds.
  QWidget* controlNamed(const QString& name) const {
    auto* widget = m_form->findChild<QWidget*>(name);
    Q_ASSERT(widget);
    return widget;
  }
  TColorButton* buttonNamed(const QString& name) const {
    return qobject_cast<TColorButton*>(controlNamed(name));
  }
  QScrollArea* scrollArea() const { return m_form->findChild<QScrollArea*>(); }
  // The scrolled area that holds the controls.
  QWidget* clientArea() const { return controlNamed(QStringLiteral("KKl1"))->parentWidget(); }
  // What arrived at the adapter's end since the last look.
  QByteArray sentBytes() { return m_pty->readAll(60ms); }
  QPoint inForm(QWidget* widget) const { return widget->mapTo(m_form.get(), QPoint(0, 0)); }

  // Mouse clicks land on the widget's centre. Keys are sent to the widget itself, so lighting()
  // gives it the focus first, as a user would.
  void act(Action action, QWidget* widget) {
    switch (action) {
      case Action::Mouse: QTest::mouseClick(widget, Qt::LeftButton); break;
      case Action::Space: QTest::keyClick(widget, Qt::Key_Space); break;
      case Action::Enter: QTest::keyClick(widget, Qt::Key_Return); break;
    }
  }

  // A fresh far end, mapped to COM1, and the port reopened on it.
  void reconnectPort() {
    // Replacing the pair drops the old far end. The new device has to be mapped before open(),
    // which would otherwise go by the path of the old one.
    m_pty = std::make_unique<PtyPair>();
    mapPort(QStringLiteral("COM1"), m_pty->devicePath());
    try {
      m_form->ComPort->close();
    } catch (const std::exception&) {
      // closing a port whose far end hung up may report; it is closed all the same
    }
    m_form->ComPort->open();
  }

private slots:
  void initTestCase() {
    m_info = std::make_unique<TInfo>();
    Info = m_info.get();
  }

  void cleanupTestCase() {
    // Cleared before the window is deleted, so that the global at no time points to a dead object.
    Info = nullptr;
    m_info.reset();
  }

  // Runs before every data row, so the rows share no form, no port and no output state. The order
  // matters: COM1 must lead to the new pair before the form is built, since the form writes its
  // first frame while it is constructed.
  void init() {
    m_pty = std::make_unique<PtyPair>();
    mapPort(QStringLiteral("COM1"), m_pty->devicePath());
    OutputSlots.fill(255);  // start-up must clear whatever was there
    m_form = std::make_unique<TForm1>();
    // One frame of zeros is there before the window is shown. It is read off here so that each
    // case starts with an empty line.
    QCOMPARE(m_pty->read(8), frameOf());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(sentBytes(), QByteArray());
  }

  void cleanup() {
    // A case that failed half-way may leave a mouse button down for the next one.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (QGuiApplication::mouseButtons().testFlag(button))
        QTest::mouseRelease(m_form->windowHandle(), button);
    // The form goes first, as its port still uses the far end.
    m_form.reset();
    m_pty.reset();
  }

  void window() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_form->pos(), QPoint(279, 133));
    QCOMPARE(m_form->size(), QSize(219, 313));
    QVERIFY(m_form->toolTip().isEmpty());
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_form->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(m_form->font().pixelSize(), 11);
    QVERIFY(!m_form->font().bold());
    // The four points lie clear of the controls: 214,40 for instance is right of the header, whose
    // last column is 192, and above "Wyłącz", which begins at 48.
    const QColor teal(0, 128, 128);
    for (const QPoint free : {QPoint(2, 2), QPoint(214, 40), QPoint(30, 120), QPoint(190, 250)})
      QCOMPARE(pixelAt(m_form.get(), free), teal);
  }

  void controls_data() {
    // One row per control, with the geometry in window coordinates. Caption and pixel size are
    // compared for buttons alone, so the empty text and the 0 of lamps and picture are fillers;
    // hint and cursor are compared for every row.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");  // 0: no text
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("hand");

    const QString colour = QStringLiteral("TColorButton"), speed = QStringLiteral("TSpeedButton");
    const QString lamp = QStringLiteral("TComLed");
    const QString toggles = QStringLiteral("Włączenie/wyłączenie urządzenia %1");
    const QString lit = QStringLiteral("Wskaźnik aktywności urządzenia %1");
    QTest::newRow("KKl1") << "KKl1" << colour << QRect(8, 48, 97, 25) << "Oświetlenie 1" << 11
                          << toggles.arg(1) << true;
    QTest::newRow("ComLed1") << "ComLed1" << lamp << QRect(104, 48, 17, 17) << QString() << 0
                             << lit.arg(1) << false;
    QTest::newRow("KlWyl") << "KlWyl" << speed << QRect(136, 48, 73, 65) << "Wyłącz" << 13
                           << "Wszystkie urządzenia zostaną wyłączone" << true;
    QTest::newRow("KKl2") << "KKl2" << colour << QRect(8, 88, 97, 25) << "Oświetlenie 2" << 11
                          << toggles.arg(2) << true;
    QTest::newRow("ComLed2") << "ComLed2" << lamp << QRect(104, 88, 20, 20) << QString() << 0
                             << lit.arg(2) << false;
    QTest::newRow("Ustawienia") << "Ustawienia" << speed << QRect(136, 120, 73, 25) << "Parametry"
                                << 11 << "Tu możesz zmienić parametry portu" << true;
    QTest::newRow("KKl3") << "KKl3" << colour << QRect(64, 152, 57, 49) << "Góra" << 11
                          << toggles.arg(3) << true;
    QTest::newRow("Informacja") << "Informacja" << speed << QRect(136, 152, 73, 25) << "Opis" << 11
                                << "Informacje o programie i autorze" << true;
    QTest::newRow("KKl6") << "KKl6" << colour << QRect(8, 200, 57, 49) << "Lewo" << 11
                          << toggles.arg(6) << true;
    QTest::newRow("Image1") << "Image1" << QStringLiteral("TImage") << QRect(64, 200, 57, 49)
                            << QString() << 0 << QString() << false;
    QTest::newRow("KKl8") << "KKl8" << colour << QRect(120, 200, 57, 49) << "Prawo" << 11
                          << toggles.arg(8) << true;
    QTest::newRow("KKl4") << "KKl4" << colour << QRect(64, 248, 57, 49) << "Dół" << 11
                          << toggles.arg(4) << true;
    QTest::newRow("Koniec") << "Koniec" << speed << QRect(136, 272, 73, 25) << "Koniec" << 11
                            << "Zakończenie pracy programu" << true;
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(QString, hint);
    QFETCH(bool, hand);

    QWidget* control = controlNamed(name);
    QCOMPARE(control->metaObject()->className(), kind);
    // inForm() carries the position over from the scrolled client area, so the table can give the
    // design's coordinates.
    QCOMPARE(QRect(inForm(control), control->size()), geometry);
    QVERIFY(control->isVisible());
    QCOMPARE(control->toolTip(), hint);
    QCOMPARE(control->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QCOMPARE(button->text(), caption);
      QCOMPARE(button->font().family(), QStringLiteral("Liberation Sans"));
      QCOMPARE(button->font().pixelSize(), pixelSize);
      QVERIFY(button->font().bold());
    }
  }

  // The stored colours, and that they are what the controls really show.
  void colours_data() {
    // For the speed buttons the face is listed but not compared: colours() reads BackColor from
    // the colour buttons alone and looks just at the caption colour of the others.
    QTest::addColumn<QString>("name");
    QTest::addColumn<TColor>("face");  // clBtnFace: the system's button face
    QTest::addColumn<TColor>("caption");

    QTest::newRow("KKl1") << "KKl1" << clYellow << clWindowText;
    QTest::newRow("KKl2") << "KKl2" << clYellow << clWindowText;
    for (const char* name : {"KKl3", "KKl4", "KKl6", "KKl8"})
      QTest::newRow(name) << name << clLime << clWindowText;
    QTest::newRow("KlWyl") << "KlWyl" << clBtnFace << clMaroon;
    for (const char* name : {"Ustawienia", "Informacja", "Koniec"})
      QTest::newRow(name) << name << clBtnFace << clWindowText;
  }

  void colours() {
    QFETCH(QString, name);
    QFETCH(TColor, face);
    QFETCH(TColor, caption);

    QWidget* control = controlNamed(name);
    if (auto* button = qobject_cast<TColorButton*>(control)) {
      QCOMPARE(button->BackColor(), face);
      QCOMPARE(button->ForeColor(), caption);
      QCOMPARE(button->HoverColor(), clBtnFace);
      // Clear of the outline, the frame and the focus rectangle, left of the caption.
      QCOMPARE(pixelAt(button, QPoint(6, button->height() / 2)), colorToRgb(face));
    } else {
      QCOMPARE(qobject_cast<TSpeedButton*>(control)->fontColor(), caption);
    }
    QVERIFY2(pixelsOf(control, colorToRgb(caption)) > 0, "the caption shows in its colour");
  }

  // The designed box, 169 by 24 at 24,8, read off the window: sky blue to its last pixel and
  // teal just outside; the text navy, in the largest font that fits the box, wholly inside it.
  void header_data() {
    // The box covers 24 to 192 across (24+169-1) and 8 to 31 down (8+24-1). The four corners lie
    // on those values and the four outer points one pixel beyond them, so a shift or a growth by a
    // single pixel fails a row.
    QTest::addColumn<QPoint>("at");  // in the window
    QTest::addColumn<QColor>("colour");
    const QColor teal(0, 128, 128), skyBlue(166, 202, 240);
    QTest::newRow("top-left pixel") << QPoint(24, 8) << skyBlue;
    QTest::newRow("top-right pixel") << QPoint(192, 8) << skyBlue;
    QTest::newRow("bottom-left pixel") << QPoint(24, 31) << skyBlue;
    QTest::newRow("bottom-right pixel") << QPoint(192, 31) << skyBlue;
    QTest::newRow("left of it") << QPoint(23, 20) << teal;
    QTest::newRow("right of it") << QPoint(193, 20) << teal;
    QTest::newRow("above it") << QPoint(100, 7) << teal;
    QTest::newRow("below it") << QPoint(100, 32) << teal;
  }

  void header() {
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    auto* header = qobject_cast<TStaticText*>(controlNamed(QStringLiteral("Naglowek")));
    QVERIFY(header);
    QCOMPARE(header->text(), QStringLiteral(" Sterowanie kamerą"));
    QVERIFY(header->autoSize());
    QCOMPARE(QRect(inForm(header), header->size()), QRect(24, 8, 169, 24));
    QCOMPARE(pixelAt(m_form.get(), at), colour);

    // Taken from the whole window, not from the header, so that text running out of the box would
    // be seen as well.
    const QImage shot = m_form->grab().toImage().scaled(m_form->size());
    const QColor navy(0, 0, 128), skyBlue(166, 202, 240);
    QRect text;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        // Navy 0,0,128 passes with a difference of 0 between red and green, and an even blend near
        // 83,101,184 with 18. Sky blue fails as its red is 166, teal as its 0 and 128 lie too far
        // apart. The search area goes a few pixels past the box, so text that spills over is
        // counted.
        const QColor pixel = shot.pixelColor(x, y);
        // Navy and the blends of navy into the box's sky blue.
        if (pixel.red() < 166 && pixel.blue() >= 128 && qAbs(pixel.red() - pixel.green()) < 40 &&
            QRect(20, 4, 180, 32).contains(x, y))
          text |= QRect(x, y, 1, 1);
      }
    // An empty rectangle counts as not contained, so a header without visible text fails here too.
    QVERIFY2(QRect(24, 8, 169, 24).contains(text), qPrintable(QStringLiteral("text at %1,%2 %3x%4")
                                                                  .arg(text.x())
                                                                  .arg(text.y())
                                                                  .arg(text.width())
                                                                  .arg(text.height())));
    QVERIFY2(text.width() > 150, "the text fills the box's width");
    QVERIFY(pixelsOf(header, navy) > 0);
    QVERIFY(pixelsOf(header, skyBlue) > 0);
    QVERIFY(header->font().bold());
    // One pixel more has to break the box in at least one direction; that makes the present size
    // the largest that fits.
    QFont larger = header->font();
    larger.setPixelSize(larger.pixelSize() + 1);
    const QSize overgrown = QFontMetrics(larger).size(Qt::TextSingleLine, header->text());
    QVERIFY(overgrown.width() > 169 || overgrown.height() > 24);
    QCOMPARE(header->focusPolicy(), Qt::NoFocus);
    QVERIFY(header->toolTip().isEmpty());
  }

  void pictureAndLamps() {
    auto* picture = qobject_cast<TImage*>(controlNamed(QStringLiteral("Image1")));
    QCOMPARE(picture->image().size(), QSize(200, 175));
    QVERIFY(picture->proportional());
    const QColor teal(0, 128, 128);
    // The picture fills its area: nothing of the background shows at its far corner.
    QVERIFY(pixelAt(picture, QPoint(56, 48)) != teal);
    QVERIFY(pixelAt(picture, QPoint(1, 1)) != teal);
    for (const char* name : {"ComLed1", "ComLed2"}) {
      auto* lamp = qobject_cast<TComLed*>(controlNamed(name));
      QCOMPARE(lamp->State(), TComLed::lsOff);
      QCOMPARE(lamp->Kind(), TComLed::lkBulb);
    }
  }

  // Where controls overlap, the one that lies on top. The colour buttons are windows of their
  // own and lie over the controls drawn on the client (picture, lamps, speed buttons), also over
  // "Wyłącz" once a tall window has stretched it down beside "Prawo".
  void stacking_data() {
    QTest::addColumn<QSize>("size");  // of the client area, which has no scroll bars here
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("onTop");

    // In the tall window "Wyłącz" is 300-146 by 470-248, so 154 by 222, and covers 136 to 289
    // across and 48 to 269 down. Prawo covers 120 to 176 and 200 to 248, so the two overlap from
    // column 136 to 176.
    const QSize designed(219, 313), tall(300, 470);
    // Neighbours in the design share one line of pixels: Lewo ends at column 64, which is 8+57-1,
    // and the picture begins there. The "over" rows at the designed size take a point on such a
    // shared line, where the stacking alone decides.
    QTest::newRow("Lewo over the picture's left column") << designed << QPoint(64, 224) << "KKl6";
    QTest::newRow("Prawo over the picture's right column")
        << designed << QPoint(120, 224) << "KKl8";
    QTest::newRow("Góra over the picture's top row") << designed << QPoint(92, 200) << "KKl3";
    QTest::newRow("Dół over the picture's bottom row") << designed << QPoint(92, 248) << "KKl4";
    QTest::newRow("picture inside the cross") << designed << QPoint(92, 224) << "Image1";
    QTest::newRow("Oświetlenie 1 over its lamp's left column")
        << designed << QPoint(104, 56) << "KKl1";
    QTest::newRow("lamp 1 beside it") << designed << QPoint(105, 56) << "ComLed1";
    QTest::newRow("Oświetlenie 2 over its lamp's left column")
        << designed << QPoint(104, 96) << "KKl2";
    QTest::newRow("lamp 2 beside it") << designed << QPoint(105, 96) << "ComLed2";
    QTest::newRow("tall: Prawo over the stretched Wyłącz") << tall << QPoint(160, 224) << "KKl8";
    QTest::newRow("tall: Prawo's last column") << tall << QPoint(176, 248) << "KKl8";
    QTest::newRow("tall: Wyłącz right of Prawo") << tall << QPoint(177, 224) << "KlWyl";
    QTest::newRow("tall: Parametry over Wyłącz") << tall << QPoint(150, 130) << "Ustawienia";
    QTest::newRow("tall: Opis over Wyłącz") << tall << QPoint(150, 160) << "Informacja";
  }

  void stacking() {
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(QString, onTop);
    m_form->resize(size);
    // The scroll area takes over the new size in its own time; the lookup below needs the final
    // layout.
    QTRY_COMPARE(scrollArea()->viewport()->size(), size);
    QWidget* client = clientArea();
    // childAt() expects coordinates of the client area and gives the topmost visible child there,
    // or null where the bare background shows.
    QWidget* found = client->childAt(client->mapFrom(m_form.get(), point));
    QVERIFY(found);
    QCOMPARE(found->objectName(), onTop);
  }

  // In a tall window the stretched "Wyłącz" reaches beside "Prawo"; a press on "Prawo" there
  // still moves the camera.
  void tallWindowPrawoStillMoves() {
    m_form->resize(300, 470);
    QTRY_COMPARE(scrollArea()->viewport()->size(), QSize(300, 470));
    // Aimed at a point of the window, not at the button, so the stacking decides who gets it. The
    // point 160,224 lies inside Prawo and the stretched "Wyłącz" alike; a click on the latter
    // would send a frame of zeros instead.
    QTest::mousePress(m_form.get(), Qt::LeftButton, {}, QPoint(160, 224));
    QCOMPARE(sentBytes(), frameOf({Right}));
    QTest::mouseRelease(m_form.get(), Qt::LeftButton, {}, QPoint(160, 224));
    QCOMPARE(sentBytes(), frameOf());
  }

  void startLook() {
    QCOMPARE(QApplication::focusWidget(), controlNamed(QStringLiteral("KKl1")));
    for (const char* name : {"KKl1", "KKl2", "KKl3", "KKl4", "KKl6", "KKl8"})
      QCOMPARE(buttonNamed(name)->ForeColor(), clWindowText);
    QCOMPARE(outputSlots(), frameOf());
  }

  void tabOrder() {
    // KKl1 stands at both ends because the order wraps round.
    const QStringList order{"KKl1", "KKl2", "KKl3", "KKl4", "KKl6", "KKl8", "KKl1"};
    QCOMPARE(QApplication::focusWidget()->objectName(), order.front());
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    // The first loop ends on the last entry, KKl1, so the way back starts at the entry before it,
    // index 5, and runs down to 0.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    // Speed buttons are clicked without taking the focus.
    for (const char* name : {"KlWyl", "Ustawienia", "Informacja", "Koniec"})
      QCOMPARE(controlNamed(name)->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(controlNamed(QStringLiteral("KlWyl")), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("KKl1"));
    // The click did take effect and just left the focus alone: the all-off frame went out.
    QCOMPARE(sentBytes(), frameOf());
    QTest::mouseClick(controlNamed(QStringLiteral("KKl3")), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("KKl3"));
  }

  void lighting_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<int>("slot");
    QTest::addColumn<Action>("action");

    for (const auto& [label, action] :
         {std::pair{"mouse", Action::Mouse}, std::pair{"Space", Action::Space},
          std::pair{"Enter", Action::Enter}}) {
      QTest::addRow("lighting 1, %s", label) << "KKl1"
                                             << "ComLed1" << Light1 << action;
      QTest::addRow("lighting 2, %s", label) << "KKl2"
                                             << "ComLed2" << Light2 << action;
    }
  }

  void lighting() {
    QFETCH(QString, name);
    QFETCH(QString, lamp);
    QFETCH(int, slot);
    QFETCH(Action, action);

    TColorButton* button = buttonNamed(name);
    auto* led = qobject_cast<TComLed*>(controlNamed(lamp));
    button->setFocus();
    act(action, button);
    // Each action sends one frame, and the button's colour and the lamp change with it; the second
    // action has to undo all three.
    QCOMPARE(sentBytes(), frameOf({slot}));
    QCOMPARE(button->ForeColor(), clGreen);
    QCOMPARE(led->State(), TComLed::lsOn);
    act(action, button);
    QCOMPARE(sentBytes(), frameOf());
    QCOMPARE(button->ForeColor(), clWindowText);
    QCOMPARE(led->State(), TComLed::lsOff);
  }

  void lightingIgnoresOtherMouseButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    for (const char* name : {"KKl1", "KKl2"}) {
      QTest::addRow("%s, right", name) << name << Qt::RightButton;
      QTest::addRow("%s, middle", name) << name << Qt::MiddleButton;
    }
  }

  void lightingIgnoresOtherMouseButtons() {
    QFETCH(QString, name);
    QFETCH(Qt::MouseButton, mouseButton);
    QTest::mouseClick(buttonNamed(name), mouseButton);
    // A double click comes with an event type of its own, which the button could take by another
    // path than a plain click.
    QTest::mouseDClick(buttonNamed(name), mouseButton);
    QCOMPARE(sentBytes(), QByteArray());
    QCOMPARE(outputSlots(), frameOf());
  }

  void bothLightsAndUp() {
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QTest::mouseClick(buttonNamed("KKl2"), Qt::LeftButton);
    // Frames hold the whole state, not the change: the second one repeats Light1. Both are read in
    // one go, 16 bytes.
    QCOMPARE(sentBytes(), frameOf({Light1}) + frameOf({Light1, Light2}));
    QTest::mousePress(buttonNamed("KKl3"), Qt::LeftButton);
    // The direction is added to the lights and, at the release, taken out again without touching
    // them.
    QCOMPARE(sentBytes(), frameOf({Up, Light2, Light1}));
    QTest::mouseRelease(buttonNamed("KKl3"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light2, Light1}));
  }

  void direction_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("slot");
    QTest::addColumn<Qt::MouseButton>("mouseButton");

    // Four directions by three mouse buttons, twelve rows; dragging off and the failed press use
    // the same table. Unlike the lights, a direction answers to every one of the three.
    for (const auto& [label, mouseButton] :
         {std::pair{"left", Qt::LeftButton}, std::pair{"right", Qt::RightButton},
          std::pair{"middle", Qt::MiddleButton}}) {
      QTest::addRow("Góra, %s", label) << "KKl3" << Up << mouseButton;
      QTest::addRow("Dół, %s", label) << "KKl4" << Down << mouseButton;
      QTest::addRow("Lewo, %s", label) << "KKl6" << Left << mouseButton;
      QTest::addRow("Prawo, %s", label) << "KKl8" << Right << mouseButton;
    }
  }

  // On while held: on at the press, off at the release, caption green in between.
  void direction() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(Qt::MouseButton, mouseButton);

    TColorButton* button = buttonNamed(name);
    QTest::mousePress(button, mouseButton);
    QCOMPARE(sentBytes(), frameOf({slot}));
    QCOMPARE(button->ForeColor(), clGreen);
    QTest::mouseRelease(button, mouseButton);
    QCOMPARE(sentBytes(), frameOf());
    QCOMPARE(button->ForeColor(), clWindowText);
  }

  void dragOffBeforeRelease_data() { direction_data(); }

  void dragOffBeforeRelease() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(Qt::MouseButton, mouseButton);

    TColorButton* button = buttonNamed(name);
    QTest::mousePress(button, mouseButton);
    QCOMPARE(sentBytes(), frameOf({slot}));
    // A bare spot of the window in the button's own coordinates, which may be negative: for Góra
    // at 64,152 the point 200,20 becomes 136,-132.
    const QPoint away = button->mapFrom(m_form.get(), QPoint(200, 20));
    QTest::mouseMove(button, away);
    QTest::mouseRelease(button, mouseButton, {}, away);
    QCOMPARE(sentBytes(), frameOf());
    QCOMPARE(button->ForeColor(), clWindowText);
  }

  void sidePause_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pauses");
    QTest::newRow("Lewo") << "KKl6" << true;
    QTest::newRow("Prawo") << "KKl8" << true;
    QTest::newRow("Góra") << "KKl3" << false;
    QTest::newRow("Dół") << "KKl4" << false;
  }

  // Lewo and Prawo send their press no earlier than 30 ms after it; everything else at once.
  // "At once" is the quickest of a few tries, so that a busy machine does not fail the test.
  void sidePause() {
    QFETCH(QString, name);
    QFETCH(bool, pauses);

    TColorButton* button = buttonNamed(name);
    double quickestPress = 1e9, quickestRelease = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
      Clock::time_point arrived{};
      QByteArray frame;
      const Clock::time_point pressed = Clock::now();
      // Reads beside the press, because the press call itself may last through the pause and the
      // moment of arrival would be missed. No check may stand between here and join(): a failed
      // one returns from the test, and destroying a thread that is not joined ends the program.
      std::thread adapter([&] {
        frame = m_pty->read(8);
        arrived = Clock::now();
      });
      QTest::mousePress(button, Qt::LeftButton);
      // Taken before join(), so waiting for the reader does not count.
      const Clock::duration pressTook = Clock::now() - pressed;
      // After this the reader is done, and frame and arrived can be read without a race.
      adapter.join();
      QCOMPARE(frame.size(), 8);
      const double waited = milliseconds(arrived - pressed);
      // Holds for every try and not just the best, as a slow machine can lengthen the wait but not
      // shorten it.
      if (pauses) QVERIFY2(waited >= 30, qPrintable(QString::number(waited)));
      quickestPress = std::min(quickestPress, milliseconds(pressTook));

      const Clock::time_point released = Clock::now();
      QTest::mouseRelease(button, Qt::LeftButton);
      quickestRelease = std::min(quickestRelease, milliseconds(Clock::now() - released));
      // Takes the release's frame off the line; otherwise the next try would read it as its press.
      QCOMPARE(sentBytes(), frameOf());
    }
    // Judged by the time the press call took, not by the arrival of the bytes. For Lewo and Prawo
    // no upper limit is set.
    if (!pauses) QVERIFY2(quickestPress < 30, qPrintable(QString::number(quickestPress)));
    QVERIFY2(quickestRelease < 30, qPrintable(QString::number(quickestRelease)));
  }

  void doubleClick_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<bool>("endsOn");

    // Press, release, press, release arrive as one double click. A light takes that as a single
    // toggle, so one frame goes out and it stays on; a direction follows each of the four events
    // and ends off.
    QTest::newRow("Oświetlenie 1: one toggle") << "KKl1" << Light1 << frameOf({Light1}) << true;
    QTest::newRow("Oświetlenie 2: one toggle") << "KKl2" << Light2 << frameOf({Light2}) << true;
    for (const auto& [row, name, slot] : {std::tuple{"Góra: four toggles", "KKl3", Up},
                                          std::tuple{"Dół: four toggles", "KKl4", Down},
                                          std::tuple{"Lewo: four toggles", "KKl6", Left},
                                          std::tuple{"Prawo: four toggles", "KKl8", Right}})
      QTest::newRow(row) << name << slot
                         << frameOf({slot}) + frameOf() + frameOf({slot}) + frameOf() << false;
  }

  void doubleClick() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(QByteArray, frames);
    QFETCH(bool, endsOn);

    QTest::mouseDClick(buttonNamed(name), Qt::LeftButton);
    QCOMPARE(sentBytes(), frames);
    QCOMPARE(OutputSlots[slot] != 0, endsOn);
    QCOMPARE(buttonNamed(name)->ForeColor(), endsOn ? clGreen : clWindowText);
  }

  void keysDoNotMoveTheCamera_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::Key>("key");
    for (const char* name : {"KKl3", "KKl4", "KKl6", "KKl8"}) {
      QTest::addRow("%s, Space", name) << name << Qt::Key_Space;
      QTest::addRow("%s, Enter", name) << name << Qt::Key_Return;
    }
  }

  void keysDoNotMoveTheCamera() {
    QFETCH(QString, name);
    QFETCH(Qt::Key, key);
    TColorButton* button = buttonNamed(name);
    // With the focus the key reaches the button just as it does for the lights, where Space and
    // Enter toggle; the directions have to ignore both.
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, key);
    QCOMPARE(sentBytes(), QByteArray());
    QCOMPARE(outputSlots(), frameOf());
  }

  // The pointer over a lit button shows the hover face; the caption stays green.
  void hoverOnLitButton() {
    TColorButton* button = buttonNamed("KKl1");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}));
    const QPoint face(6, button->height() / 2);
    // The click left the pointer on the button. Moving it off first makes the next move a fresh
    // entry.
    QTest::mouseMove(m_form.get(), QPoint(190, 250));
    QTest::mouseMove(button);
    // Hover and repaint follow through the event loop, so the colour is waited for.
    QTRY_COMPARE(pixelAt(button, face), colorToRgb(clBtnFace));
    QVERIFY(pixelsOf(button, colorToRgb(clGreen)) > 0);
    QTest::mouseMove(m_form.get(), QPoint(190, 250));
    QTRY_COMPARE(pixelAt(button, face), colorToRgb(clYellow));
    QVERIFY(pixelsOf(button, colorToRgb(clGreen)) > 0);
    QCOMPARE(button->ForeColor(), clGreen);
  }

  void allOff_data() {
    QTest::addColumn<QStringList>("switchedOn");
    QTest::newRow("nothing on") << QStringList{};
    QTest::newRow("both lights on") << QStringList{"KKl1", "KKl2"};
    QTest::newRow("lighting 2 on") << QStringList{"KKl2"};
  }

  void allOff() {
    QFETCH(QStringList, switchedOn);
    for (const QString& name : switchedOn) QTest::mouseClick(buttonNamed(name), Qt::LeftButton);
    // Drops the frames of the preparing clicks, so that what is read next comes from "Wyłącz"
    // alone.
    sentBytes();
    QTest::mouseClick(controlNamed(QStringLiteral("KlWyl")), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf());
    QCOMPARE(outputSlots(), frameOf());
    for (const char* name : {"KKl1", "KKl2", "KKl3", "KKl4", "KKl6", "KKl8"})
      QCOMPARE(buttonNamed(name)->ForeColor(), clWindowText);
    for (const char* name : {"ComLed1", "ComLed2"})
      QCOMPARE(qobject_cast<TComLed*>(controlNamed(name))->State(), TComLed::lsOff);
  }

  // While the information window or the settings dialog is open, the panel takes nothing.
  void modalPhases_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("modalKind");
    QTest::newRow("Opis") << "Informacja"
                          << "TInfo";
    QTest::newRow("Parametry") << "Ustawienia"
                               << "TComSetupFrm";
  }

  void modalPhases() {
    QFETCH(QString, opener);
    QFETCH(QString, modalKind);

    QString seen;
    QByteArray sentMeanwhile;
    // The callback runs from inside the opening click, while the modal window is up, so the
    // catcher must exist before that click. The clicks made in it are input that a free panel
    // would answer with frames.
    ModalCatcher catcher([&](QWidget* modal) {
      seen = QString::fromLatin1(modal->metaObject()->className());
      QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
      QTest::mousePress(buttonNamed("KKl3"), Qt::LeftButton);
      QTest::mouseRelease(buttonNamed("KKl3"), Qt::LeftButton);
      QTest::mouseClick(controlNamed(QStringLiteral("KlWyl")), Qt::LeftButton);
      QTest::keyClick(m_form->windowHandle(), Qt::Key_Space);
      // Read while the window is still open, to tell bytes sent behind it from bytes sent after it
      // has closed.
      sentMeanwhile = sentBytes();
    });
    QTest::mouseClick(controlNamed(opener), Qt::LeftButton);
    QCOMPARE(catcher.caught(), 1);
    QCOMPARE(seen, modalKind);
    QCOMPARE(sentMeanwhile, QByteArray());
    QCOMPARE(sentBytes(), QByteArray());
    QCOMPARE(outputSlots(), frameOf());
    QCOMPARE(buttonNamed("KKl1")->ForeColor(), clWindowText);
    // Opening and leaving the settings dialog must not cost the connection.
    QVERIFY(m_form->ComPort->Connected());
  }

  // "Koniec" ends the event loop and sends nothing: what is on stays on.
  void koniecTerminates() {
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}));
    // Without this a button that fails to end the loop would hang the run; after five seconds the
    // loop ends with 1 and the comparison with 0 fails.
    QTimer stuck;
    connect(&stuck, &QTimer::timeout, [] { QApplication::exit(1); });
    stuck.start(5000);
    // The click has to come from inside the running loop: quitting before exec() has begun would
    // have no effect.
    QTimer::singleShot(0, this, [this] {
      QTest::mouseClick(controlNamed(QStringLiteral("Koniec")), Qt::LeftButton);
    });
    QCOMPARE(QApplication::exec(), 0);
    // No frame of zeros on the way out. The form still exists here, so this covers the click and
    // the end of the loop, not the destruction of the form.
    QCOMPARE(sentBytes(), QByteArray());
  }

  // "Wyłącz" stretches with the window; scroll bars come below a client area of 209 by 297, the
  // right and bottom edges of the controls that keep their place.
  void resizing_data() {
    // The limits come from the fixed controls: 136+73 = 209 across and 248+49 = 297 down. The bars
    // expected in a row follow from comparing its client size with them.
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");

    QTest::newRow("as designed") << QSize(219, 313) << false << false;
    QTest::newRow("enlarged") << QSize(400, 500) << false << false;
    QTest::newRow("just fits") << QSize(209, 297) << false << false;
    QTest::newRow("past the header, short of the buttons") << QSize(212, 313) << false << false;
    // 208 is one short of 209, so the horizontal bar appears; at 400 there is height enough left
    // for it to bring no vertical bar along. The next row is the same case turned round.
    QTest::newRow("one pixel too narrow") << QSize(208, 400) << true << false;
    QTest::newRow("one pixel too low") << QSize(299, 296) << false << true;
    QTest::newRow("both too small") << QSize(208, 296) << true << true;
    QTest::newRow("small") << QSize(120, 140) << true << true;
  }

  void scrollExtentIsTheFixedControlsEdges() {
    QRect edges;
    // "Wyłącz" is left out because it takes its size from the window and cannot set a lower limit
    // for it.
    for (QWidget* control : clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (control->objectName() != u"KlWyl") edges |= control->geometry();
    QCOMPARE(edges.topLeft(), QPoint(8, 8));
    // Left plus width, as QRect's right() gives the last column inside, one less: here 8+201 = 209
    // and 8+289 = 297.
    QCOMPARE(clientArea()->minimumSize(),
             QSize(edges.x() + edges.width(), edges.y() + edges.height()));
    // The designed 209 by 297: the fonts fitted to their boxes keep the header inside.
    QCOMPARE(clientArea()->minimumSize(), QSize(209, 297));
  }

  void resizing() {
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);

    QList<QPair<QWidget*, QRect>> kept;
    for (QWidget* control : clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (control->objectName() != u"KlWyl") kept.append({control, control->geometry()});

    m_form->resize(client);
    QTRY_COMPARE(m_form->size(), client);
    // The scroll area shows or hides its bars in a queued call: let it run before looking, so
    // that a bar that should stay hidden is not merely not there yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QScrollArea* scroller = scrollArea();
    QTRY_COMPARE(scroller->horizontalScrollBar()->isVisible(), horizontal);
    QTRY_COMPARE(scroller->verticalScrollBar()->isVisible(), vertical);
    QCOMPARE(scroller->horizontalScrollBar()->value(), 0);
    QCOMPARE(scroller->verticalScrollBar()->value(), 0);

    // A visible bar takes its thickness from the view, so "Wyłącz" is measured against what is
    // left and not against the window.
    const QSize visible = scroller->viewport()->size();
    QCOMPARE(visible.width(),
             client.width() - (vertical ? scroller->verticalScrollBar()->width() : 0));
    QCOMPARE(visible.height(),
             client.height() - (horizontal ? scroller->horizontalScrollBar()->height() : 0));
    QWidget* allOff = controlNamed(QStringLiteral("KlWyl"));
    // 146 and 248 are what the design leaves beside and below the button's size: 219-73 and
    // 313-65. A client of 400 by 500 gives 254 by 252; at 120 by 140 both differences are negative
    // and the size is held at 0.
    const QSize stretched(std::max(0, visible.width() - 146), std::max(0, visible.height() - 248));
    QCOMPARE(QRect(inForm(allOff), allOff->size()), QRect(QPoint(136, 48), stretched));
    for (const auto& [control, geometry] : kept) {
      // First the place in the client area, then the place in the window; the two agree as long as
      // nothing is scrolled.
      QCOMPARE(control->geometry(), geometry);
      QCOMPARE(inForm(control), geometry.topLeft());  // not scrolled
    }
  }

  // A failed all-off write still shows everything off, so a green button's next click is not
  // read backwards. The failure is reported as it is.
  void failedAllOffStillShowsOff() {
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QTest::mouseClick(buttonNamed("KKl2"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}) + frameOf({Light1, Light2}));
    m_pty->hangUp();

    ModalCatcher catcher;
    QTest::mouseClick(controlNamed(QStringLiteral("KlWyl")), Qt::LeftButton);
    QCOMPARE(catcher.caught(), 1);
    QVERIFY2(catcher.lastText().startsWith(u"WriteFile function failed (win error code: "),
             qPrintable(catcher.lastText()));
    QVERIFY(catcher.lastText().endsWith(u')'));
    QCOMPARE(outputSlots(), frameOf());
    for (const char* name : {"KKl1", "KKl2", "KKl3", "KKl4", "KKl6", "KKl8"})
      QCOMPARE(buttonNamed(name)->ForeColor(), clWindowText);
    for (const char* name : {"ComLed1", "ComLed2"})
      QCOMPARE(qobject_cast<TComLed*>(controlNamed(name))->State(), TComLed::lsOff);

    reconnectPort();
    // The button shows off and the state is off, so this click means on. Light 2, on before the
    // failure, must not come back with the frame.
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}));
    QCOMPARE(buttonNamed("KKl1")->ForeColor(), clGreen);
  }

  // The adapter is pulled out while idle and plugged in again: the port lets it go without a box,
  // each change while it is away shows one box, and the first change after its return opens the
  // port again and sends the whole state, with no dialog in between.
  void lostPortComesBackAtNextChange() {
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}));
    ModalCatcher catcher;
    m_pty->hangUp();
    // The port learns of the loss through the event loop, hence the wait.
    QTRY_VERIFY(!m_form->ComPort->Connected());
    QCOMPARE(catcher.caught(), 0);

    QTest::mouseClick(buttonNamed("KKl2"), Qt::LeftButton);
    QCOMPARE(catcher.caught(), 1);
    QCOMPARE(catcher.lastText(), QStringLiteral("WriteFile function failed (win error code: 2)"));

    m_pty = std::make_unique<PtyPair>();
    mapPort(QStringLiteral("COM1"), m_pty->devicePath());
    // A click is press and release, so two frames follow. The first carries light 1 from before
    // the loss, light 2 from the change whose write failed, and Up; the second drops Up.
    QTest::mouseClick(buttonNamed("KKl3"), Qt::LeftButton);
    QCOMPARE(catcher.caught(), 1);
    QVERIFY(m_form->ComPort->Connected());
    QCOMPARE(sentBytes(), frameOf({Up, Light2, Light1}) + frameOf({Light2, Light1}));
  }

  // The counterpart of the failed all-off: a write that fails does not take the change back, so
  // button, lamp and slots agree on the new state.
  void failedToggleKeepsNewLook() {
    m_pty->hangUp();
    ModalCatcher catcher;
    QTest::mouseClick(buttonNamed("KKl2"), Qt::LeftButton);
    QCOMPARE(catcher.caught(), 1);
    QCOMPARE(outputSlots(), frameOf({Light2}));
    QCOMPARE(buttonNamed("KKl2")->ForeColor(), clGreen);
    QCOMPARE(qobject_cast<TComLed*>(controlNamed(QStringLiteral("ComLed2")))->State(),
             TComLed::lsOn);
    reconnectPort();
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1, Light2}));  // the next frame carries the change
  }

  // The error box of a failed press takes the mouse, so the release never reaches the button.
  // The hold is over all the same: the direction goes off once, and the late release is ignored.
  void failedPressDoesNotLeaveDirectionOn_data() { direction_data(); }

  void failedPressDoesNotLeaveDirectionOn() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(Qt::MouseButton, mouseButton);

    m_pty->hangUp();
    TColorButton* button = buttonNamed(name);
    ModalCatcher catcher;
    // The boxes open inside this call, so both have been counted when it returns.
    QTest::mousePress(button, mouseButton);
    QCOMPARE(catcher.caught(), 2);  // the press's frame, then the release's frame
    QCOMPARE(OutputSlots[slot], std::uint8_t(0));
    QCOMPARE(button->ForeColor(), clWindowText);
    QTest::mouseRelease(button, mouseButton);
    QTest::qWait(50);
    QCOMPARE(catcher.caught(), 2);
    QCOMPARE(OutputSlots[slot], std::uint8_t(0));

    reconnectPort();
    QTest::mouseClick(buttonNamed("KKl1"), Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Light1}));  // the camera does not move by itself
  }

  void holdEndsWithoutRelease_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("window deactivated") << "deactivate";
    QTest::newRow("button disabled") << "disable";
    QTest::newRow("button hidden") << "hide";
    QTest::newRow("a move that reports no button down") << "move";
  }

  void holdEndsWithoutRelease() {
    QFETCH(QString, how);
    TColorButton* button = buttonNamed("KKl3");
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(sentBytes(), frameOf({Up}));

    QWidget other;
    if (how == u"deactivate") {
      other.show();
      other.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (how == u"disable") {
      button->setEnabled(false);
    } else if (how == u"hide") {
      button->hide();
    } else {
      // The release went to no window of the program (another had taken the mouse meanwhile);
      // the next move over the button says that no button is down.
      QWindow* window = m_form->windowHandle();
      // One pixel off the centre, where the press was made, so the event is a real change of
      // position: 93,177 for Góra.
      const QPoint at = inForm(button) + button->rect().center() + QPoint(1, 1);
      // Sent by hand because QTest::mouseMove would still report the left button as down. The
      // timestamp is counted up as QTest does, so that the events stay in order.
      qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          QEvent::MouseMove, Qt::NoModifier, ++QTest::lastMouseTimestamp);
      QCoreApplication::processEvents();
    }
    QCOMPARE(sentBytes(), frameOf());
    QCOMPARE(button->ForeColor(), clWindowText);

    // Whatever of the release still arrives changes nothing.
    button->setEnabled(true);
    button->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The button is enabled, visible and in the active window again, so the release can reach it.
    // It also clears the mouse button that QTest still takes as pressed.
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(sentBytes(), QByteArray());
    QCOMPARE(OutputSlots[Up], std::uint8_t(0));
  }
};

KAMERA_TEST_MAIN(PanelTest)

#include "tst_panel.moc"
