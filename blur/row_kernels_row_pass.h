// The row pass of the vector kernels: the vertical step and the horizontal pass
// over one row, written once over a Lanes type (row_kernels_lanes.h) and a way
// of keeping the sums (row_kernels_channel_sums.h, row_kernels_packed_sums.h).
//
// The vertical step keeps its sums in the ColumnSums blocks and writes the row's
// vertical averages into the RowScratch block; the horizontal pass reads them
// back from there and keeps its window sums in registers (the Sums' Window). The
// two take turns along the row, kColumnsPerTurn columns at a time, so that the
// averages are read back from the first-level cache soon after they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blur/row_kernels.h"
#include "blur/row_kernels_channel_sums.h"
#include "blur/row_kernels_lanes.h"
#include "blur/row_kernels_packed_sums.h"

namespace {

template <typename Lanes, typename Sums>
struct RowPass {
  using V = typename Lanes::V;
  using Division = typename Sums::Division;
  static constexpr int32_t kLanes = Lanes::kCount;
  // Sizes of the stack copies: kLanes sums, or kLanes pixels of 4 bytes.
  static constexpr size_t kSumSlots = static_cast<size_t>(kLanes);
  static constexpr size_t kBlockBytes = 4 * kSumSlots;

  // How far ahead along the entering and leaving rows the vertical step
  // prefetches their bytes: on pictures too large for the caches it keeps the
  // hardware's fetching ahead across page boundaries, where the hardware's own
  // stops (a prefetch past the end of a row is a hint that never faults). It
  // also prefetches the row that enters next, column by column into the
  // second-level cache, so that reading it from memory overlaps a whole row's
  // work. What each gains is in the README's benchmark section.
  static constexpr int32_t kPrefetchBytes = 1024;
  static void CopyPixels(uint8_t* to, const uint8_t* from, int32_t count) {
    std::memcpy(to, from, static_cast<size_t>(count) * 4);
  }
  static void CopySums(int32_t* to, const int32_t* from, int32_t count) {
    std::memcpy(to, from, static_cast<size_t>(count) * sizeof(int32_t));
  }

  // ---- Vertical: kLanes columns at a time ----

  // The last width % kLanes columns go through copies on the stack, so that no
  // vector reaches past the end of a row.
  struct TailColumns {
    int32_t red[kSumSlots] = {};
    int32_t green[kSumSlots] = {};
    int32_t blue[kSumSlots] = {};
    uint8_t entering[kBlockBytes] = {};
    uint8_t leaving[kBlockBytes] = {};

    TailColumns(const ColumnSums& sums, int32_t x, int32_t count) {
      CopySums(red, sums.red + x, count);
      CopySums(green, sums.green + x, count);
      CopySums(blue, sums.blue + x, count);
    }
    void PutSumsBack(const ColumnSums& sums, int32_t x, int32_t count) const {
      CopySums(sums.red + x, red, count);
      CopySums(sums.green + x, green, count);
      CopySums(sums.blue + x, blue, count);
    }
  };

  static void AddSourceRow(const ColumnSums& sums, const uint8_t* row, int32_t width) {
    int32_t* const red = sums.red;
    int32_t* const green = sums.green;
    int32_t* const blue = sums.blue;
    int32_t x = 0;
    for (; width - x >= kLanes; x += kLanes) Sums::Add(red + x, green + x, blue + x, Lanes::Load(row + 4 * x));
    if (x < width) {
      TailColumns tail(sums, x, width - x);
      CopyPixels(tail.entering, row + 4 * x, width - x);
      Sums::Add(tail.red, tail.green, tail.blue, Lanes::Load(tail.entering));
      tail.PutSumsBack(sums, x, width - x);
    }
  }

  static void AddSourceRowTimes(const ColumnSums& sums, const uint8_t* row, int32_t width, int32_t count) {
    for (int32_t x = 0; x < width; ++x) Sums::AddTimes(sums.red[x], sums.green[x], sums.blue[x], row + 4 * x, count);
  }

  // Columns x .. x + width − 1: their averages into the row of averages, then the
  // window moves down one row (sums += entering − leaving).
  static void VerticalStep(const ColumnSums& sums, const uint8_t* entering, const uint8_t* leaving,
                           const uint8_t* nextEntering, uint8_t* averages, int32_t x, int32_t width,
                           const Division& division) {
    int32_t* const red = sums.red;
    int32_t* const green = sums.green;
    int32_t* const blue = sums.blue;
    const int32_t end = x + width;
    for (; end - x >= kLanes; x += kLanes) {
      __builtin_prefetch(entering + 4 * x + kPrefetchBytes);
      __builtin_prefetch(leaving + 4 * x + kPrefetchBytes);
      __builtin_prefetch(nextEntering + 4 * x, 0, 2);
      Lanes::Store(averages + 4 * x, Sums::Step(red + x, green + x, blue + x, Lanes::Load(entering + 4 * x),
                                                Lanes::Load(leaving + 4 * x), division));
    }
    if (x < end) {
      const int32_t count = end - x;
      TailColumns tail(sums, x, count);
      CopyPixels(tail.entering, entering + 4 * x, count);
      CopyPixels(tail.leaving, leaving + 4 * x, count);
      uint8_t written[kBlockBytes];
      Lanes::Store(written, Sums::Step(tail.red, tail.green, tail.blue, Lanes::Load(tail.entering),
                                       Lanes::Load(tail.leaving), division));
      tail.PutSumsBack(sums, x, count);
      CopyPixels(averages + 4 * x, written, count);
    }
  }

  // ---- Horizontal: kLanes pixels of a row at a time ----

  // The horizontal pass over one row, a block of kLanes pixels at a time, so that
  // it can follow the vertical step through the row (BlurRow). For pixel x it
  // writes the sum of averages clamp(x − r) .. clamp(x + r), divided; with
  // W(x) that sum, W(x) = W(x − 1) + averages[clamp(x + r)] − averages[clamp(x −
  // r − 1)], starting from W(−1), the window before pixel 0
  // (WindowSumBeforeTheRow, row_kernels_lanes.h). In the r = 1 case it adds
  // the three averages of each window as they lie instead, about half the work
  // of advancing the window, which is not kept. For r = 2 and 3 adding the five or
  // seven averages directly takes fewer vector operations but blurs slower in
  // paired runs (the README's benchmark section), so only r = 1 adds directly.
  struct HorizontalPass {
    const uint8_t* averages;
    uint8_t* output;
    int32_t width;
    int32_t r;
    const Division& division;
    bool nonTemporalStores;
    typename Sums::Window window;
    int32_t x;  // the first pixel not yet written

    // The averages StartWindow reads: pixels 0 .. min(r, width − 1) (and the last
    // pixel, which this includes when r is at least width).
    static int32_t AveragesToStart(int32_t width, int32_t r) { return Smaller(r + 1, width); }

    HorizontalPass(const uint8_t* rowAverages, uint8_t* outputRow, int32_t rowWidth, int32_t radius,
                   const Division& rowDivision, bool nonTemporal)
        : averages(rowAverages),
          output(outputRow),
          width(rowWidth),
          r(radius),
          division(rowDivision),
          // Every block of the row is aligned when its first one is.
          nonTemporalStores(nonTemporal && reinterpret_cast<uintptr_t>(outputRow) % kBlockBytes == 0),
          window(),
          x(0) {}

    bool IsRadiusOne() const { return r == 1; }

    void StartWindow() {
      if (!IsRadiusOne()) window = Sums::StartWindow(averages, width, r);
    }

    // The averages of the block of pixels first .. first + kLanes − 1, whose
    // windows take in averages from first + r on and leave those from first − r − 1.
    template <bool kRadiusOne>
    [[gnu::always_inline]] V Averaged(int32_t first) {
      if constexpr (kRadiusOne) {
        return Sums::AveragesOfThree(ClampedWords<Lanes>(averages, width, first - 1),
                                     ClampedWords<Lanes>(averages, width, first),
                                     ClampedWords<Lanes>(averages, width, first + 1), division);
      } else {
        return Sums::Horizontal(window, ClampedWords<Lanes>(averages, width, first + r),
                                ClampedWords<Lanes>(averages, width, first - r - 1), division);
      }
    }

    // Writes the whole blocks whose window lies within averages 0 .. ready − 1
    // (all of them when ready is width).
    void WriteBlocks(int32_t ready) {
      if (IsRadiusOne()) {
        WriteBlocksBy<true>(ready);
      } else {
        WriteBlocksBy<false>(ready);
      }
    }
    template <bool kRadiusOne>
    void WriteBlocksBy(int32_t ready) {
      const int32_t end = ready == width ? width : Smaller(width, ready - r);
      for (; end - x >= kLanes; x += kLanes) {
        const V averaged = Averaged<kRadiusOne>(x);
        if (nonTemporalStores) {
          Lanes::StoreNonTemporal(output + 4 * x, averaged);
        } else {
          Lanes::Store(output + 4 * x, averaged);
        }
      }
    }

    // The last width % kLanes pixels, through a copy; then the writes are complete.
    void Finish() {
      if (nonTemporalStores) Lanes::FenceNonTemporalStores();
      if (x < width) {
        uint8_t written[kBlockBytes];
        Lanes::Store(written, IsRadiusOne() ? Averaged<true>(x) : Averaged<false>(x));
        CopyPixels(output + 4 * x, written, width - x);
      }
    }
  };

  // A turn: the stretch of a row that the vertical step does before the
  // horizontal pass follows it. Its columns: a multiple of kLanes, so that only
  // the row's last turn has a tail, and few enough that the averages are read
  // back from the first-level cache. Short turns also spread the vertical step's
  // reads from the second-level cache over the row, which with the next entering
  // row prefetched speeds up pictures too large for the caches (rows that fit
  // them gain nothing either way).
  static constexpr int32_t kColumnsPerTurn = 128;

  // The vertical step and the horizontal pass on one row, taking turns along it:
  // each turn adds kColumnsPerTurn columns of averages, and the horizontal pass
  // writes the blocks that the turn before completed, so that it reads averages
  // stored a turn earlier rather than those the vertical step has just stored:
  // loads of bytes still on their way from a store may have to wait for it. A
  // turn behind is faster on pictures beyond the first-level cache in paired
  // runs; two turns behind gain no more (the README's benchmark section).
  static void BlurRow(const ColumnSums& sums, const uint8_t* entering, const uint8_t* leaving,
                      const uint8_t* nextEntering, uint8_t* averages, uint8_t* output, int32_t width, int32_t r,
                      const Divisor& divisor, bool nonTemporalStores) {
    const Division division = Sums::MakeDivision(divisor);
    HorizontalPass pass(averages, output, width, r, division, nonTemporalStores);
    const int32_t toStart = HorizontalPass::AveragesToStart(width, r);
    bool started = false;
    for (int32_t ready = 0; ready < width;) {
      const int32_t count = Smaller(kColumnsPerTurn, width - ready);
      VerticalStep(sums, entering, leaving, nextEntering, averages, ready, count, division);
      ready += count;
      if (!started && ready >= toStart) {
        pass.StartWindow();
        started = true;
      }
      if (started) pass.WriteBlocks(ready < width ? ready - kColumnsPerTurn : width);
    }
    pass.Finish();
  }

  static void Divide(const int32_t* sums, int32_t* quotients, int32_t count, const Divisor& divisor) {
    const Division division = Sums::MakeDivision(divisor);
    for (int32_t i = 0; i < count; i += kLanes) {
      int32_t in[kSumSlots] = {};
      int32_t out[kSumSlots];
      CopySums(in, sums + i, Smaller(kLanes, count - i));
      Lanes::Store(out, Sums::DivideLanes(Lanes::Load(in), division));
      CopySums(quotients + i, out, Smaller(kLanes, count - i));
    }
  }

  static constexpr RowKernels Record() { return {false, &AddSourceRow, &AddSourceRowTimes, &BlurRow, &Divide}; }
};

// The three records of one instruction set, in the order the divisors they serve grow.
template <typename Lanes>
constexpr VectorRowKernels VectorRowKernelsOver() {
  return {RowPass<Lanes, PackedSums<Lanes, PackedDivision::OneMultiplication>>::Record(),
          RowPass<Lanes, PackedSums<Lanes, PackedDivision::TwoMultiplications>>::Record(),
          RowPass<Lanes, ChannelSums<Lanes>>::Record()};
}

}  // namespace
