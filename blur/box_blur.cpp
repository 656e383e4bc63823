// The box blur engine: a (2r + 1) × (2r + 1) box blur as two passes of running
// sums, each channel on its own, truncated after each pass. With e = 2r + 1 and S
// a source channel:
//
//   vertical    V(x, y)   = (sum over i = −r .. r of S(x, clamp(y + i))) / e
//   horizontal  out(x, y) = (sum over j = −r .. r of V(clamp(x + j), y)) / e
//
// Read from the top: the five scratch blocks, the plain row kernels (the vertical
// window kept as ColumnSums, the horizontal window as three running sums over the
// row's vertical averages, every quotient looked up in the DivisionTable), then
// the sweep that runs row kernels on every row. Every way the engine divides,
// the DivisionTable among them, is in division.h. The plain kernels are the
// portable path and every path's fallback; the vector kernels
// (row_kernels_*.cpp) do the same per row, faster, and the tests prove them
// equal to these.
#include "blur/box_blur.h"

#include <cstddef>

#include "blur/box_blur_paths.h"
#include "blur/division.h"
#include "blur/radius.h"
#include "blur/row_kernels.h"
#include "blur/win32.h"

namespace {

constexpr int32_t kPixelBytes = 4;  // the step between pixels of a source or output row

// ---- The five scratch blocks ----
//
// The engine's contract with its host's memory: every call asks GlobalAlloc
// (GMEM_ZEROINIT) for exactly these five blocks, in this order, all five before
// any result is looked at, and releases every block it obtained before it returns:
//
//   1. the DivisionTable        2048 × (r + 1) bytes (DivisionTableBytes)
//   2. the red ColumnSums       4 × width + 20 bytes
//   3. the green ColumnSums     4 × width + 20 bytes
//   4. the blue ColumnSums      4 × width + 20 bytes
//   5. RowScratch               the output's stride (bitmap) or row bytes (row
//                               table) + 20 bytes
//
// A table whose size size_t cannot hold, or whose sums would overflow 32 bits, is
// not asked for and counts as refused; the other four are asked for all the same.
// The 20 bytes past each row are part of the sizes the host sees, so they stay;
// no kernel touches them.
constexpr int64_t kSpareBytesPerBlock = 20;

// Requested in this order, all five before any result is looked at.
enum Block { kDivisionTable, kRedSums, kGreenSums, kBlueSums, kRowScratch, kBlockCount };

// A zero-filled block of bytes bytes, or null. A size below 0 or beyond size_t
// is a failed request that asks for no memory.
void* RequestBlock(int64_t bytes) {
  if (bytes < 0) return nullptr;
#if SIZE_MAX < INT64_MAX
  if (bytes > static_cast<int64_t>(SIZE_MAX)) return nullptr;
#endif
  return GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
}

void ReleaseBlocks(void* const (&blocks)[kBlockCount]) {
  for (void* block : blocks) {
    if (block != nullptr) GlobalFree(block);
  }
}

// ---- The plain row kernels: one pixel at a time, quotients from the table ----

// Byte c of pixel x of a row: blue at 0, green at 1, red at 2 (both surface forms).
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kChannels[] = {kBlue, kGreen, kRed};

int32_t ChannelAt(const uint8_t* row, int32_t x, int channel) { return row[kPixelBytes * x + channel]; }

int32_t* SumsOf(const ColumnSums& sums, int channel) {
  return channel == kBlue ? sums.blue : (channel == kGreen ? sums.green : sums.red);
}

// The vertical window holds count more copies of row.
void PlainAddSourceRowTimes(const ColumnSums& sums, const uint8_t* row, int32_t width, int32_t count) {
  for (int channel : kChannels) {
    int32_t* const column = SumsOf(sums, channel);
    for (int32_t x = 0; x < width; ++x) column[x] += count * ChannelAt(row, x, channel);
  }
}

void PlainAddSourceRow(const ColumnSums& sums, const uint8_t* row, int32_t width) {
  PlainAddSourceRowTimes(sums, row, width, 1);
}

// The vertical window: V of every column of this row into averages, fourth byte
// 0; then the window moves down one row (leaving row out, entering row in).
void PlainVerticalStep(const ColumnSums& sums, const uint8_t* entering, const uint8_t* leaving, uint8_t* averages,
                       int32_t width, const int32_t* table) {
  for (int32_t x = 0; x < width; ++x) averages[kPixelBytes * x + 3] = 0;
  for (int channel : kChannels) {
    int32_t* const column = SumsOf(sums, channel);
    for (int32_t x = 0; x < width; ++x) {
      averages[kPixelBytes * x + channel] = static_cast<uint8_t>(table[column[x]]);
      column[x] += ChannelAt(entering, x, channel) - ChannelAt(leaving, x, channel);
    }
  }
}

// The horizontal window over a row of averages: out(x) = (sum of averages
// clamp(x − r) .. clamp(x + r)) / e, per channel, fourth byte 0.
void PlainHorizontalPass(const uint8_t* averages, uint8_t* output, int32_t width, int32_t r, const int32_t* table) {
  const int32_t last = width - 1;
  for (int32_t x = 0; x < width; ++x) output[kPixelBytes * x + 3] = 0;
  for (int channel : kChannels) {
    // The window of pixel 0 in closed form, so that starting it costs the same
    // whatever r: pixel 0 for places −r .. 0, pixels 1 .. min(r, last) once, and
    // the last pixel once more for every place past the right edge.
    int32_t sum = (r + 1) * ChannelAt(averages, 0, channel);
    for (int32_t x = 1; x <= r && x <= last; ++x) sum += ChannelAt(averages, x, channel);
    if (r > last) sum += (r - last) * ChannelAt(averages, last, channel);
    for (int32_t x = 0; x < width; ++x) {
      output[kPixelBytes * x + channel] = static_cast<uint8_t>(table[sum]);
      const int32_t entering = r + 1 > last - x ? last : x + r + 1;
      const int32_t leaving = x - r < 0 ? 0 : x - r;
      sum += ChannelAt(averages, entering, channel) - ChannelAt(averages, leaving, channel);
    }
  }
}

// The row ahead is not prefetched and rows are written plainly: the plain kernels
// take nextEntering and nonTemporalStores only to fit the record.
void PlainBlurRow(const ColumnSums& sums, const uint8_t* entering, const uint8_t* leaving,
                  const uint8_t* /*nextEntering*/, uint8_t* averages, uint8_t* output, int32_t width, int32_t r,
                  const Divisor& divisor, bool /*nonTemporalStores*/) {
  PlainVerticalStep(sums, entering, leaving, averages, width, divisor.table);
  PlainHorizontalPass(averages, output, width, r, divisor.table);
}

void PlainDivide(const int32_t* sums, int32_t* quotients, int32_t count, const Divisor& divisor) {
  for (int32_t i = 0; i < count; ++i) quotients[i] = divisor.table[sums[i]];
}

// ---- The two forms of a picture's rows ----

// Bitmap rows at base + y × stride; a pixel is blue, green, red, fourth byte.
struct BitmapForm {
  using Surface = BitmapSurface;
  static const uint8_t* SourceRow(const Surface& surface, int32_t y) {
    return surface.base + static_cast<ptrdiff_t>(y) * surface.stride;
  }
  static uint8_t* OutputRow(const Surface& surface, int32_t y) {
    return surface.base + static_cast<ptrdiff_t>(y) * surface.stride;
  }
  static int32_t RowScratchBytes(const Surface& output) { return output.stride; }
};

// Rows from the row table; a pixel is one 32-bit word 0x00RRGGBB, whose bytes lie
// in memory in the order of a bitmap pixel (little-endian), so the row kernels
// serve both forms.
struct RowTableForm {
  using Surface = RowTableSurface;
  static const uint8_t* SourceRow(const Surface& surface, int32_t y) {
    return reinterpret_cast<const uint8_t*>(surface.rowTable[y]);
  }
  static uint8_t* OutputRow(const Surface& surface, int32_t y) {
    return reinterpret_cast<uint8_t*>(surface.rowTable[y]);
  }
  static int32_t RowScratchBytes(const Surface& output) { return output.rowBytes; }
};

// ---- The sweep over the rows ----

// From 16 MB of output on, the output rows are written with non-temporal stores:
// a picture that large would not stay in the caches (a few MB on the machines
// the engine runs on), so filling them with its rows only slows the writing.
constexpr int64_t kNonTemporalStoresFromBytes = int64_t{16} << 20;

int32_t Clamp(int64_t v, int32_t n) {
  if (v < 0) return 0;
  if (v > n - 1) return n - 1;
  return static_cast<int32_t>(v);
}

// The window of row 0 covers rows clamp(−r) .. clamp(r), that is row 0 r + 1
// times, rows 1 .. min(r, height − 1) once, and the last row once more for
// every row of the window below the picture.
template <typename Form>
void StartVerticalWindow(const RowKernels& kernels, const ColumnSums& sums, const typename Form::Surface& source,
                         int32_t r) {
  const int32_t width = source.width;
  const int32_t height = source.height;
  kernels.addSourceRowTimes(sums, Form::SourceRow(source, 0), width, r + 1);
  const int32_t insideRows = r < height - 1 ? r : height - 1;
  for (int32_t y = 1; y <= insideRows; ++y) kernels.addSourceRow(sums, Form::SourceRow(source, y), width);
  if (r > height - 1) kernels.addSourceRowTimes(sums, Form::SourceRow(source, height - 1), width, r - (height - 1));
}

// Row by row: the vertical averages of the current window go into RowScratch,
// the window moves down one row, and the horizontal averages of RowScratch go
// into output row y. Each output row is written once, with what the two passes
// over it would leave there.
template <typename Form>
void BlurRows(const RowKernels& kernels, const Divisor& divisor, const ColumnSums& sums, uint8_t* rowScratch,
              const typename Form::Surface& source, const typename Form::Surface& output, int32_t r) {
  const int32_t width = source.width;
  const int32_t height = source.height;
  const bool nonTemporalStores = int64_t{kPixelBytes} * width * height >= kNonTemporalStoresFromBytes;
  for (int32_t y = 0; y < height; ++y) {
    const int64_t entering = int64_t{y} + r + 1;
    const int64_t leaving = int64_t{y} - r;
    kernels.blurRow(sums, Form::SourceRow(source, Clamp(entering, height)),
                    Form::SourceRow(source, Clamp(leaving, height)),
                    Form::SourceRow(source, Clamp(entering + 1, height)), rowScratch, Form::OutputRow(output, y), width,
                    r, divisor, nonTemporalStores);
  }
}

template <typename Form>
void BoxBlur(BlurPath path, const typename Form::Surface& source, const typename Form::Surface& output, double radius) {
  const int32_t r = TruncateRadius(radius);
  const int32_t width = source.width;
  const int32_t height = source.height;
  const int32_t rowScratchBytes = Form::RowScratchBytes(output);
  if (r < 1 || width < 1 || height < 1 || source.bytesPerPixel != kPixelBytes ||
      rowScratchBytes < int64_t{kPixelBytes} * width) {
    return;  // outside what the caller guarantees
  }

  const int64_t columnSumBytes = int64_t{4} * width + kSpareBytesPerBlock;
  void* const blocks[kBlockCount] = {
      RequestBlock(DivisionTableBytes(r)),
      RequestBlock(columnSumBytes),
      RequestBlock(columnSumBytes),
      RequestBlock(columnSumBytes),
      RequestBlock(int64_t{rowScratchBytes} + kSpareBytesPerBlock),
  };
  bool allObtained = true;
  for (void* block : blocks) allObtained = allObtained && block != nullptr;

  if (allObtained) {
    // The table exists, so 255 × e fits 32 bits and every sum below fits too.
    const int32_t e = 2 * r + 1;
    const RowKernels& kernels = ChooseRowKernels(path, e);
    int32_t* const table = static_cast<int32_t*>(blocks[kDivisionTable]);
    if (kernels.looksUpQuotients) FillDivisionTable(table, e);
    const ColumnSums sums = {static_cast<int32_t*>(blocks[kRedSums]), static_cast<int32_t*>(blocks[kGreenSums]),
                             static_cast<int32_t*>(blocks[kBlueSums])};
    StartVerticalWindow<Form>(kernels, sums, source, r);
    BlurRows<Form>(kernels, Divisor{e, table}, sums, static_cast<uint8_t*>(blocks[kRowScratch]), source, output, r);
  }
  ReleaseBlocks(blocks);
}

}  // namespace

extern const RowKernels kPlainRowKernels = {true, &PlainAddSourceRow, &PlainAddSourceRowTimes, &PlainBlurRow,
                                            &PlainDivide};

void BoxBlurBitmap(const BitmapSurface& source, BitmapSurface& output, double radius) {
  BoxBlur<BitmapForm>(BestBlurPath(), source, output, radius);
}

void BoxBlurRowTable(const RowTableSurface& source, RowTableSurface& output, double radius) {
  BoxBlur<RowTableForm>(BestBlurPath(), source, output, radius);
}

void BoxBlurBitmapOnPath(BlurPath path, const BitmapSurface& source, BitmapSurface& output, double radius) {
  BoxBlur<BitmapForm>(path, source, output, radius);
}

void BoxBlurRowTableOnPath(BlurPath path, const RowTableSurface& source, RowTableSurface& output, double radius) {
  BoxBlur<RowTableForm>(path, source, output, radius);
}
