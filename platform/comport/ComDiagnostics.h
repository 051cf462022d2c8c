#pragma once

#include "PortNames.h"

#include <QByteArray>
#include <QString>

class EComPort;

// What the serial layer tells standard error (which a desktop session keeps in its journal),
// beside the error box: the operation that gives up on a failure writes one line about it,
// naming the program, the port and its device, the operation, the system's error text and
// number, and what to do about it where that is known.

// The port as its line names it: "<name> (<device>)", or "<name> (no device[: why])" when the
// name leads to none.
QByteArray portDescription(const PortTarget& target);
// A port with no device open: "<name> (not open)".
QByteArray closedPortDescription(const QString& name);

// The line about failure; port is empty for a failure that concerns no port, device the path
// that the permission hint looks at (empty when there is none).
void reportComFailure(const QByteArray& port, const QByteArray& device, const EComPort& failure);
// The line about a failure of a port served over the network, with what to look at on the way to
// the server at url.
void reportNetFailure(const QByteArray& port, const NetUrl& url, const EComPort& failure);
