// The host's row-table images: a record of 7232 bytes or more whose words at
// offsets 0, 4, 8, 7224 and 7228 the plug-ins read, a row table, and rows of
// 0x00RRGGBB words. The offsets are the host's own copy (see picture_store.h).
// The row table points at the picture's own rows.
#include <cstring>

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

constexpr size_t kStateOffset = 0;
constexpr size_t kWidthOffset = 4;
constexpr size_t kHeightOffset = 8;
constexpr size_t kReadyOffset = 7224;
constexpr size_t kRowsOffset = 7228;
constexpr size_t kRecordBytes = kRowsOffset + sizeof(void*);
// The bytes of the record the plug-ins have no business with.
constexpr unsigned char kHostByte = 0xB7;

template <typename T>
void Put(unsigned char* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

void DescribeRowTable(Picture& picture, LockedForm* locked) {
  const PictureFault fault = picture.fault;
  const bool smaller = fault == PictureFault::SizeDiffers;
  const int32_t width = smaller && picture.width > 0 ? picture.width - 1 : picture.width;
  const int32_t height = smaller && picture.height > 0 ? picture.height - 1 : picture.height;
  locked->record.reset(new unsigned char[kRecordBytes]);
  std::memset(locked->record.get(), kHostByte, kRecordBytes);
  locked->table.reset(new uint32_t*[static_cast<size_t>(height > 0 ? height : 1)]());
  for (int32_t y = 0; y < height; ++y)
    locked->table[static_cast<size_t>(y)] = picture.rows[static_cast<size_t>(y)].get();
  if (fault == PictureFault::MissingRow && height > 0) locked->table[static_cast<size_t>(height - 1)] = nullptr;
  unsigned char* record = locked->record.get();
  Put<int32_t>(record, kStateOffset, fault == PictureFault::ImageStateNonZero ? 3 : 0);
  Put<int32_t>(record, kWidthOffset, width);
  Put<int32_t>(record, kHeightOffset, height);
  Put<uint32_t>(record, kReadyOffset, fault == PictureFault::ImageNotReady ? 0u : 0x52454459u);
  Put<uint32_t**>(record, kRowsOffset, fault == PictureFault::NoRowTable ? nullptr : locked->table.get());
  locked->type = 10;
  locked->data = fault == PictureFault::NoImage ? nullptr : record;
  locked->width = width + (fault == PictureFault::DescriptionWiderThanImage ? 1 : 0);
  locked->height = height + (fault == PictureFault::DescriptionTallerThanImage ? 1 : 0);
}

}  // namespace pictures
}  // namespace simhost
