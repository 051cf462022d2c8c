#pragma once

#include "Frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Cuts the bytes of one group (bytes with no pause between them) into frames of eight from the
// group's start. Whole frames come out as soon as their eighth byte is in; what is left when
// the line goes quiet comes out as a cut frame.
class FrameSplitter {
public:
  // Bytes read together at `time`; returns the frames that they complete.
  std::vector<Frame> feed(std::span<const std::uint8_t> bytes, double time);
  // The line has gone quiet: the group ends, and a part frame, if any, with it.
  std::optional<Frame> pause();
  bool pending() const { return !m_partial.bytes.empty(); }

private:
  Frame m_partial;
};
