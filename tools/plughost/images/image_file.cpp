// The messages that refuse an image file.
#include "images/image_file.h"

#include "common/errors.h"

namespace plughost {
namespace {

std::string Megapixels(uint64_t pixels) {
  // Whole multiples of 2^20 are shown as megapixels, for example 67108864 as "64 megapixels"; any
  // other count is shown in plain pixels.
  if (pixels % (1u << 20) == 0) return std::to_string(pixels >> 20) + " megapixels";
  return std::to_string(pixels) + " pixels";
}

}  // namespace

void FailDamaged(const ImageFile& file, const std::string& problem) {
  Fail(file.path + " is a damaged " + file.format + " image: " + problem);
}

void FailNotAnImage(const std::string& path) {
  Fail(path + " is not an image plughost reads (PNG, JPEG, BMP, PPM or PGM)");
}

void FailOutOfMemory(const std::string& path) { Fail("out of memory while reading " + path); }

void CheckPixelBudget(const ImageFile& file, uint64_t width, uint64_t height) {
  // A zero side is refused here, before the division below uses height as a divisor.
  if (width == 0 || height == 0) {
    FailDamaged(file,
                "its header gives a size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // By division, so that no product of the header's numbers can wrap.
  if (width > file.maxPixels / height) {
    // With maxPixels 100 and height 7, 100 / 7 = 14, so a width of 15 (105 pixels) fails while 14
    // (98 pixels) passes.
    Fail(file.path + " is too large: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels (the limit is " + Megapixels(file.maxPixels) + ")");
  }
}

}  // namespace plughost
