#pragma once

#include <QMargins>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QMouseEvent;
class TColorButton;
class TComLed;
class TComPort;
class TImage;
class TSpeedButton;
class TStaticText;
namespace Ui {
class TForm1;
}

// The wanted state of the adapter's eight outputs, each 0 or 255, in the order the shift register
// takes them: slot 0 drives device 8, slot 7 device 1.
extern std::array<std::uint8_t, 8> OutputSlots;
// The slot of device 1..8; the buttons KKl1 … KKl8 are named after the device they drive.
constexpr std::size_t SlotOf(int device) { return static_cast<std::size_t>(8 - device); }
// The last frame built: eight characters, slot 0 first. Mostly zero bytes, so it is a
// std::string that carries its length.
extern std::string FrameText;

void BuildFrame();
// Builds the frame and writes it to the main window's port; EComPort leaves it uncaught.
void SendFrame();

// The control panel: two lighting channels that toggle per click, four camera directions that
// are on while a mouse button is held on them, all off, the port settings, the information
// window and the exit. Every change ends in SendFrame.
class TForm1 : public QWidget {
  Q_OBJECT

public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Components, all owned by the window.
  TComPort* ComPort = nullptr;  // closed with the window
  TStaticText* Naglowek = nullptr;
  TSpeedButton* KlWyl = nullptr;
  TSpeedButton* Informacja = nullptr;
  TSpeedButton* Koniec = nullptr;
  TSpeedButton* Ustawienia = nullptr;
  TComLed* ComLed1 = nullptr;
  TComLed* ComLed2 = nullptr;
  TColorButton* KKl1 = nullptr;
  TColorButton* KKl2 = nullptr;
  TColorButton* KKl3 = nullptr;
  TColorButton* KKl4 = nullptr;
  TColorButton* KKl6 = nullptr;
  TColorButton* KKl8 = nullptr;
  TImage* Image1 = nullptr;

  // Handlers. The press and release handlers get the mouse button, the shift keys and the
  // pointer position, and look at none of them.
  void FormCreate();
  void InformacjaClick();
  void KoniecClick();
  void KlWylClick();
  void UstawieniaClick();
  void KKl1Click();
  void KKl2Click();
  void KKl3MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl3MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl4MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl4MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl6MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl6MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl8MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
  void KKl8MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  using MouseHandler = void (TForm1::*)(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);

  // What a press or release handler is given.
  struct TMouseInput {
    Qt::MouseButton Button = Qt::NoButton;
    Qt::KeyboardModifiers Shift{};
    QPoint Pos;
  };

  // A direction button and the hold on it. Its output is on while Held is not empty: the press
  // handler runs when the first mouse button goes down on it, the release handler when the last
  // of them is up, whichever way the panel learns that.
  struct TDirection {
    TColorButton* Button = nullptr;
    MouseHandler Down = nullptr;
    MouseHandler Up = nullptr;
    Qt::MouseButtons Held{};  // went down on this button and are still down
    bool On = false;          // the press handler has run, the release handler not yet
    TMouseInput Last{};       // the input that changed Held last, for the handler
  };

  void ConnectHandlers();
  void DirectionPressed(TDirection& direction, const TMouseInput& input);
  void FollowMouseButtons(const QMouseEvent& event);
  void HoldEnded(TDirection& direction);
  void SettleHolds();
  void RunDirectionHandler(MouseHandler handler, const TMouseInput& input);
  void FitScrollExtent();
  void FollowViewport();

  std::unique_ptr<Ui::TForm1> m_ui;
  QMargins m_klWylGaps;  // "Wyłącz" to the edges of the visible area
  std::array<TDirection, 4> m_directions;
  int m_directionHandlersRunning = 0;
};

extern TForm1* Form1;
