// The messages that refuse an image file.
#include "images/image_file.h"

#include "common/errors.h"
#include "common/limits.h"

namespace plughost {

void FailDamaged(const ImageFile& file, const std::string& problem) {
  Fail(file.path + " is a damaged " + file.format + " image: " + problem);
}

void FailNotAnImage(const std::string& path) {
  Fail(path + " is not an image plughost reads (PNG, JPEG, BMP, PPM or PGM)");
}

void FailOutOfMemory(const std::string& path) { Fail("out of memory while reading " + path); }

void CheckPixelBudget(const ImageFile& file, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) {
    FailDamaged(file,
                "its header gives a size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // Both factors below 2^32 in every caller, so the product cannot wrap; it is
  // compared by division all the same.
  if (width > kMaxImagePixels / height) {
    Fail(file.path + " is too large: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels (the limit is " + std::to_string(kMaxImagePixels >> 20) + " megapixels)");
  }
}

}  // namespace plughost
