// Every instruction-set path of the engine, forced in turn, against the reference
// blur on random pictures; and the quotients that the vector paths compute against
// the DivisionTable's entries. The tests run once per path; a path this CPU lacks
// is reported skipped, with the reason, and the paths the engine finds are checked
// against what the CPU itself reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "blur/box_blur_paths.h"
#include "blur/radius.h"
#include "blur/row_kernels.h"
#include "engine_fixture.h"
#include "test_pictures.h"

namespace blurtest {
namespace {

struct RandomCase {
  int32_t widthBelow;  // width 1 .. widthBelow − 1, height likewise
  int32_t heightBelow;
  std::vector<double> radii;  // one picked per trial, plus a random fraction below 1
  int trials;
};

// Narrow and wide pictures, windows well inside and far beyond them, and radii on
// both sides of the largest packed divisor (r = 100) and of the largest computed
// divisor (r = 1000, past which the vector paths use the DivisionTable).
const RandomCase kRandomCases[] = {
    {40, 12, {1, 2, 3, 4, 7, 8, 15, 16, 17}, 40},
    {300, 5, {1, 2, 5, 9, 16, 31, 50, 120}, 12},
    {12, 40, {1, 3, 6, 20, 60}, 12},
    {150, 6, {99, 100, 101, 128, 129}, 8},
    {10, 10, {999, 1000, 1001, 1500}, 8},
    // Rows long enough for the vertical and horizontal passes to take several
    // turns along them, with windows shorter and longer than a turn.
    {1700, 4, {1, 2, 7, 16, 50, 100, 101, 600}, 12},
};

// A path this CPU cannot run: the test is skipped and says so.
void SkipUnlessAvailable(BlurPath path) {
  if (!BlurPathAvailable(path)) {
    GTEST_SKIP() << "this CPU (or its operating system) lacks the " << BlurPathName(path) << " instructions";
  }
}

std::string PathName(const ::testing::TestParamInfo<BlurPath>& info) { return BlurPathName(info.param); }

class BlurPaths : public EngineTest, public ::testing::WithParamInterface<BlurPath> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SkipUnlessAvailable(GetParam());
  }
};

class PathKernels : public ::testing::TestWithParam<BlurPath> {
 protected:
  void SetUp() override { SkipUnlessAvailable(GetParam()); }
};

TEST_P(BlurPaths, ForcedMatchesTheReferenceOnRandomPictures) {
  const BlurPath path = GetParam();
  std::mt19937 random(20240607u);
  for (const RandomCase& randomCase : kRandomCases) {
    for (int trial = 0; trial < randomCase.trials; ++trial) {
      const int32_t width = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(randomCase.widthBelow - 1));
      const int32_t height = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(randomCase.heightBelow - 1));
      const double radius =
          randomCase.radii[random() % randomCase.radii.size()] + static_cast<double>(random() % 100) / 100.0;
      const Form form = random() % 2 == 0 ? Form::Bitmap : Form::RowTable;
      const int32_t sourcePad = form == Form::Bitmap ? static_cast<int32_t>(random() % 13) : 0;
      const int32_t outputPad = form == Form::Bitmap ? static_cast<int32_t>(random() % 13) : 0;
      SCOPED_TRACE(std::string(FormName(form)) + " " + std::to_string(width) + " x " + std::to_string(height) +
                   " radius " + std::to_string(radius) + " pads " + std::to_string(sourcePad) + ", " +
                   std::to_string(outputPad));
      const TestPicture source = RandomPicture(width, height, static_cast<uint32_t>(random()));
      const TestPicture before = RandomPicture(width, height, static_cast<uint32_t>(random()));
      const uint64_t requestsBefore = simhost::ScratchRequests();
      const BlurRun run = RunBlurOnPath(path, form, source, before, radius, sourcePad, outputPad);
      ASSERT_EQ(run.output.pixels, ReferenceBlur(source, TruncateRadius(radius)).pixels);
      EXPECT_TRUE(run.sourceBytesUnchanged);
      EXPECT_TRUE(run.untouchedOutsidePixels);
      EXPECT_EQ(simhost::ScratchRequests() - requestsBefore, 5u);
      EXPECT_EQ(simhost::LiveScratchBlocks(), 0);
    }
  }
}

TEST_P(BlurPaths, GivesTheSamePixelsAsThePublicEntriesOnALargerPicture) {
  const TestPicture source = RandomPicture(203, 61, 31);
  const TestPicture before = UniformPicture(203, 61, 0u);
  for (Form form : {Form::Bitmap, Form::RowTable}) {
    for (double radius : {1.0, 6.0, 33.0}) {
      SCOPED_TRACE(std::string(FormName(form)) + " " + std::to_string(radius));
      const std::vector<uint32_t> expected = ReferenceBlur(source, TruncateRadius(radius)).pixels;
      EXPECT_EQ(RunBlur(form, source, before, radius).output.pixels, expected);
      EXPECT_EQ(RunBlurOnPath(GetParam(), form, source, before, radius).output.pixels, expected);
    }
  }
}

// The plain path is the engine's formula as written; every path must give its
// pixels (the portable path is the plain path itself), at each side of the divisors where a path changes the way it
// keeps its sums and divides (r = 7 and 8, 100 and 101, 1000 and 1001), on rows narrower than a vector, rows with a
// tail and rows several turns long.
TEST_P(BlurPaths, GivesThePlainPathsPixels) {
  if (GetParam() == BlurPath::Portable) GTEST_SKIP() << "the portable path is the plain path: nothing to compare";
  struct PlainCase {
    int32_t width;
    int32_t height;
    double radius;
  };
  const PlainCase kPlainCases[] = {
      {3, 7, 1.5},     {17, 9, 2.0},    {33, 20, 7.9},   {70, 19, 8.0},   {1100, 3, 1.0},  {1100, 3, 5.0},
      {260, 6, 100.0}, {260, 6, 101.0}, {45, 40, 1000.}, {45, 40, 1001.}, {5, 300, 150.0}, {600, 2, 3.0},
  };
  for (const PlainCase& plainCase : kPlainCases) {
    const TestPicture source = RandomPicture(plainCase.width, plainCase.height, static_cast<uint32_t>(plainCase.width));
    const TestPicture before = UniformPicture(plainCase.width, plainCase.height, 0x5A5A5A5Au);
    for (Form form : {Form::Bitmap, Form::RowTable}) {
      const std::vector<uint32_t> plain =
          RunBlurOnPath(BlurPath::Portable, form, source, before, plainCase.radius, 4, 8).output.pixels;
      SCOPED_TRACE(std::string(FormName(form)) + " " + std::to_string(plainCase.width) + " x " +
                   std::to_string(plainCase.height) + " radius " + std::to_string(plainCase.radius));
      EXPECT_EQ(RunBlurOnPath(GetParam(), form, source, before, plainCase.radius, 4, 8).output.pixels, plain);
    }
  }
}

// Each path's choice for a divisor is one of its own records that serves that
// divisor, or the plain kernels; the vector paths have their own kernels for
// every divisor up to the largest computed one, and fall back beyond it.
TEST(KernelChoice, EveryDivisorGoesToARecordThatServesItOrToThePlainKernels) {
  for (BlurPath path : kBlurPaths) {
    for (int32_t e : {3, 5, 15, 17, 199, 201, 203, 1001, 2001, 2003, 20001, 8421503}) {
      SCOPED_TRACE(std::string(BlurPathName(path)) + ", e = " + std::to_string(e));
      const RowKernels* chosen = &ChooseRowKernels(path, e);
      bool servedByOwnRecord = false;
      for (int index = 0; index < kKernelRecordCount; ++index) {
        const KernelRecord& record = kKernelRecords[index];
        if (record.path == path && record.kernels == chosen && e <= record.largestDivisor) servedByOwnRecord = true;
      }
      EXPECT_TRUE(servedByOwnRecord || chosen == &kPlainRowKernels);
#if defined(__i386__) || defined(__x86_64__)
      if (path != BlurPath::Portable) {
        EXPECT_EQ(chosen == &kPlainRowKernels, e > kLargestComputedDivisor);
      }
#endif
    }
  }
  EXPECT_EQ(&ChooseRowKernels(BlurPath::Portable, 3), &kPlainRowKernels);
}

#if defined(__i386__) || defined(__x86_64__)
// Whether the CPU and the operating system report the path's instructions, read
// here with CPUID and XGETBV, apart from the engine's own check: SSE2; AVX2 with
// the AVX state enabled; AVX-512 F and BW with the ZMM and mask states enabled.
bool CpuReports(BlurPath path) {
  if (path == BlurPath::Portable) return true;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if (path == BlurPath::Sse2) return (d & (1u << 26)) != 0;
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osxsave || !avx) return false;
  uint32_t enabled = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(enabled), "=d"(high) : "c"(0));
  if ((enabled & 0x6u) != 0x6u) return false;  // SSE and AVX state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  if (path == BlurPath::Avx2) return (b & (1u << 5)) != 0;
  const bool avx512 = (b & (1u << 16)) != 0 && (b & (1u << 30)) != 0;  // F and BW
  return avx512 && (enabled & 0xE0u) == 0xE0u;                         // mask and ZMM state
}
#else
bool CpuReports(BlurPath path) { return path == BlurPath::Portable; }
#endif

// A path is skipped only where the CPU really lacks it: an availability check
// that said no to instructions the CPU has would skip their kernels unproven.
TEST(BlurPathChoice, ThePathsAvailableAreThoseTheCpuReports) {
  for (BlurPath path : kBlurPaths) EXPECT_EQ(BlurPathAvailable(path), CpuReports(path)) << BlurPathName(path);
}

TEST(BlurPathChoice, TheChosenPathRunsOnThisCpuAndThePortableOneEverywhere) {
  EXPECT_TRUE(BlurPathAvailable(BlurPath::Portable));
  EXPECT_TRUE(BlurPathAvailable(BestBlurPath()));
  for (BlurPath path : kBlurPaths) {
    BlurPath named = BlurPath::Portable;
    ASSERT_TRUE(BlurPathNamed(BlurPathName(path), &named));
    EXPECT_EQ(named, path);
  }
}

// A computed quotient must be the table's entry: sum / e truncated, for every sum
// 0 .. 255 × e the blur can form and every divisor the path computes for.
TEST_P(PathKernels, ComputedQuotientsEqualTheDivisionTableOverTheWholeRangeForEveryDivisorUsed) {
  const BlurPath path = GetParam();
  std::vector<int32_t> sums(static_cast<size_t>(255 * kLargestComputedDivisor + 1));
  for (size_t i = 0; i < sums.size(); ++i) sums[i] = static_cast<int32_t>(i);
  std::vector<int32_t> quotients(sums.size());
  int recordsChecked = 0;
  {
    // Every kernel record of the path.
    for (int index = 0; index < kKernelRecordCount; ++index) {
      const KernelRecord& record = kKernelRecords[index];
      const RowKernels* kernels = record.kernels;
      if (record.path != path || kernels->looksUpQuotients) continue;
      SCOPED_TRACE("divisors up to " + std::to_string(record.largestDivisor));
      ASSERT_LE(record.largestDivisor, kLargestComputedDivisor);
      ++recordsChecked;
      for (int32_t e = 3; e <= record.largestDivisor; e += 2) {
        const int32_t count = 255 * e + 1;
        kernels->divide(sums.data(), quotients.data(), count, Divisor{e, nullptr});
        int64_t wrong = 0;
        int32_t firstWrong = -1;
        for (int32_t quotient = 0, sum = 0; sum < count; ++quotient) {
          for (int32_t i = 0; i < e && sum < count; ++i, ++sum) {
            if (quotients[static_cast<size_t>(sum)] != quotient) {
              if (wrong++ == 0) firstWrong = sum;
            }
          }
        }
        ASSERT_EQ(wrong, 0) << "e = " << e << ", first wrong sum " << firstWrong << " gives "
                            << quotients[static_cast<size_t>(firstWrong < 0 ? 0 : firstWrong)];
      }
    }
  }
  // Each vector path divides three ways: one multiplication, two, and channel sums.
  EXPECT_EQ(recordsChecked, path == BlurPath::Portable ? 0 : 3);
}

TEST(ComputedQuotients, ThePortablePathLooksEveryQuotientUp) {
  const RowKernels& kernels = ChooseRowKernels(BlurPath::Portable, 3);
  ASSERT_TRUE(kernels.looksUpQuotients);
  // A table with entries no division would give: the quotients must be its entries.
  const std::vector<int32_t> table = {7, 3, 9, 1, 4};
  const std::vector<int32_t> sums = {4, 0, 2, 2, 1, 3};
  std::vector<int32_t> quotients(sums.size());
  kernels.divide(sums.data(), quotients.data(), static_cast<int32_t>(sums.size()), Divisor{3, table.data()});
  EXPECT_EQ(quotients, (std::vector<int32_t>{4, 7, 9, 9, 3, 1}));
}

}  // namespace
}  // namespace blurtest

namespace blurtest {
namespace {

// out(x) = (sum over j = −r .. r of averages[clamp(x + j)]) / e, per channel, fourth byte 0.
std::vector<uint32_t> HorizontalReference(const std::vector<uint32_t>& averages, int32_t r) {
  const int32_t width = static_cast<int32_t>(averages.size());
  const uint32_t e = 2 * static_cast<uint32_t>(r) + 1;
  std::vector<uint32_t> out(averages.size(), 0u);
  for (int32_t x = 0; x < width; ++x) {
    for (int shift : {0, 8, 16}) {
      uint32_t sum = 0;
      for (int32_t j = -r; j <= r; ++j) {
        const int32_t k = x + j < 0 ? 0 : (x + j > width - 1 ? width - 1 : x + j);
        sum += (averages[static_cast<size_t>(k)] >> shift) & 0xFFu;
      }
      out[static_cast<size_t>(x)] |= (sum / e) << shift;
    }
  }
  return out;
}

// One row through a record's blurRow, the window holding one row e times (so
// that the vertical averages are that row's pixels, fourth byte 0): the output
// is the row's horizontal blur, whether written plainly or past the caches.
TEST_P(PathKernels, OutputRowsWrittenPastTheCachesHoldTheSamePixels) {
  const BlurPath path = GetParam();
  std::mt19937 random(77);
  {
    for (int index = 0; index < kKernelRecordCount; ++index) {
      const KernelRecord& record = kKernelRecords[index];
      const RowKernels* kernels = record.kernels;
      if (record.path != path) continue;
      for (int32_t width : {1, 15, 16, 17, 64, 100, 257}) {
        for (int32_t r : {1, 3, 5, 40, 300, 1200}) {
          const int32_t e = 2 * r + 1;
          if (e > record.largestDivisor) continue;
          SCOPED_TRACE("up to " + std::to_string(record.largestDivisor) + ", width " + std::to_string(width) + ", r " +
                       std::to_string(r));
          std::vector<int32_t> table(256 * static_cast<size_t>(e + 1), 0);
          for (int32_t i = 0; i < 256 * e; ++i) table[static_cast<size_t>(i)] = i / e;
          std::vector<uint32_t> row(static_cast<size_t>(width));
          for (uint32_t& pixel : row) pixel = static_cast<uint32_t>(random());
          std::vector<uint32_t> averages(row);
          for (uint32_t& pixel : averages) pixel &= 0x00FFFFFFu;
          const auto bytes = [](const uint32_t* pixels) { return reinterpret_cast<const uint8_t*>(pixels); };
          const auto writable = [](uint32_t* pixels) { return reinterpret_cast<uint8_t*>(pixels); };
          // Two output rows starting on a 64-byte boundary, so that the vector
          // kernels may write past the caches.
          std::vector<uint32_t> storage(2 * (static_cast<size_t>(width) + 16), 0xFFFFFFFFu);
          uint32_t* plain = storage.data() + ((64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64) / 4;
          uint32_t* around = plain + ((static_cast<size_t>(width) + 15) / 16) * 16;
          for (uint32_t* output : {plain, around}) {
            // ColumnSums and RowScratch blocks as the engine requests them: zero-filled, 20 bytes to spare.
            std::vector<int32_t> red(static_cast<size_t>(width) + 5), green(red), blue(red);
            std::vector<uint32_t> scratch(static_cast<size_t>(width) + 5);
            const ColumnSums sums = {red.data(), green.data(), blue.data()};
            kernels->addSourceRowTimes(sums, bytes(row.data()), width, e);
            kernels->blurRow(sums, bytes(row.data()), bytes(row.data()), bytes(row.data()), writable(scratch.data()),
                             writable(output), width, r, Divisor{e, table.data()}, output == around);
          }
          const std::vector<uint32_t> expected = HorizontalReference(averages, r);
          EXPECT_EQ(std::vector<uint32_t>(plain, plain + width), expected);
          EXPECT_EQ(std::vector<uint32_t>(around, around + width), expected);
          EXPECT_EQ(around[width], 0xFFFFFFFFu);  // nothing written past the row
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachPath, BlurPaths, ::testing::ValuesIn(kBlurPaths), PathName);
INSTANTIATE_TEST_SUITE_P(EachPath, PathKernels, ::testing::ValuesIn(kBlurPaths), PathName);

}  // namespace
}  // namespace blurtest
