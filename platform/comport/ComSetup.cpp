#include "ComSetup.h"

#include "ComPort.h"
#include "ScreenPlacement.h"
#include "ui_ComSetup.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include <array>
#include <memory>
#include <optional>

namespace {

template <typename T>
struct TChoice {
  const char* Text;
  T Value;
};

constexpr std::array DataBitsChoices{
    TChoice<TDataBits>{"5", TDataBits::dbFive},
    TChoice<TDataBits>{"6", TDataBits::dbSix},
    TChoice<TDataBits>{"7", TDataBits::dbSeven},
    TChoice<TDataBits>{"8", TDataBits::dbEight},
};

constexpr std::array StopBitsChoices{
    TChoice<TStopBits>{"1", TStopBits::sbOneStopBit},
    TChoice<TStopBits>{"1.5", TStopBits::sbOne5StopBits},
    TChoice<TStopBits>{"2", TStopBits::sbTwoStopBits},
};

constexpr std::array ParityChoices{
    TChoice<TParityBits>{"None", TParityBits::prNone},
    TChoice<TParityBits>{"Odd", TParityBits::prOdd},
    TChoice<TParityBits>{"Even", TParityBits::prEven},
    TChoice<TParityBits>{"Mark", TParityBits::prMark},
    TChoice<TParityBits>{"Space", TParityBits::prSpace},
};

// The four flow-control settings the list stands for; the others are left as they are.
struct TFlowPreset {
  TRTSFlowControl ControlRTS;
  bool OutCTSFlow;
  bool XonXoffIn;
  bool XonXoffOut;

  bool Matches(const TComFlowControl& flow) const {
    return flow.ControlRTS == ControlRTS && flow.OutCTSFlow == OutCTSFlow &&
           flow.XonXoffIn == XonXoffIn && flow.XonXoffOut == XonXoffOut;
  }
  void SetIn(TComFlowControl& flow) const {
    flow.ControlRTS = ControlRTS;
    flow.OutCTSFlow = OutCTSFlow;
    flow.XonXoffIn = XonXoffIn;
    flow.XonXoffOut = XonXoffOut;
  }
};

// "Custom" stands for any other combination and sets nothing.
constexpr std::array FlowControlChoices{
    TChoice<std::optional<TFlowPreset>>{
        "Hardware", TFlowPreset{TRTSFlowControl::rtsHandshake, true, false, false}},
    TChoice<std::optional<TFlowPreset>>{
        "Software", TFlowPreset{TRTSFlowControl::rtsDisable, false, true, true}},
    TChoice<std::optional<TFlowPreset>>{
        "None", TFlowPreset{TRTSFlowControl::rtsDisable, false, false, false}},
    TChoice<std::optional<TFlowPreset>>{"Custom", std::nullopt},
};

template <typename Choices>
void AddChoices(QComboBox* list, const Choices& choices) {
  for (const auto& choice : choices) list->addItem(QString::fromLatin1(choice.Text));
}

template <typename Choices, typename T>
int IndexOf(const Choices& choices, const T& value) {
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].Value == value) return static_cast<int>(i);
  return -1;
}

// The rates as the list shows them: the bits per second, and "Custom" for the custom rate.
void AddBaudRates(QComboBox* list) {
  for (const TBaudRateValue& rate : BaudRates)
    list->addItem(rate.Rate == TBaudRate::brCustom ? QStringLiteral("Custom")
                                                   : QString::number(rate.BitsPerSecond));
}

int BaudRateIndex(TBaudRate rate) {
  for (std::size_t i = 0; i < BaudRates.size(); ++i)
    if (BaudRates[i].Rate == rate) return static_cast<int>(i);
  return -1;
}

int FlowControlIndex(const TComFlowControl& flow) {
  for (std::size_t i = 0; i < FlowControlChoices.size(); ++i) {
    const auto& preset = FlowControlChoices[i].Value;
    if (!preset || preset->Matches(flow)) return static_cast<int>(i);
  }
  return -1;
}

// Every BeginUpdate is matched by an EndUpdate, also when a setting fails part-way; the first
// failure is the one reported.
template <typename Apply>
void AsOneChange(TComPort& port, Apply apply) {
  port.BeginUpdate();
  try {
    apply();
  } catch (...) {
    try {
      port.EndUpdate();
    } catch (...) {
    }
    throw;
  }
  port.EndUpdate();
}

}  // namespace

TComSetupFrm::TComSetupFrm(TComPort& port, const QStringList& ports, QWidget* parent)
    : QDialog(parent), m_port(port), m_ui(std::make_unique<Ui::TComSetupFrm>()) {
  m_ui->setupUi(this);
  // A fixed dialog frame: title and close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  connect(m_ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ShowPortSettings(ports);

  adjustSize();
  CentreOnScreen();  // placed by us, so not over the parent
}

TComSetupFrm::~TComSetupFrm() = default;

void TComSetupFrm::ShowPortSettings(const QStringList& ports) {
  m_ui->PortCombo->addItems(ports);
  // Port names do not depend on case, so a port mapped as "com1" is the stored "COM1".
  m_ui->PortCombo->setCurrentIndex(m_ui->PortCombo->findText(m_port.Port(), Qt::MatchFixedString));
  AddBaudRates(m_ui->BaudRateCombo);
  m_ui->BaudRateCombo->setCurrentIndex(BaudRateIndex(m_port.BaudRate()));
  AddChoices(m_ui->DataBitsCombo, DataBitsChoices);
  m_ui->DataBitsCombo->setCurrentIndex(IndexOf(DataBitsChoices, m_port.DataBits()));
  AddChoices(m_ui->StopBitsCombo, StopBitsChoices);
  m_ui->StopBitsCombo->setCurrentIndex(IndexOf(StopBitsChoices, m_port.StopBits()));
  AddChoices(m_ui->ParityCombo, ParityChoices);
  m_ui->ParityCombo->setCurrentIndex(IndexOf(ParityChoices, m_port.Parity().Bits));
  AddChoices(m_ui->FlowControlCombo, FlowControlChoices);
  m_ui->FlowControlCombo->setCurrentIndex(FlowControlIndex(m_port.FlowControl()));
}

void TComSetupFrm::Apply() {
  // A closed port is opened with the chosen settings, so that a panel whose adapter is not on
  // the stored port can reach it from here.
  const bool wasOpen = m_port.Connected();
  AsOneChange(m_port, [this] {
    // A port that is not listed shows no choice and keeps its name.
    const int port = m_ui->PortCombo->currentIndex();
    if (port >= 0 &&
        m_ui->PortCombo->itemText(port).compare(m_port.Port(), Qt::CaseInsensitive) != 0)
      m_port.SetPort(m_ui->PortCombo->itemText(port));  // an open port switches device here

    const TBaudRate rate = BaudRates[m_ui->BaudRateCombo->currentIndex()].Rate;
    if (rate != m_port.BaudRate()) m_port.SetBaudRate(rate);
    const TDataBits dataBits = DataBitsChoices[m_ui->DataBitsCombo->currentIndex()].Value;
    if (dataBits != m_port.DataBits()) m_port.SetDataBits(dataBits);
    const TStopBits stopBits = StopBitsChoices[m_ui->StopBitsCombo->currentIndex()].Value;
    if (stopBits != m_port.StopBits()) m_port.SetStopBits(stopBits);
    TComParity parity = m_port.Parity();
    parity.Bits = ParityChoices[m_ui->ParityCombo->currentIndex()].Value;
    if (parity != m_port.Parity()) m_port.SetParity(parity);
    TComFlowControl flow = m_port.FlowControl();
    if (const auto& preset = FlowControlChoices[m_ui->FlowControlCombo->currentIndex()].Value)
      preset->SetIn(flow);
    if (flow != m_port.FlowControl()) m_port.SetFlowControl(flow);
  });
  if (!wasOpen) m_port.Open();
}

// Centred, unless it is larger than the screen's available area: then its top-left corner is
// kept on the area, with OK and Cancel as near as they can be.
void TComSetupFrm::CentreOnScreen() {
  QRect frame = frameGeometry();
  const QRect area = AvailableAreaAt(*this, frame.center());
  if (area.isEmpty()) return;
  frame.moveCenter(area.center());
  move(WithinArea(frame, area));
}

void TComSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The frame's size is known only once the window exists.
  if (!event->spontaneous()) CentreOnScreen();
}

void TComSetupFrm::keyPressEvent(QKeyEvent* event) {
  // Escape is bound to nothing here; only Cancel and the close box leave without applying.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void EditComPort(TComPort& port, QWidget* parent, const TSerialPorts& ports) {
  const QStringList names = ports.List();  // when it cannot be read, the dialog does not open
  const auto dialog = std::make_unique<TComSetupFrm>(port, names, parent);
  if (dialog->exec() == QDialog::Accepted)
    dialog->Apply();  // a failure propagates once the dialog is gone
}
