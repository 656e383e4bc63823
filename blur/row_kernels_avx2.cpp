// The row kernels eight pixels at a time with AVX2: the lanes of this
// instruction set, and the three records written over them
// (row_kernels_row_pass.h). Runs only on CPUs that have AVX2.
#include <immintrin.h>

#include "blur/row_kernels.h"
#include "blur/row_kernels_row_pass.h"

namespace {

struct Avx2Lanes {
  using V = __m256i;
  using F = __m256;
  static constexpr int32_t kCount = 8;

  static V Load(const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); }
  static void Store(void* to, V value) { _mm256_storeu_si256(static_cast<__m256i*>(to), value); }
  static void StoreNonTemporal(void* to, V value) { _mm256_stream_si256(static_cast<__m256i*>(to), value); }
  static void FenceNonTemporalStores() { _mm_sfence(); }
  static V Set(int32_t value) { return _mm256_set1_epi32(value); }
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  template <int kBits>
  static V ShiftLeft(V a) {
    return _mm256_slli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    return _mm256_srli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRightArithmetic(V a) {
    return _mm256_srai_epi32(a, kBits);
  }
  static V PrefixSum(V a) {
    // Within each half of four lanes, then the low half's total carried into the high half.
    a = _mm256_add_epi32(a, _mm256_slli_si256(a, 4));
    a = _mm256_add_epi32(a, _mm256_slli_si256(a, 8));
    const V lowHalfAbove = _mm256_permute2x128_si256(a, a, 0x08);  // low half zero, high half = low half
    return _mm256_add_epi32(a, _mm256_shuffle_epi32(lowHalfAbove, 0xFF));
  }
  static V BroadcastLast(V a) { return _mm256_permutevar8x32_epi32(a, _mm256_set1_epi32(7)); }
  static V Expand(V outside, int32_t from, int32_t to, const uint8_t* words) {
    return ExpandByCopy<Avx2Lanes>(outside, from, to, words);
  }
  static V MultiplyHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static F SetFloat(float value) { return _mm256_set1_ps(value); }
  static F ToFloat(V a) { return _mm256_cvtepi32_ps(a); }
  static F MultiplyFloat(F a, F b) { return _mm256_mul_ps(a, b); }
  static V TruncateToInt(F a) { return _mm256_cvttps_epi32(a); }
};

}  // namespace

extern const VectorRowKernels kAvx2RowKernels = VectorRowKernelsOver<Avx2Lanes>();
