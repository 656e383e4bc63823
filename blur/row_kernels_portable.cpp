// The row kernels one pixel at a time, in plain C++: every quotient is looked up
// in the DivisionTable. They serve any CPU and any divisor.
#include <cstring>

#include "blur/row_kernels.h"
#include "blur/row_kernels_template.h"

namespace {

// One pixel a lane and one lane a vector: every loop of the shared kernels steps one pixel at a
// time, and width % kCount is always 0, so no tail copy runs.
struct PortableLanes {
  using V = int32_t;
  static constexpr int32_t kCount = 1;

  static V Load(const void* from) {
    uint32_t word;
    // memcpy reads a pixel's four bytes at any alignment.
    std::memcpy(&word, from, sizeof word);
    return static_cast<int32_t>(word);
  }
  static void Store(void* to, V value) { std::memcpy(to, &value, sizeof value); }
  static void StoreAround(void* to, V value) { Store(to, value); }
  static void FinishStoresAround() {}
  static V Set(int32_t value) { return value; }
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V And(V a, V b) { return a & b; }
  static V Or(V a, V b) { return a | b; }
  template <int kBits>
  static V ShiftLeft(V a) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    // Through uint32_t, so the shift fills with zeros as ShiftRight must: 0x80000000 >> 8 gives
    // 0x00800000.
    return static_cast<int32_t>(static_cast<uint32_t>(a) >> kBits);
  }
  static V PrefixSum(V a) { return a; }
  static V BroadcastLast(V a) { return a; }
  static V Expand(V outside, int32_t from, int32_t to, const uint8_t* words) {
    return ExpandByCopy<PortableLanes>(outside, from, to, words);
  }

  struct Division {
    const int32_t* table;
  };
  static Division MakeDivision(const Divisor& divisor) { return {divisor.table}; }
  // The sum itself indexes the divisor's table of quotients, so it must be at least 0.
  static V Divide(V sum, const Division& division) { return division.table[sum]; }
};

}  // namespace

// Looks up quotients, serves divisors up to INT32_MAX and has no record beyond it.
extern const RowKernels kPortableRowKernels =
    RowKernelsOver<PortableLanes, ChannelSums<PortableLanes>>::Record(true, INT32_MAX, nullptr);
