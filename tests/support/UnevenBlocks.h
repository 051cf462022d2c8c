#pragma once

#include <QImage>
#include <QRect>

// How many blocks of 2 by 2 pixels, laid from the area's top-left corner, are not of one colour:
// a picture enlarged to twice its size from its own pixels has none, one drawn at twice the
// resolution has them along its curves.
inline int unevenBlocks(const QImage& image, QRect area) {
  int uneven = 0;
  for (int y = area.top(); y + 1 <= area.bottom(); y += 2)
    for (int x = area.left(); x + 1 <= area.right(); x += 2) {
      const QRgb first = image.pixel(x, y);
      uneven += image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first ||
                image.pixel(x + 1, y + 1) != first;
    }
  return uneven;
}
