// BlurKWZ called many times in one process, as a host calls it over a long life:
// pictures from 1 × 1 to 1024 × 768, 32-bit and 24-bit (converted by drawing),
// radii from the whole double range, on a bitmap host and on a row-table host
// (one copy of Veilpix each, loaded once), with host faults drawn at random: an
// entry missing, newPicture or GlobalAlloc failing, a lock refused.
//
// Every call's result is one the rules allow: the receiver with one more reference
// below radius 1; else a new 32-bit picture of the receiver's size holding the
// blur (compared with the formula on every small picture and on a sample of the
// large ones), or, where the engine cannot have its memory, what newPicture gave
// it (zeros); nil or zeros only where a fault or a null receiver explains it. The
// receiver's pixels never change. Every 1,000 calls the ledger is clean
// (references, description locks, scratch blocks) and the process has not grown
// beyond its bounds (soak_run.h); the simulated host then starts its records
// afresh, so that only the plug-in's own growth can show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../support/fresh_plugin.h"
#include "../support/reference_blur.h"
#include "fast_reference_blur.h"
#include "simhost/faults.h"
#include "simhost/host.h"
#include "simhost/pictures.h"
#include "soak_run.h"

// The sanitizers hold freed memory back from reuse (up to 256 MB by default),
// which a growth watch would take for growth; a small hold still catches a use
// after release within a call.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

using BlurFunction = HostObject (*)(HostObject receiver, double radius);
using simhost::PictureForm;
using testsupport::TestPicture;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What a radius lets the method do. TruncateRadius's rule: below 1 (NaN, the
// infinities and 2147483647.5 and beyond included) the receiver comes back; from
// r = 4210752 on the division table would overflow, so the engine refuses and the
// output stays as newPicture made it; between 2000 and that the table takes
// megabytes to gigabytes, which the process may or may not have.
enum class RadiusKind { BelowOne, Blurs, MayLackMemory, LacksMemory };

RadiusKind KindOf(double radius) {
  if (!(radius >= 1.0 && radius < 2147483647.5)) return RadiusKind::BelowOne;
  if (radius >= 4210752.0) return RadiusKind::LacksMemory;
  if (radius >= 2001.0) return RadiusKind::MayLackMemory;
  return RadiusKind::Blurs;
}

double DrawRadius(std::mt19937_64& random) {
  static const double kEdges[] = {std::nan(""),
                                  kInfinity,
                                  -kInfinity,
                                  0.99,
                                  1.0,
                                  0.0,
                                  -0.0,
                                  -1.0,
                                  -3.7,
                                  5e-324,
                                  -2147483648.0,
                                  2147483647.5,
                                  2147483647.0,
                                  4210752.0,
                                  1e8,
                                  1e300,
                                  std::numeric_limits<double>::max(),
                                  -1e300,
                                  50000.5};
  const uint64_t pick = random() % 32;
  if (pick < 12) {
    const double edge = kEdges[random() % (sizeof kEdges / sizeof kEdges[0])];
    // A radius that makes the engine ask for a table of 100 MB is kept rare:
    // natively the memory is there, and filling it takes time. (Up to r = 4210751
    // the table takes 8 GB, which a native process may be given and fill, so the
    // soak leaves those radii out.)
    if (edge == 50000.5 && random() % 64 != 0) return 1.5;
    return edge;
  }
  if (pick < 14) return -std::ldexp(static_cast<double>(random() % 1000000), static_cast<int>(random() % 40));
  // Mostly radii that blur: r from 1 to 2000, small ones most often, with a fraction.
  const double r = std::floor(std::exp(std::uniform_real_distribution<double>(0.0, std::log(2001.0))(random)));
  return r + std::uniform_real_distribution<double>(0.0, 0.999)(random);
}

int32_t DrawSide(std::mt19937_64& random, int32_t largest) {
  const uint64_t pick = random() % 64;
  if (pick == 0) return 1;
  if (pick == 1) return largest;
  // Log-uniform, so that small pictures (and many calls) dominate while the large
  // sizes still come up.
  const double side = std::exp(std::uniform_real_distribution<double>(0.0, std::log(largest + 1.0))(random));
  const auto value = static_cast<int32_t>(side);
  return value < 1 ? 1 : (value > largest ? largest : value);
}

enum class Fault { None, EntryMissing, NewPictureFails, ScratchFails, LockRefused };

// Entries whose absence the method must survive without leaving anything behind
// (entries that give something back are not among them: without them the
// plug-in cannot, and the host keeps what it cannot give back). Once the plug-in
// has found an entry it keeps it, so hiding one matters only until then, except
// for RuntimeGraphicsDrawPicture, which it looks up at every use.
const char* const kEntriesThatMayBeMissing[] = {
    "RuntimeGraphicsDrawPicture",  "newPicture",           "REALLockPictureDescription", "lockPictureDescription",
    "pluginPictureGraphicsGetter", "REALLoadObjectMethod", "REALGetPropValueInt",
};

struct Copy {
  PictureForm form;
  std::unique_ptr<testsupport::FreshPlugin> plugin;
  BlurFunction blur = nullptr;
};

class VeilpixSoak : public ::testing::Test {
 protected:
  void LoadCopy(Copy& copy, PictureForm form) {
    copy.form = form;
    copy.plugin = std::make_unique<testsupport::FreshPlugin>("Veilpix");  // resets the host
    ASSERT_TRUE(copy.plugin->loaded());
    ASSERT_TRUE(simhost::InterceptScratchMemory(copy.plugin->module()));
    copy.plugin->Start();
    const simhost::Registration* extension = simhost::FindRegistration("Picture");
    ASSERT_NE(extension, nullptr);
    ASSERT_EQ(extension->methods.size(), 1u);
    copy.blur = reinterpret_cast<BlurFunction>(extension->methods[0].function);
  }

  Copy copies_[2];
};

// Random pixels (xorshift, quicker than the test pictures' generator for a
// million calls); the fourth byte 0 for 24 bits.
TestPicture RandomPicture(int32_t width, int32_t height, int32_t depth, uint32_t seed) {
  TestPicture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1ull);
  const uint32_t mask = depth == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (uint32_t& pixel : picture.pixels) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    pixel = static_cast<uint32_t>(state >> 16) & mask;
  }
  return picture;
}

bool AllZero(const std::vector<uint32_t>& pixels) {
  for (uint32_t pixel : pixels) {
    if (pixel != 0) return false;
  }
  return true;
}

// One call and its checks; failures name the call.
struct Call {
  int copy;
  int32_t width, height, depth;
  bool nullReceiver;
  double radius;
  Fault fault;
  const char* hiddenEntry = nullptr;
  uint64_t nth = 1;
  bool fromThenOn = false;
  uint32_t seed;

  std::string Describe() const {
    const char* faults[] = {"none", "entry missing", "newPicture fails", "GlobalAlloc fails", "lock refused"};
    char text[256];
    std::snprintf(text, sizeof text, "%s host, %s%dx%dx%d, radius %.17g, fault: %s%s%s (nth %llu%s), seed %u",
                  copy == 0 ? "bitmap" : "row-table", nullReceiver ? "null receiver, " : "", width, height, depth,
                  radius, faults[static_cast<int>(fault)], hiddenEntry != nullptr ? " " : "",
                  hiddenEntry != nullptr ? hiddenEntry : "", static_cast<unsigned long long>(nth),
                  fromThenOn ? ", from then on" : "", seed);
    return text;
  }
};

Call DrawCall(std::mt19937_64& random) {
  Call call{};
  call.copy = static_cast<int>(random() % 2);
  call.width = DrawSide(random, 1024);
  call.height = DrawSide(random, 768);
  call.depth = random() % 4 == 0 ? 24 : 32;
  call.nullReceiver = random() % 100 == 0;
  call.radius = DrawRadius(random);
  const uint64_t fault = random() % 10;
  call.fault = fault < 4 ? static_cast<Fault>(fault + 1) : Fault::None;
  call.hiddenEntry = kEntriesThatMayBeMissing[random() % (sizeof kEntriesThatMayBeMissing / sizeof(const char*))];
  if (call.fault != Fault::EntryMissing) call.hiddenEntry = nullptr;
  call.nth = 1 + random() % 5;
  call.fromThenOn = random() % 2 == 0;
  call.seed = static_cast<uint32_t>(random());
  return call;
}

void PlanFault(const Call& call, HostObject receiver) {
  switch (call.fault) {
    case Fault::None:
      break;
    case Fault::EntryMissing:
      simhost::SetEntryAbsent(call.hiddenEntry);
      break;
    case Fault::NewPictureFails:
      simhost::FailCall("newPicture", call.nth % 2 + 1,
                        call.fromThenOn ? simhost::FailureMode::FromThenOn : simhost::FailureMode::Once);
      break;
    case Fault::ScratchFails:
      simhost::FailScratchRequest(call.nth,
                                  call.fromThenOn ? simhost::FailureMode::FromThenOn : simhost::FailureMode::Once);
      break;
    case Fault::LockRefused:
      if (receiver != nullptr) simhost::SetPictureFault(receiver, simhost::PictureFault::LockRefused);
      break;
  }
}

void ClearFault(const Call& call) {
  if (call.hiddenEntry != nullptr) simhost::SetEntryPresent(call.hiddenEntry);
  simhost::ClearCallFailures();
  simhost::ClearScratchFailure();
}

// Returns whether the blur was compared with the formula.
bool BlurAndCheck(const Copy& copy, const Call& call, int64_t callNumber) {
  SCOPED_TRACE("call " + std::to_string(callNumber) + ": " + call.Describe());
  simhost::PictureHostOptions options;
  options.form = copy.form;
  simhost::SetPictureHostOptions(options);

  TestPicture pixels;
  HostObject receiver = nullptr;
  if (!call.nullReceiver) {
    receiver = simhost::CreatePicture(call.width, call.height, call.depth);
    if (receiver == nullptr) {
      ADD_FAILURE() << "the host could not make the receiver (GDI objects or memory used up?)";
      return false;
    }
    pixels = RandomPicture(call.width, call.height, call.depth, call.seed);
    simhost::SetPicturePixels(receiver, pixels.pixels);
  }
  PlanFault(call, receiver);
  HostObject result = copy.blur(receiver, call.radius);
  ClearFault(call);

  bool compared = false;
  const RadiusKind kind = KindOf(call.radius);
  if (kind == RadiusKind::BelowOne) {
    EXPECT_EQ(result, receiver) << "below radius 1 the receiver comes back";
    if (receiver != nullptr) {
      EXPECT_EQ(simhost::References(receiver), 2) << "the receiver comes back with a reference for the host";
      simhost::Release(receiver);
    }
  } else if (result != nullptr) {
    EXPECT_NE(result, receiver);
    EXPECT_TRUE(simhost::IsPicture(result));
    EXPECT_EQ(simhost::References(result), 1) << "the result's one reference belongs to the host";
    EXPECT_EQ(simhost::PictureWidthOf(result), call.width);
    EXPECT_EQ(simhost::PictureHeightOf(result), call.height);
    EXPECT_EQ(simhost::PictureDepthOf(result), 32);
    const std::vector<uint32_t> out = simhost::PicturePixels(result);
    const bool zerosAllowed = call.fault != Fault::None || kind != RadiusKind::Blurs;
    if (kind == RadiusKind::LacksMemory) {
      EXPECT_TRUE(AllZero(out)) << "the engine had a table it cannot have";
    } else if (!(zerosAllowed && AllZero(out))) {
      // Every picture up to 64 × 64, and one in eight of the larger ones.
      if (int64_t{call.width} * call.height <= 4096 || call.seed % 8 == 0) {
        const int32_t r = static_cast<int32_t>(call.radius);
        EXPECT_TRUE(out == soak::FastReferenceBlur(pixels, r).pixels) << "not the blur";
        compared = true;
      }
    }
    simhost::Release(result);
  } else {
    EXPECT_TRUE(call.fault != Fault::None || receiver == nullptr) << "nil from a willing host";
  }
  if (receiver != nullptr) {
    EXPECT_EQ(simhost::References(receiver), 1);
    EXPECT_TRUE(simhost::PicturePixels(receiver) == pixels.pixels) << "the receiver was changed";
    simhost::Release(receiver);
  }
  return compared;
}

TEST_F(VeilpixSoak, BlurKWZOverALongRun) {
  LoadCopy(copies_[0], PictureForm::Bitmap);
  LoadCopy(copies_[1], PictureForm::RowTable);
  const int64_t calls = soak::SoakCalls();
  std::mt19937_64 random(soak::SoakSeed());
  soak::GrowthWatch watch("Veilpix BlurKWZ");
  int64_t compared = 0;
  for (int64_t n = 1; n <= calls; ++n) {
    const Call call = DrawCall(random);
    compared += BlurAndCheck(copies_[call.copy], call, n) ? 1 : 0;
    if (HasFailure()) break;
    if (n % soak::kCallsPerCheckpoint == 0) {
      const std::vector<std::string> report = simhost::LedgerReport();
      ASSERT_TRUE(report.empty()) << "after " << n << " calls: " << ::testing::PrintToString(report);
      simhost::Reset();
      watch.Checkpoint(n);
    }
  }
  watch.Report(calls);
  std::printf("  %lld results compared with the formula\n", static_cast<long long>(compared));
}

// The fast formula of the soak agrees with the test reference.
TEST(FastReferenceBlur, EqualsTheReference) {
  const struct {
    int32_t width, height, r;
  } cases[] = {{1, 1, 1}, {1, 9, 3}, {9, 1, 3}, {7, 5, 1}, {7, 5, 2}, {7, 5, 6}, {16, 12, 40}, {33, 17, 5}};
  for (const auto& c : cases) {
    const TestPicture source = testsupport::RandomTestPicture(c.width, c.height, 32, 11);
    EXPECT_EQ(soak::FastReferenceBlur(source, c.r).pixels, testsupport::ReferenceBlur(source, c.r).pixels)
        << c.width << "x" << c.height << " r " << c.r;
  }
}

}  // namespace
