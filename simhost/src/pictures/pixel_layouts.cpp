// Where a picture's pixels are kept (bitmap rows or table rows), reading and
// writing one pixel in either, and laying a picture out anew.
#include <cstring>
#include <utility>

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

// Pixel (x, y) lies y strides down and depth/8 bytes a pixel across: with a 24-bit picture and
// stride 8, pixel (2, 1) starts at bits + 8 + 6.
uint8_t* BitmapPixel(const BitmapRows& rows, int32_t depth, int32_t x, int32_t y) {
  return rows.bits + static_cast<ptrdiff_t>(y) * rows.stride + static_cast<ptrdiff_t>(x) * (depth / 8);
}

}  // namespace

// Bitmap bytes run blue, green, red, so byte 2 becomes bits 16–23; only a 32-bit pixel supplies
// the top byte, leaving it 0 for 24-bit.
uint32_t ReadPixel(const Picture& picture, int32_t x, int32_t y) {
  if (picture.form == PictureForm::RowTable) {
    if (picture.rows.empty()) return 0;  // released
    return StoredPixel(picture, picture.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
  }
  if (picture.bitmap.bits == nullptr) return 0;
  const uint8_t* p = BitmapPixel(picture.bitmap, picture.depth, x, y);
  uint32_t pixel = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  if (picture.depth == 32) pixel |= static_cast<uint32_t>(p[3]) << 24;
  return pixel;
}

void WritePixel(Picture& picture, int32_t x, int32_t y, uint32_t pixel) {
  if (picture.form == PictureForm::RowTable) {
    if (picture.rows.empty()) return;  // released
    // StoredPixel masks a 24-bit word's top byte, so the table never holds it.
    picture.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = StoredPixel(picture, pixel);
    return;
  }
  if (picture.bitmap.bits == nullptr) return;
  uint8_t* p = BitmapPixel(picture.bitmap, picture.depth, x, y);
  p[0] = static_cast<uint8_t>(pixel);
  p[1] = static_cast<uint8_t>(pixel >> 8);
  p[2] = static_cast<uint8_t>(pixel >> 16);
  // A 24-bit pixel writes three bytes, leaving the next pixel's first byte alone.
  if (picture.depth == 32) p[3] = static_cast<uint8_t>(pixel >> 24);
}

TableRows MakeTableRows(int32_t width, int32_t height) {
  TableRows rows;
  // A picture without columns still gets one zeroed word per row, so every row pointer is real.
  const size_t words = static_cast<size_t>(width > 0 ? width : 1);
  for (int32_t y = 0; y < height; ++y) rows.emplace_back(new uint32_t[words]());
  return rows;
}

void FreePixels(Picture& picture) {
  DestroyBitmapRows(&picture.bitmap);
  picture.rows.clear();
}

void LayOut(Picture& picture, PictureForm form, int32_t padding) {
  // Row tables carry no padding, so only a bitmap's padding can force a new layout.
  if (picture.form == form && (form == PictureForm::RowTable || picture.bitmap.padding == padding)) return;
  Picture laidOut;
  laidOut.width = picture.width;
  laidOut.height = picture.height;
  laidOut.depth = picture.depth;
  laidOut.form = form;
  if (form == PictureForm::Bitmap) {
    MakeBitmapRows(picture.width, picture.height, picture.depth, padding, &laidOut.bitmap);
  } else {
    laidOut.rows = MakeTableRows(picture.width, picture.height);
  }
  // Copying through ReadPixel and WritePixel converts between byte order, stride and word forms.
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) WritePixel(laidOut, x, y, ReadPixel(picture, x, y));
  }
  // The old bitmap rows are destroyed explicitly; the old table rows go with the move assignment.
  DestroyBitmapRows(&picture.bitmap);
  picture.form = form;
  picture.bitmap = std::move(laidOut.bitmap);
  picture.rows = std::move(laidOut.rows);
}

}  // namespace pictures
}  // namespace simhost
