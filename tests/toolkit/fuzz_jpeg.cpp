// libFuzzer entry: whatever the bytes, decodeJpeg returns, with an image or a null one.
#include "JpegImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QImage image =
      decodeJpeg(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!image.isNull() && (image.width() <= 0 || image.height() <= 0)) __builtin_trap();
  return 0;
}
