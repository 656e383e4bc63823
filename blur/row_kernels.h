// The engine's per-row work, as one record of functions per way of blurring a
// row: the box blur itself (box_blur.cpp) finds the rows, starts the vertical
// window and runs these on every row. All of them read and write 32-bit pixels
// whose bytes are blue, green, red and a fourth byte, the layout both surface
// forms share on a little-endian machine. Which record runs is chosen in
// blur_paths.cpp.
#pragma once

#include <cstdint>

#include "blur/division.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the row kernels read row-table words as bitmap bytes: little-endian machines only"
#endif

// The three zero-filled ColumnSums blocks, named for the channel each holds when
// every channel has its own 32-bit sum per column: the source rows of the
// current vertical window added up. Vector kernels may keep the sums otherwise in
// the same blocks (see row_kernels_packed_sums.h); only the functions of one
// record ever touch them during a call.
struct ColumnSums {
  int32_t* red;
  int32_t* green;
  int32_t* blue;
};

struct RowKernels {
  // True: quotients are DivisionTable entries. False: they are computed, exactly
  // equal to the entries for every divisor the record serves (blur_paths.cpp).
  bool looksUpQuotients;
  // sums += the channels of row's width pixels.
  void (*addSourceRow)(const ColumnSums& sums, const uint8_t* row, int32_t width);
  // sums += count × the channels of row's width pixels (a row the window holds count times).
  void (*addSourceRowTimes)(const ColumnSums& sums, const uint8_t* row, int32_t width, int32_t count);
  // Blurs one row: writes into averages the vertical averages of the current sums
  // (width pixels, fourth byte 0), moves the window down one row (sums +=
  // entering row − leaving row), and writes into output the horizontal averages
  // of those averages (width pixels, fourth byte 0): for pixel x, the sum of
  // averages clamp(x − r) .. clamp(x + r), divided. output is another row than
  // entering and leaving. With nonTemporalStores, vector kernels write an aligned
  // output row with non-temporal stores, past the caches (for pictures too large
  // to stay in them), and the writes are complete on return. nextEntering is the
  // row that enters the window on the next call, which vector kernels prefetch
  // (any readable row of width pixels will do).
  void (*blurRow)(const ColumnSums& sums, const uint8_t* entering, const uint8_t* leaving, const uint8_t* nextEntering,
                  uint8_t* averages, uint8_t* output, int32_t width, int32_t r, const Divisor& divisor,
                  bool nonTemporalStores);
  // quotients[i] = sums[i] / e, the way the row functions divide. Kept for the
  // tests alone, which check it against the DivisionTable over every sum (kernels
  // that divide two sums in one word check both halves, see PackedSums).
  void (*divide)(const int32_t* sums, int32_t* quotients, int32_t count, const Divisor& divisor);
};

// The plain kernels (box_blur.cpp): one pixel at a time, every quotient looked up
// in the DivisionTable, the formula as written. The portable path, and the
// fallback of every path for a divisor its vector kernels do not serve.
extern const RowKernels kPlainRowKernels;

// The three ways vector kernels keep their sums and divide, each for divisors up
// to a bound of division.h. Blue and red sharing a word, divided in 16 bits with
// one multiplication, then with two (PackedSums); every channel apart, divided in
// single precision (ChannelSums).
struct VectorRowKernels {
  RowKernels packedOneMultiplication;
  RowKernels packedTwoMultiplications;
  RowKernels channelSums;
};

#if defined(__i386__) || defined(__x86_64__)
// 4, 8 and 16 columns at a time; each runs only where the CPU has its instructions.
extern const VectorRowKernels kSse2RowKernels;
extern const VectorRowKernels kAvx2RowKernels;
extern const VectorRowKernels kAvx512RowKernels;
#endif
