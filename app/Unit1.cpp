#include "Unit1.h"

#include "Application.h"
#include "ColorButton.h"
#include "ComLed.h"
#include "ComPort.h"
#include "ComSetup.h"
#include "DesignFonts.h"
#include "DirectionHolds.h"
#include "Image.h"
#include "ScreenPlacement.h"
#include "ShowPlacement.h"
#include "SpeedButton.h"
#include "StaticText.h"
#include "Unit3.h"
#include "ui_Unit1.h"

#include <QEvent>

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
  Form1->ComPort->writeStr(FrameText);
}

namespace {
// "Lewo" and "Prawo" switch this long after their press; the wait blocks the user-interface
// thread, so a release that comes meanwhile is handled after the press's frame.
constexpr std::chrono::milliseconds SideMotorPause{30};

// Flips one output, shows it on its button (and lamp) and sends the whole state. A lighting
// button is checked while its channel is on, which is how assistive technologies read it.
void toggle(std::size_t slot, TColorButton* button, TComLed* lamp = nullptr) {
  const bool on = OutputSlots[slot] == 0;
  OutputSlots[slot] = on ? 255 : 0;
  button->SetForeColor(on ? clGreen : clWindowText);
  if (lamp) {
    lamp->SetState(on ? TComLed::lsOn : TComLed::lsOff);
    button->setChecked(on);
  }
  SendFrame();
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
  // Each time it is shown, there whenever its frame fits there.
  new ShowPlacement(*this, keptOnScreen);

  // "Wyłącz" keeps its distances to all four edges of the visible area, as laid out.
  const QRect designed = KlWyl->geometry();
  m_klWylGaps = {designed.left(), designed.top(), width() - designed.left() - designed.width(),
                 height() - designed.top() - designed.height()};

  m_ui->Scroller->viewport()->installEventFilter(this);
  connectHandlers();

  if (!Form1) Form1 = this;  // SendFrame reaches the port through the main window
  guarded([this] { FormCreate(); })();
  // Fonts come after the first frame: loading them is most of the time the window takes to make.
  applyDesignFonts(this);
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::connectHandlers() {
  connect(KKl1, &QAbstractButton::clicked, this, guarded([this](bool) { KKl1Click(); }));
  connect(KKl2, &QAbstractButton::clicked, this, guarded([this](bool) { KKl2Click(); }));
  connect(KlWyl, &QAbstractButton::clicked, this, guarded([this](bool) { KlWylClick(); }));
  connect(Ustawienia, &QAbstractButton::clicked, this,
          guarded([this](bool) { UstawieniaClick(); }));
  connect(Informacja, &QAbstractButton::clicked, this,
          guarded([this](bool) { InformacjaClick(); }));
  connect(Koniec, &QAbstractButton::clicked, this, guarded([this](bool) { KoniecClick(); }));
  // A hold ends when the system's mouse buttons say so, not at the button's MouseUp: a release
  // may reach no button at all.
  const auto handler = [this](void (TForm1::*run)()) {
    return guarded([this, run] { (this->*run)(); });
  };
  new DirectionHolds(*this,  // the window owns it
                     {{{KKl3, handler(&TForm1::KKl3MouseDown), handler(&TForm1::KKl3MouseUp)},
                       {KKl4, handler(&TForm1::KKl4MouseDown), handler(&TForm1::KKl4MouseUp)},
                       {KKl6, handler(&TForm1::KKl6MouseDown), handler(&TForm1::KKl6MouseUp)},
                       {KKl8, handler(&TForm1::KKl8MouseDown), handler(&TForm1::KKl8MouseUp)}}});
}

void TForm1::FormCreate() {
  OutputSlots.fill(0);
  if (!ComPort->Connected()) ComPort->open();
  SendFrame();
}

void TForm1::InformacjaClick() { Info->exec(); }

void TForm1::KoniecClick() { application()->terminate(); }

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

void TForm1::UstawieniaClick() { editComPort(*ComPort, this); }

void TForm1::KKl1Click() { toggle(slotOf(1), KKl1, ComLed1); }
void TForm1::KKl2Click() { toggle(slotOf(2), KKl2, ComLed2); }

void TForm1::KKl3MouseDown() { toggle(slotOf(3), KKl3); }
void TForm1::KKl3MouseUp() { toggle(slotOf(3), KKl3); }
void TForm1::KKl4MouseDown() { toggle(slotOf(4), KKl4); }
void TForm1::KKl4MouseUp() { toggle(slotOf(4), KKl4); }

void TForm1::KKl6MouseDown() {
  std::this_thread::sleep_for(SideMotorPause);
  toggle(slotOf(6), KKl6);
}
void TForm1::KKl6MouseUp() { toggle(slotOf(6), KKl6); }

void TForm1::KKl8MouseDown() {
  std::this_thread::sleep_for(SideMotorPause);
  toggle(slotOf(8), KKl8);
}
void TForm1::KKl8MouseUp() { toggle(slotOf(8), KKl8); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->Scroller->viewport() && event->type() == QEvent::Resize) followViewport();
  return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitScrollExtent();
}

// The client scrolls once the visible area no longer holds the controls that keep their place;
// their edges give that extent. "Wyłącz" follows the visible area instead and so does not count.
void TForm1::fitScrollExtent() {
  QRect extent;
  for (QWidget* control : m_ui->Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control != KlWyl) extent |= control->geometry();
  m_ui->Client->setMinimumSize(extent.x() + extent.width(), extent.y() + extent.height());
}

// "Wyłącz" follows the visible area, not the scrolled extent.
void TForm1::followViewport() {
  const QSize visible = m_ui->Scroller->viewport()->size();
  KlWyl->setGeometry(m_klWylGaps.left(), m_klWylGaps.top(),
                     std::max(0, visible.width() - m_klWylGaps.left() - m_klWylGaps.right()),
                     std::max(0, visible.height() - m_klWylGaps.top() - m_klWylGaps.bottom()));
}
