// What every soak shares: how many calls it makes (KWZ_SOAK_CALLS, for longer
// runs), its random seed (KWZ_SOAK_SEED), and the watch over the process's growth
// taken every 1,000 calls.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "process_growth.h"

namespace soak {

constexpr int64_t kCallsPerCheckpoint = 1000;

#if !defined(KWZ_SOAK_DEFAULT_CALLS)
#define KWZ_SOAK_DEFAULT_CALLS 100000
#endif

// KWZ_SOAK_CALLS, or 100,000 (fewer in a sanitizer build); at least two checkpoints.
inline int64_t SoakCalls() {
  int64_t calls = KWZ_SOAK_DEFAULT_CALLS;
  if (const char* text = std::getenv("KWZ_SOAK_CALLS")) calls = std::strtoll(text, nullptr, 10);
  return calls < 2 * kCallsPerCheckpoint ? 2 * kCallsPerCheckpoint : calls;
}

inline uint64_t SoakSeed() {
  const char* text = std::getenv("KWZ_SOAK_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 20261212;
}

// Under AddressSanitizer freed memory is held back from reuse, up to the
// quarantine's 16 MB (set in veilpix_soak_test.cpp), and the quarantine may still
// be filling after the first 1,000 calls: that much growth is the sanitizer's.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kHeldBackBySanitizerBytes = int64_t{16} << 20;
#else
constexpr int64_t kHeldBackBySanitizerBytes = 0;
#endif

// How much the process may grow beyond its size after the first 1,000 calls. The
// memory bound is a few of the largest pictures (3 MB each), far below what
// leaking a little at every call would add up to over the run.
struct GrowthBounds {
  int64_t memoryBytes = (int64_t{24} << 20) + kHeldBackBySanitizerBytes;
  int64_t gdiObjects = 0;
};

// Measures the process at each checkpoint; the first is the baseline, and every
// later one must stay within the bounds of it. Prints the figures at the end.
class GrowthWatch {
 public:
  explicit GrowthWatch(const char* name, GrowthBounds bounds = {})
      : name_(name), bounds_(bounds), start_(std::chrono::steady_clock::now()) {}

  void Checkpoint(int64_t calls) {
    last_ = MeasureProcess();
    if (calls <= kCallsPerCheckpoint) {
      baseline_ = last_;
      return;
    }
    largest_.memoryBytes = last_.memoryBytes > largest_.memoryBytes ? last_.memoryBytes : largest_.memoryBytes;
    largest_.gdiObjects = last_.gdiObjects > largest_.gdiObjects ? last_.gdiObjects : largest_.gdiObjects;
    EXPECT_LE(last_.memoryBytes, baseline_.memoryBytes + bounds_.memoryBytes)
        << MemoryMeasureName() << " after " << calls << " calls, against " << Describe(baseline_) << " after the first "
        << kCallsPerCheckpoint;
    EXPECT_LE(last_.gdiObjects, baseline_.gdiObjects + bounds_.gdiObjects)
        << "GDI objects after " << calls << " calls, against " << Describe(baseline_) << " after the first "
        << kCallsPerCheckpoint;
  }

  void Report(int64_t calls) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("%s: %lld calls in %.1f s; after the first %lld: %s; at the end: %s; largest: %s\n", name_,
                static_cast<long long>(calls), seconds, static_cast<long long>(kCallsPerCheckpoint),
                Describe(baseline_).c_str(), Describe(last_).c_str(), Describe(largest_).c_str());
    std::fflush(stdout);
  }

 private:
  const char* name_;
  GrowthBounds bounds_;
  std::chrono::steady_clock::time_point start_;
  ProcessSize baseline_, last_, largest_;
};

}  // namespace soak
