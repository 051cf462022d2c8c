#pragma once

#include "Frame.h"

// The pan/tilt head that the four direction outputs drive: it turns at a steady speed while an
// output is on, up to its end stops. Right and up are positive; opposite outputs cancel.
class CameraHead {
public:
  static constexpr double Speed = 30;      // degrees per second
  static constexpr double PanLimit = 90;   // degrees either way
  static constexpr double TiltLimit = 45;  // degrees either way

  void advance(const Outputs& outputs, double seconds);
  // Whether these outputs turn the head any further, i.e. it is not held at an end stop.
  bool moves(const Outputs& outputs) const;
  double pan() const { return m_pan; }
  double tilt() const { return m_tilt; }

private:
  double m_pan = 0;
  double m_tilt = 0;
};
