/*
 * Plain calculations on port settings: they look up rates, check values and work out write limits
 * and leftovers, without touching a device or keeping state.
 */
#include "SettingRules.h"

#include "SystemErrors.h"

#include <algorithm>

int bitsPerSecondOf(BaudRateSetting rate, int customRate) {
  if (rate == BaudRateSetting::brCustom) return customRate;
  // The enumerator's value is the index into BaudRates, so the two must keep the same order; a
  // value outside the table gives 0.
  const auto index = static_cast<std::size_t>(rate);
  return index < BaudRates.size() ? BaudRates[index].bitsPerSecond : 0;
}

int timeoutsError(const TimeoutSettings& timeouts) {
  const bool negative = timeouts.ReadInterval < -1 || timeouts.ReadTotalMultiplier < 0 ||
                        timeouts.ReadTotalConstant < 0 || timeouts.WriteTotalMultiplier < 0 ||
                        timeouts.WriteTotalConstant < 0;
  return negative ? InvalidValueError : 0;
}

int bufferSizesError(const BufferSizes& buffer) {
  return buffer.InputSize <= 0 || buffer.OutputSize <= 0 ? InvalidValueError : 0;
}

std::optional<std::chrono::milliseconds> writeBound(const TimeoutSettings& timeouts,
                                                    std::size_t bytes) {
  // Both at zero means no limit; otherwise 2 ms per byte plus 50 ms gives 70 ms for 10 bytes.
  if (timeouts.WriteTotalMultiplier <= 0 && timeouts.WriteTotalConstant <= 0) return std::nullopt;
  return std::chrono::milliseconds(static_cast<long long>(timeouts.WriteTotalMultiplier) *
                                       static_cast<long long>(bytes) +
                                   timeouts.WriteTotalConstant);
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  // Rounded up, so that 0.4 ms left becomes 1 and poll() still sleeps instead of returning at
  // once.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string unsentRest(std::string_view earlierRest, std::string_view frame, std::size_t written) {
  // With 3 earlier bytes and a frame of 5, written 2 leaves one earlier byte, 3 leaves nothing and
  // 5 leaves the frame's last 3.
  if (written <= earlierRest.size()) return std::string(earlierRest.substr(written));
  return std::string(frame.substr(written - earlierRest.size()));
}
