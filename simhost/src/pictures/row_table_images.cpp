// The host's row-table images: a record whose words the plug-ins read at the
// offsets of simhost/host_picture_records.h, a row table, and rows of 0x00RRGGBB
// words. The row table points at the picture's own rows.
#include <cstring>

#include "pictures/picture_store.h"

namespace simhost {
namespace pictures {
namespace {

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
  locked->record.reset(new unsigned char[kImageRecordBytes]);
  std::memset(locked->record.get(), kHostByte, kImageRecordBytes);
  locked->table.reset(new uint32_t*[static_cast<size_t>(height > 0 ? height : 1)]());
  for (int32_t y = 0; y < height; ++y)
    locked->table[static_cast<size_t>(y)] = picture.rows[static_cast<size_t>(y)].get();
  if (fault == PictureFault::MissingRow && height > 0) locked->table[static_cast<size_t>(height - 1)] = nullptr;
  unsigned char* record = locked->record.get();
  Put<int32_t>(record, kImageStateOffset, fault == PictureFault::ImageStateNonZero ? 3 : 0);
  Put<int32_t>(record, kImageWidthOffset, width);
  Put<int32_t>(record, kImageHeightOffset, height);
  Put<uint32_t>(record, kImageReadyOffset, fault == PictureFault::ImageNotReady ? 0u : 0x52454459u);
  Put<uint32_t**>(record, kImageRowsOffset, fault == PictureFault::NoRowTable ? nullptr : locked->table.get());
  locked->type = kDescriptionRowTable;
  locked->data = fault == PictureFault::NoImage ? nullptr : record;
  locked->width = width + (fault == PictureFault::DescriptionWiderThanImage ? 1 : 0);
  locked->height = height + (fault == PictureFault::DescriptionTallerThanImage ? 1 : 0);
}

}  // namespace pictures
}  // namespace simhost
