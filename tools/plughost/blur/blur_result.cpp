// The host's judgement of a BlurKWZ result.
#include "blur/blur_result.h"

#include <cstdint>
#include <vector>

#include "simhost/host.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

constexpr uint32_t kColour = 0x00FFFFFFu;  // a 32-bit pixel's colour; its fourth byte is not part of it
constexpr uint32_t kWhite = 0x00FFFFFFu;

bool SameSize(HostObject a, HostObject b) {
  return simhost::PictureWidthOf(a) == simhost::PictureWidthOf(b) &&
         simhost::PictureHeightOf(a) == simhost::PictureHeightOf(b);
}

// Whether every pixel of the picture has that colour.
bool AllOf(HostObject picture, uint32_t colour) {
  for (uint32_t pixel : simhost::PicturePixels(picture)) {
    if ((pixel & kColour) != colour) return false;
  }
  return true;
}

// Calls blur on picture once more: whether it gives a new picture of the same size
// whose every pixel has that colour. The result is dropped.
bool BlursTo(BlurMethod blur, HostObject picture, double radius, uint32_t colour) {
  const HostObject made = blur(picture, radius);
  const bool gives =
      made != nullptr && made != picture && simhost::IsPicture(made) && SameSize(made, picture) && AllOf(made, colour);
  if (made != nullptr && simhost::IsAlive(made)) simhost::Release(made);
  return gives;
}

// Whether blur, at this radius, blurs a white picture of picture's size to white,
// as every blur does.
bool BlursWhiteToWhite(BlurMethod blur, HostObject picture, double radius) {
  const int32_t width = simhost::PictureWidthOf(picture), height = simhost::PictureHeightOf(picture);
  const HostObject white = simhost::CreatePicture(width, height, 32);
  if (white == nullptr) return false;
  simhost::SetPicturePixels(white,
                            std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), kWhite));
  const bool blurs = BlursTo(blur, white, radius, kWhite);
  simhost::Release(white);
  return blurs;
}

}  // namespace

const char kBlurDeclaration[] = "BlurKWZ(Radius as double) as picture";

BlurMethod RegisteredBlurMethod() {
  for (const simhost::Registration& r : simhost::Registrations()) {
    if (r.kind != simhost::RegistrationKind::ClassExtension || r.name != "Picture") continue;
    for (const simhost::CapturedMethod& method : r.methods) {
      if (method.declaration == kBlurDeclaration && method.function != nullptr) {
        return reinterpret_cast<BlurMethod>(method.function);
      }
    }
  }
  return nullptr;
}

std::optional<std::string> BlurResultProblem(HostObject receiver, HostObject result, double radius,
                                             const std::string& name, BlurMethod blur) {
  if (result == nullptr) return "BlurKWZ returned nil for " + name;
  if (result == receiver) {
    if (radius < 1) return std::nullopt;
    return "BlurKWZ returned the picture of " + name + " itself for a radius of 1 or more, not a blurred copy";
  }
  if (!simhost::IsPicture(result) || !SameSize(result, receiver)) {
    return "BlurKWZ returned something other than a picture of the size of " + name;
  }
  // A new picture is black. A blur of a picture that is not black is black only
  // where the picture is so dark that every average rounds down to black; then
  // the method gives black again for it, and white for a white picture. A method
  // that could not blur fails one of the two: it left its result as made.
  if (AllOf(result, 0) && !AllOf(receiver, 0) &&
      !(BlursTo(blur, receiver, radius, 0) && BlursWhiteToWhite(blur, receiver, radius))) {
    return "BlurKWZ could not blur " + name + ": it returned a new picture left black, as the host made it";
  }
  return std::nullopt;
}

}  // namespace plughost
