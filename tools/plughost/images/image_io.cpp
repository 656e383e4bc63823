// Image files read (through image_decode) and written as PNG by stb_image_write
// (Debian's libstb-dev), the one place of the tool that compiles its implementation.
#include "images/image_io.h"

#include <new>

#include "common/errors.h"
#include "common/file_io.h"
#include "common/limits.h"
#include "images/image_decode.h"
#include "images/image_file.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace plughost {
namespace {

// stb_image_write's output callback, which may run several times for one image; context is the
// std::string that collects the PNG.
void AppendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

Image ReadImage(const std::string& path) {
  try {
    const std::string bytes = ReadWholeFile(path, kMaxImageFileBytes);
    // Checked before format detection, so an empty file gets its own message instead of "not an
    // image".
    if (bytes.empty()) Fail(path + " is empty, not an image");
    return DecodeImage(bytes, path);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory(path);
  }
}

void WritePng(const std::string& path, const Image& image) {
  // Splits each 0x00RRGGBB pixel into three bytes, R, G then B, as stb expects for 3 channels.
  std::vector<unsigned char> rgb(image.pixels.size() * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    rgb[3 * i] = static_cast<unsigned char>(image.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(image.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(image.pixels[i]);
  }
  std::string png;
  // The row stride is width × 3 bytes; stb returns 0 on failure.
  if (stbi_write_png_to_func(&AppendToString, &png, image.width, image.height, 3, rgb.data(), image.width * 3) == 0) {
    Fail("cannot encode " + path + " as PNG");
  }
  // The whole PNG is encoded in memory first, so a failed encode writes nothing to path.
  WriteFileReplacing(path, png);
}

Image SideBySide(const Image& left, const Image& right) {
  Image both;
  both.width = left.width + right.width;
  both.height = left.height;
  // Reserved once, so that the push_backs below never reallocate.
  both.pixels.reserve(static_cast<size_t>(both.width) * static_cast<size_t>(both.height));
  const size_t leftWidth = static_cast<size_t>(left.width), rightWidth = static_cast<size_t>(right.width);
  for (size_t y = 0; y < static_cast<size_t>(both.height); ++y) {
    // Each output row is left's row followed by right's row: widths 2 and 3 give rows of 5.
    for (size_t x = 0; x < leftWidth; ++x) both.pixels.push_back(left.pixels[y * leftWidth + x]);
    for (size_t x = 0; x < rightWidth; ++x) both.pixels.push_back(right.pixels[y * rightWidth + x]);
  }
  return both;
}

}  // namespace plughost
