// Pictures kept in place: a description lock hands out the memory the picture's
// pixels live in, so that what the plug-in writes through it is the picture at
// once, and every lock describes the same memory. Whether the host's cache of a
// picture went stale (written through a description without
// REALPictureClearCache with no description open) is still told exactly.
//
// The descriptions are read through the plug-in's own picture records, so that
// the host's copy of their layout is checked against them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blur/picture_records.h"
#include "blur/win32.h"
#include "simhost/host.h"
#include "simhost/pictures.h"

namespace {

using simhost::PictureForm;

// The picture entries as a plug-in reaches them.
bool Lock(HostObject picture, PictureDescription* description, int32_t type) {
  return reinterpret_cast<bool (*)(HostObject, HostPictureDescription, int32_t)>(simhost::DefaultEntryAddress(
      "REALLockPictureDescription"))(picture, reinterpret_cast<HostPictureDescription>(description), type);
}
void Unlock(HostObject picture) {
  reinterpret_cast<void (*)(HostObject)>(simhost::DefaultEntryAddress("unlockPictureDescription"))(picture);
}
void ClearCache(HostObject picture) {
  reinterpret_cast<void (*)(HostObject)>(simhost::DefaultEntryAddress("REALPictureClearCache"))(picture);
}

// The address of pixel (x, y) of a 32-bit picture through its description.
uint8_t* PixelThrough(const PictureDescription& d, int32_t x, int32_t y) {
  if (d.type == kPictureTypeBitmap) {
    BITMAP bitmap{};
    if (GetObjectA(d.data, sizeof bitmap, &bitmap) != static_cast<int>(sizeof bitmap)) return nullptr;
    return static_cast<uint8_t*>(bitmap.bmBits) + y * bitmap.bmWidthBytes + 4 * x;
  }
  uint32_t** rows = nullptr;
  std::memcpy(&rows, static_cast<const unsigned char*>(d.data) + kRowTableImageRowsOffset, sizeof rows);
  return reinterpret_cast<uint8_t*>(rows[y] + x);
}

void WriteThrough(const PictureDescription& d, int32_t x, int32_t y, uint32_t pixel) {
  std::memcpy(PixelThrough(d, x, y), &pixel, sizeof pixel);  // blue first, as both forms keep it
}

class PicturesInPlace : public ::testing::TestWithParam<PictureForm> {
 protected:
  void SetUp() override {
    simhost::Reset();
    UseForm(GetParam());
    picture_ = simhost::CreatePicture(3, 2, 32);
    simhost::SetPicturePixels(picture_, pixels_);
  }
  void TearDown() override {
    simhost::Release(picture_);
    EXPECT_EQ(simhost::LedgerReport(), std::vector<std::string>{});
  }
  static void UseForm(PictureForm form) {
    simhost::PictureHostOptions options = simhost::CurrentPictureHostOptions();
    options.form = form;
    simhost::SetPictureHostOptions(options);
  }
  int32_t Type() const { return GetParam() == PictureForm::Bitmap ? kPictureTypeBitmap : kPictureTypeRowTable; }

  HostObject picture_ = nullptr;
  const std::vector<uint32_t> pixels_ = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0x01020304u, 0x05060708u, 0x090A0B0Cu};
};

TEST_P(PicturesInPlace, WritesThroughADescriptionAreThePictureWhileItIsLocked) {
  PictureDescription first{};
  ASSERT_TRUE(Lock(picture_, &first, Type()));
  ASSERT_EQ(first.type, Type());
  EXPECT_EQ(first.width, 3);
  EXPECT_EQ(first.height, 2);
  uint32_t read = 0;
  std::memcpy(&read, PixelThrough(first, 2, 1), sizeof read);
  EXPECT_EQ(read, pixels_[5]);
  WriteThrough(first, 2, 1, 0xCAFEF00Du);
  std::vector<uint32_t> expected = pixels_;
  expected[5] = 0xCAFEF00Du;
  EXPECT_EQ(simhost::PicturePixels(picture_), expected) << "seen before the unlock";
  // What a description names is the lock's; the memory it leads to is the picture's.
  const uint8_t* const firstPixel = PixelThrough(first, 0, 0);
  const uint8_t* const lastPixel = PixelThrough(first, 2, 1);
  Unlock(picture_);
  ClearCache(picture_);

  // The host writes where the plug-in reads, and every lock describes that memory.
  simhost::SetPicturePixels(picture_, pixels_);
  PictureDescription second{};
  ASSERT_TRUE(Lock(picture_, &second, Type()));
  EXPECT_EQ(PixelThrough(second, 0, 0), firstPixel);
  EXPECT_EQ(PixelThrough(second, 2, 1), lastPixel);
  std::memcpy(&read, PixelThrough(second, 2, 1), sizeof read);
  EXPECT_EQ(read, pixels_[5]);
  Unlock(picture_);
}

TEST_P(PicturesInPlace, APictureKeptInTheOtherFormIsDescribedWithItsPixels) {
  UseForm(GetParam() == PictureForm::Bitmap ? PictureForm::RowTable : PictureForm::Bitmap);
  PictureDescription d{};
  ASSERT_TRUE(Lock(picture_, &d, Type()));
  ASSERT_EQ(d.type, GetParam() == PictureForm::Bitmap ? kPictureTypeRowTable : kPictureTypeBitmap);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      uint32_t read = 0;
      std::memcpy(&read, PixelThrough(d, x, y), sizeof read);
      EXPECT_EQ(read, pixels_[static_cast<size_t>(y * 3 + x)]) << x << "," << y;
    }
  }
  WriteThrough(d, 0, 0, 0u);
  Unlock(picture_);
  ClearCache(picture_);
  EXPECT_EQ(simhost::PicturePixels(picture_)[0], 0u);
}

// A released picture's memory may serve the next picture of its size (under Wine
// its DIB section is kept for that), but a new picture is still every pixel 0, in
// either depth, and its cache is not stale.
TEST_P(PicturesInPlace, ANewPictureIsBlankWhereAReleasedOneWas) {
  for (const int32_t depth : {32, 24}) {
    const HostObject released = simhost::CreatePicture(3, 2, depth);
    PictureDescription d{};
    ASSERT_TRUE(Lock(released, &d, Type()));
    for (int32_t y = 0; y < 2; ++y) {
      // Four bytes at 4x: every byte of a row of three 24-bit pixels too (12 bytes).
      for (int32_t x = 0; x < 3; ++x) WriteThrough(d, x, y, 0xFFFFFFFFu);
    }
    Unlock(released);
    ClearCache(released);
    simhost::Release(released);

    const HostObject fresh = simhost::CreatePicture(3, 2, depth);
    EXPECT_EQ(simhost::PicturePixels(fresh), std::vector<uint32_t>(6, 0u)) << depth << "-bit";
    EXPECT_FALSE(simhost::PictureCacheStale(fresh)) << depth << "-bit";
    simhost::Release(fresh);
  }
}

// ---- The host's cache ----

enum Step { kLock, kUnlock, kWrite, kWriteSame, kClear, kHostWrite };

struct CacheCase {
  const char* name;
  bool newPicture;  // every pixel 0, never written by the host
  std::vector<Step> steps;
  bool stale;
  size_t misuses = 0;  // clearings under an open description, each a misuse that clears nothing
};

class HostCache : public ::testing::TestWithParam<std::tuple<PictureForm, CacheCase>> {};

TEST_P(HostCache, IsStaleExactlyWhenTheDescriptionWroteOtherPixelsSinceTheLastClearing) {
  const PictureForm form = std::get<0>(GetParam());
  const CacheCase& c = std::get<1>(GetParam());
  simhost::Reset();
  simhost::PictureHostOptions options;
  options.form = form;
  simhost::SetPictureHostOptions(options);
  HostObject picture = simhost::CreatePicture(4, 3, 32);
  if (!c.newPicture) simhost::SetPicturePixels(picture, std::vector<uint32_t>(12, 0x00808080u));
  PictureDescription d{};
  uint32_t written = 0x00010203u;
  for (Step step : c.steps) {
    switch (step) {
      case kLock:
        ASSERT_TRUE(Lock(picture, &d, form == PictureForm::Bitmap ? 7 : 10));
        break;
      case kUnlock:
        Unlock(picture);
        break;
      case kWrite:
        WriteThrough(d, 3, 2, written += 0x00010101u);
        break;
      case kWriteSame:
        WriteThrough(d, 3, 2, simhost::PicturePixels(picture)[11]);
        break;
      case kClear:
        ClearCache(picture);
        break;
      case kHostWrite:
        simhost::SetPicturePixels(picture, std::vector<uint32_t>(12, 0x00404040u));
        break;
    }
  }
  EXPECT_EQ(simhost::PictureCacheStale(picture), c.stale);
  const std::vector<std::string> report = simhost::LedgerReport({{picture, 1}});
  EXPECT_EQ(report.size(), (c.stale ? 1u : 0u) + c.misuses) << ::testing::PrintToString(report);
  // Released, the picture's pixels are gone, and the verdict taken at the release stays.
  simhost::Release(picture);
  EXPECT_EQ(simhost::PictureCacheStale(picture), c.stale) << "after the release";
}

const CacheCase kCacheCases[] = {
    {"ReadOnly", false, {kLock, kUnlock}, false},
    {"Written", false, {kLock, kWrite, kUnlock}, true},
    {"WrittenAndCleared", false, {kLock, kWrite, kUnlock, kClear}, false},
    {"WrittenWithWhatItHeld", false, {kLock, kWriteSame, kUnlock}, false},
    {"NewPictureWritten", true, {kLock, kWrite, kUnlock}, true},
    {"NewPictureReadOnly", true, {kLock, kUnlock}, false},
    {"WrittenAgainAfterClearing", false, {kLock, kWrite, kUnlock, kClear, kLock, kWrite, kUnlock}, true},
    {"ReadAgainAfterClearing", false, {kLock, kWrite, kUnlock, kClear, kLock, kUnlock}, false},
    {"ClearedWhileLockedThenWritten", false, {kLock, kClear, kWrite, kUnlock}, true, 1},
    {"WrittenThenClearedWhileLocked", false, {kLock, kWrite, kClear, kUnlock}, true, 1},
    {"WrittenThenClearedWhileLockedAndAfter", false, {kLock, kWrite, kClear, kUnlock, kClear}, false, 1},
    {"WrittenByTheHostAfterTheDescription", false, {kLock, kWrite, kUnlock, kHostWrite}, true},
    {"WrittenByTheHostAlone", false, {kHostWrite, kLock, kUnlock}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostCache,
                         ::testing::Combine(::testing::Values(PictureForm::Bitmap, PictureForm::RowTable),
                                            ::testing::ValuesIn(kCacheCases)),
                         [](const ::testing::TestParamInfo<HostCache::ParamType>& p) {
                           return std::string(std::get<0>(p.param) == PictureForm::Bitmap ? "Bitmap" : "RowTable") +
                                  std::get<1>(p.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Forms, PicturesInPlace, ::testing::Values(PictureForm::Bitmap, PictureForm::RowTable),
                         [](const ::testing::TestParamInfo<PictureForm>& p) {
                           return std::string(p.param == PictureForm::Bitmap ? "Bitmap" : "RowTable");
                         });

}  // namespace
