/*
 * Checks a frame's bytes and formats them as text, with one mark for each check that applies.
 */
#include "Frame.h"

#include <algorithm>
#include <cstdio>

bool Frame::badValue() const {
  return std::ranges::any_of(bytes, [](std::uint8_t b) { return b != 0x00 && b != 0xFF; });
}

bool Frame::unusedOn() const {
  // A cut frame may not reach the slot: Unused5 is slot 3, which a frame of three bytes lacks.
  const auto on = [this](int slot) {
    return static_cast<std::size_t>(slot) < bytes.size() && bytes[slot] != 0;
  };
  return on(Slot::Unused7) || on(Slot::Unused5);
}

std::string frameLine(const Frame& frame) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f", frame.time);
  std::string line = stamp;
  for (const std::uint8_t b : frame.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  if (frame.cut()) line += " ! cut";
  if (frame.badValue()) line += " ! value";
  if (frame.unusedOn()) line += " ! unused";
  return line;
}
