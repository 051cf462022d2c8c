#include "Unit1.h"

#include "Application.h"
#include "ComPort.h"
#include "ui_Unit1.h"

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

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ComPort(new TComPort(this)), m_ui(std::make_unique<Ui::TForm1>()) {
  m_ui->setupUi(this);
  if (!Form1) Form1 = this;  // SendFrame reaches the port through the main window
  Guarded([this] { FormCreate(); })();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  OutputSlots.fill(0);
  if (!ComPort->Connected()) ComPort->Open();
  SendFrame();
}

void TForm1::KoniecClick() { Application()->Terminate(); }
