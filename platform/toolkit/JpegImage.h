#pragma once

#include <QByteArrayView>
#include <QImage>

// Decodes a JPEG stream (one or three components) into an RGB image through libjpeg.
// Any error or warning of the decoder, a damaged or truncated stream included, gives a null image.
QImage decodeJpeg(QByteArrayView bytes);
