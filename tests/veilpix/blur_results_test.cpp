// BlurKWZ end to end in both picture forms: results against the reference blur,
// the radii that return the receiver, receivers that give nil, and a radius too
// large for the engine's working memory.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "veilpix_fixture.h"

namespace veilpixtest {
namespace {

// Runs each blur test once per picture form. The form is set after the base SetUp, so every
// picture made in the test body takes that form.
class BlurInForm : public VeilpixTest, public ::testing::WithParamInterface<simhost::PictureForm> {
 protected:
  void SetUp() override {
    VeilpixTest::SetUp();
    UseForm(GetParam());
  }
};

TEST_P(BlurInForm, MatchesTheReferenceOverATableOfSizesAndRadii) {
  // The sizes include a single pixel, one-row and one-column pictures, and odd shapes larger than
  // the radii.
  const int32_t sizes[][2] = {{1, 1}, {2, 3}, {3, 1}, {1, 7}, {8, 8}, {9, 5}, {17, 3}, {33, 21}};
  const double radii[] = {1.0, 1.9, 2.0, 3.0, 7.5, 40.0};
  for (const auto& size : sizes) {
    for (double radius : radii) {
      SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) + " radius " + std::to_string(radius));
      const Receiver receiver = NewReceiver(size[0], size[1]);
      HostObject result = Blur(receiver.picture, radius);
      // The reference blur uses the radius truncated toward zero: 1.9 gives 1 and 7.5 gives 7.
      ExpectBlurred(result, receiver, static_cast<int32_t>(radius));
      EXPECT_FALSE(simhost::PictureCacheStale(result));
      Drop(result);
    }
  }
}

// An 11 x 9 picture is large enough that radii one and two give different pixels.
TEST_P(BlurInForm, RadiusOnePointNineBlursAsOneAndTwoBlursOverFive) {
  const Receiver receiver = NewReceiver(11, 9);
  HostObject one = Blur(receiver.picture, 1.0);
  HostObject onePointNine = Blur(receiver.picture, 1.9);
  HostObject two = Blur(receiver.picture, 2.0);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(onePointNine, nullptr);
  // Since the radius is truncated, 1.9 must give exactly the pixels of radius one.
  EXPECT_EQ(simhost::PicturePixels(onePointNine), simhost::PicturePixels(one));
  ExpectBlurred(one, receiver, 1);
  ExpectBlurred(two, receiver, 2);
  EXPECT_NE(simhost::PicturePixels(two), simhost::PicturePixels(one));
}

TEST_P(BlurInForm, RadiiBelowOneReturnTheReceiverWithOneMoreReference) {
  // Besides radii below one, NaN, both infinities and values beyond the int32 range (2147483647.5
  // and 1e300) also return the receiver.
  const double radii[] = {0.9,
                          0.0,
                          -0.0,
                          -3.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          2147483647.5,
                          1e300};
  const Receiver receiver = NewReceiver(4, 3);
  // The test holds one reference, and each call returning the receiver adds one more: after the
  // third radius the count is 4.
  int references = 1;
  for (double radius : radii) {
    SCOPED_TRACE(radius);
    EXPECT_EQ(Blur(receiver.picture, radius), receiver.picture);
    EXPECT_EQ(simhost::References(receiver.picture), ++references);
  }
  // No new picture is made, no description is locked, and the receiver's pixels stay as they were.
  EXPECT_EQ(CallCount("newPicture"), 0);
  EXPECT_EQ(CallCount("REALLockPictureDescription") + CallCount("lockPictureDescription"), 0);
  EXPECT_EQ(simhost::PicturePixels(receiver.picture), receiver.pixels.pixels);
}

TEST_P(BlurInForm, NullReceiversGiveNilAndTakeNoReference) {
  EXPECT_EQ(Blur(nullptr, 0.9), nullptr);
  EXPECT_EQ(Blur(nullptr, 5.0), nullptr);
  // REALLockObject is never called, so a null receiver takes no reference.
  EXPECT_EQ(CallCount("REALLockObject"), 0);
  EXPECT_EQ(CallCount("newPicture"), 0);
}

TEST_P(BlurInForm, ZeroSizedReceiversGiveNilWithoutANewPicture) {
  for (const auto& size : {std::pair<int32_t, int32_t>{0, 4}, {4, 0}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    // CreatePictureOfAnySize allows a zero width or height. The receiver keeps its single
    // reference because nil is returned without locking it.
    HostObject receiver = Own(simhost::CreatePictureOfAnySize(size.first, size.second, 32));
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(Blur(receiver, 5.0), nullptr);
    EXPECT_EQ(simhost::References(receiver), 1);
  }
  EXPECT_EQ(CallCount("newPicture"), 0);
}

TEST_P(BlurInForm, ARadiusTooLargeForTheEnginesMemoryGivesANewUnblurredPicture) {
  const Receiver receiver = NewReceiver(6, 5);
  // A radius of 1e8 still yields a new picture of the receiver's size at depth 32, left all zero.
  // The receiver is untouched and no scratch block stays live.
  HostObject result = Blur(receiver.picture, 100000000.0);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, receiver.picture);
  EXPECT_EQ(simhost::PictureWidthOf(result), 6);
  EXPECT_EQ(simhost::PictureHeightOf(result), 5);
  EXPECT_EQ(simhost::PictureDepthOf(result), 32);
  EXPECT_EQ(simhost::PicturePixels(result), std::vector<uint32_t>(30, 0u));  // as newPicture made it
  EXPECT_EQ(simhost::PicturePixels(receiver.picture), receiver.pixels.pixels);
  EXPECT_EQ(simhost::LiveScratchBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, BlurInForm,
                         ::testing::Values(simhost::PictureForm::Bitmap, simhost::PictureForm::RowTable),
                         [](const ::testing::TestParamInfo<simhost::PictureForm>& test) {
                           return std::string(FormName(test.param));
                         });

}  // namespace
}  // namespace veilpixtest
