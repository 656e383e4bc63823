// The PPM/PGM reader. The header is "P5" or "P6", then width, height and maxval
// as decimal numbers separated by whitespace (a '#' starts a comment that runs to
// the end of its line), then exactly one whitespace byte and the samples: one byte
// each when maxval is below 256, else two, most significant first. Bytes after
// the last sample are ignored (a file may hold further images).
#include "images/pnm_decode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace plughost {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the header's next number at pos, skipping whitespace and comments before
// it; what names the number in a message.
uint64_t ReadNumber(const ImageFile& file, size_t& pos, const char* what) {
  const std::string& bytes = file.bytes;
  while (pos < bytes.size()) {
    if (IsSpace(bytes[pos])) {
      ++pos;
    } else if (bytes[pos] == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
  if (pos == bytes.size()) FailDamaged(file, std::string("the file ends before its ") + what);
  if (!IsDigit(bytes[pos])) FailDamaged(file, std::string("its ") + what + " is not a number");
  // Nine digits at most: every value accepted is far below that, and the sum
  // cannot overflow.
  uint64_t value = 0;
  int digits = 0;
  while (pos < bytes.size() && IsDigit(bytes[pos])) {
    if (++digits > 9) FailDamaged(file, std::string("its ") + what + " has too many digits");
    value = value * 10 + static_cast<uint64_t>(bytes[pos] - '0');
    ++pos;
  }
  return value;
}

}  // namespace

Image DecodePnm(const ImageFile& file) {
  const std::string& bytes = file.bytes;
  const uint64_t channels = bytes[1] == '6' ? 3 : 1;
  size_t pos = 2;
  const uint64_t width = ReadNumber(file, pos, "width");
  const uint64_t height = ReadNumber(file, pos, "height");
  CheckPixelBudget(file, width, height);
  const uint64_t maxval = ReadNumber(file, pos, "maxval");
  if (maxval < 1 || maxval > 65535) FailDamaged(file, "maxval " + std::to_string(maxval) + " is not 1 to 65535");
  if (pos == bytes.size()) FailDamaged(file, "the file ends before its pixel data");
  if (!IsSpace(bytes[pos])) FailDamaged(file, "its maxval is not followed by whitespace");
  ++pos;

  const uint64_t sampleBytes = maxval < 256 ? 1 : 2;
  const uint64_t dataBytes = width * height * channels * sampleBytes;  // at most 64 Mi × 6
  const uint64_t present = bytes.size() - pos;
  if (present < dataBytes) {
    FailDamaged(
        file, "it ends after " + std::to_string(present) + " of " + std::to_string(dataBytes) + " bytes of pixel data");
  }

  Image image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels.resize(static_cast<size_t>(width * height));
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  for (uint32_t& pixel : image.pixels) {
    uint32_t rgb[3];
    for (uint64_t c = 0; c < channels; ++c) {
      uint32_t sample = *data++;
      if (sampleBytes == 2) sample = sample << 8 | *data++;
      if (sample > maxval) {
        FailDamaged(file, "a sample of " + std::to_string(sample) + " is above its maxval " + std::to_string(maxval));
      }
      rgb[c] = static_cast<uint32_t>((uint64_t{sample} * 255 + maxval / 2) / maxval);
    }
    if (channels == 1) rgb[1] = rgb[2] = rgb[0];
    pixel = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
  }
  return image;
}

}  // namespace plughost
