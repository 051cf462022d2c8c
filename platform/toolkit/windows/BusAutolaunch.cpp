#include "BusAutolaunch.h"

// Windows programs meet no session bus: nothing could be started for this one.
void avoidSessionBusAutolaunch() {}
