#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Port names and the devices behind them. "COMn" (n >= 1, any letter case) is /dev/ttyS<n-1>;
// KAMERA_PORTS="NAME=DEVICE;..." maps any name to another device first; an absolute path under
// /dev names itself.

// The name/device pairs of a KAMERA_PORTS value, in order, malformed entries left out.
QList<QPair<QString, QString>> ParsePortMap(const QString& text);

// The names KAMERA_PORTS maps, each once, in their order there.
QStringList MappedPortNames();

// The device to open for a port name; empty when no device can stand behind it.
QString DevicePathFor(const QString& name);
