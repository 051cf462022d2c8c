#pragma once

#include "TestPalette.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// Named points of the classic 2-pixel bevel of the program's buttons, drawn over the test
// palette (TestPalette.h), and of the face inside it: what a pixel test of a button asserts.
enum class BevelLook { Raised, Sunken, Inactive };

struct Probe {
  const char* name;
  QPoint at;
  QColor color;
};

// The bevel's rings along the inside of the rectangle.
inline QList<Probe> bevelRingProbes(QRect bevel, BevelLook look) {
  using namespace TestColors;
  const int l = bevel.left(), t = bevel.top(), r = bevel.right(), b = bevel.bottom();
  const int mx = bevel.center().x(), my = bevel.center().y();
  struct {
    QColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } c;
  switch (look) {
    case BevelLook::Raised: c = {Light, Shadow, Midlight, Dark}; break;
    case BevelLook::Sunken: c = {Dark, Light, Shadow, Midlight}; break;
    case BevelLook::Inactive:
      c = {DisabledLight, DisabledShadow, DisabledMidlight, DisabledDark};
      break;
  }
  return {
      {"outer top", {mx, t}, c.outerTopLeft},
      {"outer left", {l, my}, c.outerTopLeft},
      {"outer top-left", {l, t}, c.outerTopLeft},
      {"outer right", {r, my}, c.outerBottomRight},
      {"outer bottom", {mx, b}, c.outerBottomRight},
      {"outer top-right belongs to the bottom-right side", {r, t}, c.outerBottomRight},
      {"outer bottom-left belongs to the bottom-right side", {l, b}, c.outerBottomRight},
      {"inner top", {mx, t + 1}, c.innerTopLeft},
      {"inner left", {l + 1, my}, c.innerTopLeft},
      {"inner top-left", {l + 1, t + 1}, c.innerTopLeft},
      {"inner right", {r - 1, my}, c.innerBottomRight},
      {"inner bottom", {mx, b - 1}, c.innerBottomRight},
      {"inner top-right belongs to the bottom-right side", {r - 1, t + 1}, c.innerBottomRight},
      {"inner bottom-left belongs to the bottom-right side", {l + 1, b - 1}, c.innerBottomRight}};
}

// The bevel's rings, and the face's corners inside them.
inline QList<Probe> bevelProbes(QRect bevel, BevelLook look) {
  return bevelRingProbes(bevel, look) +
         QList<Probe>{
             {"face, top-left corner", bevel.topLeft() + QPoint(2, 2), TestColors::Button},
             {"face, bottom-right corner", bevel.bottomRight() - QPoint(2, 2), TestColors::Button}};
}

// The probes that the image does not show, one text for all; empty when it shows every one.
inline QString mismatches(const QImage& image, const QList<Probe>& probes) {
  QStringList wrong;
  for (const Probe& probe : probes) {
    const QColor got = image.pixelColor(probe.at);
    if (got != probe.color)
      wrong << QStringLiteral("%1 (%2,%3): %4, want %5")
                   .arg(QLatin1String(probe.name))
                   .arg(probe.at.x())
                   .arg(probe.at.y())
                   .arg(got.name(), probe.color.name());
  }
  return wrong.join(QStringLiteral("; "));
}
