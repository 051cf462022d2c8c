#include "ComPort.h"

// Placeholder until the termios implementation lands.
class TComPortDevice {};

TComPort::TComPort(QObject* owner) : QObject(owner) {}
TComPort::~TComPort() = default;
bool TComPort::Connected() const { return false; }
void TComPort::Open() {}
void TComPort::Close() {}
int TComPort::WriteStr(std::string_view data) { return static_cast<int>(data.size()); }
