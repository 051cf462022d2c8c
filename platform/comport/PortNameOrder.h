#pragma once

#include <QStringList>

// The settings dialog's order of port names, whichever system listed them: sorted as text without
// regard to case ("COM10" before "COM2"), each name once, since port names do not depend on case;
// of names that differ only in case the first one given stays.
QStringList inPortNameOrder(QStringList names);
