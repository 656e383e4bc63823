// Whether what a plug-in's BlurKWZ returned is an honest answer, judged by the host
// from the pictures themselves. blur and call both ask it before they write a
// picture result.
#pragma once

#include <optional>
#include <string>

#include "frame/host_abi.h"

namespace plughost {

// Empty when result, returned by BlurKWZ(radius) on receiver, is an honest answer:
// a picture of the receiver's size, not the receiver, that the plug-in drew into;
// or, for a radius below 1, the receiver itself (the method hands its picture back
// unblurred then). Otherwise one line, naming the receiver as name (its file), that
// says what came back: nil, the receiver for a radius of 1 or more, something other than a picture of
// the receiver's size, or a picture left black as the host made it while the
// receiver is not black (the method could not blur, as when its scratch memory is
// refused). Call it while both pictures are alive.
std::optional<std::string> BlurResultProblem(HostObject receiver, HostObject result, double radius,
                                             const std::string& name);

}  // namespace plughost
