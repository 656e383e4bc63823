// The structure of PNG, JPEG and BMP files, checked by walking their bytes before
// the decoder sees them (no allocation, linear time): a file cut short, a damaged
// chunk or a table that points past the end is refused here with what is wrong,
// where the decoder would fill the missing part with zeros and succeed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "images/image_file.h"

namespace plughost {

// The CRC-32 that each PNG chunk carries of its type and data.
uint32_t Crc32(const unsigned char* data, size_t size);

// Chunks from the signature to IEND: each complete, its CRC right, IHDR first, at
// least one IDAT. Bytes after IEND are ignored.
void CheckPngChunks(const ImageFile& file);

// Marker segments from SOI: each complete, at most kMaxJpegScans scans, and an EOI
// marker after the last scan's data. Bytes after EOI are ignored.
void CheckJpegSegments(const ImageFile& file);

// The headers are complete and the pixel data (uncompressed or bit fields) lies
// within the file, as its offset, width, height and bits per pixel say.
void CheckBmpLayout(const ImageFile& file);

// Each scan of a progressive JPEG passes over the whole picture again: the count is
// bounded so that decoding time stays bounded (real files have a dozen at most).
constexpr int kMaxJpegScans = 100;

}  // namespace plughost
