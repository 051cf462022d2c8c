/*
 * Integrates the two angles from the outputs and the elapsed time; moves() uses the same
 * directions and limits as advance().
 */
#include "CameraHead.h"

#include <algorithm>

namespace {

// -1, 0 or +1: the way that a pair of opposite outputs turns the head.
int direction(const Outputs& outputs, int plus, int minus) {
  return (outputs[plus] != 0 ? 1 : 0) - (outputs[minus] != 0 ? 1 : 0);
}

// At the limit itself only the way back counts as turning.
bool turns(double angle, int dir, double limit) {
  return (dir > 0 && angle < limit) || (dir < 0 && angle > -limit);
}

}  // namespace

void CameraHead::advance(const Outputs& outputs, double seconds) {
  // 0.1 s gives 3 degrees, so a pan of 89 turning right is clamped to 90, not 92.
  const double step = Speed * seconds;
  m_pan =
      std::clamp(m_pan + step * direction(outputs, Slot::Right, Slot::Left), -PanLimit, PanLimit);
  m_tilt =
      std::clamp(m_tilt + step * direction(outputs, Slot::Up, Slot::Down), -TiltLimit, TiltLimit);
}

bool CameraHead::moves(const Outputs& outputs) const {
  return turns(m_pan, direction(outputs, Slot::Right, Slot::Left), PanLimit) ||
         turns(m_tilt, direction(outputs, Slot::Up, Slot::Down), TiltLimit);
}
