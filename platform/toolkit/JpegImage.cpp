#include "JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// After <cstdio>: jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace {

// A header may claim up to 65500 x 65500 pixels; refuse anything far beyond what a window
// shows instead of allocating gigabytes for it.
constexpr qint64 MaxPixels = qint64{1} << 26;
// Bounds libjpeg's own buffers (whole-image arrays of progressive streams) the same way.
constexpr long MaxDecoderMemory = 256L << 20;

// libjpeg's default error handler ends the process. Ours jumps back to the decoding step that
// is running, so every error, and every warning about damaged data, becomes a failure.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void emitMessage(j_common_ptr info, int level) {
  if (level < 0)  // a warning: corrupt or truncated data that libjpeg would paper over
    errorExit(info);
}

void outputMessage(j_common_ptr) {}

// Plain data only, so that a jump back skips no destructor.
struct Decoder {
  jpeg_decompress_struct info;
  ErrorManager error;
};

// Reads the header and starts decompression; false on any failure.
bool start(Decoder& decoder, const unsigned char* data, unsigned long size) {
  if (setjmp(decoder.error.jump)) return false;
  jpeg_mem_src(&decoder.info, data, size);
  jpeg_read_header(&decoder.info, TRUE);
  if (decoder.info.num_components != 1 && decoder.info.num_components != 3) return false;
  if (qint64{decoder.info.image_width} * decoder.info.image_height > MaxPixels) return false;
  decoder.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder.info);
  return decoder.info.output_components == 3;
}

// Reads every row into the image's pixels, rows of bytesPerLine bytes; false on any failure.
bool readRows(Decoder& decoder, unsigned char* pixels, qsizetype bytesPerLine) {
  if (setjmp(decoder.error.jump)) return false;
  const JDIMENSION rowSize = decoder.info.output_width * 3;
  JSAMPARRAY row = decoder.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&decoder.info),
                                                  JPOOL_IMAGE, rowSize, 1);
  while (decoder.info.output_scanline < decoder.info.output_height) {
    const JDIMENSION y = decoder.info.output_scanline;
    if (jpeg_read_scanlines(&decoder.info, row, 1) != 1) return false;
    std::memcpy(pixels + y * bytesPerLine, row[0], rowSize);
  }
  jpeg_finish_decompress(&decoder.info);
  return true;
}

// Creates the decompressor; false if libjpeg refuses.
bool create(Decoder& decoder) {
  decoder.info.err = jpeg_std_error(&decoder.error.manager);
  decoder.error.manager.error_exit = errorExit;
  decoder.error.manager.emit_message = emitMessage;
  decoder.error.manager.output_message = outputMessage;
  if (setjmp(decoder.error.jump)) return false;
  jpeg_create_decompress(&decoder.info);
  decoder.info.mem->max_memory_to_use = MaxDecoderMemory;
  return true;
}

// Releases all of libjpeg's memory on every way out; safe on a decompressor never created.
struct DecoderGuard {
  Decoder& decoder;
  ~DecoderGuard() { jpeg_destroy_decompress(&decoder.info); }
};

}  // namespace

QImage decodeJpeg(QByteArrayView bytes) {
  Decoder decoder{};
  DecoderGuard guard{decoder};
  if (!create(decoder)) return {};
  if (!start(decoder, reinterpret_cast<const unsigned char*>(bytes.data()),
             static_cast<unsigned long>(bytes.size())))
    return {};
  QImage pixels(static_cast<int>(decoder.info.output_width),
                static_cast<int>(decoder.info.output_height), QImage::Format_RGB888);
  if (pixels.isNull()) return {};
  if (!readRows(decoder, pixels.bits(), pixels.bytesPerLine())) return {};
  return pixels;
}
