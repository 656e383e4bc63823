// The host's side of the picture records a lock hands out: the description it
// fills in and its row-table image. Both simulated hosts (simhost and the fuzz
// targets' scripted host) write them from this copy, never from the plug-ins'
// headers, so that a mistake in either copy shows up as a failing test or fuzz
// finding instead of agreeing with itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simhost {

// A description: type, data, width, height and two words of the host's own.
// Natively data is pointer-sized (and aligned), the layout the plug-ins' records
// have there.
struct Description {
  int32_t type;
  void* data;
  int32_t width;
  int32_t height;
  uint32_t word16;
  uint32_t word20;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(Description) == 24, "a description is 24 bytes");
static_assert(offsetof(Description, data) == 4, "");
static_assert(offsetof(Description, width) == 8, "");
static_assert(offsetof(Description, height) == 12, "");
#endif

constexpr int32_t kDescriptionBitmap = 7;     // data: a GDI bitmap handle
constexpr int32_t kDescriptionRowTable = 10;  // data: a row-table image

// The row-table image: a record of at least kImageRecordBytes whose words at
// these offsets a plug-in reads; the rest is the host's own.
constexpr size_t kImageStateOffset = 0;     // int32: 0 when the image may be used
constexpr size_t kImageWidthOffset = 4;     // int32: pixels in a row
constexpr size_t kImageHeightOffset = 8;    // int32: rows in the table
constexpr size_t kImageReadyOffset = 7224;  // 32 bits: non-zero when the image may be used
constexpr size_t kImageRowsOffset = 7228;   // pointer: the row table, row 0 first
constexpr size_t kImageRecordBytes = kImageRowsOffset + sizeof(void*);

}  // namespace simhost
