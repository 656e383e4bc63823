// Whether what a plug-in's BlurKWZ returned is an honest answer, judged by the host
// from the pictures themselves. blur and call both ask it before they write a
// picture result.
#pragma once

#include <optional>
#include <string>

#include "frame/host_abi.h"

namespace plughost {

// The function a plug-in registers for BlurKWZ, as the host calls it.
using BlurMethod = HostObject (*)(HostObject receiver, double radius);

// The declaration of BlurKWZ among the extensions of the host's Picture class.
extern const char kBlurDeclaration[];

// The started plug-in's function for kBlurDeclaration among its extensions of
// Picture, or null when it registered none.
BlurMethod RegisteredBlurMethod();

// Empty when result, returned by blur(receiver, radius), is an honest answer: a
// picture of the receiver's size, not the receiver, that the plug-in drew into;
// or, for a radius below 1, the receiver itself (the method hands its picture back
// unblurred then). Otherwise one line, naming the receiver as name (its file),
// that says what came back: nil, the receiver for a radius of 1 or more, something
// other than a picture of the receiver's size, or a picture left black as the host
// made it (the method could not blur, as when its scratch memory is refused).
//
// A black result of a picture that is not black is told apart from the blur of a
// picture so dark that it rounds to black by calling blur twice more (the
// receiver again, and a white picture of its size, whose blur is white); those
// calls are recorded by the host like any other, so ask after reading what the
// host recorded of the first. Call it while receiver and result are alive.
std::optional<std::string> BlurResultProblem(HostObject receiver, HostObject result, double radius,
                                             const std::string& name, BlurMethod blur);

}  // namespace plughost
