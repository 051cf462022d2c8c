/*
 * A URL in the target takes precedence over its device path, even an empty one.
 */
#include "ComDevice.h"
#include "ComPortDevice.h"
#include "NetComDevice.h"

std::unique_ptr<ComDevice> openComDevice(const PortTarget& target) {
  if (target.url) return std::make_unique<NetComDevice>(*target.url);
  return std::make_unique<ComPortDevice>(target.device.toStdString());
}
