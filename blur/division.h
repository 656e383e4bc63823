// The engine's division, in one place. Every average the blur writes is a sum of
// e = 2r + 1 channel values (0 .. 255 × e) divided by e and truncated. Three ways
// do it, each exactly over that whole range for the divisors it serves; the
// engine tests check every sum of every such divisor on every path:
//
//   the DivisionTable        every e; the plain kernels' way, and every path's
//                            beyond kLargestComputedDivisor
//   a 16-bit reciprocal      e up to kLargestPackedDivisor: one multiplication
//                            (e up to kLargestOneMultiplicationDivisor) or two;
//                            the vector kernels that keep blue and red in one
//                            word (row_kernels_packed_sums.h)
//   a float reciprocal       e up to kLargestComputedDivisor; the vector kernels
//                            that keep every channel apart
//                            (row_kernels_channel_sums.h)
//
// Which kernels, and so which way, serve a divisor: ChooseRowKernels
// (blur_paths.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// What a row kernel divides by: e, and the DivisionTable, filled only when the
// kernels in use look their quotients up.
struct Divisor {
  int32_t e;
  const int32_t* table;
};

// r up to 7: the 16-bit division is exact with one multiplication.
constexpr int32_t kLargestOneMultiplicationDivisor = 15;
// r up to 100: every sum is below 2^16, and the 16-bit division is exact.
constexpr int32_t kLargestPackedDivisor = 201;
// r up to 1000: the single-precision quotient is exact.
constexpr int32_t kLargestComputedDivisor = 2001;

// ---- The DivisionTable ----

// The size of the DivisionTable request for r >= 1: 256 × (e + 1) entries of 4
// bytes, 2048 × (r + 1) bytes, in 64 bits. -1 (a request that fails without
// asking for memory) where 255 × e exceeds INT32_MAX, so that the 32-bit running
// sums could overflow, and for r < 1.
inline int64_t DivisionTableBytes(int32_t r) {
  if (r < 1) return -1;
  const int64_t e = 2 * int64_t{r} + 1;
  if (255 * e > std::numeric_limits<int32_t>::max()) return -1;
  return 2048 * (int64_t{r} + 1);
}

// Entry i = i / e for i = 0 .. 256 × e − 1, written as 256 runs of e equal
// quotients (no division). The last 256 entries stay 0 and are never read, since
// a sum of e channel values is at most 255 × e.
inline void FillDivisionTable(int32_t* table, int32_t e) {
  for (int32_t quotient = 0; quotient < 256; ++quotient) {
    int32_t* run = table + static_cast<ptrdiff_t>(quotient) * e;
    for (int32_t i = 0; i < e; ++i) run[i] = quotient;
  }
}

// ---- Reciprocals, for the vector kernels ----
//
// Over a Lanes type (row_kernels_lanes.h); in the unnamed namespace, as every
// vector kernel file keeps its own copy compiled with its own instruction set.
namespace {

// Two sums below 2^16 in the 16-bit halves of each 32-bit lane, divided at once.
// With one multiplication: q = high16(sum × ceil(2^16 / e)). With two: q =
// high16(sum × m) >> s with s = floor(log2 e) and m = ceil(2^(16 + s) / e), below
// 2^16 for odd e; the shift is a second multiplication, by 2^(16 − s), one
// instruction on every path where a shift of 16-bit halves by a count held in a
// register is two. The first is exact for every sum 0 .. 255 × e of every odd e
// up to 15 (not 17), the second of every odd e up to 201 (not of some larger
// ones, 203 the first).
template <typename Lanes, bool kOneMultiplication>
struct PackedReciprocalDivision {
  using V = typename Lanes::V;
  V multiplier;  // m in both 16-bit halves
  V shift;       // 2^(16 − s) in both halves: high16(x × 2^(16 − s)) = x >> s; unused with one multiplication

  static PackedReciprocalDivision Make(const Divisor& divisor) {
    const uint32_t e = static_cast<uint32_t>(divisor.e);
    int s = 0;
    if (!kOneMultiplication) {
      while ((2u << s) <= e) ++s;  // 2^s <= e < 2^(s + 1)
    }
    const uint32_t m = ((1u << (16 + s)) + e - 1) / e;
    const uint32_t shiftFactor = kOneMultiplication ? 0u : 1u << (16 - s);
    return {Lanes::Set(static_cast<int32_t>(m | m << 16)),
            Lanes::Set(static_cast<int32_t>(shiftFactor | shiftFactor << 16))};
  }
  V Divide(V sums) const {
    const V quotients = Lanes::MultiplyHigh16(sums, multiplier);
    if (kOneMultiplication) return quotients;
    return Lanes::MultiplyHigh16(quotients, shift);
  }
};

// One sum per 32-bit lane, divided in single precision as sum × u, truncated, u
// being 1 / e rounded and then raised by one step, so that u > 1 / e by less than
// 2^-22 / e. The sum (at most 255 × e, below 2^23) converts exactly. For sum = q ×
// e + k (0 <= k < e) the product is at least q × e × u >= q, and q is a float, so
// rounding keeps it at q or above; it is below sum / e + 255 × 2^-22 < q + 1 −
// 1 / e + 2^-14, far enough below q + 1 (for e up to kLargestComputedDivisor)
// that rounding cannot reach it. Truncation gives q, the DivisionTable's entry.
template <typename Lanes>
struct FloatReciprocalDivision {
  typename Lanes::F inverseAbove;  // 1 / e rounded to single precision, then one step up

  static FloatReciprocalDivision Make(const Divisor& divisor) {
    // Stored to a float before its bits are taken: exactly rounded to single
    // precision, whatever precision the compiler divides in.
    volatile float inverse = 1.0f / static_cast<float>(divisor.e);
    const float rounded = inverse;
    uint32_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    ++bits;  // the next float up: 1 / e is positive and far from any float's edge
    float above;
    std::memcpy(&above, &bits, sizeof above);
    return {Lanes::SetFloat(above)};
  }
  typename Lanes::V Divide(typename Lanes::V sums) const {
    return Lanes::TruncateToInt(Lanes::MultiplyFloat(Lanes::ToFloat(sums), inverseAbove));
  }
};

}  // namespace
