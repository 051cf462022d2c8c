/*
 * Each arriving byte drops slot 0's value and enters at slot 7.
 */
#include "ShiftRegister.h"

#include <algorithm>

void ShiftRegister::shiftIn(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    std::shift_left(m_outputs.begin(), m_outputs.end(), 1);
    m_outputs.back() = b;
  }
}
