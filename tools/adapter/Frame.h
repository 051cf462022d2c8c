#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The adapter's eight outputs as the shift register holds them, slot 0 first; an output is on
// when its byte is not 0.
using Outputs = std::array<std::uint8_t, 8>;

// The register shifts device 8's byte furthest: slot k drives device 8 - k, and device n sits on
// slot 8 - n, the same rule read backwards.
constexpr int deviceOf(int slot) { return 8 - slot; }
constexpr int slotOf(int device) { return deviceOf(device); }

// Slots of the outputs, named after what they drive.
namespace Slot {
inline constexpr int Right = slotOf(8);    // camera right
inline constexpr int Unused7 = slotOf(7);  // no device
inline constexpr int Left = slotOf(6);     // camera left
inline constexpr int Unused5 = slotOf(5);  // no device
inline constexpr int Down = slotOf(4);     // camera down
inline constexpr int Up = slotOf(3);       // camera up
inline constexpr int Light2 = slotOf(2);   // lighting channel 2
inline constexpr int Light1 = slotOf(1);   // lighting channel 1
}  // namespace Slot

inline constexpr int FrameSize = 8;

// Eight bytes that arrived in one group, or fewer when a pause cut the group short.
struct Frame {
  double time = 0;  // seconds since the simulator started, when its first byte arrived
  std::vector<std::uint8_t> bytes;

  bool cut() const { return bytes.size() != FrameSize; }
  // A byte other than 0x00 (off) and 0xFF (on).
  bool badValue() const;
  // A non-zero byte on one of the two outputs that drive nothing (the frame's bytes 2 and 4).
  bool unusedOn() const;
  bool anomalous() const { return cut() || badValue() || unusedOn(); }
};

// The frame's line as the simulator prints it, without a line end:
// "12.345678 00 00 00 00 00 00 00 FF", then " ! cut", " ! value", " ! unused" as they apply.
std::string frameLine(const Frame& frame);
