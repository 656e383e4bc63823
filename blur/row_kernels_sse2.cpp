// The row kernels four pixels at a time with SSE2 (the i686 baseline): the lanes
// of this instruction set, and the three records written over them
// (row_kernels_row_pass.h).
#include <emmintrin.h>

#include "blur/row_kernels.h"
#include "blur/row_kernels_row_pass.h"

namespace {

// Four pixels a vector; beyond the shared operations it has MultiplyHigh16 for the packed sums'
// division, and float conversions.
struct Sse2Lanes {
  using V = __m128i;
  using F = __m128;
  static constexpr int32_t kCount = 4;

  static V Load(const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); }
  static void Store(void* to, V value) { _mm_storeu_si128(static_cast<__m128i*>(to), value); }
  // The streaming store needs a 16-byte aligned address, which HorizontalPass checks before
  // choosing it; the fence after the row orders these stores before later ones.
  static void StoreNonTemporal(void* to, V value) { _mm_stream_si128(static_cast<__m128i*>(to), value); }
  static void FenceNonTemporalStores() { _mm_sfence(); }
  static V Set(int32_t value) { return _mm_set1_epi32(value); }
  static V Add(V a, V b) { return _mm_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  template <int kBits>
  static V ShiftLeft(V a) {
    return _mm_slli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    return _mm_srli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRightArithmetic(V a) {
    // Fills with copies of the sign bit, unlike ShiftRight.
    return _mm_srai_epi32(a, kBits);
  }
  static V PrefixSum(V a) {
    a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
    // Two shifted adds: lanes a, b, c, d become a, a+b, b+c, c+d, then a, a+b, a+b+c, a+b+c+d.
    return _mm_add_epi32(a, _mm_slli_si128(a, 8));
  }
  // 0xFF picks lane 3 for all four lanes.
  static V BroadcastLast(V a) { return _mm_shuffle_epi32(a, 0xFF); }
  static V Expand(V outside, int32_t from, int32_t to, const uint8_t* words) {
    return ExpandByCopy<Sse2Lanes>(outside, from, to, words);
  }
  // Unsigned 16-bit halves multiplied, each keeping its product's high 16 bits.
  static V MultiplyHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static F SetFloat(float value) { return _mm_set1_ps(value); }
  static F ToFloat(V a) { return _mm_cvtepi32_ps(a); }
  static F MultiplyFloat(F a, F b) { return _mm_mul_ps(a, b); }
  // Rounds toward zero.
  static V TruncateToInt(F a) { return _mm_cvttps_epi32(a); }
};

}  // namespace

extern const VectorRowKernels kSse2RowKernels = VectorRowKernelsOver<Sse2Lanes>();
