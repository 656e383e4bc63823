// The row kernels sixteen pixels at a time with AVX-512 (F and BW): the lanes of
// this instruction set, and the three records written over them
// (row_kernels_row_pass.h). Runs only on CPUs that have AVX-512F and AVX-512BW;
// blocks across a row's edge are loaded by an expanding load.
//
// GCC 12's AVX-512 conversions start from a deliberately undefined vector, which
// -Wmaybe-uninitialized and -Wuninitialized report wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "blur/row_kernels.h"
#include "blur/row_kernels_row_pass.h"

namespace {

struct Avx512Lanes {
  using V = __m512i;
  using F = __m512;
  static constexpr int32_t kCount = 16;

  static V Load(const void* from) { return _mm512_loadu_si512(from); }
  static void Store(void* to, V value) { _mm512_storeu_si512(to, value); }
  static void StoreNonTemporal(void* to, V value) { _mm512_stream_si512(static_cast<__m512i*>(to), value); }
  static void FenceNonTemporalStores() { _mm_sfence(); }
  static V Set(int32_t value) { return _mm512_set1_epi32(value); }
  static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_epi32(a, b); }
  static V And(V a, V b) { return _mm512_and_si512(a, b); }
  static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  template <int kBits>
  static V ShiftLeft(V a) {
    return _mm512_slli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    return _mm512_srli_epi32(a, kBits);
  }
  template <int kBits>
  static V ShiftRightArithmetic(V a) {
    return _mm512_srai_epi32(a, kBits);
  }
  static V PrefixSum(V a) {
    // Lane i gets lane i − k added, for k = 1, 2, 4, 8 (zeros shifted in below).
    const V zero = _mm512_setzero_si512();
    a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 15));
    a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 14));
    a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 12));
    return _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 8));
  }
  static V BroadcastLast(V a) { return _mm512_permutexvar_epi32(_mm512_set1_epi32(15), a); }
  static V Expand(V outside, int32_t from, int32_t to, const uint8_t* words) {
    const __mmask16 lanes = static_cast<__mmask16>((0xFFFFu << from) & (0xFFFFu >> (16 - to)));
    return _mm512_mask_expandloadu_epi32(outside, lanes, words);
  }
  static V MultiplyHigh16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
  static F SetFloat(float value) { return _mm512_set1_ps(value); }
  static F ToFloat(V a) { return _mm512_cvtepi32_ps(a); }
  static F MultiplyFloat(F a, F b) { return _mm512_mul_ps(a, b); }
  static V TruncateToInt(F a) { return _mm512_cvttps_epi32(a); }
};

}  // namespace

extern const VectorRowKernels kAvx512RowKernels = VectorRowKernelsOver<Avx512Lanes>();
