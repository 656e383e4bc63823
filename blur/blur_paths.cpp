// Which row kernels run: the instruction sets, checked against the CPU at every
// call (the check reads what the compiler's runtime found at start-up), and one
// table of kernel records by instruction set and divisor.
#include <climits>
#include <cstring>

#include "blur/box_blur_paths.h"

namespace {

// The portable path's check: it runs on every processor.
bool Always() { return true; }

#if defined(__i386__) || defined(__x86_64__)
// Calling __builtin_cpu_init before each query keeps the answer right even when this runs before
// the compiler's runtime has set up its processor data, such as from a static initialiser.
bool HasSse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
// Both the foundation and the byte-and-word instructions must be present; a processor with only
// one of them gets false.
bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#else
// Here the three vector paths stay listed, so they keep their names, but they are never available.
bool Never() { return false; }
#endif

struct InstructionSet {
  BlurPath path;
  const char* name;
  bool (*available)();
};

// In order of preference, the most preferred last.
const InstructionSet kInstructionSets[] = {
    {BlurPath::Portable, "portable", &Always},
#if defined(__i386__) || defined(__x86_64__)
    {BlurPath::Sse2, "sse2", &HasSse2},
    {BlurPath::Avx2, "avx2", &HasAvx2},
    {BlurPath::Avx512, "avx512", &HasAvx512},
#else
    {BlurPath::Sse2, "sse2", &Never},
    {BlurPath::Avx2, "avx2", &Never},
    {BlurPath::Avx512, "avx512", &Never},
#endif
};

// A value matching no entry falls back to the first, portable one: its name, and a check that
// always passes.
const InstructionSet& InstructionSetOf(BlurPath path) {
  for (const InstructionSet& set : kInstructionSets) {
    if (set.path == path) return set;
  }
  return kInstructionSets[0];
}

}  // namespace

// Within a path the first record whose largestDivisor is at least e wins, so an earlier record is
// preferred for every divisor it covers.
extern const KernelRecord kKernelRecords[] = {
    {BlurPath::Portable, INT32_MAX, &kPlainRowKernels},
#if defined(__i386__) || defined(__x86_64__)
    {BlurPath::Sse2, kLargestOneMultiplicationDivisor, &kSse2RowKernels.packedOneMultiplication},
    {BlurPath::Sse2, kLargestPackedDivisor, &kSse2RowKernels.packedTwoMultiplications},
    {BlurPath::Sse2, kLargestComputedDivisor, &kSse2RowKernels.channelSums},
    {BlurPath::Avx2, kLargestOneMultiplicationDivisor, &kAvx2RowKernels.packedOneMultiplication},
    {BlurPath::Avx2, kLargestPackedDivisor, &kAvx2RowKernels.packedTwoMultiplications},
    {BlurPath::Avx2, kLargestComputedDivisor, &kAvx2RowKernels.channelSums},
    {BlurPath::Avx512, kLargestOneMultiplicationDivisor, &kAvx512RowKernels.packedOneMultiplication},
    {BlurPath::Avx512, kLargestPackedDivisor, &kAvx512RowKernels.packedTwoMultiplications},
    {BlurPath::Avx512, kLargestComputedDivisor, &kAvx512RowKernels.channelSums},
#endif
};
extern const int kKernelRecordCount = static_cast<int>(sizeof kKernelRecords / sizeof kKernelRecords[0]);

// Portable's INT32_MAX record always matches. A vector path whose records all fall below e, or a
// path with none listed, gets the plain kernels.
const RowKernels& ChooseRowKernels(BlurPath path, int32_t e) {
  for (const KernelRecord& record : kKernelRecords) {
    if (record.path == path && e <= record.largestDivisor) return *record.kernels;
  }
  return kPlainRowKernels;
}

extern const BlurPath kBlurPaths[4] = {BlurPath::Portable, BlurPath::Sse2, BlurPath::Avx2, BlurPath::Avx512};

const char* BlurPathName(BlurPath path) { return InstructionSetOf(path).name; }

// Names must match exactly. An unknown name returns false and leaves *path as it was.
bool BlurPathNamed(const char* name, BlurPath* path) {
  for (const InstructionSet& set : kInstructionSets) {
    if (std::strcmp(set.name, name) == 0) {
      *path = set.path;
      return true;
    }
  }
  return false;
}

bool BlurPathAvailable(BlurPath path) { return InstructionSetOf(path).available(); }

// The whole list is scanned and the last available entry wins; a processor with SSE2 and AVX2 but
// not AVX-512 gets Avx2.
BlurPath BestBlurPath() {
  BlurPath best = BlurPath::Portable;
  for (const InstructionSet& set : kInstructionSets) {
    if (set.available()) best = set.path;
  }
  return best;
}
