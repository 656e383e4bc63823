// A procedurally drawn sample picture (a hue sweep across, darkening down, with a
// checkerboard band, a white disc and thin black lines to show the edges blur),
// and the sample command that writes it.
#include "images/sample_image.h"

#include <iostream>

#include "common/commands.h"
#include "common/errors.h"

namespace plughost {
namespace {

// Hue h in [0, 1536) at full saturation and brightness, as 0x00RRGGBB.
uint32_t Hue(int32_t h) {
  // sector picks which channel rises or falls, and t is the position within it; h = 300 gives
  // sector 1 and t = 44, so r = 211 and g = 255.
  const int32_t sector = h / 256, t = h % 256;
  int32_t r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = 255, g = t;
      break;
    case 1:
      r = 255 - t, g = 255;
      break;
    case 2:
      g = 255, b = t;
      break;
    case 3:
      g = 255 - t, b = 255;
      break;
    case 4:
      r = t, b = 255;
      break;
    // Sector 5 is reached for h from 1280 to 1535.
    default:
      r = 255, b = 255 - t;
      break;
  }
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

uint32_t Scaled(uint32_t rgb, int32_t numerator, int32_t denominator) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Each channel is multiplied by numerator / denominator and truncated; 255 × 161 / 320 gives
    // 128.
    const int32_t channel = static_cast<int32_t>((rgb >> shift) & 0xFF) * numerator / denominator;
    out |= static_cast<uint32_t>(channel) << shift;
  }
  return out;
}

}  // namespace

Image SampleImage(int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Checkerboard squares are an eighth of the height but at least 2 pixels; a height of 160 gives
  // squares of 20.
  const int32_t cell = height / 8 > 2 ? height / 8 : 2;
  const int32_t cx = width * 2 / 3, cy = height / 2, radius = height / 4;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The hue runs from 0 at the left edge to 1535 at the right edge. Brightness falls from full
      // at y = 0 to about half at the bottom row.
      uint32_t pixel = Scaled(Hue(x * 1535 / (width > 1 ? width - 1 : 1)), 2 * height - y, 2 * height);
      // The band spans two cells in height, starting an eighth of the way down, across the left
      // half.
      const bool inBand = y >= height / 8 && y < height / 8 + 2 * cell && x < width / 2;
      if (inBand && ((x / cell + (y - height / 8) / cell) % 2 == 0)) pixel = 0x202020;
      const int32_t dx = x - cx, dy = y - cy;
      // With 256 × 160, the disc is centred at (170, 80) with radius 40; the largest side, 4096,
      // keeps dx × dx + dy × dy within int32.
      if (dx * dx + dy * dy <= radius * radius) pixel = 0xFFFFFF;
      // Drawn last, so the black lines lie over the disc and the band: every 32nd column and the
      // row at seven eighths of the height.
      if (x % 32 == 0 || y == height * 7 / 8) pixel = 0x000000;
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
    }
  }
  return image;
}

}  // namespace plughost

// sample: writes the sample picture as PNG.

namespace plughost {
namespace {

int32_t Dimension(const ParsedCommand& command, const char* option, int32_t fallback) {
  const std::optional<std::string> text = command.Value(option);
  if (!text) return fallback;
  // The value is parsed as a double, so the check below must refuse fractions as well as values
  // out of range.
  const double value = ParseNumber(*text, option);
  // The round trip through int32_t differs from value exactly when value has a fractional part;
  // 12.5 fails, and 4096 passes.
  if (value < 1 || value > 4096 || value != static_cast<double>(static_cast<int32_t>(value))) {
    FailUsage(std::string(option) + ": '" + *text + "' is not a whole number from 1 to 4096");
  }
  return static_cast<int32_t>(value);
}

}  // namespace

int RunSample(const ParsedCommand& command) {
  const std::string& path = command.positionals[0];
  const int32_t width = Dimension(command, "--width", 256);
  const int32_t height = Dimension(command, "--height", 160);
  WritePng(path, SampleImage(width, height));
  std::cout << "sample  " << path << " (" << width << " x " << height << " pixels)\n";
  // The exit status reports whether the line above reached standard output.
  return std::cout.flush() ? kExitSuccess : kExitFailure;
}

}  // namespace plughost
