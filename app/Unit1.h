#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TComPort;
namespace Ui {
class TForm1;
}

// The wanted state of the adapter's eight outputs, slot k = device 8 - k, each 0 or 255.
extern std::array<std::uint8_t, 8> OutputSlots;
// The last frame built: eight characters, slot 0 first. Mostly zero bytes, so it is a
// std::string that carries its length.
extern std::string FrameText;

void BuildFrame();
// Builds the frame and writes it to the main window's port; EComPort leaves it uncaught.
void SendFrame();

class TForm1 : public QWidget {
  Q_OBJECT

public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  TComPort* ComPort = nullptr;  // owned by the window, closed with it

  void FormCreate();
  void KoniecClick();

private:
  std::unique_ptr<Ui::TForm1> m_ui;
};

extern TForm1* Form1;
