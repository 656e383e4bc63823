// The host's judgement of a BlurKWZ result.
#include "blur/blur_result.h"

#include <cstdint>
#include <vector>

#include "simhost/pictures.h"

namespace plughost {
namespace {

// Whether every pixel of the picture is black (the fourth byte of a 32-bit pixel
// is not part of its colour).
bool AllBlack(HostObject picture) {
  for (uint32_t pixel : simhost::PicturePixels(picture)) {
    if ((pixel & 0x00FFFFFFu) != 0) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> BlurResultProblem(HostObject receiver, HostObject result, double radius,
                                             const std::string& name) {
  if (result == nullptr) return "BlurKWZ returned nil for " + name;
  if (result == receiver) {
    if (radius < 1) return std::nullopt;
    return "BlurKWZ returned the picture of " + name + " itself for a radius of 1 or more, not a blurred copy";
  }
  if (!simhost::IsPicture(result) || simhost::PictureWidthOf(result) != simhost::PictureWidthOf(receiver) ||
      simhost::PictureHeightOf(result) != simhost::PictureHeightOf(receiver)) {
    return "BlurKWZ returned something other than a picture of the size of " + name;
  }
  // A new picture is black, and a blur of a picture that is not black is not,
  // unless the picture is so dark that every average rounds down to black: a
  // result still black was never drawn into. Such a dark picture is refused with
  // it too, the price of never passing an unblurred picture off as a blur.
  if (AllBlack(result) && !AllBlack(receiver)) {
    return "BlurKWZ could not blur " + name + ": it returned a new picture left black, as the host made it";
  }
  return std::nullopt;
}

}  // namespace plughost
