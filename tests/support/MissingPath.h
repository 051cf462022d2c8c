#pragma once

#include <QString>

// A path that names nothing, whatever the machine holds (/nonexistent is a home folder to some and
// made by some tools): name under an empty folder of this test program's own, which every user
// may look into, so that any user finds it missing rather than unreadable.
QString missingPath(const QString& name);
