#include "ComSetup.h"

#include "ComPort.h"
#include "PortNames.h"
#include "ScreenPlacement.h"
#include "ShowPlacement.h"
#include "ui_ComSetup.h"

#include <QKeyEvent>
#include <QPushButton>

#include <array>
#include <memory>
#include <optional>

namespace {

template <typename T>
struct Choice {
  const char* text;
  T value;
};

constexpr std::array DataBitsChoices{
    Choice<DataBitsSetting>{"5", DataBitsSetting::dbFive},
    Choice<DataBitsSetting>{"6", DataBitsSetting::dbSix},
    Choice<DataBitsSetting>{"7", DataBitsSetting::dbSeven},
    Choice<DataBitsSetting>{"8", DataBitsSetting::dbEight},
};

constexpr std::array StopBitsChoices{
    Choice<StopBitsSetting>{"1", StopBitsSetting::sbOneStopBit},
    Choice<StopBitsSetting>{"1.5", StopBitsSetting::sbOne5StopBits},
    Choice<StopBitsSetting>{"2", StopBitsSetting::sbTwoStopBits},
};

constexpr std::array ParityChoices{
    Choice<ParityBitsSetting>{"None", ParityBitsSetting::prNone},
    Choice<ParityBitsSetting>{"Odd", ParityBitsSetting::prOdd},
    Choice<ParityBitsSetting>{"Even", ParityBitsSetting::prEven},
    Choice<ParityBitsSetting>{"Mark", ParityBitsSetting::prMark},
    Choice<ParityBitsSetting>{"Space", ParityBitsSetting::prSpace},
};

// The four flow-control settings the list stands for; the others are left as they are.
struct FlowPreset {
  RtsControl ControlRTS;
  bool OutCTSFlow;
  bool XonXoffIn;
  bool XonXoffOut;

  bool matches(const FlowControlSettings& flow) const {
    return flow.ControlRTS == ControlRTS && flow.OutCTSFlow == OutCTSFlow &&
           flow.XonXoffIn == XonXoffIn && flow.XonXoffOut == XonXoffOut;
  }
  void setIn(FlowControlSettings& flow) const {
    flow.ControlRTS = ControlRTS;
    flow.OutCTSFlow = OutCTSFlow;
    flow.XonXoffIn = XonXoffIn;
    flow.XonXoffOut = XonXoffOut;
  }
};

// "Custom" stands for any other combination and sets nothing.
constexpr std::array FlowControlChoices{
    Choice<std::optional<FlowPreset>>{"Hardware",
                                      FlowPreset{RtsControl::rtsHandshake, true, false, false}},
    Choice<std::optional<FlowPreset>>{"Software",
                                      FlowPreset{RtsControl::rtsDisable, false, true, true}},
    Choice<std::optional<FlowPreset>>{"None",
                                      FlowPreset{RtsControl::rtsDisable, false, false, false}},
    Choice<std::optional<FlowPreset>>{"Custom", std::nullopt},
};

template <typename Choices>
void addChoices(QComboBox* list, const Choices& choices) {
  for (const auto& choice : choices) list->addItem(QString::fromLatin1(choice.text));
}

template <typename Choices, typename T>
int indexOf(const Choices& choices, const T& value) {
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].value == value) return static_cast<int>(i);
  return -1;
}

// The rates as the list shows them: the bits per second, and "Custom" for the custom rate.
void addBaudRates(QComboBox* list) {
  for (const BaudRateEntry& rate : BaudRates)
    list->addItem(rate.rate == BaudRateSetting::brCustom ? QStringLiteral("Custom")
                                                         : QString::number(rate.bitsPerSecond));
}

int baudRateIndex(BaudRateSetting rate) {
  for (std::size_t i = 0; i < BaudRates.size(); ++i)
    if (BaudRates[i].rate == rate) return static_cast<int>(i);
  return -1;
}

int flowControlIndex(const FlowControlSettings& flow) {
  for (std::size_t i = 0; i < FlowControlChoices.size(); ++i) {
    const auto& preset = FlowControlChoices[i].value;
    if (!preset || preset->matches(flow)) return static_cast<int>(i);
  }
  return -1;
}

// Every beginUpdate is matched by an endUpdate, also when a setting fails part-way; the first
// failure is the one reported.
template <typename Change>
void asOneChange(TComPort& port, Change apply) {
  port.beginUpdate();
  try {
    apply();
  } catch (...) {
    try {
      port.endUpdate();
    } catch (...) {
    }
    throw;
  }
  port.endUpdate();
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
  showPortSettings(ports);

  adjustSize();
  // Centred by us, so not over the parent, and by its frame once the window manager has told it.
  move(centredOnScreen(*this, frameGeometry()));
  new ShowPlacement(*this, centredOnScreen);
}

TComSetupFrm::~TComSetupFrm() = default;

void TComSetupFrm::showPortSettings(const QStringList& ports) {
  m_ui->PortCombo->addItems(ports);
  // Port names do not depend on case, so a port mapped as "com1" is the stored "COM1".
  m_ui->PortCombo->setCurrentIndex(m_ui->PortCombo->findText(m_port.Port(), Qt::MatchFixedString));
  for (const QString& name : ports + QStringList{m_port.Port()})
    if (const PortTarget target = portTargetOf(name);
        target.url && target.url->scheme == NetUrl::Scheme::RawTcp)
      m_rawPorts << name;
  addBaudRates(m_ui->BaudRateCombo);
  addChoices(m_ui->DataBitsCombo, DataBitsChoices);
  addChoices(m_ui->StopBitsCombo, StopBitsChoices);
  addChoices(m_ui->ParityCombo, ParityChoices);
  addChoices(m_ui->FlowControlCombo, FlowControlChoices);
  showLineChoices(false);
  showLineSettings();
  connect(m_ui->PortCombo, &QComboBox::currentIndexChanged, this, &TComSetupFrm::showLineSettings);
}

// No choice where the server sets the line, since a choice there would look applied when nothing
// takes it. Only a change of who sets it changes the lists, so that what the user chose before
// picking another port stays chosen.
void TComSetupFrm::showLineSettings() {
  const bool server = lineSetByServer();
  if (server == !m_ui->BaudRateCombo->isEnabledTo(this)) return;
  const QString why =
      server ? QStringLiteral("Set by the server: a tcp:// port passes bytes only") : QString();
  for (QComboBox* list : {m_ui->BaudRateCombo, m_ui->DataBitsCombo, m_ui->StopBitsCombo,
                          m_ui->ParityCombo, m_ui->FlowControlCombo}) {
    list->setEnabled(!server);
    list->setToolTip(why);
  }
  showLineChoices(server);
}

// The port's line settings, or none.
void TComSetupFrm::showLineChoices(bool none) {
  m_ui->BaudRateCombo->setCurrentIndex(none ? -1 : baudRateIndex(m_port.BaudRate()));
  m_ui->DataBitsCombo->setCurrentIndex(none ? -1 : indexOf(DataBitsChoices, m_port.DataBits()));
  m_ui->StopBitsCombo->setCurrentIndex(none ? -1 : indexOf(StopBitsChoices, m_port.StopBits()));
  m_ui->ParityCombo->setCurrentIndex(none ? -1 : indexOf(ParityChoices, m_port.Parity().Bits));
  m_ui->FlowControlCombo->setCurrentIndex(none ? -1 : flowControlIndex(m_port.FlowControl()));
}

// A port that is not listed shows no choice and keeps its name.
QString TComSetupFrm::chosenPort() const {
  const int port = m_ui->PortCombo->currentIndex();
  return port >= 0 ? m_ui->PortCombo->itemText(port) : m_port.Port();
}

bool TComSetupFrm::lineSetByServer() const {
  return m_rawPorts.contains(chosenPort(), Qt::CaseInsensitive);
}

void TComSetupFrm::apply() {
  // A closed port is opened with the chosen settings, so that a panel whose adapter is not on
  // the stored port can reach it from here.
  const bool wasOpen = m_port.Connected();
  asOneChange(m_port, [this] {
    const QString port = chosenPort();
    if (port.compare(m_port.Port(), Qt::CaseInsensitive) != 0)
      m_port.SetPort(port);  // an open port switches device here
    if (lineSetByServer()) return;

    const BaudRateSetting rate = BaudRates[m_ui->BaudRateCombo->currentIndex()].rate;
    if (rate != m_port.BaudRate()) m_port.SetBaudRate(rate);
    const DataBitsSetting dataBits = DataBitsChoices[m_ui->DataBitsCombo->currentIndex()].value;
    if (dataBits != m_port.DataBits()) m_port.SetDataBits(dataBits);
    const StopBitsSetting stopBits = StopBitsChoices[m_ui->StopBitsCombo->currentIndex()].value;
    if (stopBits != m_port.StopBits()) m_port.SetStopBits(stopBits);
    ParitySettings parity = m_port.Parity();
    parity.Bits = ParityChoices[m_ui->ParityCombo->currentIndex()].value;
    if (parity != m_port.Parity()) m_port.SetParity(parity);
    FlowControlSettings flow = m_port.FlowControl();
    if (const auto& preset = FlowControlChoices[m_ui->FlowControlCombo->currentIndex()].value)
      preset->setIn(flow);
    if (flow != m_port.FlowControl()) m_port.SetFlowControl(flow);
  });
  if (!wasOpen) m_port.open();
}

void TComSetupFrm::keyPressEvent(QKeyEvent* event) {
  // Escape is bound to nothing here; only Cancel and the close box leave without applying.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void editComPort(TComPort& port, QWidget* parent, const SerialPorts& ports) {
  const QStringList names = ports.list();  // when it cannot be read, the dialog does not open
  const auto dialog = std::make_unique<TComSetupFrm>(port, names, parent);
  if (dialog->exec() == QDialog::Accepted)
    dialog->apply();  // a failure propagates once the dialog is gone
}
