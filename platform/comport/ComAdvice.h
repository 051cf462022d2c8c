#pragma once

#include <QByteArray>

class EComPort;
struct NetUrl;

// What to do about a failure of the serial layer, where this system makes that clear
// (ComAdvice.cpp of each system).

// The end of the line on standard error ("; ..."), or nothing. namesPort: the failure concerns a
// port, and device is the device its name leads to (empty when none).
QByteArray comAdvice(const EComPort& failure, bool namesPort, const QByteArray& device);
// For a port served over the network: what to look at, without the "; ", or nothing.
QByteArray netAdvice(const EComPort& failure, const NetUrl& url);
