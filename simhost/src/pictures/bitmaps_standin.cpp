// Bitmaps natively: rows in plain memory, described to GetObjectA by a bitmap
// record of our Win32 stand-in made at each first lock; drawing is a plain pixel
// copy.
#include <cstring>

#include "pictures/picture_store.h"
#include "win32_standin/control.h"

namespace simhost {
namespace pictures {
namespace {

// 24-bit rows are rounded up to whole 4-byte words: width 5 gives 15 bytes, so the stride is 16;
// 32-bit rows are already whole words.
int32_t NaturalStride(int32_t width, int32_t depth) { return depth == 32 ? 4 * width : (3 * width + 3) / 4 * 4; }

// What rows hold beyond the pixels (padding), so that reading it shows.
constexpr uint8_t kPaddingByte = 0xA7;

}  // namespace

void MakeBitmapRows(int32_t width, int32_t height, int32_t depth, int32_t padding, BitmapRows* rows) {
  rows->padding = padding;
  // Requested padding adds bytes past the natural stride.
  rows->stride = NaturalStride(width, depth) + padding;
  const size_t bytes = static_cast<size_t>(rows->stride) * static_cast<size_t>(height);
  // At least one byte is allocated, so a picture of width or height 0 still gets non-null bits.
  rows->memory.reset(new uint8_t[bytes > 0 ? bytes : 1]);
  // The whole block is filled with the padding byte, then each row's pixel bytes are zeroed. Width
  // 5 at 24 bits zeroes 15 bytes per row, leaving byte 16 and any padding at 0xA7.
  std::memset(rows->memory.get(), kPaddingByte, bytes > 0 ? bytes : 1);
  const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(depth / 8);
  for (int32_t y = 0; y < height; ++y) {
    std::memset(rows->memory.get() + static_cast<size_t>(y) * static_cast<size_t>(rows->stride), 0, pixelBytes);
  }
  rows->bits = rows->memory.get();
}

// Assigning an empty BitmapRows drops the memory and resets stride, padding and bits.
void DestroyBitmapRows(BitmapRows* rows) { *rows = BitmapRows{}; }

void DescribeBitmap(Picture& picture, const PictureHostOptions& options, LockedForm* locked) {
  const bool smaller = picture.fault == PictureFault::SizeDiffers;
  locked->type = 7;
  // SizeDiffers reports one pixel less in each dimension, never below 0.
  locked->width = smaller && picture.width > 0 ? picture.width - 1 : picture.width;
  locked->height = smaller && picture.height > 0 ? picture.height - 1 : picture.height;
  win32_standin::BitmapRecord record{};
  record.width = locked->width;
  record.height = locked->height;
  // StrideTooSmall reports 4 × width − 4 bytes per row (width 10 gives 36); otherwise the true
  // stride less the configured understatement.
  record.widthBytes = picture.fault == PictureFault::StrideTooSmall
                          ? 4 * locked->width - 4
                          : picture.bitmap.stride - options.bitmapStrideUnderstatement;
  record.bitsPerPixel = static_cast<uint16_t>(picture.depth);
  record.bits = picture.fault == PictureFault::BitmapWithoutBits ? nullptr : picture.bitmap.bits;
  // A record is made at each description; EndBitmapDescription destroys it, so each description
  // needs its matching end.
  locked->lockHandle = win32_standin::CreateBitmapRecord(record);
  // With NoBitmapHandle the record still exists in lockHandle, so ending destroys it, but the
  // plug-in sees null.
  locked->data = picture.fault == PictureFault::NoBitmapHandle ? nullptr : locked->lockHandle;
}

void EndBitmapDescription(Picture&, LockedForm* locked) {
  if (locked->lockHandle != nullptr) win32_standin::DestroyBitmapRecord(locked->lockHandle);
  locked->lockHandle = nullptr;
}

void DrawPixels(Picture* destination, const Picture& source, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh) {
  // −10000 is the declared default of sw and sh, meaning the rest of the source from sx: width 100
  // and sx 20 give sw 80.
  if (sw == -10000) sw = source.width - sx;
  if (sh == -10000) sh = source.height - sy;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  for (int32_t j = 0; j < h; ++j) {
    const int32_t ty = y + j;
    // Nearest-pixel scaling in 64 bits: with h 4 and sh 2, rows 0 and 1 read row sy and rows 2 and
    // 3 read sy + 1.
    const int32_t fy = sy + static_cast<int32_t>(int64_t{j} * sh / h);
    // Rows and pixels that fall outside either picture are skipped, not clamped.
    if (ty < 0 || ty >= destination->height || fy < 0 || fy >= source.height) continue;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t tx = x + i;
      const int32_t fx = sx + static_cast<int32_t>(int64_t{i} * sw / w);
      if (tx < 0 || tx >= destination->width || fx < 0 || fx >= source.width) continue;
      WritePixel(*destination, tx, ty, ReadPixel(source, fx, fy));
    }
  }
}

}  // namespace pictures
}  // namespace simhost
