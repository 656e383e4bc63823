// Bitmaps on Windows: each picture kept in the bitmap form is a top-down DIB
// section, which a lock describes itself; a bitmap without bits is a
// device-dependent bitmap made for the lock. Drawing is GDI's BitBlt or StretchBlt
// between memory device contexts.
#include <windows.h>

#include <cstring>

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

int32_t DibStride(int32_t width, int32_t depth) { return (width * depth + 31) / 32 * 4; }

// A top-down DIB section of that size and depth, every byte 0; null when GDI
// refuses it (a picture without pixels).
HBITMAP MakeDib(int32_t width, int32_t height, int32_t depth, uint8_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(depth);
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap != nullptr ? static_cast<uint8_t*>(pixels) : nullptr;
  return bitmap;
}

// Copies the overlapping rows of two bitmaps of one depth.
void CopyRows(const uint8_t* from, int32_t fromStride, uint8_t* to, int32_t toStride, int32_t width, int32_t height,
              int32_t depth) {
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(to + static_cast<ptrdiff_t>(y) * toStride, from + static_cast<ptrdiff_t>(y) * fromStride,
                static_cast<size_t>(width) * static_cast<size_t>(depth / 8));
  }
}

// A DIB section holding a copy of the picture's pixels, for drawing.
struct DrawingCopy {
  HBITMAP bitmap = nullptr;
  Picture view;  // the copy's pixels, read and written like a picture's
};

bool MakeDrawingCopy(const Picture& picture, DrawingCopy* copy) {
  copy->view.width = picture.width;
  copy->view.height = picture.height;
  copy->view.depth = picture.depth;
  copy->view.form = PictureForm::Bitmap;
  copy->bitmap = MakeDib(picture.width, picture.height, picture.depth, &copy->view.bitmap.bits);
  if (copy->bitmap == nullptr) return false;
  copy->view.bitmap.stride = DibStride(picture.width, picture.depth);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) WritePixel(copy->view, x, y, ReadPixel(picture, x, y));
  }
  return true;
}

}  // namespace

void MakeBitmapRows(int32_t width, int32_t height, int32_t depth, int32_t padding, BitmapRows* rows) {
  rows->padding = padding;  // GDI's rows have the stride GDI gives them
  rows->stride = DibStride(width, depth);
  rows->dib = MakeDib(width, height, depth, &rows->bits);
}

void DestroyBitmapRows(BitmapRows* rows) {
  if (rows->dib != nullptr) DeleteObject(static_cast<HGDIOBJ>(rows->dib));
  *rows = BitmapRows{};
}

void DescribeBitmap(Picture& picture, const PictureHostOptions&, LockedForm* locked) {
  const bool smaller = picture.fault == PictureFault::SizeDiffers;
  locked->type = 7;
  locked->width = smaller && picture.width > 0 ? picture.width - 1 : picture.width;
  locked->height = smaller && picture.height > 0 ? picture.height - 1 : picture.height;
  void* handle = picture.bitmap.dib;
  if (picture.fault == PictureFault::BitmapWithoutBits) {
    locked->lockHandle = CreateBitmap(locked->width, locked->height, 1, static_cast<UINT>(picture.depth), nullptr);
    handle = locked->lockHandle;
  } else if (smaller) {
    // A DIB section reports its own size, so a bitmap of another size is another
    // bitmap: a copy of the overlapping pixels, written back at the unlock.
    locked->lockHandle = MakeDib(locked->width, locked->height, picture.depth, &locked->copyBits);
    handle = locked->lockHandle;
    if (locked->copyBits != nullptr && picture.bitmap.bits != nullptr) {
      locked->copied = true;
      locked->copyStride = DibStride(locked->width, picture.depth);
      CopyRows(picture.bitmap.bits, picture.bitmap.stride, locked->copyBits, locked->copyStride, locked->width,
               locked->height, picture.depth);
    }
  }
  locked->data = picture.fault == PictureFault::NoBitmapHandle ? nullptr : handle;
}

void EndBitmapDescription(Picture& picture, LockedForm* locked) {
  if (locked->copied) {
    GdiFlush();
    CopyRows(locked->copyBits, locked->copyStride, picture.bitmap.bits, picture.bitmap.stride, locked->width,
             locked->height, picture.depth);
  }
  if (locked->lockHandle != nullptr) DeleteObject(static_cast<HGDIOBJ>(locked->lockHandle));
  locked->lockHandle = nullptr;
  locked->copied = false;
  locked->copyBits = nullptr;
}

void DrawPixels(Picture* destination, const Picture& source, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh) {
  if (sw == -10000) sw = source.width - sx;
  if (sh == -10000) sh = source.height - sy;
  DrawingCopy from;
  DrawingCopy to;
  HDC fromDc = CreateCompatibleDC(nullptr);
  HDC toDc = CreateCompatibleDC(nullptr);
  if (MakeDrawingCopy(source, &from) && MakeDrawingCopy(*destination, &to) && fromDc != nullptr && toDc != nullptr) {
    HGDIOBJ oldFrom = SelectObject(fromDc, from.bitmap);
    HGDIOBJ oldTo = SelectObject(toDc, to.bitmap);
    if (w == sw && h == sh) {
      BitBlt(toDc, x, y, w, h, fromDc, sx, sy, SRCCOPY);
    } else {
      SetStretchBltMode(toDc, COLORONCOLOR);
      StretchBlt(toDc, x, y, w, h, fromDc, sx, sy, sw, sh, SRCCOPY);
    }
    GdiFlush();
    for (int32_t row = 0; row < destination->height; ++row) {
      for (int32_t column = 0; column < destination->width; ++column) {
        WritePixel(*destination, column, row, ReadPixel(to.view, column, row));
      }
    }
    SelectObject(fromDc, oldFrom);
    SelectObject(toDc, oldTo);
  }
  if (fromDc != nullptr) DeleteDC(fromDc);
  if (toDc != nullptr) DeleteDC(toDc);
  if (from.bitmap != nullptr) DeleteObject(from.bitmap);
  if (to.bitmap != nullptr) DeleteObject(to.bitmap);
}

}  // namespace pictures
}  // namespace simhost
