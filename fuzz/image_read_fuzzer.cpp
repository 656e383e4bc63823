// Fuzzes plughost's read path of image files from bytes to an Image, the code both
// builds compile (DecodeImage: the format by its first bytes, the pixel budget, the
// structure checks, stb_image for PNG, JPEG and BMP, our PPM/PGM reader). Every
// input must give either an image whose size is within the budget, with as many
// pixels as its size says and no bits beyond 24 per pixel, or a ToolError of exit
// status 1 with one line that names the file. The budget is 65536 pixels here, so
// that an input claiming a large picture costs little time; the code is the same.
// A PNG input is read twice: as it is, and with the CRC of each chunk made right,
// so that mutations reach the decoder instead of stopping at the CRC check.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/errors.h"
#include "images/container_checks.h"
#include "images/image_decode.h"

namespace {

constexpr uint64_t kFuzzPixels = 1u << 16;
const char kPath[] = "fuzzed.img";

void Check(bool condition) {
  if (!condition) std::abort();
}

uint32_t BigEndian32(const std::string& bytes, size_t pos) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[pos + i]);
  return value;
}

// bytes with the CRC of every complete chunk after the PNG signature made right.
std::string WithRightCrcs(std::string bytes) {
  size_t pos = 8;
  while (bytes.size() - pos >= 12) {
    const uint64_t length = BigEndian32(bytes, pos);
    if (length > bytes.size() - pos - 12) break;
    const uint32_t crc = plughost::Crc32(reinterpret_cast<const unsigned char*>(bytes.data()) + pos + 4,
                                        static_cast<size_t>(length) + 4);
    const size_t at = pos + 8 + static_cast<size_t>(length);
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(crc >> (24 - 8 * i));
    pos = at + 4;
  }
  return bytes;
}

void ReadOnce(const std::string& bytes) {
  try {
    const plughost::Image image = plughost::DecodeImage(bytes, kPath, kFuzzPixels);
    Check(image.width > 0 && image.height > 0);
    const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
    Check(pixels <= kFuzzPixels && image.pixels.size() == pixels);
    for (uint32_t pixel : image.pixels) Check((pixel & 0xFF000000u) == 0);
  } catch (const plughost::ToolError& error) {
    const std::string message = error.what();
    Check(error.status() == plughost::kExitFailure);
    Check(message.find(kPath) != std::string::npos);
    Check(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOnce(bytes);
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) ReadOnce(WithRightCrcs(bytes));
  return 0;
}
