// ChannelSums: sums of any size the single-precision division serves (e up to
// kLargestComputedDivisor), one 32-bit sum per channel and column, in the red,
// green and blue ColumnSums blocks. A vector of kCount lanes holds one channel's
// sums of kCount adjacent columns, so every sum has a lane of its own however
// large it grows.
//
// Quotients are computed in single precision: FloatReciprocalDivision
// (division.h).
#pragma once

#include <cstdint>

#include "blur/division.h"
#include "blur/row_kernels.h"
#include "blur/row_kernels_lanes.h"

namespace {

template <typename Lanes>
struct ChannelSums {
  using V = typename Lanes::V;
  using Division = FloatReciprocalDivision<Lanes>;
  static Division MakeDivision(const Divisor& divisor) { return Division::Make(divisor); }

  static V Averages(V red, V green, V blue, const Division& division) {
    return Lanes::Or(Lanes::Or(division.Divide(blue), Lanes::template ShiftLeft<8>(division.Divide(green))),
                     Lanes::template ShiftLeft<16>(division.Divide(red)));
  }

  static void Add(int32_t* red, int32_t* green, int32_t* blue, V pixels) {
    Lanes::Store(red, Lanes::Add(Lanes::Load(red), Channel<Lanes, 16>(pixels)));
    Lanes::Store(green, Lanes::Add(Lanes::Load(green), Channel<Lanes, 8>(pixels)));
    Lanes::Store(blue, Lanes::Add(Lanes::Load(blue), Channel<Lanes, 0>(pixels)));
  }

  // The averages of the sums (pixels, fourth byte 0), then sums += entering − leaving.
  static V Step(int32_t* red, int32_t* green, int32_t* blue, V entering, V leaving, const Division& division) {
    const V redSums = Lanes::Load(red);
    const V greenSums = Lanes::Load(green);
    const V blueSums = Lanes::Load(blue);
    Lanes::Store(red, Lanes::Add(redSums, Lanes::Sub(Channel<Lanes, 16>(entering), Channel<Lanes, 16>(leaving))));
    Lanes::Store(green, Lanes::Add(greenSums, Lanes::Sub(Channel<Lanes, 8>(entering), Channel<Lanes, 8>(leaving))));
    Lanes::Store(blue, Lanes::Add(blueSums, Lanes::Sub(Channel<Lanes, 0>(entering), Channel<Lanes, 0>(leaving))));
    return Averages(redSums, greenSums, blueSums, division);
  }

  static void AddTimes(int32_t& red, int32_t& green, int32_t& blue, const uint8_t* pixel, int32_t count) {
    red += count * pixel[2];
    green += count * pixel[1];
    blue += count * pixel[0];
  }

  // The horizontal window's sums of the pixel before a block, one channel a register.
  struct Window {
    V red;
    V green;
    V blue;
  };
  static Window StartWindow(const uint8_t* averages, int32_t width, int32_t r) {
    return {Lanes::Set(WindowSumBeforeTheRow<Lanes, 16>(averages, width, r, 0xFF)),
            Lanes::Set(WindowSumBeforeTheRow<Lanes, 8>(averages, width, r, 0xFF)),
            Lanes::Set(WindowSumBeforeTheRow<Lanes, 0>(averages, width, r, 0xFF))};
  }
  // A window moves by the differences of the averages entering and leaving it,
  // each in −255 .. 255, and a block's prefix sums of them lie in −4080 .. 4080:
  // blue's and red's fit the 16-bit halves of one word (which holds blue + 2^16 ×
  // red modulo 2^32, whatever the borrows), so one prefix sum serves both, and
  // two do the work of three. Row averages have fourth byte 0, so the difference
  // of two pixel words less that of their blue and red is 256 times green's.
  [[gnu::always_inline]] static V Horizontal(Window& window, V entering, V leaving, const Division& division) {
    const V blueAndRedDifferences = Lanes::Sub(BlueAndRed<Lanes>(entering), BlueAndRed<Lanes>(leaving));
    const V greenDifferences =
        Lanes::template ShiftRightArithmetic<8>(Lanes::Sub(Lanes::Sub(entering, leaving), blueAndRedDifferences));
    const V blueAndRedPrefixSums = Lanes::PrefixSum(blueAndRedDifferences);
    // Blue's: the low half with its sign; red's: what is left, shifted down.
    const V bluePrefixSums =
        Lanes::template ShiftRightArithmetic<16>(Lanes::template ShiftLeft<16>(blueAndRedPrefixSums));
    const V redPrefixSums = Lanes::template ShiftRightArithmetic<16>(Lanes::Sub(blueAndRedPrefixSums, bluePrefixSums));
    const V red = AdvanceWindowByPrefix<Lanes>(window.red, redPrefixSums);
    const V green = AdvanceWindow<Lanes>(window.green, greenDifferences);
    const V blue = AdvanceWindowByPrefix<Lanes>(window.blue, bluePrefixSums);
    return Averages(red, green, blue, division);
  }

  // The r = 1 case: the averages of windows of three, left, middle and right
  // holding each window's averages, added as they lie.
  static V AveragesOfThree(V left, V middle, V right, const Division& division) {
    const auto sum = [&](auto channel) {
      return Lanes::Add(Lanes::Add(channel(left), channel(middle)), channel(right));
    };
    return Averages(sum(&Channel<Lanes, 16>), sum(&Channel<Lanes, 8>), sum(&Channel<Lanes, 0>), division);
  }

  static V DivideLanes(V sums, const Division& division) { return division.Divide(sums); }
};

}  // namespace
