#pragma once

#include <QMargins>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QShowEvent;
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
constexpr std::size_t slotOf(int device) { return static_cast<std::size_t>(8 - device); }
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

  // Handlers. The press and release handlers run as a hold on their button begins and ends
  // (DirectionHolds), whichever mouse button it is, and so take nothing.
  void FormCreate();
  void InformacjaClick();
  void KoniecClick();
  void KlWylClick();
  void UstawieniaClick();
  void KKl1Click();
  void KKl2Click();
  void KKl3MouseDown();
  void KKl3MouseUp();
  void KKl4MouseDown();
  void KKl4MouseUp();
  void KKl6MouseDown();
  void KKl6MouseUp();
  void KKl8MouseDown();
  void KKl8MouseUp();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void connectHandlers();
  void fitScrollExtent();
  void followViewport();

  std::unique_ptr<Ui::TForm1> m_ui;
  QMargins m_klWylGaps;  // "Wyłącz" to the edges of the visible area
};

extern TForm1* Form1;
