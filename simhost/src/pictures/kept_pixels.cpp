// The pixels of the picture released last, kept for the next picture of the same
// size, depth and form, as a host's allocator keeps freed memory for the next
// request of its size. Under Wine a new picture's memory is otherwise new each
// time: a DIB section of fresh pages, first touched by the plug-in during the call
// that asked for it, or one heap block a row for a row table (480 for 640 × 480);
// either cost a repeated 640 × 480 blur more than the blur itself. Natively nothing
// is kept: the allocator reuses freed memory anyway, and AddressSanitizer then
// catches a plug-in that touches a released picture's pixels.
#include <cstring>
#ifdef _WIN32
#include <intrin.h>
#endif

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

#ifdef _WIN32
constexpr bool kKeepReleasedPixels = true;
#else
constexpr bool kKeepReleasedPixels = false;
#endif

// The pixels and what they were made for (form, size, depth, row padding).
Picture& Kept() {
  static Picture kept;
  return kept;
}

bool Holds(const Picture& kept) {
  return kept.bitmap.dib != nullptr || kept.bitmap.bits != nullptr || !kept.rows.empty();
}

// Sets count 32-bit words to 0. Wine's 32-bit memset stores four bytes an
// instruction, which made clearing a 640 × 480 picture a third of a blur's time;
// the string store (rep stosd) clears at the processor's full store width.
void ClearWords(void* words, size_t count) {
#ifdef _WIN32
  __stosd(static_cast<unsigned long*>(words), 0, count);
#else
  std::memset(words, 0, count * sizeof(uint32_t));
#endif
}

// Every pixel 0, as a new picture's are. Kept bitmaps are GDI's rows, whose
// padding a new DIB section has 0 too.
void ClearPixels(Picture& picture) {
  if (picture.form == PictureForm::Bitmap) {
    // A stride is a whole number of words.
    ClearWords(picture.bitmap.bits,
               static_cast<size_t>(picture.bitmap.stride / 4) * static_cast<size_t>(picture.height));
    return;
  }
  for (auto& row : picture.rows) ClearWords(row.get(), static_cast<size_t>(picture.width));
}

}  // namespace

void KeepOrFreePixels(Picture& picture) {
  if (!kKeepReleasedPixels || (picture.form == PictureForm::Bitmap && picture.bitmap.bits == nullptr)) {
    FreePixels(picture);
    return;
  }
  Picture& kept = Kept();
  FreePixels(kept);
  kept.form = picture.form;
  kept.width = picture.width;
  kept.height = picture.height;
  kept.depth = picture.depth;
  kept.bitmap = std::move(picture.bitmap);
  kept.rows = std::move(picture.rows);
  picture.bitmap = BitmapRows{};
  picture.rows.clear();
}

bool TakeKeptPixels(Picture& picture, int32_t padding) {
  Picture& kept = Kept();
  if (!Holds(kept) || kept.form != picture.form || kept.width != picture.width || kept.height != picture.height ||
      kept.depth != picture.depth || (picture.form == PictureForm::Bitmap && kept.bitmap.padding != padding)) {
    return false;
  }
  picture.bitmap = std::move(kept.bitmap);
  picture.rows = std::move(kept.rows);
  kept.bitmap = BitmapRows{};
  kept.rows.clear();
  ClearPixels(picture);
  return true;
}

void FreeKeptPixels() { FreePixels(Kept()); }

}  // namespace pictures
}  // namespace simhost
