// The simulated host's pictures inside: where each picture's pixels are kept, the
// description a lock fills in, and the platform's bitmaps and drawing.
//
// A picture's pixels live in the memory a description lock hands out, as a real
// host's do: in the bitmap form, the rows of a bitmap (a DIB section under Wine,
// plain memory that a bitmap record of our Win32 stand-in describes natively); in
// the row-table form, one block of exactly width words per row. A lock describes
// that memory and an unlock forgets the description, so neither copies pixels.
// Only a picture kept in another layout than the host options now ask for is laid
// out anew, once, at its next lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "simhost/host_picture_records.h"
#include "simhost/pictures.h"

namespace simhost {
namespace pictures {

// The simulated host is the other side of the interface: it writes the
// description and the row-table image from the host's own copy of their layout
// (simhost/host_picture_records.h), and the drawing method's declaration in
// graphics.cpp, not from the plug-ins' headers.

// The rows of a picture kept in the bitmap form: top down, stride bytes apart,
// 4 (32-bit) or 3 (24-bit) bytes a pixel, blue first.
struct BitmapRows {
  void* dib = nullptr;      // under Wine: the DIB section (HBITMAP) that holds the rows
  uint8_t* bits = nullptr;  // the first byte of row 0; null for a picture without pixels
  int32_t stride = 0;
  int32_t padding = 0;                // natively: bytes beyond each row's natural length
  std::unique_ptr<uint8_t[]> memory;  // natively: the rows
};

// The rows of a picture kept in the row-table form: words 0xXXRRGGBB, each row a
// block of exactly width words (one for a picture without columns).
using TableRows = std::vector<std::unique_ptr<uint32_t[]>>;

// What the first lock of a picture made to describe it, gone at its last unlock.
struct LockedForm {
  int32_t type = 0;  // 7, 10, or 3 (a picture described in a third form)
  void* data = nullptr;
  int32_t width = 0;  // as described
  int32_t height = 0;
  // Bitmap form: a handle made for this lock (a stand-in bitmap record natively;
  // under Wine a bitmap without bits or one of another size), or null when the
  // description names the picture's DIB section itself.
  void* lockHandle = nullptr;
  // Under Wine, a bitmap of another size than the picture (PictureFault::SizeDiffers)
  // holds a copy of the overlapping pixels, written back at the unlock.
  bool copied = false;
  uint8_t* copyBits = nullptr;
  int32_t copyStride = 0;
  // Row-table form: the image record and its row table, pointing at the rows.
  std::unique_ptr<unsigned char[]> record;
  std::unique_ptr<uint32_t*[]> table;
};

// What the host knows of a picture's cached state without copying it: the pixels
// as they stood at the last point the host knew its cache to be right (made,
// written by the host, REALPictureClearCache), and whether the plug-in had the
// pixels described since. Whether they changed is decided when asked (the ledger,
// PictureCacheStale), by comparing with that reference.
enum class CleanReference {
  AllZero,      // a new picture: every pixel 0
  Fingerprint,  // the pixels whose fingerprint is cleanFingerprint
  AsTheyStand,  // REALPictureClearCache and no description since: the pixels as they stand
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 32;
  PictureForm form = PictureForm::Bitmap;  // the layout the pixels are kept in
  BitmapRows bitmap;
  TableRows rows;
  PictureFault fault = PictureFault::None;
  bool alive = true;
  int openLocks = 0;
  LockedForm locked;
  CleanReference clean = CleanReference::AllZero;
  uint64_t cleanFingerprint = 0;
  bool describedSinceClean = false;
  bool staleKept = false;  // changed through a description before the host last wrote the pixels
};

// The stored picture of a handle this host made (alive or released), or null.
Picture* Find(const void* handle);

// ---- Pixels, wherever they are kept ----

// A pixel as 0xXXRRGGBB (24-bit pictures: the fourth byte 0).
uint32_t ReadPixel(const Picture& picture, int32_t x, int32_t y);
void WritePixel(Picture& picture, int32_t x, int32_t y, uint32_t pixel);

// A fingerprint of the pixels as they are kept, to tell later whether they
// changed, and whether every pixel is 0 (pixel_fingerprint.cpp).
uint64_t Fingerprint(const Picture& picture);
bool AllPixelsZero(const Picture& picture);

// Rows of the row-table form for a picture of that size, every word 0.
TableRows MakeTableRows(int32_t width, int32_t height);

// Frees the picture's pixels in whichever form they are kept.
void FreePixels(Picture& picture);

// Keeps the picture's pixels in form (and natively with bitmap rows padded by
// padding bytes), carrying its pixels over when it was kept otherwise.
void LayOut(Picture& picture, PictureForm form, int32_t padding);

// ---- The pixels of the picture released last (kept_pixels.cpp) ----

// At a picture's release: keeps its pixels for the next picture of the same form,
// size and depth (under Wine), or frees them (natively).
void KeepOrFreePixels(Picture& picture);
// Gives a new picture of its form, size and depth (and bitmap row padding) the
// kept pixels, every one 0; false when none fit.
bool TakeKeptPixels(Picture& picture, int32_t padding);
// At the host's reset.
void FreeKeptPixels();

// ---- Bitmaps (bitmaps_*.cpp) ----

// Bitmap rows for a picture of that size and depth, every byte of its pixels 0.
void MakeBitmapRows(int32_t width, int32_t height, int32_t depth, int32_t padding, BitmapRows* rows);
void DestroyBitmapRows(BitmapRows* rows);

// Fills the bitmap part of a locked form at the first lock: natively a stand-in
// bitmap record over the picture's rows; under Wine the picture's DIB section
// itself, or for some faults a bitmap made for the lock. Faults shape what is
// described (see PictureFault); options give the stride a Windows 2000 host reports.
void DescribeBitmap(Picture& picture, const PictureHostOptions& options, LockedForm* locked);
// At the last unlock: destroys what DescribeBitmap made for the lock.
void EndBitmapDescription(Picture& picture, LockedForm* locked);

// Draws the source rectangle (sw, sh of -10000: to the source's right or bottom
// edge) of source into the destination rectangle of destination, scaled.
void DrawPixels(Picture* destination, const Picture& source, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh);

// ---- Row-table images (row_table_images.cpp) ----

// Fills the row-table part of a locked form at the first lock: an image record
// and a row table over the picture's rows, with the record-level faults of the
// picture's fault applied.
void DescribeRowTable(Picture& picture, LockedForm* locked);

// ---- Graphics objects (graphics.cpp) ----

void DefineGraphicsEntries();
void ResetGraphics();
// Width or Height of a graphics object (its picture's); false for anything else.
bool GraphicsIntegerProperty(const void* object, const char* name, int32_t* value);
// The host drew into picture: its pixels changed without a description.
void PixelsWrittenByHost(Picture& picture);

// ---- Pixel words ----

inline uint32_t StoredPixel(const Picture& picture, uint32_t pixel) {
  return picture.depth == 32 ? pixel : (pixel & 0x00FFFFFFu);
}

}  // namespace pictures
}  // namespace simhost
