// How the simulated host tells whether a picture's pixels changed without
// keeping a copy of them: a fingerprint of the rows as they are kept, and a test
// for a picture still as newPicture made it (every byte 0). The ledger's
// staleness (pictures.cpp) compares the fingerprint taken when the host's cache
// was last right with the pixels' fingerprint now.
#include <cstring>

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

// The bytes of row y's pixels where they are kept (no row padding), or an empty
// row for a bitmap without pixels.
struct RowBytes {
  const uint8_t* bytes = nullptr;
  size_t count = 0;
};

RowBytes PixelRowBytes(const Picture& picture, int32_t y) {
  const size_t width = static_cast<size_t>(picture.width);
  if (picture.form == PictureForm::RowTable) {
    if (picture.rows.empty()) return {};
    return {reinterpret_cast<const uint8_t*>(picture.rows[static_cast<size_t>(y)].get()), width * 4};
  }
  if (picture.bitmap.bits == nullptr) return {};
  return {picture.bitmap.bits + static_cast<ptrdiff_t>(y) * picture.bitmap.stride,
          width * static_cast<size_t>(picture.depth / 8)};
}

// The fingerprint's lanes are as wide as the machine's words: on i686 a 64-bit
// multiplication is three.
using HashWord = size_t;
constexpr HashWord kHashPrime = sizeof(HashWord) == 8 ? static_cast<HashWord>(0x100000001B3u) : 16777619u;
constexpr HashWord kHashBasis = sizeof(HashWord) == 8 ? static_cast<HashWord>(0xCBF29CE484222325u) : 2166136261u;
constexpr size_t kHashLanes = 4;
constexpr size_t kHashBlock = kHashLanes * sizeof(HashWord);

HashWord LoadWord(const uint8_t* bytes) {
  HashWord word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A fingerprint of the pixels, to tell later whether they changed. The ledger
// takes one around each blur of a picture, so it reads the rows as they are kept,
// a block of four words at a time into four independent FNV-1a-style lanes: a
// serial hash of one pixel at a time cost several times the blur itself.
}  // namespace

uint64_t Fingerprint(const Picture& picture) {
  HashWord lanes[kHashLanes];
  for (size_t lane = 0; lane < kHashLanes; ++lane) lanes[lane] = kHashBasis + lane;
  for (int32_t y = 0; y < picture.height; ++y) {
    if (picture.form == PictureForm::RowTable && picture.depth != 32) {
      // A 24-bit picture's table words carry a fourth byte that is no part of a pixel.
      for (int32_t x = 0; x < picture.width; ++x) lanes[0] = (lanes[0] ^ ReadPixel(picture, x, y)) * kHashPrime;
      continue;
    }
    const RowBytes row = PixelRowBytes(picture, y);
    size_t i = 0;
    for (; i + kHashBlock <= row.count; i += kHashBlock) {
      for (size_t lane = 0; lane < kHashLanes; ++lane) {
        lanes[lane] = (lanes[lane] ^ LoadWord(row.bytes + i + sizeof(HashWord) * lane)) * kHashPrime;
      }
    }
    for (; i < row.count; ++i) lanes[0] = (lanes[0] ^ row.bytes[i]) * kHashPrime;
    lanes[1] = (lanes[1] ^ static_cast<HashWord>(y)) * kHashPrime;  // where a row ends counts too
  }
  uint64_t hash = 0xCBF29CE484222325u;
  for (HashWord lane : lanes) hash = (hash ^ lane) * 0x100000001B3u;
  return hash;
}

bool AllPixelsZero(const Picture& picture) {
  for (int32_t y = 0; y < picture.height; ++y) {
    if (picture.form == PictureForm::RowTable && picture.depth != 32) {
      for (int32_t x = 0; x < picture.width; ++x) {
        if (ReadPixel(picture, x, y) != 0) return false;
      }
      continue;
    }
    const RowBytes row = PixelRowBytes(picture, y);
    uint8_t any = 0;
    for (size_t i = 0; i < row.count; ++i) any |= row.bytes[i];
    if (any != 0) return false;
  }
  return true;
}

}  // namespace pictures
}  // namespace simhost
