/*
 * Reads the accessibility tree of a running application through libatspi and gathers the events it
 * sends. The constructor points the process at a session bus, starts libatspi and registers one
 * listener for a fixed set of event types. objects() finds applications by process id below the
 * desktop and walks each match recursively into a flat list. Events take a separate path: pump()
 * runs the GLib main context, the callback copies them into the listener's buffer, and pump() then
 * moves them to m_events. Strings and object references obtained from libatspi are released here
 * once their contents are copied.
 */
#include "AtSpiClient.h"

#include <atspi/atspi.h>

#include <stdexcept>

namespace {
// Takes ownership of the text: it is copied, then freed. A null pointer gives an empty string, and
// g_free accepts null.
QString take(gchar* text) {
  const QString taken = QString::fromUtf8(text ? text : "");
  g_free(text);
  return taken;
}

QString nameOf(AtspiAccessible* object) { return take(atspi_accessible_get_name(object, nullptr)); }

QString descriptionOf(AtspiAccessible* object) {
  return take(atspi_accessible_get_description(object, nullptr));
}

// Turns the state numbers into their enum nicknames, such as "checked". The class reference keeps
// the nicknames valid while they are copied; an object without a state set gives an empty list.
QStringList statesOf(AtspiAccessible* object) {
  QStringList names;
  AtspiStateSet* set = atspi_accessible_get_state_set(object);
  if (!set) return names;
  GArray* states = atspi_state_set_get_states(set);
  GEnumClass* type = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
  for (guint i = 0; i < states->len; ++i) {
    const GEnumValue* value = g_enum_get_value(type, g_array_index(states, AtspiStateType, i));
    // A number the enum does not know yields null and is left out.
    if (value) names << QString::fromLatin1(value->value_nick);
  }
  g_type_class_unref(type);
  g_array_free(states, TRUE);
  g_object_unref(set);
  return names;
}

// An object without the component interface, or whose extents cannot be had, gets an empty
// rectangle.
QRect extentsOf(AtspiAccessible* object) {
  AtspiComponent* component = atspi_accessible_get_component_iface(object);
  if (!component) return {};
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  if (!rect) return {};
  const QRect extents(rect->x, rect->y, rect->width, rect->height);
  g_boxed_free(ATSPI_TYPE_RECT, rect);
  return extents;
}

// Adds the object before its children, so a window with two buttons gives depths 0, 1, 2, 2
// counted from the application.
void collect(AtspiAccessible* object, int depth, std::vector<AtSpiClient::Object>& into) {
  // Read afresh each time, not from what libatspi keeps of the application.
  if (depth == 0) atspi_accessible_set_cache_mask(object, ATSPI_CACHE_NONE);
  into.push_back({take(atspi_accessible_get_role_name(object, nullptr)), nameOf(object),
                  descriptionOf(object), statesOf(object), extentsOf(object), depth});
  const gint children = atspi_accessible_get_child_count(object, nullptr);
  for (gint i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
    // A child may be gone between the count and this call.
    if (!child) continue;
    collect(child, depth + 1, into);
    g_object_unref(child);
  }
}

// Registration and deregistration both walk this list, so they stay in step.
constexpr const char* EventTypes[] = {"object:property-change:accessible-name",
                                      "object:state-changed:pressed",
                                      "object:state-changed:checked"};
}  // namespace

struct AtSpiClient::Listener {
  AtspiEventListener* listener = nullptr;
  std::vector<Event> arrived;

  // libatspi hands each event over to the callback, which frees it.
  static void heard(AtspiEvent* event, void* self) {
    // Name and description are queried now, so they reflect the source at the time of the
    // callback.
    static_cast<Listener*>(self)->arrived.push_back({QString::fromUtf8(event->type),
                                                     nameOf(event->source),
                                                     descriptionOf(event->source), event->detail1});
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
};

AtSpiClient::AtSpiClient(const QString& sessionBus) {
  // Must precede atspi_init(), which finds the bus through the environment; it changes the
  // environment of the whole process.
  qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.toUtf8());
  // 0 means started and 1 already started; larger values are errors.
  if (atspi_init() > 1) throw std::runtime_error("libatspi could not start");
  m_listener = std::make_unique<Listener>();
  m_listener->listener = atspi_event_listener_new(&Listener::heard, m_listener.get(), nullptr);
  for (const char* type : EventTypes)
    if (!atspi_event_listener_register(m_listener->listener, type, nullptr))
      throw std::runtime_error(std::string("cannot listen for ") + type);
}

AtSpiClient::~AtSpiClient() {
  // libatspi holds a raw pointer to the Listener, so deregistering comes before m_listener is
  // destroyed.
  for (const char* type : EventTypes)
    atspi_event_listener_deregister(m_listener->listener, type, nullptr);
  g_object_unref(m_listener->listener);
  // No atspi_exit(): in this libatspi it trips over its own event queue. The connection to the
  // accessibility bus ends with the program.
}

std::vector<AtSpiClient::Object> AtSpiClient::objects(qint64 pid) const {
  std::vector<Object> objects;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  const gint applications = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < applications; ++i) {
    AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!application) continue;
    if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(pid))
      collect(application, 0, objects);
    g_object_unref(application);
  }
  g_object_unref(desktop);
  return objects;
}

void AtSpiClient::pump() {
  // FALSE keeps each iteration from blocking; the loop ends once nothing more was dispatched.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (Event& event : m_listener->arrived) m_events.push_back(std::move(event));
  m_listener->arrived.clear();
}
