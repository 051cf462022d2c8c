#include "Unit1.h"

#include "Application.h"
#include "ColorButton.h"
#include "ComLed.h"
#include "ComPort.h"
#include "ComSetup.h"
#include "DesignFonts.h"
#include "Image.h"
#include "ScreenPlacement.h"
#include "SpeedButton.h"
#include "StaticText.h"
#include "Unit3.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

std::array<std::uint8_t, 8> OutputSlots{};
std::string FrameText;
TForm1* Form1 = nullptr;

void BuildFrame() {
  FrameText.clear();
  for (const std::uint8_t slot : OutputSlots) FrameText.push_back(static_cast<char>(slot));
}

void SendFrame() {
  BuildFrame();
  Form1->ComPort->WriteStr(FrameText);
}

namespace {
// "Lewo" and "Prawo" switch this long after their press; the wait blocks the user-interface
// thread, so a release that comes meanwhile is handled after the press's frame.
constexpr std::chrono::milliseconds SideMotorPause{30};

// Flips one output, shows it on its button (and lamp) and sends the whole state. A lighting
// button is checked while its channel is on, which is how assistive technologies read it.
void Toggle(std::size_t slot, TColorButton* button, TComLed* lamp = nullptr) {
  const bool on = OutputSlots[slot] == 0;
  OutputSlots[slot] = on ? 255 : 0;
  button->SetForeColor(on ? clGreen : clWindowText);
  if (lamp) {
    lamp->SetState(on ? TComLed::lsOn : TComLed::lsOff);
    button->setChecked(on);
  }
  SendFrame();
}

// Qt gives the releases of a press that began outside the program to no widget, so a button
// pressed meanwhile would stay drawn down. Once the release has been dealt with, a button still
// down while the left mouse button is up is let go, without a click.
void LetGoOfLostPress(TColorButton* button) {
  QTimer::singleShot(0, button, [button] {
    if (button->isDown() && !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
      button->setDown(false);
  });
}

Qt::MouseButton LowestButton(Qt::MouseButtons buttons) {
  const int bits = buttons.toInt();
  return static_cast<Qt::MouseButton>(bits & -bits);
}
}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ComPort(new TComPort(this)), m_ui(std::make_unique<Ui::TForm1>()) {
  m_ui->setupUi(this);
  Naglowek = m_ui->Naglowek;
  KlWyl = m_ui->KlWyl;
  Informacja = m_ui->Informacja;
  Koniec = m_ui->Koniec;
  Ustawienia = m_ui->Ustawienia;
  ComLed1 = m_ui->ComLed1;
  ComLed2 = m_ui->ComLed2;
  KKl1 = m_ui->KKl1;
  KKl2 = m_ui->KKl2;
  KKl3 = m_ui->KKl3;
  KKl4 = m_ui->KKl4;
  KKl6 = m_ui->KKl6;
  KKl8 = m_ui->KKl8;
  Image1 = m_ui->Image1;
  // A lighting button is checked while its channel is on: what assistive technologies read.
  for (TColorButton* lighting : {KKl1, KKl2}) lighting->setCheckable(true);
  move(279, 133);  // the outer corner, where it was designed to sit

  // "Wyłącz" keeps its distances to all four edges of the visible area, as laid out.
  const QRect designed = KlWyl->geometry();
  m_klWylGaps = {designed.left(), designed.top(), width() - designed.left() - designed.width(),
                 height() - designed.top() - designed.height()};

  m_directions = {{{KKl3, &TForm1::KKl3MouseDown, &TForm1::KKl3MouseUp},
                   {KKl4, &TForm1::KKl4MouseDown, &TForm1::KKl4MouseUp},
                   {KKl6, &TForm1::KKl6MouseDown, &TForm1::KKl6MouseUp},
                   {KKl8, &TForm1::KKl8MouseDown, &TForm1::KKl8MouseUp}}};
  // Every mouse event of the program tells which mouse buttons are down, wherever it goes.
  qApp->installEventFilter(this);
  ConnectHandlers();

  if (!Form1) Form1 = this;  // SendFrame reaches the port through the main window
  Guarded([this] { FormCreate(); })();
  // Fonts come after the first frame: loading them is most of the time the window takes to make.
  ApplyDesignFonts(this);
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ConnectHandlers() {
  connect(KKl1, &QAbstractButton::clicked, this, Guarded([this](bool) { KKl1Click(); }));
  connect(KKl2, &QAbstractButton::clicked, this, Guarded([this](bool) { KKl2Click(); }));
  connect(KlWyl, &QAbstractButton::clicked, this, Guarded([this](bool) { KlWylClick(); }));
  connect(Ustawienia, &QAbstractButton::clicked, this,
          Guarded([this](bool) { UstawieniaClick(); }));
  connect(Informacja, &QAbstractButton::clicked, this,
          Guarded([this](bool) { InformacjaClick(); }));
  connect(Koniec, &QAbstractButton::clicked, this, Guarded([this](bool) { KoniecClick(); }));
  // A hold ends when the system's mouse buttons say so (FollowMouseButtons), not at the
  // button's MouseUp: a release may reach no button at all.
  for (TDirection& direction : m_directions)
    connect(direction.Button, &TColorButton::MouseDown, this,
            [this, &direction](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
              DirectionPressed(direction, {button, shift, pos});
            });
}

void TForm1::FormCreate() {
  OutputSlots.fill(0);
  if (!ComPort->Connected()) ComPort->Open();
  SendFrame();
}

void TForm1::InformacjaClick() { Info->exec(); }

void TForm1::KoniecClick() { Application()->Terminate(); }

void TForm1::KlWylClick() {
  OutputSlots.fill(0);
  // The look follows the slots even when the frame does not go out; otherwise a green button
  // would be switched on, not off, by its next click.
  const auto showAllOff = [this] {
    for (TColorButton* button : {KKl1, KKl2, KKl3, KKl4, KKl6, KKl8})
      button->SetForeColor(clWindowText);
    ComLed1->SetState(TComLed::lsOff);
    ComLed2->SetState(TComLed::lsOff);
    for (TColorButton* lighting : {KKl1, KKl2}) lighting->setChecked(false);
  };
  try {
    SendFrame();
  } catch (...) {
    showAllOff();
    throw;
  }
  showAllOff();
}

void TForm1::UstawieniaClick() { EditComPort(*ComPort, this); }

void TForm1::KKl1Click() { Toggle(SlotOf(1), KKl1, ComLed1); }
void TForm1::KKl2Click() { Toggle(SlotOf(2), KKl2, ComLed2); }

void TForm1::KKl3MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(3), KKl3);
}
void TForm1::KKl3MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(3), KKl3);
}
void TForm1::KKl4MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(4), KKl4);
}
void TForm1::KKl4MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(4), KKl4);
}

void TForm1::KKl6MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  std::this_thread::sleep_for(SideMotorPause);
  Toggle(SlotOf(6), KKl6);
}
void TForm1::KKl6MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(6), KKl6);
}

void TForm1::KKl8MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  std::this_thread::sleep_for(SideMotorPause);
  Toggle(SlotOf(8), KKl8);
}
void TForm1::KKl8MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  Toggle(SlotOf(8), KKl8);
}

// A direction output is on exactly while a mouse button that went down on its button is still
// down. Its press handler runs when the first of them goes down and its release handler when the
// last is up, or when the release can no longer come (the window lost or blocked, the button gone).
void TForm1::DirectionPressed(TDirection& direction, const TMouseInput& input) {
  direction.Held.setFlag(input.Button);
  direction.Last = input;
  SettleHolds();
}

// The buttons that a mouse event reports down are the system's; a hold whose buttons are all up
// is over, also when their release went to no button (a press that began outside the program
// makes no button take the releases) or to another window.
void TForm1::FollowMouseButtons(const QMouseEvent& event) {
  Qt::MouseButtons down = event.buttons();
  // A button that goes down now was up before: a press of it still recorded is stale.
  if (event.type() == QEvent::MouseButtonPress) down.setFlag(event.button(), false);
  bool changed = false;
  for (TDirection& direction : m_directions) {
    const Qt::MouseButtons up = direction.Held & ~down;
    if (!up) continue;
    direction.Held &= down;
    direction.Last = {up.testFlag(event.button()) ? event.button() : LowestButton(up),
                      event.modifiers(),
                      direction.Button->mapFromGlobal(event.globalPosition()).toPoint()};
    changed = true;
  }
  if (changed) SettleHolds();
}

void TForm1::HoldEnded(TDirection& direction) {
  if (!direction.Held) return;
  direction.Last = {LowestButton(direction.Held), Qt::NoModifier, QPoint()};
  direction.Held = Qt::NoButton;
  SettleHolds();
}

// Runs the handlers that bring each output in line with its hold. A handler's error box runs an
// event loop; what changes meanwhile is settled once the handler is done, so that its frame goes
// first.
void TForm1::SettleHolds() {
  for (TDirection& direction : m_directions)
    direction.Button->SetHeld(direction.Held != Qt::NoButton);
  if (m_directionHandlersRunning > 0) return;
  for (bool changed = true; changed;) {
    changed = false;
    for (TDirection& direction : m_directions) {
      const bool held = direction.Held != Qt::NoButton;
      if (direction.On == held) continue;
      direction.On = held;
      RunDirectionHandler(held ? direction.Down : direction.Up, direction.Last);
      if (!held) LetGoOfLostPress(direction.Button);
      changed = true;
    }
  }
}

void TForm1::RunDirectionHandler(MouseHandler handler, const TMouseInput& input) {
  ++m_directionHandlersRunning;
  Guarded([&] { (this->*handler)(input.Button, input.Shift, input.Pos); })();
  --m_directionHandlersRunning;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: FollowMouseButtons(*static_cast<QMouseEvent*>(event)); break;
    default: break;
  }
  if (watched == m_ui->Scroller->viewport()) {
    if (type == QEvent::Resize) FollowViewport();
  } else if (watched == this) {
    if (type == QEvent::Show) {
      FitScrollExtent();
      KeepOnScreen(*this);  // at its designed place whenever it fits there
    }
    if (type == QEvent::WindowDeactivate || type == QEvent::WindowBlocked)
      for (TDirection& direction : m_directions) HoldEnded(direction);
  } else {
    const auto direction = std::ranges::find(m_directions, watched, &TDirection::Button);
    if (direction != m_directions.end() &&
        (type == QEvent::UngrabMouse || type == QEvent::Hide ||
         (type == QEvent::EnabledChange && !direction->Button->isEnabled())))
      HoldEnded(*direction);
  }
  return QWidget::eventFilter(watched, event);
}

// The client scrolls once the visible area no longer holds the controls that keep their place;
// their edges, with the fonts of this machine (the header sizes itself as it is shown), give that
// extent. "Wyłącz" follows the visible area instead and so does not count.
void TForm1::FitScrollExtent() {
  QRect extent;
  for (QWidget* control : m_ui->Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control != KlWyl) extent |= control->geometry();
  m_ui->Client->setMinimumSize(extent.x() + extent.width(), extent.y() + extent.height());
}

// "Wyłącz" follows the visible area, not the scrolled extent.
void TForm1::FollowViewport() {
  const QSize visible = m_ui->Scroller->viewport()->size();
  KlWyl->setGeometry(m_klWylGaps.left(), m_klWylGaps.top(),
                     std::max(0, visible.width() - m_klWylGaps.left() - m_klWylGaps.right()),
                     std::max(0, visible.height() - m_klWylGaps.top() - m_klWylGaps.bottom()));
}
