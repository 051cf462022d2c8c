#pragma once

#include "Frame.h"

#include <cstdint>
#include <span>

// The adapter's shift register: every byte that arrives shifts in at the far end, so that the
// last eight bytes set the outputs, the first of them on slot 0 and the last on slot 7.
class ShiftRegister {
public:
  void shiftIn(std::span<const std::uint8_t> bytes);
  const Outputs& outputs() const { return m_outputs; }
  bool on(int slot) const { return m_outputs.at(slot) != 0; }

private:
  Outputs m_outputs{};
};
