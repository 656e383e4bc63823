// An image file being decoded, and the one place of the messages that refuse one:
// each names the path, the format and what is wrong, in a user's words.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

struct ImageFile {
  const std::string& path;
  const char* format;  // "PNG", "JPEG", "BMP", "PPM" or "PGM"
  const std::string& bytes;
  uint64_t maxPixels;  // kMaxImagePixels, or less where a caller asks (the fuzz target)
};

// "PATH is a damaged FORMAT image: PROBLEM".
[[noreturn]] void FailDamaged(const ImageFile& file, const std::string& problem);

// "PATH is not an image plughost reads (PNG, JPEG, BMP, PPM or PGM)".
[[noreturn]] void FailNotAnImage(const std::string& path);

// "out of memory while reading PATH".
[[noreturn]] void FailOutOfMemory(const std::string& path);

// Fails unless width and height are at least 1 and their product is within
// file.maxPixels; called with the header's numbers before any pixel is decoded.
void CheckPixelBudget(const ImageFile& file, uint64_t width, uint64_t height);

}  // namespace plughost
