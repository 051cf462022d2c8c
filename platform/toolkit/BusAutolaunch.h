#pragma once

// Makes sure that no D-Bus session bus is started for this program. With no bus named in
// DBUS_SESSION_BUS_ADDRESS and none at the user's standard place, libdbus would start one of its
// own (dbus-launch --autolaunch) the first time the accessibility bridge looks for assistive
// technologies, and wait for it, and that bus outlives the program. Without a session bus no
// assistive technology can be listening, so this names none instead. Call it before the
// application object is made: it changes the environment, which is safe only while the program
// has no other thread. On Windows, which has no session bus, it does nothing.
void avoidSessionBusAutolaunch();
