#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A client of the accessibility bus, as a screen reader is one: it reads the objects that an
// application exposes over AT-SPI and hears their events. It reaches the accessibility bus through
// the session bus whose address it is given. One per test program (libatspi keeps one connection
// per process).
class AtSpiClient {
public:
  struct Object {
    QString role;  // AT-SPI's role name: "push button", "check box", "image", ...
    QString name;
    QString description;
    QStringList states;  // AT-SPI's state names: "checked", "pressed", "showing", ...
    QRect extents;       // on the screen
    int depth = 0;       // 0 for the application itself
  };
  struct Event {
    QString type;        // "object:property-change:accessible-name", "object:state-changed:pressed"
    QString sourceName;  // the source's name and description as they were when it came
    QString sourceDescription;
    int detail1 = 0;  // for a state change: 1 when the state is now set
  };

  explicit AtSpiClient(const QString& sessionBus);
  ~AtSpiClient();
  AtSpiClient(const AtSpiClient&) = delete;
  AtSpiClient& operator=(const AtSpiClient&) = delete;

  // The application's objects, read afresh, depth first; empty while it is not on the bus.
  std::vector<Object> objects(qint64 pid) const;
  // Takes the events that have arrived.
  void pump();
  const std::vector<Event>& events() const { return m_events; }
  void forgetEvents() { m_events.clear(); }

private:
  struct Listener;
  std::unique_ptr<Listener> m_listener;
  std::vector<Event> m_events;
};
