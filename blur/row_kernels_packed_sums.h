// PackedSums: sums below 2^16 (e up to kLargestPackedDivisor), two channels to a
// 32-bit lane, so that one vector operation moves the sums of twice as many
// channel values as ChannelSums does.
//
// Blue and red share one 32-bit word, blue in the low and red in the high 16
// bits, kept in the red ColumnSums block. Green is kept 256 times over, where a
// pixel holds it (bits 8 to 23), in the green ColumnSums block: one And takes it
// from a pixel, where a shift and an And take it down to bit 0, and a pixel whose
// fourth byte is 0 minus its blue and red leaves it without any (so the green
// sums are greenTimes256: green × 256). The blue ColumnSums block is requested
// all the same (the five requests are the engine's contract, box_blur.cpp) and
// left unused; in this mode ColumnSums::red holds blue and red together. Adding and subtracting whole words keeps
// both halves exact: every true sum lies in 0 .. 2^16 − 1, and the word holds
// blue + 2^16 × red modulo 2^32 whatever the partial results.
//
// Both halves of a word are divided at once, in 16 bits, with one multiplication
// or two: PackedReciprocalDivision (division.h).
#pragma once

#include <cstdint>

#include "blur/division.h"
#include "blur/row_kernels.h"
#include "blur/row_kernels_lanes.h"

namespace {

enum class PackedDivision { OneMultiplication, TwoMultiplications };

template <typename Lanes, PackedDivision kDivision>
struct PackedSums {
  using V = typename Lanes::V;
  static constexpr bool kOneMultiplication = kDivision == PackedDivision::OneMultiplication;

  using Division = PackedReciprocalDivision<Lanes, kOneMultiplication>;
  static Division MakeDivision(const Divisor& divisor) { return Division::Make(divisor); }
  // Blue and red quotients lie where a pixel keeps them; green moves to bits 8 to 15.
  static V Averages(V blueAndRed, V greenTimes256, const Division& division) {
    const V green = Lanes::template ShiftRight<8>(greenTimes256);
    return Lanes::Or(division.Divide(blueAndRed), Lanes::template ShiftLeft<8>(division.Divide(green)));
  }

  static V GreenTimes256(V pixels) { return Lanes::And(pixels, Lanes::Set(0xFF00)); }

  static void Add(int32_t* red, int32_t* green, int32_t*, V pixels) {
    Lanes::Store(red, Lanes::Add(Lanes::Load(red), BlueAndRed<Lanes>(pixels)));
    Lanes::Store(green, Lanes::Add(Lanes::Load(green), GreenTimes256(pixels)));
  }

  static V Step(int32_t* red, int32_t* green, int32_t*, V entering, V leaving, const Division& division) {
    const V blueAndRedSums = Lanes::Load(red);
    const V greenTimes256Sums = Lanes::Load(green);
    Lanes::Store(red, Lanes::Add(blueAndRedSums, Lanes::Sub(BlueAndRed<Lanes>(entering), BlueAndRed<Lanes>(leaving))));
    Lanes::Store(green, Lanes::Add(greenTimes256Sums, Lanes::Sub(GreenTimes256(entering), GreenTimes256(leaving))));
    return Averages(blueAndRedSums, greenTimes256Sums, division);
  }

  static void AddTimes(int32_t& red, int32_t& green, int32_t&, const uint8_t* pixel, int32_t count) {
    const uint32_t blueAndRed = static_cast<uint32_t>(count * pixel[0]) | static_cast<uint32_t>(count * pixel[2]) << 16;
    red = static_cast<int32_t>(static_cast<uint32_t>(red) + blueAndRed);
    green += count * pixel[1] * 256;
  }

  // The horizontal window's sums of the pixel before a block, packed as the column sums are.
  struct Window {
    V blueAndRed;
    V greenTimes256;
  };
  // Word by word: e averages added up keep every half below 2^16.
  static Window StartWindow(const uint8_t* averages, int32_t width, int32_t r) {
    return {Lanes::Set(WindowSumBeforeTheRow<Lanes, 0>(averages, width, r, 0x00FF00FF)),
            Lanes::Set(WindowSumBeforeTheRow<Lanes, 0>(averages, width, r, 0xFF00))};
  }
  // Row averages have fourth byte 0, so the difference of two pixel words less
  // the difference of their blue and red is 256 times the difference of their green.
  [[gnu::always_inline]] static V Horizontal(Window& window, V entering, V leaving, const Division& division) {
    const V blueAndRedDifferences = Lanes::Sub(BlueAndRed<Lanes>(entering), BlueAndRed<Lanes>(leaving));
    const V greenTimes256Differences = Lanes::Sub(Lanes::Sub(entering, leaving), blueAndRedDifferences);
    const V blueAndRed = AdvanceWindow<Lanes>(window.blueAndRed, blueAndRedDifferences);
    const V greenTimes256 = AdvanceWindow<Lanes>(window.greenTimes256, greenTimes256Differences);
    return Averages(blueAndRed, greenTimes256, division);
  }

  // The r = 1 case: the averages of windows of three, left, middle and right
  // holding each window's averages. Whole words add up to the blue-and-red sums
  // plus 256 times the green ones (fourth bytes 0, every sum at most 3 × 255).
  static V AveragesOfThree(V left, V middle, V right, const Division& division) {
    const V blueAndRed =
        Lanes::Add(Lanes::Add(BlueAndRed<Lanes>(left), BlueAndRed<Lanes>(middle)), BlueAndRed<Lanes>(right));
    const V words = Lanes::Add(Lanes::Add(left, middle), right);
    return Averages(blueAndRed, Lanes::Sub(words, blueAndRed), division);
  }

  // For the tests: the sum put in both halves and divided; the quotient where both
  // halves agree, a value no quotient has (at least 2^16 or negative) where not.
  static V DivideLanes(V sums, const Division& division) {
    const V quotients = division.Divide(Lanes::Or(sums, Lanes::template ShiftLeft<16>(sums)));
    const V low = Lanes::And(quotients, Lanes::Set(0xFFFF));
    const V high = Lanes::template ShiftRight<16>(quotients);
    return Lanes::Or(low, Lanes::template ShiftLeft<16>(Lanes::Sub(low, high)));
  }
};

}  // namespace
