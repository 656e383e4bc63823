// The read path of image files from their bytes, the same code in both builds:
// the format told by its first bytes, the size held to the pixel budget before any
// pixel is decoded, the file's structure checked, then the pixels decoded.
#pragma once

#include <cstdint>
#include <string>

#include "common/limits.h"

#include "images/image_io.h"

namespace plughost {

// The image in bytes, read from path (named in every message). Fails (ToolError)
// for a format other than PNG, JPEG, BMP, PPM (P6) or PGM (P5), a size beyond
// maxPixels, and a damaged or truncated file; lets std::bad_alloc through.
Image DecodeImage(const std::string& bytes, const std::string& path, uint64_t maxPixels = kMaxImagePixels);

}  // namespace plughost
