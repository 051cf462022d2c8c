#pragma once

#include "ComTypes.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
// The milliseconds left until a deadline, as poll() takes them: 0 once it has passed, and at most
// a minute, which keeps a far deadline within an int.
int remainingMs(std::chrono::steady_clock::time_point deadline);
// What is left to send after a write of an earlier frame's rest followed by a frame was cut at
// its time-out after written bytes. Cut inside the earlier rest or exactly at the frame's start:
// nothing of the frame went, so it is not sent at all and only what is left of the earlier rest
// stays. Cut inside the frame: the frame's rest, which goes ahead of the next frame.
std::string unsentRest(std::string_view earlierRest, std::string_view frame, std::size_t written);
