// The earlier name of the scratch memory part of simhost/faults.h, kept with the
// mode's earlier name for the fuzz target until it includes simhost/faults.h.
#pragma once

#include "simhost/faults.h"

namespace simhost {

using ScratchFailure = FailureMode;

}  // namespace simhost
