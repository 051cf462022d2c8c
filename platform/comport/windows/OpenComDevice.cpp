#include "ComDevice.h"
#include "ComPortDevice.h"

// No name leads to a port served over the network here: every name is a device of Windows'.
std::unique_ptr<ComDevice> openComDevice(const PortTarget& target) {
  return std::make_unique<ComPortDevice>(target.device.toStdString());
}
