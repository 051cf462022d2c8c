// Decodes a JPEG file with the panel's own decoder (libjpeg) and writes the picture to a PNG
// file, so that a test can hold it against what the same decoder gives on Linux. Prints the
// picture's size ("decoded 209x297"), or "not decoded", with status 1.
//   decode_jpeg JPEG PNG
#include "JpegImage.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: decode_jpeg JPEG PNG\n", stderr);
    return 2;
  }
  QFile jpeg(QString::fromLocal8Bit(argv[1]));
  const QImage picture = jpeg.open(QIODevice::ReadOnly) ? decodeJpeg(jpeg.readAll()) : QImage();
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::puts("not decoded");
    return 1;
  }
  std::printf("decoded %dx%d\n", picture.width(), picture.height());
  return 0;
}
