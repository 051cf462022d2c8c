#pragma once

#include "SerialPorts.h"

#include <QDialog>

#include <memory>

class QKeyEvent;
class TComPort;
namespace Ui {
class TComSetupFrm;
}

// The serial settings dialog: six lists showing the port's current settings; OK applies the
// choices to the port as one change, Cancel and the close box apply nothing. While the port
// chosen is a raw TCP port (tcp://), whose line settings are the server's own, the five lists of
// line settings show no choice and take none.
class TComSetupFrm : public QDialog {
  Q_OBJECT

public:
  // ports: the choices of the "Port" list, in the order shown.
  TComSetupFrm(TComPort& port, const QStringList& ports, QWidget* parent = nullptr);
  ~TComSetupFrm() override;

  // Applies the choices: the port name first (an open port switches device at once), then
  // the line settings, all passed to the device together. A port that was closed is opened
  // afterwards. Throws EComPort.
  void apply();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void showPortSettings(const QStringList& ports);
  void showLineSettings();
  void showLineChoices(bool none);
  QString chosenPort() const;
  bool lineSetByServer() const;  // for the port chosen

  TComPort& m_port;
  std::unique_ptr<Ui::TComSetupFrm> m_ui;
  QStringList m_rawPorts;  // the names that lead to a raw TCP port
};

// Opens a fresh settings dialog for port, modal, applies it on OK and destroys it. Throws
// EComPort, when the port list cannot be read (the dialog does not open) or applying fails.
void editComPort(TComPort& port, QWidget* parent = nullptr,
                 const SerialPorts& ports = SerialPorts());
