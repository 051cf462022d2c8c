#pragma once

#include "ComTypes.h"

#include <chrono>
#include <cstddef>
#include <optional>

// What holds for a port's settings whatever device is behind it, a local one or a port served
// over the network.

// Bits per second; brCustom stands for the custom rate.
int bitsPerSecondOf(BaudRateSetting rate, int customRate);
// 0, or InvalidValueError (SystemErrors.h) for negative times (ReadInterval -1 excepted).
int timeoutsError(const TimeoutSettings& timeouts);
// 0, or InvalidValueError (SystemErrors.h) for queue sizes that are no size; the system sizes its
// queues itself.
int bufferSizesError(const BufferSizes& buffer);
// How long one write of bytes may take by the write time-outs; nothing when they set no bound.
std::optional<std::chrono::milliseconds> writeBound(const TimeoutSettings& timeouts,
                                                    std::size_t bytes);
