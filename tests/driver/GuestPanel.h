#pragma once

#include "Guest.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the panel in the guest said about one command: the error boxes it brought, when they came
// (milliseconds after the command began, by the guest's clock), and the wall-clock times around it.
struct PanelAnswer {
  bool done = false;
  QStringList boxes;
  QList<int> boxTimes;
  int milliseconds = -1;
  WallClock::time_point sent;
  WallClock::time_point answered;
};

// The panel (tests/driver/DriverPanel.cpp) running in the guest with "COM1" mapped to a device
// of the guest, and any other names as otherPorts maps them (KAMERA_PORTS entries), driven over the
// guest's program channel. It is ended with the object if it is still running.
class GuestPanel {
public:
  GuestPanel(Guest& guest, const QString& device, const QString& otherPorts = {});
  ~GuestPanel();
  GuestPanel(const GuestPanel&) = delete;
  GuestPanel& operator=(const GuestPanel&) = delete;

  bool started() const { return m_started.done; }
  const PanelAnswer& startUp() const { return m_started; }  // the boxes of the start-up
  PanelAnswer perform(const QString& command);
  // Waits for the program to end after "click Koniec"; its exit status, or nothing.
  std::optional<int> exit();
  // What the program wrote on its standard error.
  QString errors();
  // Its process id in the guest.
  QString pid();

private:
  PanelAnswer collect(const QString& last);

  Guest& m_guest;
  PanelAnswer m_started;
  bool m_ended = false;
};
