// BlurResultProblem, the host's judgement of what BlurKWZ returned, over results
// of Veilpix's own method (blurred, its scratch memory refused, a radius below 1)
// and results no honest method returns.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "../support/fresh_plugin.h"
#include "blur/blur_result.h"
#include "simhost/faults.h"
#include "simhost/host.h"
#include "simhost/pictures.h"
#include "test_images.h"

namespace {

using plughost::BlurMethod;

// Every receiver is 12 by 7, so the case with 13 columns is one column too wide.
constexpr int32_t kWidth = 12;
constexpr int32_t kHeight = 7;
// The name BlurResultProblem puts into its messages.
const char kName[] = "in.png";

// What a case's result is made of: the receiver, Veilpix's method and the radius.
struct Made {
  // The result holds one reference, released at the end of the test; the radius is the one handed
  // on to BlurResultProblem.
  HostObject result;
  double radius;
};

struct ResultCase {
  const char* name;
  bool blackReceiver;
  // Builds the result from the receiver and the blur method found at Start.
  std::function<Made(HostObject receiver, BlurMethod blur)> make;
  const char* problem;  // null: an honest result
};

// Test names and failures show a case by its name.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// A 32-bit host picture holding the same noise on every call for a given size.
HostObject NoisePicture(int32_t width, int32_t height) {
  const HostObject picture = simhost::CreatePicture(width, height, 32);
  simhost::SetPicturePixels(picture, plughosttest::NoiseImage(width, height, 5).pixels);
  return picture;
}

// Veilpix's blur of radius 2 with its first scratch request refused, once or from
// then on.
Made BlurWithScratchRefused(HostObject receiver, BlurMethod blur, simhost::FailureMode mode) {
  // The refusal stays armed until the test clears it after make returns.
  simhost::FailScratchRequest(1, mode);
  return Made{blur(receiver, 2), 2};
}

// Honest cases expect no problem; refused scratch memory and the radius of 1e9 both leave the
// result black as the host created it, and share one message.
const ResultCase kCases[] = {
    {"blurred", false,
     [](HostObject r, BlurMethod blur) {
       return Made{blur(r, 2), 2};
     },
     nullptr},
    {"radius_below_one", false,
     [](HostObject r, BlurMethod blur) {
       return Made{blur(r, 0.5), 0.5};
     },
     nullptr},
    {"black_blurred", true,
     [](HostObject r, BlurMethod blur) {
       return Made{blur(r, 3), 3};
     },
     nullptr},
    {"first_scratch_request_refused", false,
     [](HostObject r, BlurMethod blur) { return BlurWithScratchRefused(r, blur, simhost::FailureMode::Once); },
     "BlurKWZ could not blur in.png: it returned a new picture left black, as the host made it"},
    {"every_scratch_request_refused", false,
     [](HostObject r, BlurMethod blur) { return BlurWithScratchRefused(r, blur, simhost::FailureMode::FromThenOn); },
     "BlurKWZ could not blur in.png: it returned a new picture left black, as the host made it"},
    // One dim pixel in black spread over 7 x 7 pixels rounds to black everywhere.
    {"dark_blurred_to_black", false,
     [](HostObject r, BlurMethod blur) {
       std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
       // Index 40 is row 3, column 4 of the 12-wide picture, so its whole 7 x 7 window of 49
       // pixels fits inside the picture.
       pixels[40] = 0x00101010;
       simhost::SetPicturePixels(r, pixels);
       return Made{blur(r, 3), 3};
     },
     nullptr},
    {"radius_beyond_the_engine", false,
     [](HostObject r, BlurMethod blur) {
       return Made{blur(r, 1e9), 1e9};
     },
     "BlurKWZ could not blur in.png: it returned a new picture left black, as the host made it"},
    {"nil", false,
     [](HostObject, BlurMethod) {
       return Made{nullptr, 2};
     },
     "BlurKWZ returned nil for in.png"},
    {"receiver_for_radius_2", false,
     [](HostObject r, BlurMethod) {
       // Retained so the result owns a reference of its own: the test releases both result and
       // receiver.
       simhost::Retain(r);
       return Made{r, 2};
     },
     "BlurKWZ returned the picture of in.png itself for a radius of 1 or more, not a blurred copy"},
    {"picture_one_column_wider", false,
     [](HostObject, BlurMethod) {
       return Made{NoisePicture(kWidth + 1, kHeight), 2};
     },
     "BlurKWZ returned something other than a picture of the size of in.png"},
    {"string", false,
     [](HostObject, BlurMethod) {
       // A host string passed off as an object must be judged not a picture.
       return Made{reinterpret_cast<HostObject>(simhost::CreateString("pixels")), 2};
     },
     "BlurKWZ returned something other than a picture of the size of in.png"},
};

class BlurResults : public testing::TestWithParam<ResultCase> {};

TEST_P(BlurResults, AreJudgedByWhatCameBack) {
  const ResultCase& c = GetParam();
  testsupport::FreshPlugin plugin("Veilpix");
  ASSERT_TRUE(plugin.loaded());
  // Scratch memory is intercepted before Start, so the cases can arm refusals.
  ASSERT_TRUE(simhost::InterceptScratchMemory(plugin.module()));
  plugin.Start();
  const simhost::Registration* extension = simhost::FindRegistration("Picture");
  ASSERT_NE(extension, nullptr);
  ASSERT_EQ(extension->methods.size(), 1u);
  // The extension's only method, cast to the signature BlurResultProblem is also given.
  const BlurMethod blur = reinterpret_cast<BlurMethod>(extension->methods[0].function);

  const HostObject receiver =
      c.blackReceiver ? simhost::CreatePicture(kWidth, kHeight, 32) : NoisePicture(kWidth, kHeight);
  const Made made = c.make(receiver, blur);
  // Cleared before judging, so a refusal armed from then on does not reach BlurResultProblem,
  // which receives the method as well.
  simhost::ClearScratchFailure();
  const std::optional<std::string> problem =
      plughost::BlurResultProblem(receiver, made.result, made.radius, kName, blur);
  if (c.problem == nullptr) {
    EXPECT_EQ(problem, std::nullopt);
  } else {
    EXPECT_EQ(problem, std::optional<std::string>(c.problem));
  }
  if (made.result != nullptr) simhost::Release(made.result);
  simhost::Release(receiver);
  // An empty ledger report means every object the case made was released.
  EXPECT_EQ(simhost::LedgerReport(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, BlurResults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ResultCase>& test) { return std::string(test.param.name); });

}  // namespace
