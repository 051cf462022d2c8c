/*
 * Gathers bytes in one partial frame that is kept between calls.
 */
#include "FrameSplitter.h"

#include <utility>

std::vector<Frame> FrameSplitter::feed(std::span<const std::uint8_t> bytes, double time) {
  std::vector<Frame> frames;
  for (const std::uint8_t b : bytes) {
    if (m_partial.bytes.empty()) m_partial.time = time;
    m_partial.bytes.push_back(b);
    // The exchange leaves an empty frame, so the next byte starts another and sets its time.
    if (m_partial.bytes.size() == FrameSize) frames.push_back(std::exchange(m_partial, {}));
  }
  return frames;
}

std::optional<Frame> FrameSplitter::pause() {
  if (!pending()) return std::nullopt;
  return std::exchange(m_partial, {});
}
